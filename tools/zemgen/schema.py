"""Reading a schema: lines, shapes, declarations, then a checked model.

The language is line-oriented; indentation nests members under their class
and shape bodies under their shape. See docs/ARCHITECTURE.md for the
reference. Every node keeps the file and line it came from, and the use site
when it came out of a shape, so that errors point at both.
"""

import os
import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple


class SchemaError(Exception):
    pass


@dataclass(frozen=True)
class Loc:
    path: str
    line: int
    via: Optional["Loc"] = None  # the use site, for lines out of a shape

    def __str__(self):
        return "%s:%d" % (self.path, self.line)

    def where(self):
        """The line, with the use sites that brought it out of shapes."""
        text = str(self)
        site = self.via
        while site is not None:
            text += " via %s" % site
            site = site.via
        return text

    def notes(self):
        out = []
        site = self.via
        while site is not None:
            out.append("%s: note: expanded from here" % site)
            site = site.via
        return out


class Diagnostics:
    def __init__(self):
        self.errors = []

    def error(self, loc, message, note=None):
        text = "%s: error: %s" % (loc, message)
        extra = loc.notes() if loc else []
        if note is not None:
            extra.append("%s: note: %s" % note)
        self.errors.append("\n".join([text] + extra))

    def raise_if_any(self):
        if self.errors:
            raise SchemaError("\n".join(self.errors))


# --- lines and shapes -------------------------------------------------------


@dataclass
class Line:
    indent: int
    words: List[str]
    loc: Loc


_TOKEN = re.compile(r'"[^"]*"|[^\s"]+')


def _split(text):
    return _TOKEN.findall(text)


def read_lines(path, display, diag):
    lines = []
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            text = raw.rstrip("\n")
            if "\t" in text[: len(text) - len(text.lstrip())]:
                diag.error(Loc(display, number), "indent with spaces, not tabs")
                continue
            stripped = text.split("#", 1)[0] if '"' not in text else _strip_comment(text)
            if not stripped.strip():
                continue
            indent = len(stripped) - len(stripped.lstrip(" "))
            lines.append(Line(indent, _split(stripped.strip()), Loc(display, number)))
    return lines


def _strip_comment(text):
    out, quoted = [], False
    for char in text:
        if char == '"':
            quoted = not quoted
        if char == "#" and not quoted:
            break
        out.append(char)
    return "".join(out)


@dataclass
class Shape:
    name: str
    params: List[str]
    body: List[Line]
    loc: Loc
    used: bool = False


_CALL = re.compile(r"^(\w+)\((.*)\)$")


def _parse_call(words, loc, diag):
    text = " ".join(words)
    match = _CALL.match(text)
    if not match:
        diag.error(loc, "expected Name(arguments), found '%s'" % text)
        return None, []
    return match.group(1), _split_arguments(match.group(2))


def _split_arguments(text):
    """Splits at the commas outside parentheses, so that an argument may
    itself be a shape call with several arguments."""
    if not text.strip():
        return []
    args, depth, current = [], 0, []
    for char in text:
        if char == "," and depth == 0:
            args.append("".join(current).strip())
            current = []
            continue
        depth += {"(": 1, ")": -1}.get(char, 0)
        current.append(char)
    args.append("".join(current).strip())
    return args


def collect_shapes(files_lines, diag):
    """Takes shape definitions out of every file; they may be used anywhere."""
    shapes: Dict[str, Shape] = {}
    rest = []
    for lines in files_lines:
        kept = []
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.words[0] == "shape" and line.indent == 0:
                name, params = _parse_call(line.words[1:], line.loc, diag)
                body = []
                i += 1
                while i < len(lines) and lines[i].indent > 0:
                    body.append(lines[i])
                    i += 1
                if name is None:
                    continue
                if name in shapes:
                    diag.error(line.loc, "shape '%s' defined twice" % name,
                               (shapes[name].loc, "first defined here"))
                    continue
                if not body:
                    diag.error(line.loc, "shape '%s' has no body" % name)
                base = min((b.indent for b in body), default=0)
                for b in body:
                    b.indent -= base
                shapes[name] = Shape(name, params, body, line.loc)
                continue
            kept.append(line)
            i += 1
        rest.append(kept)
    return shapes, rest


