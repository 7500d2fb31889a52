"""From schema lines to the frozen model, as written.

Only the syntax is checked here (word counts, numbers, where a line may
stand); what the words mean is checked by the lint table once the model is
resolved.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Dict, List, Mapping, Optional, Sequence

if TYPE_CHECKING:
    from model import Loc
    from reader import Line

import os
import re

import confidential
from model import (CATEGORIES, CLASS_SETTINGS, SLOT_OPS, Enum, Field, Klass, Model, Option, Registration, Slot,
                   Tag, accessor_key, frozen_map)
from reader import Diagnostics, apply_lets, collect_shapes, expand, read_lines


def _int(word: str, loc: Loc, diag: Diagnostics, what: str) -> Optional[int]:
    try:
        return int(word)
    except ValueError:
        diag.error(loc, "%s must be a number, found '%s'" % (what, word))
        return None


def _tag(word: str, loc: Loc, diag: Diagnostics) -> Optional[int]:
    return None if word == "-" else _int(word, loc, diag, "tag")


def parse_member(words: List[str], loc: Loc, diag: Diagnostics) -> Optional[Field]:
    """  [repeated] <kind> <Name> <tag|-> [max N] [min N] [of Enum]
         child|top <Name> <tag|-> <Class>
         list <Name> <tag|-> <Class> [in <Stem>]
         attribute <Name> <tag>"""
    head = words[0]
    if head in ("child", "top", "list"):
        if len(words) < 4:
            diag.error(loc, "expected '%s <Name> <tag> <Class>%s [options]'" % (head, " [in <Stem>]" if head == "list" else ""))
            return None
        rest, stem = words[4:], None
        if head == "list" and rest[:1] == ["in"]:
            if len(rest) < 2:
                diag.error(loc, "expected 'in <Stem>'")
                return None
            stem, rest = rest[1], rest[2:]
        role = "child" if head != "list" else "mixed" if stem else "list"
        return Field(role, words[3], words[1], _tag(words[2], loc, diag), loc,
                     tuple(Option(word, "") for word in rest), stem=stem)
    if head == "attribute":
        if len(words) not in (3, 4):
            diag.error(loc, "expected 'attribute <name> <tag> [defines|uses]'")
            return None
        return Field("attribute", "text", words[1], _tag(words[2], loc, diag), loc,
                     tuple(Option(word, "") for word in words[3:]))
    role = "value"
    if head == "repeated":
        role = "values"
        words = words[1:]
        if not words:
            diag.error(loc, "expected a kind after 'repeated'")
            return None
    if len(words) < 3:
        diag.error(loc, "expected '%s <Name> <tag>'" % words[0])
        return None
    options = []
    rest = words[3:]
    while rest:
        if len(rest) < 2:
            diag.error(loc, "option '%s' needs a value" % rest[0])
            break
        if rest[0] in ("max", "min") and _int(rest[1], loc, diag, rest[0]) is None:
            return None
        options.append(Option(rest[0], rest[1]))
        rest = rest[2:]
    return Field(role, words[0], words[1], _tag(words[2], loc, diag), loc, tuple(options))


def _parse_slots(base_name: str, line: Line, slots: List[Slot], diag: Diagnostics) -> None:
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
    for o in {"getset": ("get", "set"), "triple": ("count", "at", "add")}.get(op, (op,)):
        slot = Slot(o, words[1], "int" if o == "count" else kind, line.loc)
        key = accessor_key(o, slot.name)
        for other in slots:
            if accessor_key(other.op, other.name) == key:
                diag.error(line.loc, "slot %s declared twice in %s" % (key, base_name),
                           (other.loc, "first declared here"))
                break
        else:
            slots.append(slot)


def _class_header(
        line: Line,
        subsystem: str,
        diag: Diagnostics,
) -> Optional[Dict[str, Any]]:
    words = line.words
    category = words[0]
    if len(words) < 2:
        diag.error(line.loc, "expected '%s <Class>'" % category)
        return None
    name = words[1]
    if not re.match(r"^VDN\w+$", name):
        diag.error(line.loc, "class names begin with 'VDN', found '%s'" % name)
        return None
    head = dict(name=name, category=category, element=name[3:], subsystem=subsystem, loc=line.loc)
    rest = words[2:]
    while rest:
        key = rest[0]
        if key == ":" and category == "aggregate" and len(rest) > 1:
            head["base"] = rest[1]
            rest = rest[2:]
        elif key == "keepbuild" and category == "aggregate":
            head["keep_build"] = True
            rest = rest[1:]
        elif key == "ignores" and category in ("request", "response"):
            head["ignores"] = True
            rest = rest[1:]
        elif key == "parseonly" and category == "aggregate":
            head["parse_only"] = True
            rest = rest[1:]
        elif key == "pure" and category == "base":
            head["pure"] = True
            rest = rest[1:]
        elif key == "for" and category == "response" and len(rest) > 1:
            head["request"] = rest[1]
            rest = rest[2:]
        elif key == "element" and len(rest) > 1:
            head["element"] = rest[1].strip('"')
            rest = rest[2:]
        else:
            diag.error(line.loc, "unexpected '%s' in a class header" % key)
            break
    if category == "request" and not name.endswith("Rq"):
        diag.error(line.loc, "request classes end in 'Rq'")
    if category == "response":
        if not name.endswith("Rs"):
            diag.error(line.loc, "response classes end in 'Rs'")
        elif "request" not in head:
            head["request"] = name[:-2] + "Rq"
    return head


def _parse_registers(line: Line, diag: Diagnostics) -> Optional[Registration]:
    """registers <Element> <Identifier>... [asks <Member>...]"""
    words = line.words[1:]
    asks = []
    if "asks" in words:
        at = words.index("asks")
        words, asks = words[:at], words[at + 1:]
    if len(words) < 2:
        diag.error(line.loc, "expected 'registers <Element> <Identifier>... [asks <Member>...]'")
        return None
    return Registration(words[0], tuple(words[1:]), tuple(asks), line.loc)


class _ClassDraft:
    """A class while its lines are read; frozen when the next declaration starts."""

    def __init__(
            self,
            head: Dict[str, Any],  # the keyword arguments of Klass its header gives
            settings: Mapping[str, str],
    ) -> None:
        self.head = head
        self.fields: List[Field] = []
        self.slots: List[Slot] = []
        self.storage: Optional[List[str]] = None
        self.storage_loc: Optional[Loc] = None
        self.registers: Optional[Registration] = None
        self.settings = settings

    def freeze(self) -> Klass:
        storage: Sequence[str] = (self.storage if self.storage is not None
                                  else (self.settings.get("storage", CLASS_SETTINGS["storage"][0]),))
        return Klass(fields=tuple(self.fields), slots=tuple(self.slots), storage=tuple(storage),
                     registers=self.registers,
                     storage_loc=self.storage_loc or self.head["loc"], **self.head)


def parse(paths: List[str], root: Optional[str], diag: Optional[Diagnostics] = None) -> Model:
    """Reads the schema files into the model as written; raises SchemaError on
    a syntax fault."""
    diag = diag or Diagnostics()
    report = diag  # not None from here on, also inside close()
    files_lines = []
    subsystems = []
    for path in paths:
        display = os.path.relpath(path, root) if root else path
        files_lines.append(read_lines(path, display, diag))
        subsystems.append((os.path.splitext(os.path.basename(path))[0], display))
    shapes, files_lines = collect_shapes(files_lines, diag)

    classes: Dict[str, Klass] = {}
    enums: Dict[str, Enum] = {}
    tags: List[Tag] = []
    declared: Dict[str, Loc] = {}
    marks: Dict[str, Loc] = {}

    def close(draft: Optional[_ClassDraft]) -> None:
        if draft is None:
            return
        klass = draft.freeze()
        if klass.name in classes:
            report.error(klass.loc, "class '%s' defined twice" % klass.name,
                       (classes[klass.name].loc, "first defined here"))
        else:
            classes[klass.name] = klass

    for (subsystem, _), raw in zip(subsystems, files_lines):
        lines = expand(apply_lets(raw, diag), shapes, diag)
        current = None
        skipping = False  # the members of a class whose header was refused
        for line in lines:
            head = line.words[0]
            if line.indent == 0:
                close(current)
                current = None
                skipping = False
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
                        tags.append(Tag(number, line.words[1], line.loc))
                elif head == "declare":
                    if len(line.words) != 2:
                        diag.error(line.loc, "expected 'declare <Class>'")
                        continue
                    declared.setdefault(line.words[1], line.loc)
                elif head == "confidential":
                    confidential.mark(line, marks, diag)
                elif head in CATEGORIES:
                    header = _class_header(line, subsystem, diag)
                    if header is not None:
                        current = _ClassDraft(header, line.settings)
                    skipping = header is None
                else:
                    diag.error(line.loc, "unknown declaration '%s'" % head)
                continue
            if current is None:
                if not skipping:
                    diag.error(line.loc, "member line outside a class")
                continue
            if current.head["category"] == "base":
                _parse_slots(current.head["name"], line, current.slots, diag)
                continue
            if head == "storage":
                current.storage = line.words[1:]
                current.storage_loc = line.loc
                continue
            if head == "registers":
                if current.registers is not None:
                    diag.error(line.loc, "a class registers once")
                    continue
                current.registers = _parse_registers(line, diag)
                continue
            member = parse_member(line.words, line.loc, diag)
            if member is not None:
                current.fields.append(member)
        close(current)

    for shape in shapes.values():
        if not shape.used:
            diag.error(shape.loc, "shape '%s' is never used" % shape.name)
    diag.raise_if_any()
    return Model(tuple(subsystems), frozen_map(classes), frozen_map(enums), frozen_map(declared), tuple(tags),
                 confidential=frozen_map(marks))
