"""Confidential elements: `confidential <Element>` lines, their check, and the
table zemcore masks their texts by.

A card or national insurance number must not reach a log or a checker line
in full. What makes an element confidential is its name, wherever a class
holds it, so the schema says it once per element rather than per member.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict, List

from emit import lines
from tables import BANNER

if TYPE_CHECKING:
    from model import Field, Loc, Model
    from reader import Diagnostics, Line


def mark(line: Line, marks: Dict[str, Loc], diag: Diagnostics) -> None:
    """Takes one `confidential <Element>` line into marks: name -> Loc."""
    if len(line.words) != 2:
        diag.error(line.loc, "expected 'confidential <Element>'")
        return
    name = line.words[1]
    if name in marks:
        diag.error(line.at(1), "element '%s' marked confidential twice" % name, (marks[name], "first marked here"))
        return
    marks[name] = line.at(1)


def check_confidential(model: Model, diag: Diagnostics) -> None:
    """Only a value's text is ever masked, so a mark on anything else, or on a
    name no class parses, protects nothing."""
    carriers: Dict[str, List[Field]] = {}
    for k in model.classes.values():
        for f in k.fields:
            carriers.setdefault(f.name, []).append(f)
    for name, loc in model.confidential.items():
        fields = carriers.get(name, [])
        if not any(f.is_value and f.tag is not None for f in fields):
            diag.error(loc, "confidential element '%s' is no parsed value of any class" % name)
            continue
        for f in fields:
            if not f.is_value:
                what = "an attribute" if f.role == "attribute" else "an aggregate"
                diag.error(f.loc, "confidential element '%s' is %s here; only values are masked" % (name, what),
                           (loc, "marked confidential here"))


def confidential_table(model: Model) -> str:
    """ZEMCORE_CONFIDENTIAL(TAG_<Name>) per confidential element, by tag."""
    numbers = {t.name: number for number, t in model.tags.items()}
    names = sorted(model.confidential, key=lambda name: (numbers.get(name, -1), name))
    return BANNER + ("// The elements whose text a host is shown only masked (TagDefs::Masked):\n"
                     "// the schema's confidential lines, by tag.\n") + \
        lines("ZEMCORE_CONFIDENTIAL(TAG_%s)" % name for name in names)