def expand(lines, shapes, diag, depth=0):
    out = []
    use_indent = None
    for line in lines:
        if use_indent is not None and line.indent > use_indent:
            diag.error(line.loc, "lines may not be nested under a use; it has no body")
            continue
        use_indent = None
        if line.words[0] != "use":
            out.append(line)
            continue
        use_indent = line.indent
        name, args = _parse_call(line.words[1:], line.loc, diag)
        if name is None:
            continue
        shape = shapes.get(name)
        if shape is None:
            diag.error(line.loc, "unknown shape '%s'" % name)
            continue
        shape.used = True
        if len(args) != len(shape.params):
            diag.error(line.loc, "shape '%s' takes %d arguments, given %d"
                       % (name, len(shape.params), len(args)), (shape.loc, "defined here"))
            continue
        if depth > 16:
            diag.error(line.loc, "shapes nest too deeply (a shape uses itself?)")
            continue
        values = dict(zip(shape.params, args))
        body = []
        for b in shape.body:
            words = [_substitute(w, values, b.loc, line.loc, diag) for w in b.words]
            body.append(Line(b.indent + line.indent, words, Loc(b.loc.path, b.loc.line, line.loc)))
        out.extend(expand(body, shapes, diag, depth + 1))
    return out


def _substitute(word, values, loc, site, diag):
    def repl(match):
        key = match.group(1)
        if key not in values:
            diag.error(Loc(loc.path, loc.line, site), "unknown shape parameter '{%s}'" % key)
            return match.group(0)
        return values[key]

    return re.sub(r"\{(\w+)\}", repl, word)


# --- the model --------------------------------------------------------------

VALUE_KINDS = ("text", "id", "date", "time", "datetime", "amount", "price", "quantity",
               "percent", "bool", "guid", "int", "enum")
CHECKED_KINDS = ("text", "amount", "price", "quantity", "percent", "bool", "enum", "int", "guid")
# The one order in which IsValid runs the checks of a class.
CHECK_ORDER = [
    ("Strings", "text"), ("Amounts", "amount"), ("Prices", "price"), ("Quantities", "quantity"),
    ("Percents", "percent"), ("Bools", "bool"), ("Enums", "enum"), ("Integers", "int"),
    ("GUIDs", "guid"),
]
CATEGORIES = ("aggregate", "request", "response", "base")
SLOT_OPS = ("create", "get", "set", "getset", "count", "at", "add", "triple")


@dataclass
class Member:
    role: str  # value, values, child, list
    kind: str  # value kind, or the child's class
    name: str
    tag: Optional[int]
    loc: Loc
    max: Optional[int] = None
    min: Optional[int] = None
    enum: Optional[str] = None

    @property
    def checked(self):
        if self.role not in ("value", "values"):
            return False
        if self.kind == "text":
            return self.max is not None
        return self.kind in CHECKED_KINDS

    @property
    def is_child(self):
        return self.role in ("child", "list")


@dataclass
class Slot:
    """One virtual accessor a base declares, in slot order."""
    op: str  # create, get, set, count, at, add
    name: str
    type: str  # "text" or a class
    loc: Loc


def accessor_key(op, name):
    """The C++ name and parameter shape of an accessor: Get<N>() and
    Get<N>(int) are different operations."""
    return {"create": "Create%s()", "get": "Get%s()", "set": "Set%s(const T*)",
            "count": "GetNum%ss()", "at": "Get%s(int)", "add": "Add%s(const T&)"}[op] % name


def member_accessors(member):
    """The accessors a member generates, as (op, name, type)."""
    t = "text" if member.role in ("value", "values") else member.kind
    ops = {"value": ("get", "set"), "values": ("add", "count", "at"),
           "child": ("get", "set", "create"), "list": ("create", "add", "count", "at")}[member.role]
    return [(op, member.name, "int" if op == "count" else t) for op in ops]


@dataclass
class Klass:
    name: str
    category: str
    element: str
    subsystem: str
    loc: Loc
    members: List[Member] = field(default_factory=list)
    storage: Optional[List[str]] = None
    storage_loc: Optional[Loc] = None
    request: Optional[str] = None  # for a response: the request it answers
    response: Optional[str] = None  # for a request: its response, when declared
    base: Optional[str] = None  # the polymorphic base a class derives from
    slots: List[Slot] = field(default_factory=list)  # of a base, in slot order
    pure: bool = False  # a base whose operations are all pure
    keep_build: bool = False  # a derived class that keeps the base's Build

    @property
    def id_text(self):
        return self.name[3:]

    def overrides(self, member, model_classes):
        """The accessors of member that override a slot of the class's base."""
        base = model_classes.get(self.base) if self.base else None
        if base is None:
            return set()
        keys = {accessor_key(sl.op, sl.name): sl for sl in base.slots}
        return {op for op, name, t in member_accessors(member)
                if accessor_key(op, name) in keys and keys[accessor_key(op, name)].type == t}

    @property
    def children(self):
        return [m for m in self.members if m.is_child]

    @property
    def has_children(self):
        return bool(self.children)

    def checked_of(self, kind):
        return [m for m in self.members if m.checked and m.kind == kind]


