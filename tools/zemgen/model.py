"""The typed model of a schema: frozen records that keep where they were written.

The reader and the parser build these; the resolve pass adds what is derived
(pairs, storage order, overrides, the kinds of a base) as new frozen records;
the lint checks and the emitters only read them.
"""

from __future__ import annotations

from dataclasses import dataclass, field, replace
from types import MappingProxyType
from typing import Any, Dict, Iterable, List, Mapping, Optional, Tuple, TypeVar, Union


class SchemaError(Exception):
    pass


@dataclass(frozen=True)
class Loc:
    path: str
    line: int
    via: Optional["Loc"] = None  # the use site, for lines out of a shape
    column: Optional[int] = None  # of the offending word, where the reader knows it; only errors show it

    def __str__(self) -> str:
        return "%s:%d" % (self.path, self.line)

    def where(self) -> str:
        """The line, then the use sites that brought it out of shapes, innermost first."""
        text = str(self)
        site = self.via
        while site is not None:
            text += " via %s" % site
            site = site.via
        return text

    def origin(self) -> Loc:
        """The line as written, without its use sites: one shape line is one origin."""
        return Loc(self.path, self.line)

    def sites(self) -> List[Loc]:
        out = []
        site = self.via
        while site is not None:
            out.append(site)
            site = site.via
        return out


# --- vocabulary --------------------------------------------------------------

@dataclass(frozen=True)
class ValueKind:
    """One kind of value, the one place that knows it: the word the schema
    uses and, for a checked kind, the check member that runs it
    (Validate<family>), the runtime's rule and its test of a present value,
    the status code a failure records, the options that bound it, how a
    member's rule is made from those options, and the note that describes
    them in a member's comment."""
    name: str
    family: Optional[str] = None  # unchecked kinds have none
    rule: Optional[str] = None  # the enumerator of Rule::Test
    passes: Optional[str] = None  # the C++ test of `value` against `rule`
    code: Optional[int] = None
    options: Tuple[str, ...] = ()
    make: Optional[str] = None  # the rule of a member ($option holes); else Rule::Of(<rule>)
    note: str = ""  # appended to a member's comment when an option is given ($option holes)
    needs: Optional[str] = None  # checked only when this option is given

    @property
    def checked(self) -> bool:
        return self.family is not None


# Checked kinds first, in the one order IsValid runs their check members.
VALUE_KIND_ROWS = (
    # A length of at most max: ValidateString(value, 0, max), without the call.
    ValueKind("text", "Strings", "String", "value.length() <= rule.max", 3070, ("max",),
              make="Rule::Text($max)", note=", at most $max characters", needs="max"),
    ValueKind("amount", "Amounts", "Amount", "Validator::ValidateAmount(&value, -1, -1)", 3040),
    ValueKind("price", "Prices", "Price", "Validator::ValidatePrice(&value, -1, -1)", 3045),
    ValueKind("quantity", "Quantities", "Quantity", "Validator::ValidateQuantity(&value, -1, -1)", 3060),
    ValueKind("percent", "Percents", "Percent", "Validator::ValidatePercent(&value, -1, -1)", 3050),
    ValueKind("bool", "Bools", "Bool", "Validator::ValidateBool(&value)", 3010),
    ValueKind("enum", "Enums", "Enum", "Validator::ValidateEnum(&value, *rule.list)", 3110, ("of",),
              make="Rule::OneOf(zemmorlax::enums::$of())", note=" of $of"),
    ValueKind("int", "Integers", "Integer", "Validator::ValidateInteger(&value, rule.min, rule.max)", 3085,
              ("min", "max"), make="Rule::Between($min, $max)", note=", from $min to $max"),
    ValueKind("guid", "GUIDs", "GUID", "Validator::ValidateGUID(&value)", 3065),
    ValueKind("id"),
    ValueKind("date"),
    ValueKind("time"),
    ValueKind("datetime"),
)
# The codes status.cpp hands on beside the rows' own: a host's 3020 and a
# refused definition's 9100 to 9102. A row with one would repeat a case there.
HAND_KEPT_CODES = frozenset({3020, 9100, 9101, 9102})


