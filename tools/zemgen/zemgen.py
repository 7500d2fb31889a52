#!/usr/bin/env python3
"""Generates the binding classes, the tag dictionary and the request registry
from the schema files.

    zemgen.py --out DIR [--root DIR] SCHEMA...     write the generated tree
    zemgen.py --dump [--root DIR] SCHEMA...        print the resolved model

Errors are printed as 'file:line: error: reason'; on any error nothing is
written and the exit status is 1.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cpp  # noqa: E402
import tables  # noqa: E402
from schema import SchemaError, parse  # noqa: E402


def outputs(model):
    files = {
        "include/zemcore/ETagID.h": tables.etagid_header(model),
        "include/zemcore_tagtable.inc": tables.tag_table(model),
        "include/zemgen/enums.h": tables.enums_header(model),
        "include/zemgen/requests.def": tables.requests_def(model),
        "include/zemgen/aggregate_tags.def": tables.aggregate_tags_def(model),
        "include/zemmorlax/bindings.h": tables.bindings_header(model),
        "src/enums.cpp": tables.enums_source(model),
    }
    for name, display in model.subsystems:
        files["include/zemmorlax/%s.h" % name] = cpp.header(model, name, display)
        files["src/%s.cpp" % name] = cpp.source(model, name, display)
    return files


def dump(model):
    lines = []
    for number, (name, _) in sorted(model.tags.items()):
        lines.append("tag %d %s" % (number, name))
    for enum in sorted(model.enums.values(), key=lambda e: e.name):
        lines.append("enum %s %s" % (enum.name, enum.text))
    for k in model.classes.values():
        head = "%s %s element=%s subsystem=%s" % (k.category, k.name, k.element, k.subsystem)
        if k.request:
            head += " for=%s" % k.request
        if k.response:
            head += " response=%s" % k.response
        lines.append(head)
        for m in k.members:
            extra = ""
            if m.max is not None:
                extra += " max=%d" % m.max
            if m.min is not None:
                extra += " min=%d" % m.min
            if m.enum:
                extra += " of=%s" % m.enum
            lines.append("  %s %s %s %s%s" % (m.role, m.kind, m.name, m.tag, extra))
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="directory of the generated tree")
    parser.add_argument("--root", help="paths in messages are shown relative to this")
    parser.add_argument("--dump", action="store_true", help="print the resolved model")
    parser.add_argument("--list", action="store_true", help="print the files that would be written")
    parser.add_argument("schemas", nargs="+")
    args = parser.parse_args(argv)
    try:
        model = parse(args.schemas, args.root)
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