@dataclass
class Enum:
    name: str
    text: str
    loc: Loc
    used: bool = False


@dataclass
class Model:
    subsystems: List[Tuple[str, str]]  # (name, schema file as shown)
    classes: Dict[str, Klass]
    enums: Dict[str, Enum]
    tags: Dict[int, Tuple[str, Loc]]
    declared: List[str] = field(default_factory=list)  # classes defined by later subsystems

    def classes_of(self, subsystem):
        return [k for k in self.classes.values() if k.subsystem == subsystem]


def _int(word, loc, diag, what):
    try:
        return int(word)
    except ValueError:
        diag.error(loc, "%s must be a number, found '%s'" % (what, word))
        return None


def _parse_member(words, loc, diag, category):
    """Member lines:  [repeated] <kind> <Name> <tag> [max N] [min N] [of Enum]
                      child|list <Name> <tag|-> <Class>"""
    head = words[0]
    if head in ("child", "list", "top"):
        if len(words) != 4:
            diag.error(loc, "expected '%s <Name> <tag> <Class>'" % head)
            return None
        tag = None if words[2] == "-" else _int(words[2], loc, diag, "tag")
        if tag is None and category != "response":
            diag.error(loc, "a child that is parsed needs a tag")
        role = "list" if head == "list" else "child"
        return Member(role, words[3], words[1], tag, loc)
    role = "value"
    if head == "repeated":
        role = "values"
        words = words[1:]
        if not words:
            diag.error(loc, "expected a kind after 'repeated'")
            return None
    kind = words[0]
    if kind not in VALUE_KINDS:
        diag.error(loc, "unknown kind '%s'" % kind)
        return None
    if len(words) < 3:
        diag.error(loc, "expected '%s <Name> <tag>'" % kind)
        return None
    tag = None if words[2] == "-" else _int(words[2], loc, diag, "tag")
    if words[2] == "-" and category != "response":
        diag.error(loc, "a value that is parsed needs a tag")
    member = Member(role, kind, words[1], tag, loc)
    rest = words[3:]
    while rest:
        key = rest[0]
        if len(rest) < 2:
            diag.error(loc, "option '%s' needs a value" % key)
            break
        value = rest[1]
        if key == "max" and kind in ("text", "int"):
            member.max = _int(value, loc, diag, "max")
        elif key == "min" and kind == "int":
            member.min = _int(value, loc, diag, "min")
        elif key == "of" and kind == "enum":
            member.enum = value
        else:
            diag.error(loc, "option '%s' does not apply to kind '%s'" % (key, kind))
        rest = rest[2:]
    if kind == "enum" and member.enum is None:
        diag.error(loc, "an enumerated value needs 'of <Enumeration>'")
    return member


def _parse_slot(base, line, diag):
    words = line.words
    op = words[0]
    if op not in SLOT_OPS:
        diag.error(line.loc, "unknown slot operation '%s' (expected %s)" % (op, ", ".join(SLOT_OPS)))
        return
    want = 2 if op == "count" else 3
    if len(words) != want:
        diag.error(line.loc, "expected '%s <Name>%s'" % (op, "" if op == "count" else " <Type>"))
        return
    kind = words[2] if want == 3 else "int"
    ops = {"getset": ("get", "set"), "triple": ("count", "at", "add")}.get(op, (op,))
    for o in ops:
        slot = Slot(o, words[1], "int" if o == "count" else kind, line.loc)
        key = accessor_key(o, slot.name)
        for other in base.slots:
            if accessor_key(other.op, other.name) == key:
                diag.error(line.loc, "slot %s declared twice in %s" % (key, base.name),
                           (other.loc, "first declared here"))
                break
        else:
            base.slots.append(slot)


