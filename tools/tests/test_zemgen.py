"""Tests of the schema generator: its lint messages, the model it resolves
out of shapes, and the tree it writes.

Run from the repository root:  python3 -m unittest discover -s tools/tests
"""

import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "zemgen")
sys.path.insert(0, GENERATOR)

import parse  # noqa: E402
import zemgen  # noqa: E402


def write(directory, files):
    """Writes {name: text} into directory; answers the paths in order."""
    paths = []
    for name, text in files.items():
        path = os.path.join(directory, name)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(textwrap.dedent(text).lstrip("\n"))
        paths.append(path)
    return paths


def run(argv):
    """Runs the generator in this process; answers (status, stdout, stderr)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = zemgen.main(argv)
    return status, out.getvalue(), err.getvalue()


def snapshot(directory):
    """Every file under directory: relative path -> (content, mtime)."""
    files = {}
    for base, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(base, name)
            with open(path, encoding="utf-8") as handle:
                files[os.path.relpath(path, directory)] = (handle.read(), os.stat(path).st_mtime_ns)
    return files


def real_schemas():
    """The schema files of the build, in the order CMakeLists.txt lists them."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as handle:
        match = re.search(r"set\(ZEMMORLAX_SUBSYSTEMS\s+([^)]*)\)", handle.read())
    return [os.path.join(ROOT, "schema", name + ".schema") for name in match.group(1).split()]


