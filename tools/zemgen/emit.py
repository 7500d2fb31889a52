"""Templates with named holes, for every emitter."""

from __future__ import annotations

from typing import Any, Iterable, Match, Optional, Tuple

import os
import re
import textwrap
from dataclasses import dataclass

NS = "fam"
# With ZEMGEN_TRACE set, every filled template is preceded by the generator
# line that filled it.
_TRACE = bool(os.environ.get("ZEMGEN_TRACE"))


def fill(template: str, /, **values: Any) -> str:
    """Fills $name and ${name} holes; a hole without a value, or a value without a hole,
    is a generator bug."""
    used = set()

    def repl(match: Match[str]) -> str:
        key = match.group(1) or match.group(2)
        if key not in values:
            raise KeyError("template hole $%s has no value" % key)
        used.add(key)
        return str(values[key])

    out = re.sub(r"\$\{(\w+)\}|\$(\w+)", repl, template)
    unused = set(values) - used
    if unused:
        raise KeyError("values not used by the template: %s" % ", ".join(sorted(unused)))
    return out


def emit(template: str, /, **values: Any) -> str:
    """A template of lines, dedented, filled."""
    out = fill(textwrap.dedent(template).lstrip("\n"), **values)
    if _TRACE:
        import inspect
        caller = inspect.stack()[1]
        out = "// @%s:%d\n%s" % (os.path.basename(caller.filename), caller.lineno, out)
    return out


def indent(text: str, spaces: int = 4) -> str:
    pad = " " * spaces
    return "".join(pad + line if line.strip() else line for line in text.splitlines(True))


def case(label: str, *body: str) -> str:
    """One case of a switch: its label, then each statement on a line of its own."""
    return fill("case $label:\n$body", label=label, body=indent("\n".join(body)))


def lines(items: Iterable[str]) -> str:
    """Joined as lines, each ending in a newline; nothing for no items."""
    return "".join(item + "\n" for item in items)


@dataclass(frozen=True)
class Param:
    type: str
    name: str


@dataclass(frozen=True)
class Signature:
    """A C++ member function, rendered as a declarator with or without its
    parameter names."""

    returns: str
    name: str
    params: Tuple[Param, ...] = ()
    const: bool = False
    answer: Optional[str] = None  # what a placeholder body returns; None: nothing

    def declarator(self, named: bool = True) -> str:
        params = ", ".join(p.type + " " + p.name if named else p.type for p in self.params)
        return "%s(%s)%s" % (self.name, params, " const" if self.const else "")
