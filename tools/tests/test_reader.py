"""The reader's forms: enumerations one value per line, and the columns of
the faults it finds in a word."""

import os
import tempfile
import textwrap
import unittest

from test_zemgen import run, write


def generate(files):
    """The dump and the enumeration source of a schema; asserts it is valid."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = write(tmp, files)
        out = os.path.join(tmp, "out")
        status, _, stderr = run(["--root", tmp, "--out", out] + paths)
        assert (status, stderr) == (0, ""), stderr
        with open(os.path.join(out, "src", "enums.cpp"), encoding="utf-8") as handle:
            source = handle.read()
        dump = run(["--root", tmp, "--dump"] + paths)[1]
    return dump, source


USE = textwrap.dedent("""
    aggregate VDNA
      enum Kind 5 of Kind
    """)


class EnumValuesTest(unittest.TestCase):
    # The values keep their order; comments and blank lines between them are
    # not values.
    def test_one_value_per_line_reads_as_the_one_line_form(self):
        block = generate({"a.schema": textwrap.dedent("""
            enum Kind
              Zeta
              # the old name
              Alpha

              1099Detail
            """) + USE})
        line = generate({"a.schema": 'enum Kind "|Zeta|Alpha|1099Detail|"\n' + USE})
        enums = [[row for row in dump.splitlines() if row.startswith("enum ")] for dump, _ in (block, line)]
        self.assertEqual(enums[0], ["enum Kind |Zeta|Alpha|1099Detail|"])
        self.assertEqual(enums[0], enums[1])
        self.assertEqual(block[1], line[1])


class ColumnTest(unittest.TestCase):
    # A tab is placed where it stands in the indentation.
    def test_a_tab_in_the_indentation_is_placed_at_its_column(self):
        rows = [
            ("\ttext Name 5", "bad.schema:2:1: error: indent with spaces, not tabs\n"),
            ("  \ttext Name 5", "bad.schema:2:3: error: indent with spaces, not tabs\n"),
        ]
        for member, expected in rows:
            with self.subTest(member=member), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "bad.schema")
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write("aggregate VDNA\n%s\n" % member)
                status, _, stderr = run(["--root", tmp, "--out", os.path.join(tmp, "out"), path])
                self.assertEqual((status, stderr), (1, expected))

    # A parameter out of a shape is placed in the shape's line as written,
    # however deep the use, and the note still names each use site's line.
    def test_a_fault_in_a_shape_line_is_placed_in_the_line_as_written(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, {"bad.schema": """
                shape Inner()
                  text Memo{Size} 5
                shape Outer(C)
                  aggregate {C}
                    use Inner()
                use Outer(VDNA)
                """})
            status, _, stderr = run(["--root", tmp, "--out", os.path.join(tmp, "out")] + paths)
            self.assertEqual(status, 1)
            self.assertEqual(stderr, "bad.schema:2:12: error: unknown shape parameter '{Size}'\n"
                                     "bad.schema:5: note: expanded from here\n"
                                     "bad.schema:6: note: expanded from here\n")


if __name__ == "__main__":
    unittest.main()