# One row per lint: the files of a schema (read together, in this order) and
# exactly what the generator prints. Each file has only the one fault.
BAD_SCHEMAS = [
    ("unknown kind", {"bad.schema": """
        aggregate VDNA
          number Count 1
        """}, """
        bad.schema:2: error: unknown kind 'number'
        """),
    # The line inside the shapes, then each use site that brought it out.
    ("unknown kind inside a shape used by a shape", {"bad.schema": """
        shape Inner(Name)
          counter {Name} 5

        shape Outer(Class)
          aggregate {Class}
            text Memo 7
            use Inner(Count)

        use Outer(VDNA)
        """}, """
        bad.schema:2: error: unknown kind 'counter'
        bad.schema:7: note: expanded from here
        bad.schema:9: note: expanded from here
        """),
    ("unknown class", {"bad.schema": """
        aggregate VDNA
          child Address 7 VDNNoSuchThing
        """}, """
        bad.schema:2: error: unknown class 'VDNNoSuchThing'
        """),
    ("tag with two names", {"bad.schema": """
        aggregate VDNA
          text Name 684
          text Memo 684
        """}, """
        bad.schema:3: error: tag 684 named 'Memo' here and 'Name' elsewhere
        bad.schema:2: note: named 'Name' here
        """),
    ("name with two tags, across files", {"a.schema": """
        aggregate VDNA
          text Name 684
        """, "b.schema": """
        aggregate VDNB
          text Name 685
        """}, """
        b.schema:2: error: element 'Name' has tag 685 here and 684 elsewhere
        a.schema:2: note: tag 684 here
        """),
    ("declared tag against a member's", {"bad.schema": """
        tag requestID 1106
        aggregate VDNA
          id requestID 1107
        """}, """
        bad.schema:3: error: element 'requestID' has tag 1107 here and 1106 elsewhere
        bad.schema:1: note: tag 1106 here
        """),
    ("duplicate member", {"bad.schema": """
        aggregate VDNA
          text Name 684
          int Name 684
        """}, """
        bad.schema:3: error: duplicate member 'Name' in VDNA
        bad.schema:2: note: first declared here
        """),
    ("enumeration unused", {"bad.schema": """
        enum Color "|Red|Blue|"
        aggregate VDNA
          text Name 684
        """}, """
        bad.schema:1: error: enumeration 'Color' is never used
        """),
    ("enumeration undefined", {"bad.schema": """
        aggregate VDNA
          enum Color 17 of Colour
        """}, """
        bad.schema:2: error: unknown enumeration 'Colour'
        """),
    ("unknown shape", {"bad.schema": """
        use Missing(VDNA)
        """}, """
        bad.schema:1:5: error: unknown shape 'Missing'
        """),
    ("wrong shape argument count", {"bad.schema": """
        shape Pair(Class, Name)
          aggregate {Class}
            text {Name} 684

        use Pair(VDNA)
        """}, """
        bad.schema:5:5: error: shape 'Pair' takes 2 arguments, given 1
        bad.schema:1: note: defined here
        """),
    ("unknown shape parameter", {"bad.schema": """
        shape One(Class)
          aggregate {Class}
            text {Name} 684

        use One(VDNA)
        """}, """
        bad.schema:3:10: error: unknown shape parameter '{Name}'
        bad.schema:5: note: expanded from here
        """),
    ("unused shape", {"bad.schema": """
        shape Unused(Class)
          aggregate {Class}

        aggregate VDNA
          text Name 684
        """}, """
        bad.schema:1:7: error: shape 'Unused' is never used
        """),
    ("response for an unknown request", {"bad.schema": """
        response VDNAddRs for VDNOtherRq
        """}, """
        bad.schema:1: error: response 'VDNAddRs' answers unknown request 'VDNOtherRq'
        """),
    ("response by default for a missing request", {"bad.schema": """
        response VDNAddRs
        """}, """
        bad.schema:1: error: response 'VDNAddRs' answers unknown request 'VDNAddRq'
        """),
    ("request without response", {"bad.schema": """
        request VDNAddRq
          text Name 684 max 31
        """}, """
        bad.schema:1: error: request 'VDNAddRq' has no response
        """),
    ("base slot type unknown", {"bad.schema": """
        base VDNRefBase
          get Target VDNNoSuchThing
        """}, """
        bad.schema:2: error: unknown class 'VDNNoSuchThing' (declare classes of later subsystems)
        """),
    # getset declares two operations, and the member's child accessors clash
    # with both.
    ("derived accessor with another type than the slot", {"bad.schema": """
        base VDNRefBase
          getset FullName text

        aggregate VDNName
          text Last 7

        aggregate VDNRef : VDNRefBase
          child FullName 403 VDNName
        """}, """
        bad.schema:8: error: GetFullName() of VDNRef does not match the slot of VDNRefBase: VDNName here, text there
        bad.schema:2: note: slot declared here
        bad.schema:8: error: SetFullName(const T*) of VDNRef does not match the slot of VDNRefBase: VDNName here, text there
        bad.schema:2: note: slot declared here
        """),
    ("storage that misses a member", {"bad.schema": """
        aggregate VDNA
          storage Name SequenceNumber
          text Name 684
          text Memo 7
        """}, """
        bad.schema:2: error: storage must list every member and SequenceNumber once
        """),
    ("lines nested under a use", {"bad.schema": """
        shape Pair(C)
          aggregate {C}
            text Name 684
        use Pair(VDNA)
          text Memo 7
        """}, """
        bad.schema:5:3: error: lines may not be nested under a use; it has no body
        """),
    ("a parsed value without a tag", {"bad.schema": """
        aggregate VDNA
          text Memo - max 5
        """}, """
        bad.schema:2: error: a value that is parsed needs a tag
        """),
    ("a parsed child without a tag", {"bad.schema": """
        aggregate VDNA
          child Ref - VDNA
        """}, """
        bad.schema:2: error: a child that is parsed needs a tag
        """),
    ("child of a request", {"bad.schema": """
        request VDNARq
          child Other 5 VDNARq
        response VDNARs
        """}, """
        bad.schema:2: error: a child must be an aggregate, 'VDNARq' is a request
        """),
    ("enumeration defined twice", {"bad.schema": """
        enum E "|A|"
        enum E "|B|"
        aggregate VDNA
          enum Kind 5 of E
        """}, """
        bad.schema:2: error: enumeration 'E' defined twice
        bad.schema:1: note: first defined here
        """),
    ("enumerated value without its enumeration", {"bad.schema": """
        aggregate VDNA
          enum Kind 5
        """}, """
        bad.schema:2: error: an enumerated value needs 'of <Enumeration>'
        """),
    ("option on a kind without it", {"bad.schema": """
        aggregate VDNA
          amount Total 5 max 3
        """}, """
        bad.schema:2: error: option 'max' does not apply to kind 'amount'
        """),
    # A second limit would silently win over the first.
    ("option given twice", {"bad.schema": """
        aggregate VDNA
          text Name 5 max 3 max 9
        """}, """
        bad.schema:2: error: option 'max' given twice
        """),
    # The integer check reads -1 as "no bound".
    ("a bound of -1", {"bad.schema": """
        aggregate VDNA
          int Count 5 min -1 max 9
        """}, """
        bad.schema:2: error: 'min -1' would mean no bound; leave the option out
        """),
    ("shape defined twice", {"bad.schema": """
        shape S()
          text Name 5
        shape S()
          text Name 5
        aggregate VDNA
          use S()
        """}, """
        bad.schema:3:7: error: shape 'S' defined twice
        bad.schema:1: note: first defined here
        """),
    ("request answered twice", {"bad.schema": """
        request VDNARq
          text Name 5
        response VDNARs
        response VDNBRs for VDNARq
        """}, """
        bad.schema:4: error: request 'VDNARq' already answered by 'VDNARs'
        """),
    ("a response with repeated values", {"bad.schema": """
        request VDNARq
          text Name 5
        response VDNARs
          repeated text Name -
        """}, """
        bad.schema:4: error: a response holds no repeated values
        """),
    ("unknown slot operation", {"bad.schema": """
        base VDNB
          fetch Name text
        """}, """
        bad.schema:2: error: unknown slot operation 'fetch' (expected create, get, set, getset, count, at, add, triple)
        """),
    ("slot declared twice", {"bad.schema": """
        base VDNB
          get Name text
          getset Name text
        """}, """
        bad.schema:3: error: slot Get%s() declared twice in VDNB
        bad.schema:2: note: first declared here
        """.replace("%s", "Name")),
    ("kind of something that is not a base", {"bad.schema": """
        aggregate VDNA
          text Name 5
        aggregate VDNB : VDNA
          text Name 5
        """}, """
        bad.schema:3: error: 'VDNA' is not a base
        """),
    ("keepbuild without a base", {"bad.schema": """
        aggregate VDNA keepbuild
          text Name 5
        """}, """
        bad.schema:1: error: keepbuild needs a base
        """),
    ("keepbuild on a kind of a pure base", {"bad.schema": """
        base VDNB pure
          get Name text
        aggregate VDNA : VDNB keepbuild
          text Name 5
        """}, """
        bad.schema:3: error: keepbuild on a kind of pure base 'VDNB', whose Build is pure
        """),
    # Without the lint this fails only in the C++ compiler: the kind stays abstract.
    ("a kind of a pure base that lacks a slot", {"bad.schema": """
        base VDNB pure
          getset Name text
          get Memo text
        aggregate VDNA : VDNB
          text Name 5
        """}, """
        bad.schema:4: error: VDNA lacks GetMemo(), a slot of pure base VDNB
        bad.schema:3: note: slot declared here
        """),
    # The slot's type fills the parameter alone, not every capital T of the name.
    ("a kind of a pure base that lacks a setter slot", {"bad.schema": """
        base VDNB pure
          get Name text
          set TxnLineID text
        aggregate VDNA : VDNB
          text Name 5
        """}, """
        bad.schema:4: error: VDNA lacks SetTxnLineID(const text*), a slot of pure base VDNB
        bad.schema:3: note: slot declared here
        """),
    ("a parsed list of a pure base", {"bad.schema": """
        base VDNB pure
          get Name text
        aggregate VDNK : VDNB
          text Name 5
        aggregate VDNA
          list Part 6 VDNB
        """}, """
        bad.schema:6: error: a parsed list of pure base 'VDNB' cannot make its entries; list its kinds with 'list <Kind> <tag> <Class> in <Stem>'
        """),
    ("a mixed list entry that is no kind", {"bad.schema": """
        aggregate VDNK
          text Name 5
        aggregate VDNA
          list Part 6 VDNK in Parts
        """}, """
        bad.schema:4: error: 'VDNK' in mixed list Parts is not a kind of a base
        """),
    ("the kinds of a mixed list under two bases", {"bad.schema": """
        base VDNB
          get Name text
        base VDNC
          get Name text
        aggregate VDNK : VDNB
          text Name 5
        aggregate VDNL : VDNC
          text Name 5
        aggregate VDNA
          list K 6 VDNK in Parts
          list L 7 VDNL in Parts
        """}, """
        bad.schema:11: error: the kinds of mixed list Parts do not share one base
        """),
    ("class defined twice", {"bad.schema": """
        aggregate VDNA
          text Name 5
        aggregate VDNA
          text Name 5
        """}, """
        bad.schema:3: error: class 'VDNA' defined twice
        bad.schema:1: note: first defined here
        """),
    ("declared and defined", {"bad.schema": """
        declare VDNA
        aggregate VDNA
          text Name 5
        """}, """
        bad.schema:1: error: class 'VDNA' is declared for later but also defined
        bad.schema:2: note: defined here
        """),
    ("class name without the prefix", {"bad.schema": """
        aggregate Address
          text Name 5
        """}, """
        bad.schema:1: error: class names begin with 'VDN', found 'Address'
        """),
    ("request name", {"bad.schema": """
        request VDNAQuery
          text Name 5
        """}, """
        bad.schema:1: error: request classes end in 'Rq'
        """),
    ("response name", {"bad.schema": """
        response VDNAnswer for VDNARq
        """}, """
        bad.schema:1: error: response classes end in 'Rs'
        """),
    ("unknown let setting", {"bad.schema": """
        let layout lists-last
        aggregate VDNA
          text Name 5
        """}, """
        bad.schema:1:5: error: unknown setting 'layout' (expected storage)
        """),
    ("let with a value the setting does not take", {"bad.schema": """
        let storage sideways
        aggregate VDNA
          text Name 5
        """}, """
        bad.schema:1:13: error: setting 'storage' takes element-order or lists-last, found 'sideways'
        """),
    ("an option a list does not take", {"bad.schema": """
        aggregate VDNK
          text Name 5
        aggregate VDNA
          list K 6 VDNK sorted
        """}, """
        bad.schema:4: error: option 'sorted' does not apply to a list
        """),
    ("a lent map from a holder that has none", {"bad.schema": """
        aggregate VDNK
          attribute defMacro 1099 defines
        aggregate VDNA
          list K 6 VDNK lend
        """}, """
        bad.schema:4: error: VDNA lends a map it is not lent: it takes no defMacro
        """),
    ("a lent map to a class that does not define", {"bad.schema": """
        aggregate VDNK
          text Name 5
        request VDNARq
          top K 6 VDNK lend
        response VDNARs
        """}, """
        bad.schema:4: error: a lent map goes to a class that defines macros; 'VDNK' takes no defMacro
        bad.schema:5: error: VDNARs answers a request with a macro map: its result must register (a 'registers' line)
        """),
    ("registering what is not there", {"bad.schema": """
        aggregate VDNA
          registers AAdd TxnID asks Lines
          id Other 5
        """}, """
        bad.schema:2: error: registers 'TxnID', which is not a value of VDNA
        bad.schema:2: error: asks 'Lines', which is not a child or list of VDNA
        """),
    ("expanding what has no uses", {"bad.schema": """
        aggregate VDNK
          text Name 5
        aggregate VDNA
          list K 6 VDNK expands
        """}, """
        bad.schema:4: error: 'VDNK' has no macro uses to expand
        """),
    ("an ignoring class that would keep something", {"bad.schema": """
        request VDNARq ignores
          text Login 5
        response VDNARs ignores
        """}, """
        bad.schema:2: error: a class that ignores its callbacks holds only untagged values ('text <Name> -')
        """),
    # The values of an enumeration, one per line: a second word on a line
    # would silently join the text.
    ("two enumeration values on one line", {"bad.schema": """
        enum Color
          Red Blue
        aggregate VDNA
          enum Color 5 of Color
        """}, """
        bad.schema:2:7: error: an enumeration takes one plain value per line, found 'Blue'
        """),
    ("an enumeration without values", {"bad.schema": """
        enum Color
        aggregate VDNA
          text Name 5
        """}, """
        bad.schema:1:6: error: enumeration 'Color' lists no values; give one per indented line
        """),
    ("a confidential mark given twice", {"bad.schema": """
        confidential Number
        aggregate VDNA
          text Number 5
        confidential Number
        """}, """
        bad.schema:4:14: error: element 'Number' marked confidential twice
        bad.schema:1: note: first marked here
        """),
    # A mark that protects nothing: the element is never parsed as a value.
    ("a confidential mark on no parsed value", {"bad.schema": """
        confidential Numbr
        aggregate VDNA
          text Number 5
        """}, """
        bad.schema:1:14: error: confidential element 'Numbr' is no parsed value of any class
        """),
    ("a confidential mark on an aggregate", {"bad.schema": """
        confidential Card
        aggregate VDNCard
          text Number 5
        aggregate VDNA
          text Card 6
        aggregate VDNB
          child Card 6 VDNCard
        """}, """
        bad.schema:7: error: confidential element 'Card' is an aggregate here; only values are masked
        bad.schema:1: note: marked confidential here
        """),
    # One fault in a shape line is reported once, at the line, however many
    # classes the shape made.
    ("one fault in a shape used three times", {"bad.schema": """
        shape Named(Class)
          aggregate {Class}
            bool Active 5 max 3

        use Named(VDNA)
        use Named(VDNB)
        use Named(VDNC)
        """}, """
        bad.schema:3: error: option 'max' does not apply to kind 'bool'
        bad.schema:5: note: expanded from here
        bad.schema:3: note: the same error in 2 other expansions of this line
        """),
]