def value_kinds(rows: Tuple[ValueKind, ...]) -> Mapping[str, ValueKind]:
    """The rows by schema word, in row order. A word or status code given
    twice, or a hand-kept code, is a fault of the generator, named by its row."""
    words: Dict[str, int] = {}
    codes: Dict[int, int] = {}
    for number, row in enumerate(rows, 1):
        where = "value kind row %d ('%s')" % (number, row.name)
        if row.name in words:
            raise ValueError("%s: the word is row %d's" % (where, words[row.name]))
        words[row.name] = number
        if row.code is None:
            continue
        if row.code in HAND_KEPT_CODES:
            raise ValueError("%s: status code %d is kept by hand in status.cpp" % (where, row.code))
        if row.code in codes:
            first = codes[row.code]
            raise ValueError("%s: status code %d is row %d's ('%s')" % (where, row.code, first, rows[first - 1].name))
        codes[row.code] = number
    return MappingProxyType({row.name: row for row in rows})


VALUE_KINDS = value_kinds(VALUE_KIND_ROWS)
CHECKED_KINDS = tuple(row for row in VALUE_KIND_ROWS if row.checked)
# The check members, Validate<family>, in the order IsValid runs them.
CHECK_FAMILIES = tuple(row.family for row in CHECKED_KINDS if row.family is not None)
CATEGORIES = ("aggregate", "request", "response", "base")
SLOT_OPS = ("create", "get", "set", "getset", "count", "at", "add", "triple")
# What a `let` may set, with the value a class has without one.
CLASS_SETTINGS = {"storage": ("element-order", "lists-last")}


@dataclass(frozen=True)
class Option:
    key: str
    value: str


@dataclass(frozen=True)
class Field:
    # value (one), values (repeated), child, list (of children), mixed (an entry
    # kind of a mixed list: several kinds, one list of base pointers), or
    # attribute (of the class's own element).
    role: str
    type: str  # what it holds, as a slot's type: a value kind, or the class of a child, list or entry
    name: str  # the element (or attribute) name
    tag: Optional[int]
    loc: Loc
    options: Tuple[Option, ...] = ()
    stem: Optional[str] = None  # of a mixed-list entry: the list's accessor stem

    def flag(self, key: str) -> bool:
        return any(opt.key == key for opt in self.options)

    def option(self, key: str) -> Optional[str]:
        """The first value given for an option (a second one is a lint error)."""
        for opt in self.options:
            if opt.key == key:
                return opt.value
        return None

    def _number(self, key: str) -> Optional[int]:
        value = self.option(key)
        try:
            return int(value) if value is not None else None
        except ValueError:
            return None

    @property
    def max(self) -> Optional[int]:
        return self._number("max")

    @property
    def min(self) -> Optional[int]:
        return self._number("min")

    @property
    def enum(self) -> Optional[str]:
        return self.option("of")

    @property
    def is_value(self) -> bool:
        return self.role in ("value", "values")

    @property
    def is_child(self) -> bool:
        return self.role in ("child", "list", "mixed")

    def bound(self, key: str) -> Optional[Union[int, str]]:
        """An option as the value check takes it: min and max as numbers
        (None when absent or not a number), any other as written."""
        return self._number(key) if key in ("min", "max") else self.option(key)

    @property
    def value_kind(self) -> Optional[ValueKind]:
        """The row of a value's kind; None for a child or an unknown kind."""
        return VALUE_KINDS.get(self.type) if self.is_value else None

    @property
    def checked(self) -> bool:
        row = self.value_kind
        if row is None or not row.checked:
            return False
        return row.needs is None or self.bound(row.needs) is not None


# Options of child, list and attribute lines: the macro feature's mechanisms.
MEMBER_FLAGS = {
    "child": ("lend", "expands"),
    "list": ("lend", "numbered", "numbered-add", "expands"),
    "mixed": ("lend", "numbered", "numbered-add"),
    "attribute": ("defines", "uses"),
}


@dataclass(frozen=True)
class Registration:
    """What a result's AddToMacroMap registers: for the definitions made by
    the aggregate of one element (the macro's kind the runtime is handed),
    the identifier elements it holds, then the members it asks in order."""
    element: str
    identifiers: Tuple[str, ...]
    asks: Tuple[str, ...]
    loc: "Loc"


