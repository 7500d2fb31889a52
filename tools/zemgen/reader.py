"""Reading schema text: lines, `let` settings, shapes and their expansion.

The language is line-oriented; indentation nests members under their class
and shape bodies under their shape. Every line keeps the file and line it came
from, and the use sites that brought it out of shapes, so that errors point at
both.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field, replace
from types import MappingProxyType
from typing import Dict, List, Mapping, Match, Optional, Tuple, Union

from model import CLASS_SETTINGS, Loc, SchemaError


class Diagnostics:
    """Collects errors; one fault in a shape line is reported once, however
    many classes the shape made."""

    def __init__(self) -> None:
        self._order: List[Tuple[Optional[Loc], str]] = []  # keys in the order first seen
        self._first: Dict[Tuple[Optional[Loc], str], Tuple[Loc, str, Optional[Tuple[Union[Loc, str], ...]]]] = {}
        self._count: Dict[Tuple[Optional[Loc], str], int] = {}  # key -> (loc, message, note) above

    def error(self, loc: Loc, message: str, note: Optional[Tuple[Union[Loc, str], ...]] = None) -> None:
        key = (loc.origin() if loc else None, message)
        if key not in self._first:
            self._order.append(key)
            self._first[key] = (loc, message, note)
            self._count[key] = 0
        self._count[key] += 1

    @property
    def errors(self) -> List[str]:
        out = []
        for key in self._order:
            loc, message, note = self._first[key]
            lines = ["%s: error: %s" % (_where(loc), message)]
            if loc:
                lines += ["%s: note: expanded from here" % site for site in loc.sites()]
            if note is not None:
                lines.append("%s: note: %s" % note)
            others = self._count[key] - 1
            if others:
                lines.append("%s: note: the same error in %d other expansion%s of this line"
                             % (loc.origin(), others, "" if others == 1 else "s"))
            out.append("\n".join(lines))
        return out

    def raise_if_any(self) -> None:
        if self._order:
            raise SchemaError("\n".join(self.errors))


def _where(loc: Optional[Loc]) -> str:
    """file:line, or file:line:column where the offending word is known."""
    if loc is None:
        return "zemgen"
    text = str(loc.origin())
    return text if loc.column is None else "%s:%d" % (text, loc.column)


@dataclass
class Line:
    indent: int
    words: List[str]
    loc: Loc
    settings: Mapping[str, str] = field(default_factory=lambda: MappingProxyType({}))
    columns: List[int] = field(default_factory=list)  # where each word starts in the file's line, from 1

    def at(self, index: int) -> Loc:
        """The line's location, pointing at one of its words."""
        if index >= len(self.columns):
            return self.loc
        return replace(self.loc, column=self.columns[index])


_TOKEN = re.compile(r'"[^"]*"|[^\s"]+')


def read_lines(path: str, display: str, diag: Diagnostics) -> List[Line]:
    lines = []
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            text = raw.rstrip("\n")
            indentation = text[: len(text) - len(text.lstrip())]
            if "\t" in indentation:
                diag.error(Loc(display, number, column=indentation.index("\t") + 1), "indent with spaces, not tabs")
                continue
            stripped = _strip_comment(text)
            if not stripped.strip():
                continue
            indent = len(stripped) - len(stripped.lstrip(" "))
            tokens = list(_TOKEN.finditer(stripped))
            lines.append(Line(indent, [m.group(0) for m in tokens], Loc(display, number),
                              columns=[m.start() + 1 for m in tokens]))
    return fold_enums(lines, diag)


def _strip_comment(text: str) -> str:
    out, quoted = [], False
    for char in text:
        if char == '"':
            quoted = not quoted
        if char == "#" and not quoted:
            break
        out.append(char)
    return "".join(out)


# --- enumerations ------------------------------------------------------------