# An entry of a list that a registration asks is asked only for its own
# identifiers: the runtime indexes the entries by their own registration, so
# members such an entry asked would never be asked. One row per way a list
# holds its kinds: through a mixed list's entries, its own type, a base's kinds.
# Each passes once VDNBoltRet asks nothing (ASKING_ENTRY_ASKS taken out).
ASKING_ENTRY_ASKS = " asks Nut"
ASKING_ENTRIES = [
    ("a kind of a mixed list asked by its holder asks members", {"bad.schema": """
        base VDNLineRetBase pure
        aggregate VDNNutRet
          registers NutAdd NutID
          id NutID 33
        aggregate VDNBoltRet : VDNLineRetBase
          registers BoltAdd TxnLineID asks Nut
          id TxnLineID 32
          child Nut 14 VDNNutRet
        aggregate VDNWasherRet : VDNLineRetBase
          registers WasherAdd TxnLineID
          id TxnLineID 32
        aggregate VDNCrateRet
          registers CrateAdd TxnID asks Line
          id TxnID 31
          list Bolt 13 VDNBoltRet in Line
          list Washer 15 VDNWasherRet in Line
        """}, """
        bad.schema:6: error: VDNBoltRet asks members, but VDNCrateRet asks it as an entry of list 'Line', where only an entry's own identifiers are matched
        bad.schema:13: note: VDNCrateRet asks 'Line' here
        """),
    ("the type of a list asked by its holder asks members", {"bad.schema": """
        aggregate VDNNutRet
          registers NutAdd NutID
          id NutID 33
        aggregate VDNBoltRet
          registers BoltAdd TxnLineID asks Nut
          id TxnLineID 32
          child Nut 14 VDNNutRet
        aggregate VDNCrateRet
          registers CrateAdd TxnID asks Bolt
          id TxnID 31
          list Bolt 13 VDNBoltRet
        """}, """
        bad.schema:5: error: VDNBoltRet asks members, but VDNCrateRet asks it as an entry of list 'Bolt', where only an entry's own identifiers are matched
        bad.schema:9: note: VDNCrateRet asks 'Bolt' here
        """),
    ("a kind of the base of a list asked by its holder asks members", {"bad.schema": """
        base VDNLineRetBase
        aggregate VDNNutRet
          registers NutAdd NutID
          id NutID 33
        aggregate VDNBoltRet : VDNLineRetBase
          registers BoltAdd TxnLineID asks Nut
          id TxnLineID 32
          child Nut 14 VDNNutRet
        aggregate VDNCrateRet
          registers CrateAdd TxnID asks Line
          id TxnID 31
          list Line 13 VDNLineRetBase
        """}, """
        bad.schema:6: error: VDNBoltRet asks members, but VDNCrateRet asks it as an entry of list 'Line', where only an entry's own identifiers are matched
        bad.schema:10: note: VDNCrateRet asks 'Line' here
        """),
]
BAD_SCHEMAS += ASKING_ENTRIES

