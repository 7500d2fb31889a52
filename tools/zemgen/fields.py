"""One emitter per member kind, each with the same hooks.

A class emitter walks its members in element order and asks each member's
emitter for its part of every function: storage, declaration, definition,
free, copy, element case, attribute case, aggregate case, build, check and
report. A hook a kind has no part in answers nothing. A new member kind is
one new emitter and a row in `emitter_for` (classes.py). What a member does
for the macro feature it asks of the class's `MacroFeature` (macros.py),
through the `MemberMacros` hooks declared here: macros.py builds its own
members on these emitters, so this module imports nothing of it.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, FrozenSet, List, Optional, Protocol, Tuple

if TYPE_CHECKING:
    from model import Field, Klass, MixedList, Model

from emit import NS, case, emit, fill, lines
from model import accessor_stem


def tag_const(name: str) -> str:
    return "TAG_" + name


def element_const(name: str) -> str:
    return "kElement_" + name


def field_name(name: str) -> str:
    return "m_" + name


class MemberMacros(Protocol):
    """The hooks of the macro feature a member asks (MacroFeature has them)."""

    @property
    def expanding(self) -> List[Field]: ...

    def free_map_for(self, f: Field) -> Optional[str]: ...

    def child_case(self, f: Field, member: str) -> Optional[str]: ...

    def entry_case(self, f: Field, member: str) -> Optional[str]: ...

    def add_body(self, f: Field, member: str) -> Optional[str]: ...

    def member_comment(self, f: Field) -> Optional[str]: ...


class FieldEmitter:
    """A member: its storage, accessors and its share of the class's functions."""

    def __init__(self, klass: Klass, field: Field, model: Model, macros: MemberMacros) -> None:
        self.klass = klass
        self.field = field
        self.model = model
        self.macros = macros  # the class's part in the macro feature
        self.cname = klass.name
        self.key = field.name  # the member's name in the layout and the overrides
        self.stem = field.name  # what its accessors are named after
        self.member = field_name(field.name)

    # The names Build writes; the source defines a constant for each.
    def element_names(self) -> List[str]:
        return [self.stem]

    def describe(self, f: Optional[Field] = None) -> str:
        f = f or self.field
        tag = "tag %d" % f.tag if f.tag is not None else "not parsed"
        # The installed header cites the element, not the schema line.
        name = f.name if f.role == "attribute" else "<%s>" % f.name
        out = "// %s (%s): %s" % (name, tag, self.what(f))
        extra = self.macros.member_comment(f)
        return out + "\n" + extra if extra else out

    def what(self, f: Field) -> str:
        return f.type

    def accessor_lines(self) -> List[Tuple[str, str]]:
        """(op, declaration without ';') of each accessor, in declaration order."""
        return []

    def _declare(self, accessors: List[Tuple[str, str]], overrides: FrozenSet[str]) -> str:
        return lines(d + (" override;" if op in overrides else ";") for op, d in accessors)

    def overrides(self, name: Optional[str] = None) -> FrozenSet[str]:
        return self.klass.overrides.get(name or self.key, frozenset())

    # --- hooks ---
    def storage(self) -> List[str]:
        return []

    def declaration(self) -> str:
        return self.describe() + "\n" + self._declare(self.accessor_lines(), self.overrides())

    def definition(self) -> str:
        return ""

    def free(self) -> List[str]:
        return ["%s.reset();" % self.member]

    def copy(self) -> List[str]:
        return []

    def element_case(self, end: str = "return;") -> Optional[str]:
        return None

    def element_after(self) -> List[str]:
        """Lines HandleElement runs after any value was stored."""
        return []

    def valid_first(self) -> List[str]:
        """Lines IsValid runs before any check."""
        return []

    def attribute_case(self) -> Optional[str]:
        return None

    def aggregate_cases(self) -> List[str]:
        return []

    def build_attribute(self) -> Optional[str]:
        return None

    def build(self) -> Optional[str]:
        return None

    def check(self) -> Optional[Tuple[str, str]]:
        """(label of the check member, call) for a checked value."""
        return None

    def valid(self) -> Optional[str]:
        """The line IsValid runs for a child member, after the value checks."""
        return None

    def report(self) -> Optional[str]:
        return None

    # Definitions that live beside the class, in the source's anonymous namespace.
    def tables(self) -> str:
        return ""


