"""One emitter per class category: plain aggregate, kind of a base, base,
request and response.

Each category emitter states what its category has (bases, constructors, which
of parse, build and validate it owns, its extra members); the functions
themselves are assembled here once, from the member emitters of fields.py, in
element order.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, List, Optional

if TYPE_CHECKING:
    from fields import FieldEmitter
    from model import Field, Klass, MixedList, Model, Slot

from emit import NS, Param, Signature, case, emit, indent, lines
from fields import (AttributeEmitter, BaseListEmitter, ChildEmitter, ListEmitter, NullValueEmitter,
                    RepeatedValueEmitter, ValueEmitter)
from macros import REGISTER, MacroFeature, macro_emitter_for
from model import CHECK_FAMILIES

TEXT = Param("const zem_string*", "value")
TAG = Param("int", "tag")
TRAILING = [
    Signature("char*", "GetID", const=True, answer="nullptr"),
    REGISTER,
    Signature("void", "SetSequenceNumber", (TEXT,)),
    Signature("bool", "IsValid", answer="false"),
    Signature("bool", "SetStatus", (Param("RequestStatus&", "status"),), const=True, answer="false"),
]
PARSE = [
    Signature("SAXParseable*", "HandleAggregate", (TAG,), answer="nullptr"),
    Signature("void", "HandleElement", (TAG, TEXT)),
    Signature("void", "HandleAttribute", (TAG, TEXT)),
    Signature("void", "HandleEnd", (TAG,)),
]
BUILD = Signature("void", "Build", (Param("const zem_string&", "name"), Param("XMLBuilderInterface&", "builder")))


def emitter_for(
        klass: Klass,
        field: Field,
        model: Model,
        macros: MacroFeature,
        mixed: Optional[MixedList] = None,
) -> FieldEmitter:
    """The emitter of a member; a mixed list gets one emitter, at its first entry."""
    if field.role == "mixed":
        return BaseListEmitter(klass, field, model, macros, mixed)
    if field.role == "list" and model.classes.get(field.type) is not None \
            and model.classes[field.type].category == "base":
        return BaseListEmitter(klass, field, model, macros)
    if klass.ignores and field.role == "value":
        return NullValueEmitter(klass, field, model, macros)
    emitter = macro_emitter_for(klass, field, model, macros)
    if emitter is not None:
        return emitter
    return {"value": ValueEmitter, "values": RepeatedValueEmitter, "attribute": AttributeEmitter,
            "child": ChildEmitter, "list": ListEmitter}[field.role](klass, field, model, macros)


def literal(text: str) -> str:
    """A name's literal and its length, so that no constructor measures it."""
    return '"%s", %d' % (text, len(text.encode()))