VALID = {"ok.schema": """
    enum Color "|Red|Blue|"

    aggregate VDNPaint
      text Name 684 max 31
      enum Color 17 of Color

    request VDNPaintAddRq
      top PaintAdd 700 VDNPaint
    response VDNPaintAddRs
      child PaintRet - VDNPaint
    """}


class LintTest(unittest.TestCase):
    def test_each_fault_is_reported_at_its_line_and_nothing_is_written(self):
        for name, files, expected in BAD_SCHEMAS:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                paths = write(tmp, files)
                out = os.path.join(tmp, "out")
                status, stdout, stderr = run(["--root", tmp, "--out", out] + paths)
                self.assertEqual(stderr, textwrap.dedent(expected).lstrip("\n"))
                self.assertEqual(status, 1)
                self.assertEqual(stdout, "")
                self.assertFalse(os.path.exists(out))

    def test_a_failing_run_leaves_an_earlier_tree_untouched(self):
        with tempfile.TemporaryDirectory() as tmp:
            good = write(tmp, VALID)
            out = os.path.join(tmp, "out")
            self.assertEqual(run(["--root", tmp, "--out", out] + good)[0], 0)
            before = snapshot(out)
            self.assertIn(os.path.join("include", "zemmorlax", "ok.h"), before)
            bad = write(tmp, {"ok.schema": BAD_SCHEMAS[0][1]["bad.schema"]})
            self.assertEqual(run(["--root", tmp, "--out", out] + bad)[0], 1)
            self.assertEqual(snapshot(out), before)

    # A value without a tag could never be parsed; the error belongs in the
    # schema, not in the C++ compile that would follow.
    def test_a_parsed_value_needs_a_tag(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, {"bad.schema": """
                aggregate VDNA
                  text Memo - max 5
                """})
            out = os.path.join(tmp, "out")
            status, _, stderr = run(["--root", tmp, "--out", out] + paths)
            self.assertRegex(stderr, r"^bad\.schema:2: error: a value that is parsed needs a tag")
            self.assertEqual(status, 1)

    def test_an_entry_of_an_asked_list_may_register_when_it_asks_nothing(self):
        for name, files, _ in ASKING_ENTRIES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                text = files["bad.schema"]
                self.assertEqual(text.count(ASKING_ENTRY_ASKS), 1)
                paths = write(tmp, {"ok.schema": text.replace(ASKING_ENTRY_ASKS, "")})
                out = os.path.join(tmp, "out")
                status, _, stderr = run(["--root", tmp, "--out", out] + paths)
                self.assertEqual(stderr, "")
                self.assertEqual(status, 0)
                self.assertTrue(os.path.exists(os.path.join(out, "src", "ok.cpp")))

    # A single child is asked whole, whatever it asks in turn.
    def test_a_child_asked_by_its_holder_may_ask_members(self):
        text = dict((name, files) for name, files, _ in ASKING_ENTRIES)[
            "the type of a list asked by its holder asks members"]["bad.schema"]
        self.assertEqual(text.count("list Bolt 13"), 1)
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, {"ok.schema": text.replace("list Bolt 13", "child Bolt 13")})
            status, _, stderr = run(["--root", tmp, "--out", os.path.join(tmp, "out")] + paths)
            self.assertEqual(stderr, "")
            self.assertEqual(status, 0)

    def test_the_command_line_exits_1_on_a_fault(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, BAD_SCHEMAS[0][1])
            out = os.path.join(tmp, "out")
            done = subprocess.run([sys.executable, os.path.join(GENERATOR, "zemgen.py"), "--root", tmp,
                                   "--out", out] + paths, capture_output=True, text=True)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr, "bad.schema:2: error: unknown kind 'number'\n")
            self.assertFalse(os.path.exists(out))