def fold_enums(lines: List[Line], diag: Diagnostics) -> List[Line]:
    """`enum <Name>` with one value per indented line under it reads as the
    one-line form, `enum <Name> "|A|B|"`, with the values in their order."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.indent != 0 or line.words[0] != "enum" or len(line.words) != 2:
            out.append(line)
            continue
        values, refused = [], False
        while i < len(lines) and lines[i].indent > 0:
            value = lines[i]
            i += 1
            bad = 1 if len(value.words) > 1 else 0 if "|" in value.words[0] or '"' in value.words[0] else None
            if bad is not None:
                diag.error(value.at(bad), "an enumeration takes one plain value per line, found '%s'"
                           % value.words[bad])
                refused = True
                continue
            values.append(value.words[0])
        if refused:
            continue
        if not values:
            diag.error(line.at(1), "enumeration '%s' lists no values; give one per indented line" % line.words[1])
            continue
        out.append(Line(0, line.words + ['"|%s|"' % "|".join(values)], line.loc,
                        columns=line.columns + [line.columns[-1]]))
    return out


# --- let ---------------------------------------------------------------------


def apply_lets(lines: List[Line], diag: Diagnostics) -> List[Line]:
    """`let <setting> <value>` at column 0 sets a class default: for the
    indented block under it, or, without a block, for the rest of the file.
    The lines answered carry the settings in force; `let` lines are gone."""
    out = []
    current: Dict[str, str] = {}
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.indent != 0 or line.words[0] != "let":
            line.settings = MappingProxyType(dict(current))
            out.append(line)
            i += 1
            continue
        setting = _parse_let(line, diag)
        i += 1
        block = []
        while i < len(lines) and lines[i].indent > 0:
            block.append(lines[i])
            i += 1
        if setting is None:
            continue
        if not block:
            current[setting[0]] = setting[1]
            continue
        inner = dict(current)
        inner[setting[0]] = setting[1]
        base = min(b.indent for b in block)
        for b in block:
            b.indent -= base
            if b.indent == 0 and b.words[0] in ("shape", "let"):
                diag.error(b.at(0), "a let block holds classes and uses, not '%s'" % b.words[0])
            b.settings = MappingProxyType(inner)
        out.extend(b for b in block if not (b.indent == 0 and b.words[0] in ("shape", "let")))
    return out


def _parse_let(line: Line, diag: Diagnostics) -> Optional[Tuple[str, ...]]:
    if len(line.words) != 3:
        diag.error(line.loc, "expected 'let <setting> <value>'")
        return None
    key, value = line.words[1], line.words[2]
    if key not in CLASS_SETTINGS:
        diag.error(line.at(1), "unknown setting '%s' (expected %s)" % (key, ", ".join(sorted(CLASS_SETTINGS))))
        return None
    if value not in CLASS_SETTINGS[key]:
        diag.error(line.at(2), "setting '%s' takes %s, found '%s'" % (key, " or ".join(CLASS_SETTINGS[key]), value))
        return None
    return key, value


# --- shapes ------------------------------------------------------------------


@dataclass
class Shape:
    name: str
    params: List[str]
    body: List[Line]
    loc: Loc
    used: bool = False


_CALL = re.compile(r"^(\w+)\((.*)\)$")


def parse_call(words: List[str], loc: Loc, diag: Diagnostics) -> Tuple[Optional[str], List[str]]:
    """Name(arguments) from the words after a `shape` or `use`; loc points at
    the first of them."""
    text = " ".join(words)
    match = _CALL.match(text)
    if not match:
        diag.error(loc, "expected Name(arguments), found '%s'" % text)
        return None, []
    return match.group(1), _split_arguments(match.group(2))


def _split_arguments(text: str) -> List[str]:
    """Splits at the commas outside parentheses, so that an argument may
    itself be a shape call with several arguments."""
    if not text.strip():
        return []
    args: List[str] = []
    depth = 0
    current: List[str] = []
    for char in text:
        if char == "," and depth == 0:
            args.append("".join(current).strip())
            current = []
            continue
        depth += {"(": 1, ")": -1}.get(char, 0)
        current.append(char)
    args.append("".join(current).strip())
    return args


def collect_shapes(files_lines: List[List[Line]], diag: Diagnostics) -> Tuple[Dict[str, Shape], List[List[Line]]]:
    """Takes shape definitions out of every file; they may be used anywhere."""
    shapes: Dict[str, Shape] = {}
    rest = []
    for lines in files_lines:
        kept = []
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.words[0] == "shape" and line.indent == 0:
                name, params = parse_call(line.words[1:], line.at(1), diag)
                body = []
                i += 1
                while i < len(lines) and lines[i].indent > 0:
                    body.append(lines[i])
                    i += 1
                if name is None:
                    continue
                if name in shapes:
                    diag.error(line.at(1), "shape '%s' defined twice" % name,
                               (shapes[name].loc, "first defined here"))
                    continue
                if not body:
                    diag.error(line.at(1), "shape '%s' has no body" % name)
                base = min((b.indent for b in body), default=0)
                for b in body:
                    b.indent -= base
                shapes[name] = Shape(name, params, body, line.at(1))
                continue
            kept.append(line)
            i += 1
        rest.append(kept)
    return shapes, rest


def expand(
        lines: List[Line],
        shapes: Mapping[str, Shape],
        diag: Diagnostics,
        depth: int = 0,
) -> List[Line]:
    """Splices every `use`; lines out of a shape take the use line's indentation
    and settings, and remember the use site."""
    out = []
    use_indent = None
    for line in lines:
        if use_indent is not None and line.indent > use_indent:
            diag.error(line.at(0), "lines may not be nested under a use; it has no body")
            continue
        use_indent = None
        if line.words[0] != "use":
            out.append(line)
            continue
        use_indent = line.indent
        name, args = parse_call(line.words[1:], line.at(1), diag)
        if name is None:
            continue
        shape = shapes.get(name)
        if shape is None:
            diag.error(line.at(1), "unknown shape '%s'" % name)
            continue
        shape.used = True
        if len(args) != len(shape.params):
            diag.error(line.at(1), "shape '%s' takes %d arguments, given %d"
                       % (name, len(shape.params), len(args)), (shape.loc, "defined here"))
            continue
        if depth > 16:
            diag.error(line.at(1), "shapes nest too deeply (a shape uses itself?)")
            continue
        values = dict(zip(shape.params, args))
        body = []
        for b in shape.body:
            loc = Loc(b.loc.path, b.loc.line, line.loc)
            columns: List[Optional[int]] = list(b.columns) or [None] * len(b.words)
            words = [_substitute(w, values, replace(loc, column=c) if c else loc, diag)
                     for w, c in zip(b.words, columns)]
            body.append(Line(b.indent + line.indent, words, loc, line.settings, b.columns))
        out.extend(expand(body, shapes, diag, depth + 1))
    return out


def _substitute(word: str, values: Mapping[str, str], loc: Loc, diag: Diagnostics) -> str:
    def repl(match: Match[str]) -> str:
        key = match.group(1)
        if key not in values:
            where = loc if loc.column is None else replace(loc, column=loc.column + match.start())
            diag.error(where, "unknown shape parameter '{%s}'" % key)
            return match.group(0)
        return values[key]

    return re.sub(r"\{(\w+)\}", repl, word)