@dataclass(frozen=True)
class Slot:
    """One virtual accessor a base declares, in slot order."""
    op: str  # create, get, set, count, at, add
    name: str
    type: str  # "text", "int" or a class
    loc: Loc


@dataclass(frozen=True)
class MixedList:
    """The entries of one stem, gathered by the resolve pass: one list of base
    pointers at the place of its first entry."""
    stem: str
    base: Optional[str]
    entries: Tuple[Field, ...]


@dataclass(frozen=True)
class Klass:
    name: str
    category: str
    element: str
    subsystem: str
    loc: Loc
    fields: Tuple[Field, ...] = ()
    storage: Tuple[str, ...] = ()  # as written: member names, or one layout word
    storage_loc: Optional[Loc] = None
    request: Optional[str] = None  # of a response: the request it answers
    base: Optional[str] = None  # the polymorphic base a kind derives from
    slots: Tuple[Slot, ...] = ()  # of a base, in slot order
    pure: bool = False
    keep_build: bool = False
    parse_only: bool = False  # parsed and validated, never built
    ignores: bool = False  # takes every callback and keeps nothing
    registers: Optional[Registration] = None
    # Set by the resolve pass:
    response: Optional[str] = None  # of a request: the response that answers it
    layout: Tuple[str, ...] = ()  # storage order: member names and SequenceNumber
    overrides: Mapping[str, frozenset] = field(default_factory=lambda: MappingProxyType({}))
    hidden: Tuple[str, ...] = ()  # base overloads brought into scope with `using`
    derived: Tuple[str, ...] = ()  # of a base: the classes that derive from it, its kinds
    mixed: Mapping[str, MixedList] = field(default_factory=lambda: MappingProxyType({}))

    @property
    def id_text(self) -> str:
        return self.name[3:]

    @property
    def is_kind(self) -> bool:
        return self.category == "aggregate" and self.base is not None

    @property
    def children(self) -> List[Field]:
        return [f for f in self.fields if f.is_child]

    @property
    def has_children(self) -> bool:
        return bool(self.children)

    @property
    def values(self) -> List[Field]:
        return [f for f in self.fields if f.is_value]

    @property
    def attributes(self) -> List[Field]:
        return [f for f in self.fields if f.role == "attribute"]

    def members(self) -> List[Tuple[Field, Optional[MixedList]]]:
        """The members in element order, a mixed list once at its first entry:
        (field, None) for plain members, (first entry, MixedList) for a mixed list."""
        seen = set()
        out = []
        for f in self.fields:
            if f.role == "mixed":
                if f.stem in seen:
                    continue
                seen.add(f.stem)
                out.append((f, self.mixed.get(f.stem) if f.stem else None))
            else:
                out.append((f, None))
        return out

    @property
    def defines(self) -> bool:
        """Takes defMacro: records definitions into the map it is lent."""
        return any(f.role == "attribute" and f.flag("defines") for f in self.fields)

    @property
    def uses(self) -> bool:
        """Records macro uses on its values."""
        return any(f.role == "attribute" and f.flag("uses") for f in self.fields)

    @property
    def owns_map(self) -> bool:
        """A request that owns the macro map and lends it to its input."""
        return self.category == "request" and any(f.flag("lend") for f in self.fields)

    @property
    def expanding(self) -> List[Field]:
        return [f for f in self.fields if f.flag("expands")]

    def but(self, **changes: Any) -> Klass:
        return replace(self, **changes)


@dataclass(frozen=True)
class Enum:
    name: str
    text: str
    loc: Loc


@dataclass(frozen=True)
class Tag:
    number: int
    name: str
    loc: Loc