def _class_header(line, subsystem, diag):
    words = line.words
    category = words[0]
    if len(words) < 2:
        diag.error(line.loc, "expected '%s <Class>'" % category)
        return None
    name = words[1]
    if not re.match(r"^VDN\w+$", name):
        diag.error(line.loc, "class names begin with 'VDN', found '%s'" % name)
        return None
    element = name[3:]
    klass = Klass(name, category, element, subsystem, line.loc)
    rest = words[2:]
    while rest:
        key = rest[0]
        if key == ":" and category == "aggregate" and len(rest) > 1:
            klass.base = rest[1]
            rest = rest[2:]
        elif key == "keepbuild" and category == "aggregate":
            klass.keep_build = True
            rest = rest[1:]
        elif key == "pure" and category == "base":
            klass.pure = True
            rest = rest[1:]
        elif key == "for" and category == "response" and len(rest) > 1:
            klass.request = rest[1]
            rest = rest[2:]
        elif key == "element" and len(rest) > 1:
            klass.element = rest[1].strip('"')
            rest = rest[2:]
        else:
            diag.error(line.loc, "unexpected '%s' in a class header" % key)
            break
    if category == "request" and not name.endswith("Rq"):
        diag.error(line.loc, "request classes end in 'Rq'")
    if category == "response":
        if not name.endswith("Rs"):
            diag.error(line.loc, "response classes end in 'Rs'")
        elif klass.request is None:
            klass.request = name[:-2] + "Rq"
    return klass


def parse(paths, root):
    """Reads the schema files and answers the checked model."""
    diag = Diagnostics()
    files_lines = []
    subsystems = []
    for path in paths:
        display = os.path.relpath(path, root) if root else path
        files_lines.append(read_lines(path, display, diag))
        subsystems.append((os.path.splitext(os.path.basename(path))[0], display))
    shapes, files_lines = collect_shapes(files_lines, diag)

    classes: Dict[str, Klass] = {}
    enums: Dict[str, Enum] = {}
    declared_tags: List[Tuple[str, int, Loc]] = []
    declared: List[Tuple[str, Loc]] = []

    for (subsystem, _), raw in zip(subsystems, files_lines):
        lines = expand(raw, shapes, diag)
        current = None
        for line in lines:
            head = line.words[0]
            if line.indent == 0:
                current = None
                if head == "enum":
                    if len(line.words) != 3 or not line.words[2].startswith('"'):
                        diag.error(line.loc, "expected 'enum <Name> \"|A|B|\"'")
                        continue
                    name, text = line.words[1], line.words[2].strip('"')
                    if not (text.startswith("|") and text.endswith("|") and len(text) > 2):
                        diag.error(line.loc, "an enumeration lists its values between bars: \"|A|B|\"")
                    if name in enums:
                        diag.error(line.loc, "enumeration '%s' defined twice" % name,
                                   (enums[name].loc, "first defined here"))
                        continue
                    enums[name] = Enum(name, text, line.loc)
                elif head == "tag":
                    if len(line.words) != 3:
                        diag.error(line.loc, "expected 'tag <Name> <number>'")
                        continue
                    number = _int(line.words[2], line.loc, diag, "tag")
                    if number is not None:
                        declared_tags.append((line.words[1], number, line.loc))
                elif head == "declare":
                    if len(line.words) != 2:
                        diag.error(line.loc, "expected 'declare <Class>'")
                        continue
                    declared.append((line.words[1], line.loc))
                elif head in CATEGORIES:
                    klass = _class_header(line, subsystem, diag)
                    if klass is None:
                        continue
                    if klass.name in classes:
                        diag.error(line.loc, "class '%s' defined twice" % klass.name,
                                   (classes[klass.name].loc, "first defined here"))
                        continue
                    classes[klass.name] = klass
                    current = klass
                else:
                    diag.error(line.loc, "unknown declaration '%s'" % head)
                continue
            if current is None:
                diag.error(line.loc, "member line outside a class")
                continue
            if current.category == "base":
                _parse_slot(current, line, diag)
                continue
            if head == "storage":
                current.storage = line.words[1:]
                current.storage_loc = line.loc
                continue
            member = _parse_member(line.words, line.loc, diag, current.category)
            if member is None:
                continue
            for other in current.members:
                if other.name == member.name:
                    diag.error(member.loc, "duplicate member '%s' in %s" % (member.name, current.name),
                               (other.loc, "first declared here"))
                    break
            else:
                current.members.append(member)

    for shape in shapes.values():
        if not shape.used:
            diag.error(shape.loc, "shape '%s' is never used" % shape.name)

    declared_names = []
    for name, loc in declared:
        if name in classes:
            diag.error(loc, "class '%s' is declared for later but also defined" % name,
                       (classes[name].loc, "defined here"))
        else:
            declared_names.append(name)
    tags = _check(classes, enums, declared_tags, set(declared_names), diag)
    diag.raise_if_any()
    return Model(subsystems, classes, enums, tags, declared_names)