# Shapes within shapes, a shape call as an argument, class headers and every
# member form, resolved.
NESTED = """
    tag requestID 1106
    enum Color "|Red|Blue|"

    shape Named(Max)
      text Name 684 max {Max}
      enum Color 17 of Color

    shape Message(List, Columns, Tag)
      aggregate VDN{List}Add
        use {Columns}
        int Count 5 min 1 max 9
        repeated guid OwnerID 714
        list Line 30 VDN{List}Line
      aggregate VDN{List}Line
        amount Amount 42
      request VDN{List}AddRq
        top {List}Add {Tag} VDN{List}Add
      response VDN{List}AddRs
        child {List}Ret - VDN{List}Add

    use Message(Paint, Named(31), 700)

    request VDNPaintQueryRq
      child Filter 701 VDNPaintLine
    response VDNPaintListRs for VDNPaintQueryRq
      list PaintRet - VDNPaintAdd
    """

NESTED_DUMP = """
    tag 5 Count
    tag 17 Color
    tag 30 Line
    tag 42 Amount
    tag 684 Name
    tag 700 PaintAdd
    tag 701 Filter
    tag 714 OwnerID
    tag 1106 requestID
    enum Color |Red|Blue|
    aggregate VDNPaintAdd element=PaintAdd subsystem=nest  # nest.schema:9 via nest.schema:21
      value text Name 684 max=31  # nest.schema:5 via nest.schema:10 via nest.schema:21
      value enum Color 17 of=Color  # nest.schema:6 via nest.schema:10 via nest.schema:21
      value int Count 5 min=1 max=9  # nest.schema:11 via nest.schema:21
      values guid OwnerID 714  # nest.schema:12 via nest.schema:21
      list VDNPaintLine Line 30  # nest.schema:13 via nest.schema:21
      storage Name Color Count OwnerID Line SequenceNumber
    aggregate VDNPaintLine element=PaintLine subsystem=nest  # nest.schema:14 via nest.schema:21
      value amount Amount 42  # nest.schema:15 via nest.schema:21
      storage Amount SequenceNumber
    request VDNPaintAddRq element=PaintAddRq subsystem=nest response=VDNPaintAddRs  # nest.schema:16 via nest.schema:21
      child VDNPaintAdd PaintAdd 700  # nest.schema:17 via nest.schema:21
      storage PaintAdd
    response VDNPaintAddRs element=PaintAddRs subsystem=nest for=VDNPaintAddRq  # nest.schema:18 via nest.schema:21
      child VDNPaintAdd PaintRet -  # nest.schema:19 via nest.schema:21
      storage PaintRet
    request VDNPaintQueryRq element=PaintQueryRq subsystem=nest response=VDNPaintListRs  # nest.schema:23
      child VDNPaintLine Filter 701  # nest.schema:24
      storage Filter
    response VDNPaintListRs element=PaintListRs subsystem=nest for=VDNPaintQueryRq  # nest.schema:25
      list VDNPaintAdd PaintRet -  # nest.schema:26
      storage PaintRet
    """


class ShapeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.paths = write(self.tmp.name, {"nest.schema": NESTED})

    def test_dump_shows_the_expanded_model(self):
        status, stdout, stderr = run(["--root", self.tmp.name, "--dump"] + self.paths)
        self.assertEqual((status, stderr), (0, ""))
        self.assertEqual(stdout, textwrap.dedent(NESTED_DUMP).lstrip("\n"))

    def test_each_member_remembers_its_line_and_use_sites(self):
        model = parse.parse(self.paths, self.tmp.name)
        where = {(k.name, f.name): f.loc.where() for k in model.classes.values() for f in k.fields}
        rows = [
            # Two shapes deep: the Named line, its use in Message, Message's use.
            (("VDNPaintAdd", "Name"), "nest.schema:5 via nest.schema:10 via nest.schema:21"),
            (("VDNPaintAdd", "Color"), "nest.schema:6 via nest.schema:10 via nest.schema:21"),
            (("VDNPaintAdd", "Count"), "nest.schema:11 via nest.schema:21"),
            (("VDNPaintAddRq", "PaintAdd"), "nest.schema:17 via nest.schema:21"),
            (("VDNPaintQueryRq", "Filter"), "nest.schema:24"),
        ]
        for key, expected in rows:
            with self.subTest(key):
                self.assertEqual(where[key], expected)
        self.assertEqual(model.classes["VDNPaintAdd"].loc.where(), "nest.schema:9 via nest.schema:21")

    # Commas inside an argument's parentheses belong to that argument.
    def test_a_call_with_several_arguments_passes_as_one_argument(self):
        paths = write(self.tmp.name, {"pair.schema": """
            shape Pair(A, B)
              text {A} 1
              text {B} 2

            shape Holder(Class, Columns)
              aggregate {Class}
                use {Columns}

            use Holder(VDNA, Pair(X, Y))
            """})
        status, stdout, stderr = run(["--root", self.tmp.name, "--dump"] + paths)
        self.assertEqual((status, stderr), (0, ""))
        self.assertEqual(stdout, "tag 1 X\ntag 2 Y\naggregate VDNA element=A subsystem=pair  # pair.schema:6 via pair.schema:9\n"
                                 "  value text X 1  # pair.schema:2 via pair.schema:7 via pair.schema:9\n"
                                 "  value text Y 2  # pair.schema:3 via pair.schema:7 via pair.schema:9\n"
                                 "  storage X Y SequenceNumber\n")


