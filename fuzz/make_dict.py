#!/usr/bin/env python3
"""Writes a libFuzzer dictionary for documents: the start and end tags of
every name of the tag table and every element of the generator's list of
classes (requests, responses, aggregates, kinds), and the fragments of XML
that a document needs.

usage: make_dict.py TAGTABLE_INC CLASSES_DEF OUT
"""
import re
import sys


def main(tagtable, classes, out):
    names = set()
    with open(tagtable, encoding="utf-8") as f:
        names.update(re.findall(r'ZEMCORE_TAG\(\s*\d+\s*,\s*"([^"]+)"\s*\)', f.read()))
    with open(classes, encoding="utf-8") as f:
        elements = re.findall(r'^ZEMGEN_CLASS\(\s*\w+\s*,\s*\w+\s*,\s*"(\w+)"\s*,\s*\w+\s*\)', f.read(), re.M)
    if not elements:
        sys.exit("make_dict.py: no ZEMGEN_CLASS rows in %s" % classes)
    names.update(elements)
    lines = []
    for name in sorted(names):
        lines.append('"<%s>"' % name)
        lines.append('"</%s>"' % name)
        lines.append('" %s=\\""' % name)
    for fragment in ('<?xml version=\\"1.0\\"?>', "<VDXMLMsgsRq>", "</VDXMLMsgsRq>", "/>", "&amp;",
                     "&#13;", "&#x", "<![CDATA[", "]]>", "<!--", "-->", "true", "false"):
        lines.append('"%s"' % fragment)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