class TextEmitter(FieldEmitter):
    """One owned text with Get and Set: a value, or an attribute."""

    def storage(self) -> List[str]:
        return ["std::unique_ptr<zem_string> %s;" % self.member]

    def accessor_lines(self) -> List[Tuple[str, str]]:
        return [("get", "zem_string* Get%s() const" % self.stem),
                ("set", "void Set%s(const zem_string* value)" % self.stem)]

    def definition(self) -> str:
        return emit("""
            zem_string* $cls::Get$stem() const { return $member.get(); }
            void $cls::Set$stem(const zem_string* value) { $ns::SetText($member, value); }
            """, cls=self.cname, stem=self.stem, member=self.member, ns=NS)

    def copy(self) -> List[str]:
        return ["if (other.%s) Set%s(other.%s.get());" % (self.member, self.stem, self.member)]


class ValueEmitter(TextEmitter):
    def what(self, f: Field) -> str:
        what = ("repeated " if f.role == "values" else "") + f.type
        row = f.value_kind
        if row is not None and any(f.bound(key) is not None for key in row.options):
            what += fill(row.note, **{key: "-" if f.bound(key) is None else f.bound(key) for key in row.options})
        return what

    def element_case(self, end: str = "return;") -> Optional[str]:
        if self.field.tag is None:
            return None
        if "set" in self.overrides():
            # A virtual setter: a class derived from this one may take the value.
            store = "Set%s(value);" % self.stem
        else:
            # What Set<Element> does, without the call into an exported function.
            store = "%s::SetText(%s, value);" % (NS, self.member)
        return case(tag_const(self.stem), store, end)

    def build(self) -> Optional[str]:
        return "%s::BuildText(builder, %s, %s);" % (NS, element_const(self.stem), self.member)

    def rule(self) -> str:
        row = self.field.value_kind
        assert row is not None  # asked only of a checked value
        if row.make is None:
            return "Rule::Of(%s::Rule::%s)" % (NS, row.rule)
        # An absent bound is -1, which the check reads as no bound.
        bounds = {key: self.field.bound(key) for key in row.options}
        return fill(row.make, **{key: -1 if value is None else value for key, value in bounds.items()})

    def check(self) -> Optional[Tuple[str, str]]:
        row = self.field.value_kind
        if not self.field.checked or row is None or row.family is None:
            return None
        return row.family, "%s::Check(m_Status, %s, %s, %s::%s)" % (
            NS, tag_const(self.stem), self.member, NS, self.rule())


class NullValueEmitter(ValueEmitter):
    """A value of a class that ignores its callbacks: answered null, never
    stored, so nothing given to it (a password, say) is kept."""

    def what(self, f: Field) -> str:
        return "%s, never stored" % f.type

    def storage(self) -> List[str]:
        return []

    def definition(self) -> str:
        return emit("""
            zem_string* $cls::Get$stem() const { return nullptr; }
            void $cls::Set$stem(const zem_string*) {}
            """, cls=self.cname, stem=self.stem)

    def free(self) -> List[str]:
        return []

    def copy(self) -> List[str]:
        return []

    def element_case(self, end: str = "return;") -> Optional[str]:
        return None

    def build(self) -> Optional[str]:
        return None

    def check(self) -> Optional[Tuple[str, str]]:
        return None


class RepeatedValueEmitter(ValueEmitter):
    def storage(self) -> List[str]:
        return ["std::vector<std::unique_ptr<zem_string>> %s;" % self.member]

    def accessor_lines(self) -> List[Tuple[str, str]]:
        return [("add", "void Add%s(const zem_string& value)" % self.stem),
                ("count", "int GetNum%ss() const" % self.stem),
                ("at", "zem_string* Get%s(int index) const" % self.stem)]

    def definition(self) -> str:
        return emit("""
            void $cls::Add$stem(const zem_string& value) { $ns::AddText($member, value); }
            int $cls::GetNum${stem}s() const { return $ns::Count($member); }
            zem_string* $cls::Get$stem(int index) const { return $ns::At($member, index); }
            """, cls=self.cname, stem=self.stem, member=self.member, ns=NS)

    def free(self) -> List[str]:
        return ["%s.clear();" % self.member]

    def copy(self) -> List[str]:
        return ["%s::CopyTexts(%s, other.%s);" % (NS, self.member, self.member)]

    def element_case(self, end: str = "return;") -> Optional[str]:
        if self.field.tag is None:
            return None
        return case(tag_const(self.stem), "if (value) Add%s(*value);" % self.stem, end)

    def build(self) -> Optional[str]:
        return "%s::BuildTexts(builder, %s, %s);" % (NS, element_const(self.stem), self.member)