class ClassEmitter:
    """A plain aggregate; the other categories override what differs."""

    parses = True
    validates = True
    final = " final"
    has_sequence = True
    dtor_override = ""

    def __init__(self, klass: Klass, model: Model) -> None:
        self.klass = klass
        self.model = model
        self.cname = klass.name
        self.macros = MacroFeature(klass, model)
        self.fields = [emitter_for(klass, f, model, self.macros, mixed) for f, mixed in klass.members()]

    @property
    def builds(self) -> bool:
        return not self.klass.keep_build and not self.klass.parse_only

    @property
    def uses_macros(self) -> bool:
        """Whether the class's code calls the macro runtime."""
        return self.macros.used

    @property
    def declares_macro_members(self) -> bool:
        """Whether its header names a type of macro_members.h."""
        return self.macros.declares_members

    # --- what a category states ---
    def bases(self) -> str:
        if self.klass.parse_only:
            return "public SAXParseable"
        return "public SAXParseable, public XMLBuildable"

    def ctor_declaration(self) -> str:
        return "\n".join(["%s();" % self.cname] + self.macros.constructor_declarations(self.cname))

    def name_declarations(self) -> List[str]:
        return ["void Clean();"]

    def identity_declarations(self) -> List[str]:
        return ["void SetSequenceNumber(const zem_string* value);\n"] + self.macros.declarations()

    def validate_override(self) -> str:
        return ""

    def private_head(self) -> List[str]:
        return self.macros.private_members()

    def defaults(self) -> List[str]:
        """What InitData sets after freeing: a new object has nothing to free,
        so its constructors set these alone."""
        return self.init_tail()

    def ctor_body(self) -> str:
        body = self.defaults()
        if not body:
            return "{}"
        return "{ %s }" % " ".join(body)

    def ctor_definition(self) -> str:
        return "%s::%s() %s" % (self.cname, self.cname, self.ctor_body()) + self.macros.constructor_definitions(
            self.cname, self.ctor_body())

    def copy_init(self) -> str:
        if self.klass.parse_only:
            return ": SAXParseable(other)"
        return ": SAXParseable(other), XMLBuildable(other)"

    def assign_base(self) -> List[str]:
        """What assignment runs before it frees and copies."""
        return []

    def init_tail(self) -> List[str]:
        return ['m_SequenceNumber.reset(new zem_string("0", 1));']

    def own_frees(self) -> List[str]:
        return ["m_SequenceNumber.reset();", "%s::ResetStatus(m_Status);" % NS]

    def own_copies(self) -> List[str]:
        return ["if (other.m_SequenceNumber) SetSequenceNumber(other.m_SequenceNumber.get());"]

    def own_definitions(self) -> str:
        return emit("""
            void $cls::Clean() {
                FreeData();
                InitData();
            }

            void $cls::SetSequenceNumber(const zem_string* value) { $ns::SetOptionalText(m_SequenceNumber, value); }
            """, cls=self.cname, ns=NS) + self.macros.definitions()

    def attribute_handler(self, cases: List[str]) -> str:
        if not cases:
            return "%s::ThrowUnexpected(tag, value);\n" % NS
        return emit("""
            switch (tag) {
            $cases
            default:
                $ns::ThrowUnexpected(tag, value);
            }
            """, cases="\n".join(cases), ns=NS)

    def build_body(self, attributes: List[str], elements: List[str]) -> str:
        return lines(["builder.BeginAggregate(name);"] + attributes + elements + ["builder.EndAggregate(name);"])

    # --- the class declaration ---
    def declaration(self) -> str:
        c = self.cname
        public = [self.ctor_declaration(), "%s(const %s& other);" % (c, c),
                  "~%s()%s;" % (c, self.dtor_override), "%s& operator=(const %s& other);" % (c, c), "",
                  "void InitData();"]
        public += self.name_declarations()
        public.append("")
        public += [f.declaration() for f in self.fields]
        public += self.identity_declarations()
        if self.parses:
            public += ["%s %s override;" % (sig.returns, sig.declarator()) for sig in PARSE]
        if self.builds:
            if self.attribute_builds():
                public.append("// Writes the attributes of the element Build has just begun.")
                public.append("void AddAttributes(XMLBuilderInterface& builder);")
            public.append("void Build(const zem_string& name, XMLBuilderInterface& builder) override;")
        if self.validates:
            over = self.validate_override()
            public += ["", "bool IsValid()%s;" % over, "bool SetStatus(RequestStatus& status) const%s;" % over]

        private = ["void FreeData();", "void CopyData(const %s& other);" % c]
        if self.validates:
            private += ["bool Validate%s();" % family for family in CHECK_FAMILIES]
        private.append("")
        private += self.private_head()
        by_name = {f.key: f for f in self.fields}
        for name in self.klass.layout:
            if name == "SequenceNumber":
                if self.has_sequence:
                    private.append("std::unique_ptr<zem_string> m_SequenceNumber;")
                continue
            private += by_name[name].storage()
        if self.validates:
            private.append("zemmorlax::StatusRecord m_Status;")

        return emit("""
            // $loc
            class ZEMMORLAX_API $name$final : $bases {
            public:
            $public
            private:
            $private};
            """, loc="<%s> (%s)" % (self.klass.element, self.klass.subsystem), name=c, bases=self.bases(),
                    final=self.final,
                    public=indent("\n".join(public).rstrip() + "\n"), private=indent(lines(private)))

    # --- the definitions ---
    def definitions(self) -> str:
        pieces = [self.lifecycle()] + [f.definition() for f in self.fields]
        if self.parses:
            pieces.append(self.parse_definitions())
        if self.builds:
            pieces.append(self.build_definition())
        if self.validates:
            pieces.append(self.validation_definitions())
        return "// %s  %s %s\n\n" % (self.klass.loc.where(), self.klass.category, self.cname) + "\n".join(pieces)

    def lifecycle(self) -> str:
        c = self.cname
        frees = [line for f in self.fields for line in f.free()] + self.own_frees()
        copies = [line for f in self.fields for line in f.copy()] + self.own_copies()
        if not copies:
            copies = ["(void)other;"]
        init = self.defaults()
        out = emit("""
            $ctor
            $cls::$cls(const $cls& other) $copy_init { CopyData(other); }
            $cls::~$cls() { FreeData(); }

            $cls& $cls::operator=(const $cls& other) {
                if (this != &other) {
            $assign    }
                return *this;
            }

            // Frees what a filled object holds first, so it is safe at any time.
            void $cls::InitData() {
                FreeData();
            $init}

            void $cls::FreeData() {
            $frees}

            void $cls::CopyData(const $cls& other) {
                InitData();
            $copies}

            """, cls=c, ctor=self.ctor_definition(), copy_init=self.copy_init(),
                   assign=indent(lines(self.assign_base() + ["FreeData();", "CopyData(other);"]), 8),
                   init=indent(lines(init)), frees=indent(lines(frees)), copies=indent(lines(copies)))
        return out + self.own_definitions()

    def parse_definitions(self) -> str:
        c = self.cname
        after = [line for f in self.fields for line in f.element_after()]
        # With something to do after any value, a case ends in break instead.
        end = "break;" if after else "return;"
        element_cases = [case for case in (f.element_case(end) for f in self.fields) if case]
        aggregate_cases = [case for f in self.fields for case in f.aggregate_cases()]
        attribute_cases = [case for case in (f.attribute_case() for f in self.fields) if case]
        if element_cases:
            handle_element = emit("""
                switch (tag) {
                $cases
                default:
                    $ns::ThrowUnexpected(tag, value);
                }
                $after""", cases="\n".join(element_cases), ns=NS, after=lines(after))
        else:
            handle_element = "%s::ThrowUnexpected(tag, value);\n" % NS
        if self.klass.has_children:
            handle_aggregate = emit("""
                switch (tag) {
                $cases
                default:
                    return $ns::WarnUnexpected("$cls::HandleAggregate", tag);
                }
                """, cases="\n".join(aggregate_cases), ns=NS, cls=c)
        else:
            handle_aggregate = "return %s::IgnoreAggregate(tag);\n" % NS
        handle_attribute = self.attribute_handler(attribute_cases)
        return emit("""
            SAXParseable* $cls::HandleAggregate(int tag) {
            $aggregate}

            void $cls::HandleElement(int tag, const zem_string* value) {
            $element}

            void $cls::HandleAttribute(int tag, const zem_string* value) {
            $attribute}

            void $cls::HandleEnd(int tag) { $ns::Ignore(tag); }
            """, cls=c, aggregate=indent(handle_aggregate), element=indent(handle_element),
                    attribute=indent(handle_attribute), ns=NS)

    def attribute_builds(self) -> List[str]:
        return [b for b in (f.build_attribute() for f in self.fields) if b]

    def build_definition(self) -> str:
        attributes = self.attribute_builds()
        elements = [b for b in (f.build() for f in self.fields) if b]
        out = ""
        if attributes:
            out = emit("""
                void $cls::AddAttributes(XMLBuilderInterface& builder) {
                $body}

                """, cls=self.cname, body=indent(lines(attributes)))
        return out + emit("""
            void $cls::Build(const zem_string& name, XMLBuilderInterface& builder) {
            $body}
            """, cls=self.cname,
                    body=indent(self.build_body(["AddAttributes(builder);"] if attributes else [], elements)))

    def validation_definitions(self) -> str:
        c = self.cname
        checks = [chk for chk in (f.check() for f in self.fields) if chk]
        out = []
        steps = []
        for label in CHECK_FAMILIES:
            calls = [call for family, call in checks if family == label]
            if not calls:
                out.append("bool %s::Validate%s() { return true; }\n" % (c, label))
                continue
            steps.append("if (!Validate%s()) return false;" % label)
            out.append(emit("""
                bool $cls::Validate$label() {
                $body    return $ns::Passed(m_Status);
                }
                """, cls=c, label=label, body=indent(lines("if (!%s) return false;" % call for call in calls)),
                            ns=NS))
        valid = [v for v in (f.valid() for f in self.fields) if v]
        reports = [r for r in (f.report() for f in self.fields) if r]
        first = [line for f in self.fields for line in f.valid_first()]
        is_valid = lines(first + steps + valid + ["return true;"])
        set_status = lines(["if (m_Status.code != 0) return m_Status.Report(status, %s);"
                            % ("true" if self.macros.reports_macro_codes else "false")] + reports + ["return false;"])
        out.append(emit("""
            bool $cls::IsValid() {
            $is_valid}

            bool $cls::SetStatus(RequestStatus& status) const {
            $set_status}
            """, cls=c, is_valid=indent(is_valid), set_status=indent(set_status)))
        return "\n".join(out)

    def element_names(self) -> List[str]:
        # A kind table names its elements even where the class does not build.
        return [name for f in self.fields for name in f.element_names()
                if self.builds or isinstance(f, BaseListEmitter)]

    def tables(self) -> str:
        return "".join(f.tables() for f in self.fields)