@dataclass(frozen=True)
class Model:
    subsystems: Tuple[Tuple[str, str], ...]  # (name, schema file as shown)
    classes: Mapping[str, Klass]
    enums: Mapping[str, Enum]
    declared: Mapping[str, Loc]  # classes defined by later subsystems
    declared_tags: Tuple[Tag, ...]  # `tag` lines
    tags: Mapping[int, Tag] = field(default_factory=lambda: MappingProxyType({}))  # resolved dictionary
    confidential: Mapping[str, Loc] = field(default_factory=lambda: MappingProxyType({}))  # element -> its mark

    def classes_of(self, subsystem: str) -> List[Klass]:
        return [k for k in self.classes.values() if k.subsystem == subsystem]

    def listed_registrants(self, k: Klass, name: str) -> Optional[List[Klass]]:
        """The kinds that register an entry of k's list `name` can be, in
        entry order; None when the member is a single child."""
        mixed = k.mixed.get(name)
        if mixed is not None:
            types = [e.type for e in mixed.entries]
        else:
            f = next(f for f in k.fields if f.name == name)
            if f.role != "list":
                return None
            held = self.classes.get(f.type)
            types = list(held.derived) if held is not None and held.derived else [f.type]
        kinds = [self.classes[t] for t in dict.fromkeys(types) if t in self.classes]
        return [kind for kind in kinds if kind.registers is not None]


K = TypeVar("K")
V = TypeVar("V")


def frozen_map(items: Union[Mapping[K, V], Iterable[Tuple[K, V]]]) -> Mapping[K, V]:
    return MappingProxyType(dict(items))


# --- accessors -------------------------------------------------------------------

# (op, name, type) of one accessor.
Accessor = Tuple[str, str, str]


def accessor_key(op: str, name: str, param: str = "T") -> str:
    """The C++ name and parameter shape of an accessor: Get<N>() and
    Get<N>(int) are different operations. A message names the parameter's
    type where the key has T."""
    return {"create": "Create{0}()", "get": "Get{0}()", "set": "Set{0}(const {1}*)",
            "count": "GetNum{0}s()", "at": "Get{0}(int)", "add": "Add{0}(const {1}&)"}[op].format(name, param)


def function_name(op: str, name: str) -> str:
    return {"create": "Create%s", "get": "Get%s", "set": "Set%s", "count": "GetNum%ss",
            "at": "Get%s", "add": "Add%s"}[op] % name


def accessor_stem(f: Field) -> str:
    """What a member's accessors are named after: its element, or an attribute's
    name with a capital (defMacro: GetDefMacro)."""
    return f.name[:1].upper() + f.name[1:] if f.role == "attribute" else f.name


def field_accessors(f: Field) -> List[Accessor]:
    """The accessors a member generates, as (op, name, type), in declaration order."""
    t = "text" if f.is_value or f.role == "attribute" else f.type
    if f.role == "attribute":
        if f.flag("uses"):
            return []
        return [("get", accessor_stem(f), t), ("set", accessor_stem(f), t)]
    if f.role == "value":
        return [("get", f.name, t), ("set", f.name, t)]
    if f.role == "values":
        return [("add", f.name, t), ("count", f.name, "int"), ("at", f.name, t)]
    if f.role == "child":
        return [("get", f.name, t), ("set", f.name, t), ("create", f.name, t)]
    if f.role == "list":
        return [("create", f.name, t), ("add", f.name, t), ("count", f.name, "int"), ("at", f.name, t)]
    # A mixed-list entry: its own Create and Add; the list's count and at are
    # the stem's (mixed_accessors).
    return [("create", f.name, t), ("add", f.name, t)]


def mixed_accessors(mixed: MixedList) -> List[Accessor]:
    return [("count", mixed.stem, "int"), ("at", mixed.stem, mixed.base or "?")]


def member_accessors(k: Klass) -> List[Tuple[Field, List[Accessor]]]:
    """(field, accessors) for every member in element order; a mixed list gives
    its first entry with the list's own accessors, then each entry with its own."""
    out = []
    for f, mixed in k.members():
        if mixed is None:
            out.append((f, field_accessors(f)))
            continue
        out.append((f, mixed_accessors(mixed)))
        out += [(entry, field_accessors(entry)) for entry in mixed.entries]
    return out


def class_accessors(k: Klass) -> List[Accessor]:
    """Every accessor of a class, as (op, name, type)."""
    return [a for _, accessors in member_accessors(k) for a in accessors]