class AttributeEmitter(TextEmitter):
    """An attribute of the class's own element: parsed by HandleAttribute and
    written right after BeginAggregate whenever present, even empty."""

    def __init__(self, klass: Klass, field: Field, model: Model, macros: MemberMacros) -> None:
        super().__init__(klass, field, model, macros)
        self.stem = accessor_stem(field)
        self.member = field_name(self.stem)

    def element_names(self) -> List[str]:
        return [self.field.name]

    def what(self, f: Field) -> str:
        return "attribute"

    def attribute_case(self) -> Optional[str]:
        return case(tag_const(self.field.name), "Set%s(value);" % self.stem, "return;")

    def build_attribute(self) -> Optional[str]:
        return "%s::BuildAttribute(builder, %s, %s);" % (NS, element_const(self.field.name), self.member)


class ChildEmitter(FieldEmitter):
    def what(self, f: Field) -> str:
        return "child %s" % f.type

    def storage(self) -> List[str]:
        return ["std::unique_ptr<%s> %s;" % (self.field.type, self.member)]

    def accessor_lines(self) -> List[Tuple[str, str]]:
        t, n = self.field.type, self.stem
        return [("get", "%s* Get%s() const" % (t, n)), ("set", "void Set%s(const %s* value)" % (n, t)),
                ("create", "%s* Create%s()" % (t, n))]

    def definition(self) -> str:
        free_map = self.macros.free_map_for(self.field)
        return emit("""
            $type* $cls::Get$stem() const { return $member.get(); }
            void $cls::Set$stem(const $type* value) { $free_map$ns::SetChild($member, value); }
            $type* $cls::Create$stem() { return $ns::Create($member); }
            """, cls=self.cname, stem=self.stem, member=self.member, type=self.field.type, ns=NS,
                    free_map=free_map + " " if free_map else "")

    def copy(self) -> List[str]:
        # Through the setter, virtual where a base declares it, as values are.
        return ["if (other.%s) Set%s(other.%s.get());" % (self.member, self.stem, self.member)]

    def aggregate_cases(self) -> List[str]:
        if self.field.tag is None:
            return []
        return [self.macros.child_case(self.field, self.member)
                or case(tag_const(self.stem), "return %s::Replace(%s);" % (NS, self.member))]

    def build(self) -> Optional[str]:
        return "%s::BuildChild(builder, %s, %s);" % (NS, element_const(self.stem), self.member)

    def valid(self) -> Optional[str]:
        return "if (!%s::ChildValid(%s)) return false;" % (NS, self.member)

    def report(self) -> Optional[str]:
        return "if (%s::ChildReports(%s, status)) return true;" % (NS, self.member)


class ListEmitter(FieldEmitter):
    def what(self, f: Field) -> str:
        return "list of %s" % f.type

    def storage(self) -> List[str]:
        return ["std::vector<std::unique_ptr<%s>> %s;" % (self.field.type, self.member)]

    def accessor_lines(self) -> List[Tuple[str, str]]:
        t, n = self.field.type, self.stem
        return [("create", "%s* Create%s()" % (t, n)), ("add", "void Add%s(const %s& value)" % (n, t)),
                ("count", "int GetNum%ss() const" % n), ("at", "%s* Get%s(int index) const" % (t, n))]

    def definition(self) -> str:
        add = self.macros.add_body(self.field, self.member) or "%s::AddCopy(%s, value);" % (NS, self.member)
        return emit("""
            $type* $cls::Create$stem() { return $ns::Append($member); }
            void $cls::Add$stem(const $type& value) { $add }
            int $cls::GetNum${stem}s() const { return $ns::Count($member); }
            $type* $cls::Get$stem(int index) const { return $ns::At($member, index); }
            """, cls=self.cname, stem=self.stem, member=self.member, type=self.field.type, ns=NS, add=add)

    def free(self) -> List[str]:
        return ["%s.clear();" % self.member]

    def copy(self) -> List[str]:
        return ["%s::CopyChildren(%s, other.%s);" % (NS, self.member, self.member)]

    def aggregate_cases(self) -> List[str]:
        if self.field.tag is None:
            return []
        return [self.macros.entry_case(self.field, self.member)
                or case(tag_const(self.stem), "return %s::Append(%s);" % (NS, self.member))]

    def build(self) -> Optional[str]:
        return "%s::BuildChildren(builder, %s, %s);" % (NS, element_const(self.stem), self.member)

    def valid(self) -> Optional[str]:
        return "if (!%s::ChildrenValid(%s)) return false;" % (NS, self.member)

    def report(self) -> Optional[str]:
        return "if (%s::ChildrenReport(%s, status)) return true;" % (NS, self.member)