class KindEmitter(ClassEmitter):
    """An aggregate that derives from a polymorphic base. Not final: its
    destructor is virtual through the base, and a host may derive from it."""

    dtor_override = " override"
    final = ""

    def bases(self) -> str:
        return "public %s" % self.klass.base

    def identity_declarations(self) -> List[str]:
        out = ["%s %s override;" % (sig.returns, sig.declarator()) for sig in TRAILING
               if sig.name not in ("IsValid", "SetStatus")]
        out += self.macros.declarations()
        out.append("")
        if self.klass.hidden:
            out.append("// Overloads of the base that this kind does not have stay reachable.")
            out += ["using %s::%s;" % (self.klass.base, fn) for fn in self.klass.hidden]
            out.append("")
        return out

    def validate_override(self) -> str:
        return " override"

    def copy_init(self) -> str:
        return ": %s(other)" % self.klass.base

    def own_definitions(self) -> str:
        out = super().own_definitions() + emit("""
            char* $cls::GetID() const {
                static char id[] = "$id";
                return id;
            }
            """, cls=self.cname, id=self.klass.id_text)
        return out + self.macros.kind_definitions()


class MessageEmitter(ClassEmitter):
    """What a request and a response share: a message base of zemcore, the
    element name it holds, no sequence number, and its part in the macro
    feature declared and defined beside its name."""

    final = ""
    has_sequence = False
    dtor_override = " override"
    message_base = ""  # MsgSetRequest or MsgSetResponse
    side = ""  # Rq or Rs: its name member and getter

    def name_declarations(self) -> List[str]:
        return ["const zem_string& Get%sName() const override;" % self.side]

    def identity_declarations(self) -> List[str]:
        out = self.macros.declarations()
        return out + ([""] if out else [])

    def private_head(self) -> List[str]:
        return ["zem_string m_%sName;" % self.side] + self.macros.private_members()

    def assign_base(self) -> List[str]:
        return ["%s::operator=(other);" % self.message_base]

    def init_tail(self) -> List[str]:
        return []

    def own_frees(self) -> List[str]:
        return self.macros.frees() + (["%s::ResetStatus(m_Status);" % NS] if self.validates else [])

    def own_copies(self) -> List[str]:
        return (["m_Status.CopyFrom(other.m_Status);"] if self.validates else []) + self.macros.copies()

    def own_definitions(self) -> str:
        return "const zem_string& %s::Get%sName() const { return m_%sName; }\n" % (
            self.cname, self.side, self.side) + self.macros.definitions()