def _check(classes, enums, declared_tags, declared, diag):
    by_number: Dict[int, Tuple[str, Loc]] = {}
    by_name: Dict[str, Tuple[int, Loc]] = {}

    def note_tag(name, number, loc):
        if number in by_number and by_number[number][0] != name:
            diag.error(loc, "tag %d named '%s' here and '%s' elsewhere" % (number, name, by_number[number][0]),
                       (by_number[number][1], "named '%s' here" % by_number[number][0]))
            return
        if name in by_name and by_name[name][0] != number:
            diag.error(loc, "element '%s' has tag %d here and %d elsewhere" % (name, number, by_name[name][0]),
                       (by_name[name][1], "tag %d here" % by_name[name][0]))
            return
        by_number.setdefault(number, (name, loc))
        by_name.setdefault(name, (number, loc))

    for name, number, loc in declared_tags:
        note_tag(name, number, loc)

    for klass in classes.values():
        for member in klass.members:
            if member.tag is not None:
                note_tag(member.name, member.tag, member.loc)
            if member.is_child:
                child = classes.get(member.kind)
                if child is None:
                    diag.error(member.loc, "unknown class '%s'" % member.kind)
                elif child.category not in ("aggregate", "base"):
                    diag.error(member.loc, "a child must be an aggregate, '%s' is a %s"
                               % (member.kind, child.category))
            if member.role in ("value", "values") and member.kind == "enum" and member.enum:
                if member.enum not in enums:
                    diag.error(member.loc, "unknown enumeration '%s'" % member.enum)
                else:
                    enums[member.enum].used = True
            if klass.category == "response" and member.role == "values":
                diag.error(member.loc, "a response holds no repeated values")
        if klass.category == "response":
            target = classes.get(klass.request)
            if target is None or target.category != "request":
                diag.error(klass.loc, "response '%s' answers unknown request '%s'" % (klass.name, klass.request))
            elif target.response is not None:
                diag.error(klass.loc, "request '%s' already answered by '%s'" % (klass.request, target.response))
            else:
                target.response = klass.name
        for slot in klass.slots:
            if slot.type not in ("text", "int") and slot.type not in classes and slot.type not in declared:
                diag.error(slot.loc, "unknown class '%s' (declare classes of later subsystems)" % slot.type)
        if klass.base is not None:
            base = classes.get(klass.base)
            if base is None or base.category != "base":
                diag.error(klass.loc, "'%s' is not a base" % klass.base)
            else:
                keys = {accessor_key(sl.op, sl.name): sl for sl in base.slots}
                for member in klass.members:
                    for op, name, t in member_accessors(member):
                        slot = keys.get(accessor_key(op, name))
                        if slot is not None and slot.type != t:
                            diag.error(member.loc, "%s of %s does not match the slot of %s: %s here, %s there"
                                       % (accessor_key(op, name), klass.name, base.name, t, slot.type),
                                       (slot.loc, "slot declared here"))
        if klass.keep_build and klass.base is None:
            diag.error(klass.loc, "keepbuild needs a base")
        if klass.storage == ["lists-last"]:
            # The common layout: values and single children, the sequence
            # number, then the repeated values and lists.
            klass.storage = ([m.name for m in klass.members if m.role in ("value", "child")] + ["SequenceNumber"]
                             + [m.name for m in klass.members if m.role in ("values", "list")])
        if klass.storage is not None:
            names = [m.name for m in klass.members] + ["SequenceNumber"]
            if sorted(klass.storage) != sorted(names):
                diag.error(klass.storage_loc, "storage must list every member and SequenceNumber once")

    for enum in enums.values():
        if not enum.used:
            diag.error(enum.loc, "enumeration '%s' is never used" % enum.name)
    for klass in classes.values():
        if klass.category == "request" and klass.response is None:
            diag.error(klass.loc, "request '%s' has no response" % klass.name)
    return by_number
