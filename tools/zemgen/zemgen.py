#!/usr/bin/env python3
"""Generates the binding classes, the tag dictionary and the class tables
from the schema files.

    zemgen.py --out DIR [--root DIR] [--stamp F] SCHEMA...     write the generated tree
    zemgen.py --dump [--root DIR] SCHEMA...                    print the resolved model
    zemgen.py --list [--root DIR] SCHEMA...                    print the files it writes

The passes: read and parse (parse.py) into a frozen model, resolve it once
(resolve.py), lint it (lint.py), then emit (cpp.py, tables.py). Errors are
printed as 'file:line: error: reason', or 'file:line:column: error: reason'
where the offending word is known; on any error nothing is written and the
exit status is 1.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, List, Mapping, Optional

if TYPE_CHECKING:
    from model import Model

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import confidential  # noqa: E402
import cpp  # noqa: E402
import tables  # noqa: E402
from lint import lint  # noqa: E402
from model import SchemaError  # noqa: E402
from parse import parse  # noqa: E402
from reader import Diagnostics  # noqa: E402
from resolve import resolve  # noqa: E402


def load(paths: List[str], root: Optional[str]) -> Model:
    """The resolved, linted model; raises SchemaError."""
    diag = Diagnostics()
    model = resolve(parse(paths, root, diag))
    lint(model, diag)
    return model


def outputs(model: Model) -> Mapping[str, str]:
    files = {
        "include/zemcore/ETagID.h": tables.etagid_header(model),
        "include/zemcore_tagtable.inc": tables.tag_table(model),
        "include/zemcore_confidential.inc": confidential.confidential_table(model),
        "include/zemgen/enums.h": tables.enums_header(model),
        "include/zemgen/requests.def": tables.requests_def(model),
        "include/zemgen/aggregate_tags.def": tables.aggregate_tags_def(model),
        "include/zemgen/classes.def": tables.classes_def(model),
        "include/zemgen/value_kinds.def": tables.value_kinds_def(),
        "include/zemmorlax/bindings.h": tables.bindings_header(model),
        "src/enums.cpp": tables.enums_source(model),
    }
    for name, display in model.subsystems:
        files["include/zemmorlax/%s.h" % name] = cpp.header(model, name, display)
        files["src/%s.cpp" % name] = cpp.source(model, name, display)
    return files


def dump(model: Model) -> str:
    """The whole resolved model, in schema order: what every emitter reads."""
    out = []
    for number, t in model.tags.items():
        out.append("tag %d %s" % (number, t.name))
    for enum in sorted(model.enums.values(), key=lambda e: e.name):
        out.append("enum %s %s" % (enum.name, enum.text))
    for name in sorted(model.declared):
        out.append("declare %s" % name)
    for name in sorted(model.confidential):
        out.append("confidential %s" % name)
    for k in model.classes.values():
        head = "%s %s element=%s subsystem=%s" % (k.category, k.name, k.element, k.subsystem)
        for key, value in (("base", k.base), ("for", k.request), ("response", k.response)):
            if value:
                head += " %s=%s" % (key, value)
        if k.pure:
            head += " pure"
        if k.keep_build:
            head += " keepbuild"
        out.append(head + "  # %s" % k.loc.where())
        if k.category == "base":
            for sl in k.slots:
                out.append("  slot %s %s %s" % (sl.op, sl.name, sl.type))
            if k.derived:
                out.append("  kinds %s" % " ".join(k.derived))
            continue
        for f in k.fields:
            extra = "".join(" %s=%s" % (o.key, o.value) for o in f.options)
            if f.stem:
                extra += " in=%s" % f.stem
            over = k.overrides.get(f.name)
            if over:
                extra += " overrides=%s" % ",".join(sorted(over))
            out.append("  %s %s %s %s%s  # %s" % (f.role, f.type, f.name, "-" if f.tag is None else f.tag, extra,
                                                  f.loc.where()))
        for mixed in k.mixed.values():
            over = k.overrides.get(mixed.stem)
            out.append("  mixed %s base=%s kinds=%s%s" % (mixed.stem, mixed.base or "-",
                                                         ",".join(e.name for e in mixed.entries),
                                                         " overrides=%s" % ",".join(sorted(over)) if over else ""))
        layout = [n for n in k.layout if n != "SequenceNumber" or k.category == "aggregate"]
        out.append("  storage %s" % " ".join(layout))
        if k.hidden:
            out.append("  using %s" % " ".join(k.hidden))
    return "\n".join(out) + "\n"


def write_if_changed(path: str, text: str) -> bool:
    """True when the file was written: an unchanged file keeps its time, so
    nothing that depends on it rebuilds."""
    try:
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    return True


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="directory of the generated tree")
    parser.add_argument("--root", help="paths in messages are shown relative to this")
    parser.add_argument("--dump", action="store_true", help="print the resolved model")
    parser.add_argument("--list", action="store_true", help="print the files that would be written")
    parser.add_argument("--stamp", help="a file touched on every successful run (for the build's rule)")
    parser.add_argument("schemas", nargs="+")
    args = parser.parse_args(argv)
    try:
        model = load(args.schemas, args.root)
    except SchemaError as error:
        print(error, file=sys.stderr)
        return 1
    except OSError as error:
        print("zemgen: %s" % error, file=sys.stderr)
        return 1
    if args.dump:
        sys.stdout.write(dump(model))
        return 0
    files = outputs(model)
    if args.list:
        sys.stdout.write("".join(name + "\n" for name in sorted(files)))
        return 0
    if not args.out:
        parser.error("--out is required")
    for name, text in sorted(files.items()):
        write_if_changed(os.path.join(args.out, name), text)
    if args.stamp:
        os.makedirs(os.path.dirname(os.path.abspath(args.stamp)), exist_ok=True)
        with open(args.stamp, "w", encoding="utf-8") as handle:
            handle.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
