#!/usr/bin/env python3
"""Writes a libFuzzer dictionary for documents: the start and end tags of
every name of the tag table, the request elements and their results, and the
fragments of XML that a document needs.

usage: make_dict.py TAGTABLE_INC REQUESTS_DEF OUT
"""
import re
import sys


def main(tagtable, requests, out):
    names = set()
    with open(tagtable, encoding="utf-8") as f:
        names.update(re.findall(r'ZEMCORE_TAG\(\s*\d+\s*,\s*"([^"]+)"\s*\)', f.read()))
    with open(requests, encoding="utf-8") as f:
        for rq, element, rs in re.findall(r"ZEMGEN_REQUEST\((\w+),\s*\"(\w+)\",\s*(\w+)\)", f.read()):
            names.add(element)
            names.add(element[:-2] + "Rs")
    for flat in ("PaymentMethod", "ShipMethod", "CustomerMsg"):
        names.add(flat + "Ret")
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
