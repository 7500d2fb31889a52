"""The confidential marks of the schema and the table zemcore masks by."""

import os
import tempfile
import unittest

from test_zemgen import run, write


class ConfidentialTableTest(unittest.TestCase):
    # One mark per element, wherever it is written and however many classes
    # hold it: the table has one row each, by tag.
    FILES = {
        "a.schema": """
            aggregate VDNCard
              text Number 186 max 25
              text Holder 20
            """,
        "b.schema": """
            confidential Number
            confidential Ident
            aggregate VDNPayment
              text Number 186 max 32767
              repeated text Ident 12
            """,
    }

    def test_the_table_has_a_row_per_marked_element_by_tag(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, self.FILES)
            out = os.path.join(tmp, "out")
            status, _, stderr = run(["--root", tmp, "--out", out] + paths)
            self.assertEqual((status, stderr), (0, ""))
            with open(os.path.join(out, "include", "zemcore_confidential.inc"), encoding="utf-8") as handle:
                rows = [line for line in handle.read().splitlines() if not line.startswith("//")]
            self.assertEqual(rows, ["ZEMCORE_CONFIDENTIAL(TAG_Ident)", "ZEMCORE_CONFIDENTIAL(TAG_Number)"])

    def test_the_dump_lists_the_marks(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, self.FILES)
            status, stdout, stderr = run(["--root", tmp, "--dump"] + paths)
            self.assertEqual((status, stderr), (0, ""))
            self.assertIn("confidential Ident\nconfidential Number\n", stdout)

    def test_no_marks_give_a_table_without_rows(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, {"a.schema": self.FILES["a.schema"]})
            out = os.path.join(tmp, "out")
            self.assertEqual(run(["--root", tmp, "--out", out] + paths)[:3:2], (0, ""))
            with open(os.path.join(out, "include", "zemcore_confidential.inc"), encoding="utf-8") as handle:
                self.assertNotIn("ZEMCORE_CONFIDENTIAL(", handle.read())

    # An attribute's text never reaches a status: marking one is a fault at
    # the attribute, with the mark as the note.
    def test_a_mark_on_an_attribute_is_refused_at_the_attribute(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, {"bad.schema": """
                confidential defMacro
                aggregate VDNA
                  text defMacro 5
                aggregate VDNB
                  attribute defMacro 5 defines
                """})
            status, _, stderr = run(["--root", tmp, "--out", os.path.join(tmp, "out")] + paths)
            self.assertEqual(status, 1)
            self.assertEqual(stderr, "bad.schema:5: error: confidential element 'defMacro' is an attribute here; "
                                     "only values are masked\nbad.schema:1: note: marked confidential here\n")


if __name__ == "__main__":
    unittest.main()