class OutputTest(unittest.TestCase):
    def generate(self, out, seed):
        """The build's own command line, under a given hash seed."""
        env = dict(os.environ, PYTHONHASHSEED=str(seed))
        done = subprocess.run([sys.executable, os.path.join(GENERATOR, "zemgen.py"), "--root", ROOT,
                               "--out", out] + real_schemas(), capture_output=True, text=True, env=env)
        self.assertEqual(done.stderr, "")
        self.assertEqual(done.returncode, 0)

    def test_the_project_schemas_generate_the_same_tree_every_time(self):
        with tempfile.TemporaryDirectory() as tmp:
            first, second = os.path.join(tmp, "first"), os.path.join(tmp, "second")
            self.generate(first, 1)
            self.generate(second, 2)
            a, b = snapshot(first), snapshot(second)
            self.assertEqual(sorted(a), sorted(b))
            for name in a:
                with self.subTest(name):
                    self.assertEqual(a[name][0], b[name][0])
            names = {os.path.splitext(os.path.basename(p))[0] for p in real_schemas()}
            for sub in names:
                self.assertIn(os.path.join("include", "zemmorlax", sub + ".h"), a)
                self.assertIn(os.path.join("src", sub + ".cpp"), a)

    def test_regenerating_rewrites_only_files_that_differ(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write(tmp, VALID)
            out = os.path.join(tmp, "out")
            self.assertEqual(run(["--root", tmp, "--out", out] + paths)[0], 0)
            old = 1_000_000_000 * 10**9
            for name in snapshot(out):
                os.utime(os.path.join(out, name), ns=(old, old))
            spoiled = os.path.join(out, "src", "ok.cpp")
            with open(spoiled, "w", encoding="utf-8") as handle:
                handle.write("edited by hand\n")
            os.utime(spoiled, ns=(old, old))
            self.assertEqual(run(["--root", tmp, "--out", out] + paths)[0], 0)
            after = snapshot(out)
            rewritten = sorted(name for name, (_, mtime) in after.items() if mtime != old)
            self.assertEqual(rewritten, [os.path.join("src", "ok.cpp")])
            self.assertNotEqual(after[os.path.join("src", "ok.cpp")][0], "edited by hand\n")


GOLDEN = os.path.join(ROOT, "tests", "golden")
RENEW = ("python3 tools/zemgen/zemgen.py --root . --out tests/golden/expected tests/golden/fixture.schema && "
         "python3 tools/zemgen/zemgen.py --root . --dump tests/golden/fixture.schema > tests/golden/fixture.dump")


class GoldenTest(unittest.TestCase):
    """The fixture uses every member kind and class feature once; its whole
    generated tree and its resolved model are checked in."""

    def fail_with_renew(self, what, diff):
        self.fail("%s differs from the checked-in golden output:\n%s\nIf the change is intended, renew it "
                  "from the repository root with:\n  %s" % (what, diff, RENEW))

    def test_generated_tree_matches(self):
        import difflib
        with tempfile.TemporaryDirectory() as tmp:
            status, _, stderr = run(["--root", ROOT, "--out", tmp, os.path.join(GOLDEN, "fixture.schema")])
            self.assertEqual((status, stderr), (0, ""))
            got, want = snapshot(tmp), snapshot(os.path.join(GOLDEN, "expected"))
            self.assertEqual(sorted(got), sorted(want), "the generated files differ; renew with:\n  " + RENEW)
            for name in sorted(got):
                if got[name][0] != want[name][0]:
                    diff = "".join(difflib.unified_diff(want[name][0].splitlines(True), got[name][0].splitlines(True),
                                                        "expected/" + name, "generated/" + name))
                    self.fail_with_renew(name, diff)

    def test_dump_matches(self):
        import difflib
        status, stdout, stderr = run(["--root", ROOT, "--dump", os.path.join(GOLDEN, "fixture.schema")])
        self.assertEqual((status, stderr), (0, ""))
        with open(os.path.join(GOLDEN, "fixture.dump"), encoding="utf-8") as handle:
            want = handle.read()
        if stdout != want:
            self.fail_with_renew("the dump", "".join(difflib.unified_diff(
                want.splitlines(True), stdout.splitlines(True), "fixture.dump", "--dump")))


class MacroRuntimeTest(unittest.TestCase):
    """Which classes of the fixture call the macro runtime: what decides
    whether a subsystem's source includes it."""

    def test_each_class_says_whether_it_calls_the_macro_runtime(self):
        from classes import emitter_for_class
        model = zemgen.load([os.path.join(GOLDEN, "fixture.schema")], ROOT)
        # Every class is asked, bases too: they have no macro feature of their own.
        calling = {k.name for k in model.classes.values() if emitter_for_class(k, model).uses_macros}
        self.assertEqual(calling, {"VDNCrateAddRq", "VDNCrateAddRs", "VDNCrateAdd", "VDNBoltAdd", "VDNCrateRet",
                                   "VDNBoltRet", "VDNCrateUseRq", "VDNCrateUse", "VDNCratePart"})


class ImportTest(unittest.TestCase):
    """The generator's modules import one another one way, type-only imports
    included: a cycle makes a module's names depend on which is loaded first."""

    def test_the_modules_import_one_another_without_a_cycle(self):
        import ast
        modules = {name[:-3] for name in os.listdir(GENERATOR) if name.endswith(".py")}
        imports = {}
        for module in modules:
            with open(os.path.join(GENERATOR, module + ".py"), encoding="utf-8") as handle:
                tree = ast.parse(handle.read())
            names = set()
            for node in ast.walk(tree):
                if isinstance(node, ast.ImportFrom) and node.module:
                    names.add(node.module)
                elif isinstance(node, ast.Import):
                    names |= {alias.name for alias in node.names}
            imports[module] = names & modules

        for module in sorted(modules):
            reached, stack = set(), list(imports[module])
            while stack:
                used = stack.pop()
                if used not in reached:
                    reached.add(used)
                    stack += imports[used]
            with self.subTest(module):
                self.assertNotIn(module, reached, "%s is imported back by what it imports" % module)


class LintTableTest(unittest.TestCase):
    """Every message docs/ARCHITECTURE.md lists has a bad schema above."""

    def test_every_documented_message_has_a_row(self):
        with open(os.path.join(ROOT, "docs", "ARCHITECTURE.md"), encoding="utf-8") as handle:
            text = handle.read()
        table = text[text.index("### Lint errors"):]
        table = table[:table.index("\n\n", table.index("| --- |"))]
        outputs = "\n".join(expected for _, _, expected in BAD_SCHEMAS)
        messages = []
        for row in table.splitlines():
            if row.startswith("| `"):
                messages += re.findall(r"`([^`]+)`", row.split(" | ")[0])
        self.assertGreater(len(messages), 20)
        for message in messages:
            # 'X' stands for a name, a lone capital for a number or a type.
            pattern = re.escape(message)
            pattern = re.sub(r"'[A-Za-z{}\\]+'", "'[^']*'", pattern)
            pattern = re.sub(r"\b[A-Z]\b", r"\\S+", pattern)
            with self.subTest(message):
                self.assertRegex(outputs, "error: " + pattern)


def markdown_table(path, heading):
    """The rows of the first table after a heading, as lists of cells."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as handle:
        text = handle.read()
    start = text.index("| --- |", text.index(heading))
    rows = []
    for line in text[start:].splitlines()[1:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split(" | ")])
    return rows


class ValueKindRowsTest(unittest.TestCase):
    """The value-kind rows refuse, when built, what the runtime could not tell
    apart: a word or a status code twice, or a code it keeps by hand."""

    def test_a_row_that_repeats_or_takes_a_kept_code_is_refused(self):
        from model import ValueKind, value_kinds
        rows = (ValueKind("text", "Strings", "String", "true", 3070), ValueKind("id"),
                ValueKind("amount", "Amounts", "Amount", "true", 3040))
        cases = [
            ("word twice", ValueKind("id"), r"row 4 \('id'\): the word is row 2's"),
            ("code twice", ValueKind("price", "Prices", "Price", "true", 3040),
             r"row 4 \('price'\): status code 3040 is row 3's \('amount'\)"),
            ("a host's code", ValueKind("price", "Prices", "Price", "true", 3020),
             r"row 4 \('price'\): status code 3020 is kept by hand"),
            ("a refused definition's code", ValueKind("price", "Prices", "Price", "true", 9101),
             r"row 4 \('price'\): status code 9101 is kept by hand"),
        ]
        for name, row, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, "^value kind " + message):
                    value_kinds(rows + (row,))
        added = ValueKind("price", "Prices", "Price", "true", 3045)
        self.assertEqual(list(value_kinds(rows + (added,)).values()), list(rows + (added,)))


class GeneratedFilesDocsTest(unittest.TestCase):
    def test_the_table_of_generated_files_lists_what_the_generator_writes(self):
        fixture = os.path.join(GOLDEN, "fixture.schema")
        status, stdout, stderr = run(["--root", ROOT, "--list", fixture])
        self.assertEqual((status, stderr), (0, ""))
        documented = set()
        for cells in markdown_table(os.path.join("docs", "ARCHITECTURE.md"), "## What is generated where"):
            documented |= {name.replace("<subsystem>", "fixture") for name in re.findall(r"`([^`]+)`", cells[0])}
        # The stamp is the build rule's own output, written only with --stamp.
        self.assertEqual(documented - {"zemgen.stamp"}, set(stdout.split()))


class ValueKindDocsTest(unittest.TestCase):
    """The tables that describe the value kinds agree with the generator's rows."""

    def test_the_readme_lists_the_code_of_each_checked_kind(self):
        from model import CHECKED_KINDS
        codes = {int(row[0]) for row in markdown_table("README.md", "### Status codes")}
        # The value checks' codes are the 3xxx ones; 0 and the macro codes are not kinds.
        self.assertEqual({code for code in codes if 3000 <= code < 4000}, {row.code for row in CHECKED_KINDS})

    def test_the_kinds_table_gives_each_kind_its_codes_and_options(self):
        from model import VALUE_KINDS
        seen = []
        for cells in markdown_table(os.path.join("docs", "ARCHITECTURE.md"), "### Members"):
            kinds = re.findall(r"`(\w+)`", cells[0])
            seen += kinds
            with self.subTest(kinds=kinds):
                rows = [VALUE_KINDS[name] for name in kinds]
                self.assertEqual([int(code) for code in re.findall(r"\b\d{4}\b", cells[1])],
                                 [row.code for row in rows if row.checked])
                self.assertEqual(set(re.findall(r"`(\w+)", cells[2])),
                                 {option for row in rows for option in row.options})
        self.assertEqual(sorted(seen), sorted(VALUE_KINDS))


class MacroDocsTest(unittest.TestCase):
    """README's macro table agrees with the project schemas, shapes expanded."""

    def test_the_readme_gives_each_defining_and_using_element_its_fields(self):
        model = zemgen.load(real_schemas(), ROOT)
        registered = {}
        for k in model.classes.values():
            if k.registers is not None:
                registered.setdefault(k.registers.element, set()).update(k.registers.identifiers)
        want = {}
        for k in model.classes.values():
            if k.defines or k.uses:
                defines, uses = want.setdefault(k.element, (set(), set()))
                if k.defines:
                    defines.update(registered.get(k.element, {"(nothing registers it)"}))
                if k.uses:
                    # A use goes with the value handled just before it: any value the class parses.
                    uses.update(f.name for f in k.values if f.tag is not None)
        got = {}
        for cells in markdown_table("README.md", "### Macros"):
            element = re.fullmatch(r"`(\w+)`", cells[0]).group(1)
            self.assertNotIn(element, got)
            got[element] = (set(re.findall(r"`(\w+)`", cells[1])), set(re.findall(r"`(\w+)`", cells[2])))
        self.assertEqual(sorted(got), sorted(want))
        for element, row in want.items():
            with self.subTest(element):
                self.assertEqual(got[element], row)


if __name__ == "__main__":
    unittest.main()
