"""The macro feature in one place: a definition's `defMacro` road, lending
the request's map while parsing, numbering entries, registering a response's
identifiers and expanding macro uses.

`MacroFeature` is the one thing that reads a class's macro options; the class
emitters and the member emitters call its hooks, each answering nothing for
a class that takes no part. The two members that exist only for the feature
(`DefineEmitter`, `UsesEmitter`) live here too.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, List, Optional

if TYPE_CHECKING:
    from model import Field, Klass, Model

from emit import NS, Param, Signature, case, emit
from fields import AttributeEmitter, FieldEmitter, field_name, tag_const

MAC = "mac"
OWNED_MAP = "m_MacroMap"  # a request's map of the definitions its input records
LENT_MAP = "m_LentMap"  # what a defining aggregate was lent while parsed
REGISTER = Signature("bool", "AddToMacroMap", tuple(Param("const zem_string*", name) for name in (
    "field", "kind", "sequence", "name")), answer="false")


class MacroFeature:
    """What one class has of the macro feature."""

    def __init__(self, klass: Klass, model: Model) -> None:
        self.klass = klass
        self.model = model

    # --- what the class has ---
    @property
    def expanding(self) -> List[Field]:
        """The members ExpandAllMacros asks."""
        return self.klass.expanding

    @property
    def registers_from(self) -> Optional[Field]:
        """The result an add response registers its request's definitions with."""
        k = self.klass
        if k.category != "response":
            return None
        request = self.model.classes.get(k.request) if k.request else None
        if request is None or not request.owns_map:
            return None
        return next((f for f in k.fields if f.role == "child"), None)

    @property
    def used(self) -> bool:
        """Whether the class's code calls the macro runtime."""
        k = self.klass
        if k.category == "response":
            return self.registers_from is not None
        return k.defines or k.uses or k.owns_map or k.registers is not None or bool(k.expanding) or any(
            f.flag("numbered") or f.flag("numbered-add") for f in k.fields)

    @property
    def declares_members(self) -> bool:
        """Whether the class's declaration names a type of macro_members.h:
        the record of its uses, or what its registration hands the runtime."""
        k = self.klass
        return k.uses or k.registers is not None

    # --- hooks of the members ---
    def _map_source(self) -> str:
        return "&" + OWNED_MAP if self.klass.category == "request" else LENT_MAP

    def made(self, f: Field) -> str:
        """The new entry a parse callback makes: lent the holder's map when
        the member lends it."""
        return "new %s(%s)" % (f.type, self._map_source() if f.flag("lend") else "")

    def free_map_for(self, f: Field) -> Optional[str]:
        """A request's statement that empties its map when a new input
        replaces the one it lent it to: the old input's definitions must not
        bind names to the new one's identifiers."""
        if f.flag("lend") and self.klass.category == "request":
            return "%s::FreeMap(%s);" % (MAC, OWNED_MAP)
        return None

    def child_case(self, f: Field, member: str) -> Optional[str]:
        """The aggregate case of a child lent the map."""
        if not f.flag("lend"):
            return None
        free_map = self.free_map_for(f)
        adopt = "return %s::Adopt(%s, %s);" % (NS, member, self.made(f))
        return case(tag_const(f.name), *([free_map, adopt] if free_map else [adopt]))

    def entry_case(self, f: Field, member: str) -> Optional[str]:
        """The aggregate case of a list entry: a new entry, lent the map and
        numbered by its place when the member says so."""
        if f.flag("numbered"):
            return case(tag_const(f.name), "return %s::AppendNumbered(%s, %s);" % (MAC, member, self.made(f)))
        if f.flag("lend"):
            return case(tag_const(f.name), "return %s::Adopt(%s, %s);" % (NS, member, self.made(f)))
        return None

    def add_body(self, f: Field, member: str) -> Optional[str]:
        if f.flag("numbered-add"):
            # The copy is numbered by the place it takes.
            return "%s::AppendNumbered(%s, new %s(value));" % (MAC, member, f.type)
        return None

    def member_comment(self, f: Field) -> Optional[str]:
        """What the header says of a member's numbering, which definitions match."""
        if f.flag("numbered-add"):
            return ("// Add numbers its copy by its 0-based place, which macro definitions match;"
                    ' Create leaves "0" until SetSequenceNumber.')
        return None

    # --- hooks of the class ---
    def constructor_declarations(self, c: str) -> List[str]:
        if not self.klass.defines:
            return []
        return ["// Borrows map, which its request owns and empties: SetDefMacro adds the\n"
                "// definition it names, and nothing else of this object reads or frees the map.\n"
                "// The map must still be there when this object is handed a defMacro; either\n"
                "// may go first.\n"
                "explicit %s(MsgSetRequest::MacroMap* map);" % c]

    def constructor_definitions(self, c: str, body: str) -> str:
        if not self.klass.defines:
            return ""
        return "\n%s::%s(MsgSetRequest::MacroMap* map) : %s(map) %s" % (c, c, LENT_MAP, body)

    def declarations(self) -> List[str]:
        """The feature's members, where the class declares its identity."""
        k = self.klass
        if k.category == "request":
            out = []
            if self.klass.owns_map:
                out += ["MacroMap* GetMacroMap() override;", "bool RequiresResponseBuilding() const override;"]
            if self.expanding:
                out.append("bool ExpandAllMacros() override;")
            return out
        if k.category == "response":
            return ["bool AddMacroDefinitions() override;"] if self.registers_from else []
        out = []
        # A kind's AddToMacroMap is a slot of its base, declared with the others.
        if self.klass.registers is not None and not k.is_kind:
            out.append("bool %s;\n" % REGISTER.declarator())
        if self.expanding and not k.uses:
            out.append("bool ExpandAllMacros();\n")
        return out

    def definitions(self) -> str:
        k, c = self.klass, self.klass.name
        if k.category == "request":
            out = ""
            if self.klass.owns_map:
                out += emit("""
                    MsgSetRequest::MacroMap* $cls::GetMacroMap() { return &$map; }
                    bool $cls::RequiresResponseBuilding() const { return !$map.empty(); }
                    """, cls=c, map=OWNED_MAP)
            if self.expanding:
                out += "bool %s::ExpandAllMacros() { return %s::ExpandChild(%s); }\n" % (
                    c, MAC, field_name(self.expanding[0].name))
            return out
        if k.category == "response":
            result = self.registers_from
            if result is None:
                return ""
            return "bool %s::AddMacroDefinitions() { return %s::AddDefinitions(%s.get(), GetRequest()); }\n" % (
                c, MAC, field_name(result.name))
        out = ""
        if self.klass.registers is not None:
            r = self.klass.registers
            ids = ", ".join("{TAG_%s, %s.get()}" % (name, field_name(name)) for name in r.identifiers)
            # Each member asked on a line of its own: the lists' kinds make them
            # long. Continuation lines stand under the first argument.
            asked = " " * len("    return %s::RegisterOrAsk(" % MAC)
            asks = "".join(",\n" + asked + self._asked(name) for name in r.asks)
            out += emit("""
                bool $cls::AddToMacroMap(const zem_string* field, const zem_string* kind, const zem_string* sequence,
                ${pad}const zem_string* name) {
                    return Register({field, kind, sequence, name});
                }
                bool $cls::Register(const $mac::Definition& definition) {
                    return $mac::RegisterOrAsk(definition, AsRegistrant()$asks);
                }
                $mac::Registrant<$count> $cls::AsRegistrant() const {
                    return {"$cls::AddToMacroMap", "$kind", m_SequenceNumber.get(), {$ids}};
                }
                """, cls=c, pad=" " * len("bool %s::AddToMacroMap(" % c), mac=MAC, kind=r.element, ids=ids,
                        asks=asks, count=len(r.identifiers))
        if self.expanding and not k.uses:
            f = self.expanding[0]
            helper = "ExpandEach" if f.role == "list" else "ExpandChild"
            out += "bool %s::ExpandAllMacros() { return %s::%s(%s); }\n" % (c, MAC, helper, field_name(f.name))
        return out

    def _asked(self, name: str) -> str:
        """A member AddToMacroMap asks: a single child as it is; a list with
        the kinds of its entries that register, whose registrants the runtime
        reads to ask only the entry a definition is meant for."""
        kinds = self.model.listed_registrants(self.klass, name)
        if kinds is None:
            return field_name(name)
        return "%s::LinesOf<%s>(%s)" % (MAC, ", ".join(k.name for k in kinds), field_name(name))

    def kind_definitions(self) -> str:
        """A kind that registers nothing answers its base's slot with false."""
        if self.klass.registers is not None:
            return ""
        return "\n" + emit("""
            bool $cls::AddToMacroMap(const zem_string*, const zem_string*, const zem_string*, const zem_string*) {
                return false;
            }
            """, cls=self.klass.name)

    def private_members(self) -> List[str]:
        if self.klass.owns_map:
            # The map of the definitions its input records: keys and names owned.
            return ["MacroMap %s;" % OWNED_MAP]
        if self.klass.registers is not None:
            # What AddToMacroMap does, also with the indexes a response makes
            # for one AddMacroDefinitions, and what the object registers itself.
            n = len(self.klass.registers.identifiers)
            return ["friend struct zemmorlax::macro::Access;",
                    "bool Register(const zemmorlax::macro::Definition& definition);",
                    "zemmorlax::macro::Registrant<%d> AsRegistrant() const;" % n, ""]
        return []

    def frees(self) -> List[str]:
        return ["%s::FreeMap(%s);" % (MAC, OWNED_MAP)] if self.klass.owns_map else []

    def copies(self) -> List[str]:
        return ["%s::CopyMap(%s, other.%s);" % (MAC, OWNED_MAP, OWNED_MAP)] if self.klass.owns_map else []

    @property
    def reports_macro_codes(self) -> bool:
        """A defining class's stored status may be a refused definition's."""
        return self.klass.defines