def kinds_const(klass: Klass, stem: str) -> str:
    return "k%s_%sKinds" % (klass.name[3:], stem)


class BaseListEmitter(ListEmitter):
    """A list of base pointers: a plain list whose class is a base (one element
    name, entries of any kind), or a mixed list (several kinds, each under its
    own element and tag, one list). Entries are copied by their own kind,
    never sliced to the base."""

    def __init__(
            self,
            klass: Klass,
            field: Field,
            model: Model,
            macros: MemberMacros,
            mixed: Optional[MixedList] = None,
    ) -> None:
        super().__init__(klass, field, model, macros)
        self.mixed = mixed
        if mixed is not None:
            self.key = mixed.stem
            self.stem = mixed.stem
            self.member = field_name(mixed.stem)
            self.base = mixed.base
        else:
            self.base = field.type

    def kind_rows(self) -> List[Tuple[str, str]]:
        """(kind class, element name) of each kind an entry may have, in table order."""
        if self.mixed is not None:
            return [(e.type, e.name) for e in self.mixed.entries]
        assert self.base is not None  # a plain list's class
        base = self.model.classes[self.base]
        rows = [(kind, self.field.name) for kind in base.derived]
        if not base.pure:
            rows.append((self.base, self.field.name))
        return rows

    def element_names(self) -> List[str]:
        return sorted({name for _, name in self.kind_rows()})

    def what(self, f: Field) -> str:
        if self.mixed is None:
            return "list of %s, copied by kind" % f.type
        return "entry of mixed list %s" % self.mixed.stem

    def storage(self) -> List[str]:
        return ["std::vector<std::unique_ptr<%s>> %s;" % (self.base, self.member)]

    def declaration(self) -> str:
        if self.mixed is None:
            return super().declaration()
        stem, base = self.mixed.stem, self.base
        head = "// %s: one list of %s, in document order\n" % (stem, base)
        out = head + self._declare([("count", "int GetNum%ss() const" % stem),
                                    ("at", "%s* Get%s(int index) const" % (base, stem))], self.overrides(stem))
        for e in self.mixed.entries:
            out += self.describe(e) + "\n" + self._declare(
                [("create", "%s* Create%s()" % (e.type, e.name)),
                 ("add", "void Add%s(const %s& value)" % (e.name, e.type))],
                self.overrides(e.name))
        return out

    def definition(self) -> str:
        if self.mixed is None:
            return super().definition()
        out = emit("""
            int $cls::GetNum${stem}s() const { return $ns::Count($member); }
            $base* $cls::Get$stem(int index) const { return $ns::At($member, index); }
            """, cls=self.cname, stem=self.stem, member=self.member, base=self.base, ns=NS)
        for e in self.mixed.entries:
            out += emit("""
                $type* $cls::Create$entry() { return $ns::AppendKind<$type>($member); }
                void $cls::Add$entry(const $type& value) { $add }
                """, cls=self.cname, entry=e.name, type=e.type, member=self.member, ns=NS,
                        add=self.macros.add_body(e, self.member) or "%s::AddKindCopy(%s, value);" % (NS, self.member))
        return out

    def copy(self) -> List[str]:
        return ["%s::CopyByKind(%s, other.%s, %s);" % (NS, self.member, self.member,
                                                        kinds_const(self.klass, self.stem))]

    def aggregate_cases(self) -> List[str]:
        if self.mixed is None:
            return super().aggregate_cases()
        return [self.macros.entry_case(e, self.member)
                or case(tag_const(e.name), "return %s::AppendKind<%s>(%s);" % (NS, e.type, self.member))
                for e in self.mixed.entries if e.tag is not None]

    def build(self) -> Optional[str]:
        if self.mixed is None:
            return super().build()
        return "%s::BuildByKind(builder, %s, %s);" % (NS, self.member, kinds_const(self.klass, self.stem))

    def tables(self) -> str:
        rows = "".join('    {"%s", &%s, &%s::CloneAs<%s, %s>, &typeid(%s)},\n'
                       % (kind[3:], element_const(name), NS, self.base, kind, kind)
                       for kind, name in self.kind_rows())
        return emit("""
            // The kinds an entry of $cls's $stem may have.
            const $ns::Kind<$base> $type[] = {
            $rows};
            """, cls=self.cname, stem=self.stem, ns=NS, base=self.base, type=kinds_const(self.klass, self.stem),
                    rows=rows)