class RequestEmitter(MessageEmitter):
    message_base = "MsgSetRequest"
    side = "Rq"

    @property
    def builds(self) -> bool:
        return False

    def bases(self) -> str:
        return "public MsgSetRequest, public SAXParseable"

    def validate_override(self) -> str:
        return " override"

    def ctor_definition(self) -> str:
        return "%s::%s() : m_RqName(%s) %s" % (self.cname, self.cname, literal(self.klass.element), self.ctor_body())

    def copy_init(self) -> str:
        return ": MsgSetRequest(other), SAXParseable(other), m_RqName(other.m_RqName)"

    def parse_definitions(self) -> str:
        if not self.klass.ignores:
            return super().parse_definitions()
        return emit("""
            SAXParseable* $cls::HandleAggregate(int tag) { return $ns::IgnoreAggregate(tag); }
            void $cls::HandleElement(int, const zem_string*) {}
            void $cls::HandleAttribute(int, const zem_string*) {}
            void $cls::HandleEnd(int tag) { $ns::Ignore(tag); }
            """, cls=self.cname, ns=NS)

    def validation_definitions(self) -> str:
        if not self.klass.ignores:
            return super().validation_definitions()
        # Nothing kept, so nothing fails and there is no status to hand on.
        return "\n".join("bool %s::Validate%s() { return true; }\n" % (self.cname, family)
                         for family in CHECK_FAMILIES) + \
            "\n" + emit("""
            bool $cls::IsValid() { return true; }

            bool $cls::SetStatus(RequestStatus&) const { return false; }
            """, cls=self.cname)

    def attribute_handler(self, cases: List[str]) -> str:
        if cases:
            return super().attribute_handler([case("TAG_requestID", "SetRequestID(value);", "return;")] + cases)
        return emit("""
            if (tag == TAG_requestID) {
                SetRequestID(value);
                return;
            }
            $ns::ThrowUnexpected(tag, value);
            """, ns=NS)