class DefineEmitter(AttributeEmitter):
    """defMacro: the text is kept, and a definition it names is checked and
    added to the map the aggregate was lent while its request is parsed."""

    def what(self, f: Field) -> str:
        return "attribute, defines a macro of kind %s" % self.klass.element

    def storage(self) -> List[str]:
        # Lent by the holder that made this object while parsing; never owned,
        # and only added to: the request empties it.
        return super().storage() + ["MsgSetRequest::MacroMap* %s = nullptr;" % LENT_MAP]

    def definition(self) -> str:
        return emit("""
            zem_string* $cls::Get$stem() const { return $member.get(); }
            void $cls::Set$stem(const zem_string* value) {
                $mac::Define(value, $member, m_Status, $map, "$kind", m_SequenceNumber.get());
            }
            """, cls=self.cname, stem=self.stem, member=self.member, kind=self.klass.element, mac=MAC, map=LENT_MAP)

    def free(self) -> List[str]:
        return ["%s.reset();" % self.member]

    def copy(self) -> List[str]:
        # The text only: a copy defines nothing again, but stays refused.
        return ["if (other.%s) %s::SetText(%s, other.%s.get());" % (self.member, NS, self.member, self.member),
                "%s::CopyRefusal(m_Status, other.m_Status);" % MAC]

    def valid_first(self) -> List[str]:
        return ["if (%s::Refused(m_Status)) return false;" % MAC]