class ResponseEmitter(MessageEmitter):
    parses = False
    validates = False
    message_base = "MsgSetResponse"
    side = "Rs"

    def bases(self) -> str:
        return "public MsgSetResponse, public XMLBuildable"

    def ctor_declaration(self) -> str:
        return "explicit %s(%s* request);" % (self.cname, self.klass.request)

    def ctor_definition(self) -> str:
        return "%s::%s(%s* request) : MsgSetResponse(request), m_RsName(%s) %s" % (
            self.cname, self.cname, self.klass.request, literal(self.klass.element), self.ctor_body())

    def copy_init(self) -> str:
        return ": MsgSetResponse(other), XMLBuildable(other), m_RsName(other.m_RsName)"

    def build_body(self, attributes: List[str], elements: List[str]) -> str:
        # A response writes its members with no wrapper of its own.
        if not elements:
            return "(void)name;\n(void)builder;\n"
        return lines(["(void)name;"] + elements)


def slot_signature(slot: Slot) -> Signature:
    """The virtual operation a base slot declares, with its placeholder answer."""
    t = "zem_string" if slot.type == "text" else slot.type
    n = slot.name
    return {
        "create": Signature("%s*" % t, "Create%s" % n, answer="nullptr"),
        "get": Signature("%s*" % t, "Get%s" % n, const=True, answer="nullptr"),
        "set": Signature("void", "Set%s" % n, (Param("const %s*" % t, "value"),)),
        "count": Signature("int", "GetNum%ss" % n, const=True, answer="0"),
        "at": Signature("%s*" % t, "Get%s" % n, (Param("int", "index"),), const=True, answer="nullptr"),
        "add": Signature("void", "Add%s" % n, (Param("const %s&" % t, "value"),)),
    }[slot.op]


class BaseEmitter(ClassEmitter):
    """A polymorphic base: its slots in order, then the implicit operations."""

    def __init__(self, klass: Klass, model: Model) -> None:
        self.klass = klass
        self.model = model
        self.cname = klass.name
        self.fields = []

    @property
    def uses_macros(self) -> bool:
        # Its placeholders assert; it has no MacroFeature to ask.
        return False

    @property
    def declares_macro_members(self) -> bool:
        return False

    def declaration(self) -> str:
        k = self.klass
        public = ["%s();" % k.name, "%s(const %s& other);" % (k.name, k.name),
                  "%s& operator=(const %s& other);" % (k.name, k.name), ""]
        tail = " = 0;" if k.pure else ";"
        public += ["%s %s override%s" % (sig.returns, sig.declarator(), tail) for sig in PARSE]
        public.append("virtual ~%s();" % k.name)
        public += ["virtual %s %s%s" % (sig.returns, sig.declarator(), tail)
                   for sig in [slot_signature(sl) for sl in k.slots] + TRAILING]
        public.append("%s %s override%s" % (BUILD.returns, BUILD.declarator(), tail))
        return emit("""
            // A polymorphic base ($subsystem): its kinds override the operations they have$what.
            // Lists of it hold its kinds: an entry's GetID() names its kind (the class name without
            // "VDN"); static_cast to that class.
            class ZEMMORLAX_API $name : public SAXParseable, public XMLBuildable {
            public:
            $public};
            """, subsystem=k.subsystem, name=k.name, public=indent(lines(public)),
                    what="" if k.pure else "; the others assert and answer a null value")

    def definitions(self) -> str:
        c = self.cname
        out = [emit("""
            $cls::$cls() {}
            $cls::$cls(const $cls& other) : SAXParseable(other), XMLBuildable(other) {}
            $cls& $cls::operator=(const $cls&) { return *this; }
            $cls::~$cls() {}
            """, cls=c)]
        if not self.klass.pure:
            for sig in PARSE + [slot_signature(sl) for sl in self.klass.slots] + TRAILING + [BUILD]:
                body = "ZEMMORLAX_ASSERT(false);" + (" return %s;" % sig.answer if sig.answer else "")
                # Parameters stay unnamed: a placeholder looks at nothing.
                out.append("%s %s::%s { %s }\n" % (sig.returns, c, sig.declarator(named=False), body))
        return "// %s  base %s\n\n" % (self.klass.loc.where(), c) + "".join(out)

    def element_names(self) -> List[str]:
        return []


def emitter_for_class(klass: Klass, model: Model) -> ClassEmitter:
    if klass.category == "base":
        return BaseEmitter(klass, model)
    if klass.category == "request":
        return RequestEmitter(klass, model)
    if klass.category == "response":
        return ResponseEmitter(klass, model)
    if klass.base is not None:
        return KindEmitter(klass, model)
    return ClassEmitter(klass, model)