class UsesEmitter(FieldEmitter):
    """The macro-use attribute: names a macro whose identifier replaces the
    value element handled last, when the request expands its macros."""

    def __init__(self, klass: Klass, field: Field, model: Model, macros: MacroFeature) -> None:
        super().__init__(klass, field, model, macros)
        self.member = "m_Uses"

    def element_names(self) -> List[str]:
        return []

    def what(self, f: Field) -> str:
        return "attribute, a macro use on the value handled last"

    def declaration(self) -> str:
        return self.describe() + "\n" + "bool ExpandAllMacros();\n"

    def storage(self) -> List[str]:
        return ["zemmorlax::macro::Uses m_Uses;"]

    def free(self) -> List[str]:
        return ["m_Uses.Reset();"]

    def attribute_case(self) -> str:
        return case(tag_const(self.field.name), "m_Uses.Record(value);", "return;")

    def element_after(self) -> List[str]:
        return ["m_Uses.Handled(tag);"]

    def definition(self) -> str:
        lists = "".join(", " + field_name(f.name) for f in self.macros.expanding)
        return emit("""
            bool $cls::ExpandAllMacros() { return $mac::Expand(m_Uses, *this$lists); }
            """, cls=self.cname, mac=MAC, lists=lists)


def macro_emitter_for(klass: Klass, field: Field, model: Model, macros: MacroFeature) -> Optional[FieldEmitter]:
    """The member emitter of an attribute of the feature, or None."""
    if field.role == "attribute" and field.flag("defines"):
        return DefineEmitter(klass, field, model, macros)
    if field.role == "attribute" and field.flag("uses"):
        return UsesEmitter(klass, field, model, macros)
    return None
