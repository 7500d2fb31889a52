// The host side: the XML writer, the SAX driver's dispatch rules, the round
// trip of binding objects through both, and the driver and checker under
// hostile documents.

#include "support/capture.h"
#include "support/failing_allocation.h"

#include "check.h"
#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/lists.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using zemhost::SaxDriver;
using zemtest::FailingAllocation;
using zemhost::XmlWriter;

// Names outside the dictionary show as "?". That is why the expected journals below end with "R
// end ?" when the fed element is X or PaymentMethodQueryRq.
std::string TagName(int tag) {
    zem_string name;
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) return "?";
    return name.c_str();
}

// The way back from name to number, used to fill the sets of a Journal. The tests pass it names
// that the dictionary knows.
int TagOf(const char* name) { return static_cast<int>(TagDefs::Lookup(zem_string(name))); }

// Test names from a case's label.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // gtest takes just letters, digits and underscores in a name, so "C0 controls" becomes
    // "C0_controls". Labels of one suite must therefore still differ once their punctuation is
    // gone.
    std::string name;
    for (const char* p = info.param.label; *p; ++p) {
        // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7F can
        // be.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

// Keeps null apart from an empty text, which shows as two quotes. The dispatch rules depend on
// that difference.
std::string Shown(const zem_string* value) {
    return value ? "'" + std::string(value->c_str()) + "'" : "<null>";
}

// What the fake objects were told, in order, and how they answer.
struct Journal {
    // A whole tree of nodes writes to this one list, so it gives the order of calls across objects
    // and not just within one.
    std::vector<std::string> lines;
    // These sets hold tag numbers and are read at the time of the call, so a test can change them
    // between two documents.
    std::set<int> refuse;         // HandleAggregate answers null for these tags
    std::set<int> throwOn;        // HandleElement throws SAXParseHandlerException
    std::set<int> throwStdOn;     // HandleAggregate throws std::runtime_error
    std::set<int> throwOnAttribute;
    std::set<int> throwOnEnd;     // HandleEnd throws std::runtime_error

    // Ends each line with a line break, the last included. A journal without calls gives an empty
    // text.
    std::string Joined() const {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }
};

// Records every callback as "<path> <call> <tag name>[=<value>]", where the
// path names the chain of aggregates from the fed object ("R") down.
class FakeNode final : public SAXParseable {
public:
    // Keeps a reference to the journal, which must outlive the node and its children.
    FakeNode(Journal& journal, std::string path) : journal_(journal), path_(std::move(path)) {}
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;
    ~FakeNode() = default;

    SAXParseable* HandleAggregate(int tag) override {
        // Logged before it throws or refuses, so the journal also shows calls that failed.
        Log("agg " + TagName(tag));
        if (journal_.throwStdOn.count(tag)) throw std::runtime_error("no room for " + TagName(tag));
        if (journal_.refuse.count(tag)) return nullptr;
        // The node owns its children until it is destroyed itself. The vector may move its
        // pointers as it grows, but the nodes stay in place, so the raw pointer given to the
        // driver remains good.
        children_.push_back(std::make_unique<FakeNode>(journal_, path_ + "/" + TagName(tag)));
        return children_.back().get();
    }
    void HandleElement(int tag, const zem_string* value) override {
        Log("elem " + TagName(tag) + "=" + Shown(value));
        if (journal_.throwOn.count(tag)) {
            // The text is a temporary that ends with this statement. The exception holds its own
            // copy, so the message survives.
            throw SAXParseHandlerException(("refused " + TagName(tag)).c_str());
        }
    }
    void HandleAttribute(int tag, const zem_string* value) override {
        Log("attr " + TagName(tag) + "=" + Shown(value));
        if (journal_.throwOnAttribute.count(tag)) {
            throw SAXParseHandlerException(("refused attribute " + TagName(tag)).c_str());
        }
    }
    void HandleEnd(int tag) override {
        Log("end " + TagName(tag));
        // Throws a standard exception where the element and attribute calls throw the library's
        // type, so the driver is tried with both kinds.
        if (journal_.throwOnEnd.count(tag)) throw std::runtime_error("cannot end " + TagName(tag));
    }

private:
    void Log(const std::string& line) { journal_.lines.push_back(path_ + " " + line); }

    Journal& journal_;
    std::string path_;
    std::vector<std::unique_ptr<FakeNode>> children_;
};

// ---------------------------------------------------------------------------
// Writer

TEST(XmlWriter, WritesElementsAttributesAndEmptyForms) {
    XmlWriter writer;
    const zem_string one("1");
    const zem_string empty("");
    const zem_string cash("Cash");
    writer.BeginAggregate("PaymentMethodRet");
    writer.AddAttribute("requestID", &one);
    // A null attribute is written with an empty value and not left out. For elements, null and
    // empty give different forms: null closes the tag in itself, while an empty text gives a start
    // tag and an end tag.
    writer.AddAttribute("defMacro", nullptr);
    writer.AddElement("Name", &cash);
    writer.AddElement("IsActive", nullptr);
    writer.AddElement("ListID", &empty);
    writer.BeginAggregate("NameFilter");
    // An aggregate that received no content is written in the short form as well.
    writer.EndAggregate("NameFilter");
    writer.EndAggregate("PaymentMethodRet");
    EXPECT_EQ(
        "<PaymentMethodRet requestID=\"1\" defMacro=\"\"><Name>Cash</Name><IsActive/><ListID></ListID>"
        "<NameFilter/></PaymentMethodRet>",
        writer.Text());
    EXPECT_EQ(0, writer.OpenDepth());
}

TEST(XmlWriter, AttributeAfterContentHasNoElementAndIsDropped) {
    XmlWriter writer;
    const zem_string value("x");
    writer.BeginAggregate("A");
    writer.AddElement("B", &value);
    // An attribute can be added just while the start tag is still unfinished. After element B, and
    // again after the closed child C, that moment has passed, and the value is dropped without a
    // trace in the output.
    writer.AddAttribute("late", &value);
    writer.BeginAggregate("C");
    writer.EndAggregate("C");
    writer.AddAttribute("later", &value);
    writer.EndAggregate("A");
    EXPECT_EQ("<A><B>x</B><C/></A>", writer.Text());
}

TEST(XmlWriter, UnbalancedEndsKeepTheOutputWellFormed) {
    XmlWriter writer;
    writer.EndAggregate("Nothing");  // nothing open: ignored
    writer.BeginAggregate("Outer");
    writer.BeginAggregate("Inner");
    // The name passed here is Outer, but the innermost open element is Inner. The writer goes by
    // its own stack of open elements, so the tags stay properly nested whatever name the caller
    // gives.
    writer.EndAggregate("Outer");  // closes Inner, the element actually open
    writer.EndAggregate("Outer");
    writer.EndAggregate("Outer");  // one too many
    EXPECT_EQ("<Outer><Inner/></Outer>", writer.Text());
    EXPECT_EQ(0, writer.OpenDepth());

    // Reads the text back through the parser, which would refuse it if the tags did not match.
    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    EXPECT_TRUE(zemhost::FeedElement(writer.Text(), root, &error)) << error;
}

TEST(XmlWriter, IndentsNestedElements) {
    // Indents two spaces per level. A value element stays on one line, since a break inside it
    // would become part of the value. An empty aggregate also takes one line, and no line break
    // follows the last tag.
    XmlWriter writer(true);
    const zem_string name("Cash");
    const zem_string criterion("StartsWith");
    writer.BeginAggregate("PaymentMethodQueryRq");
    writer.AddElement("MaxReturned", nullptr);
    writer.BeginAggregate("NameFilter");
    writer.AddElement("MatchCriterion", &criterion);
    writer.AddElement("Name", &name);
    writer.EndAggregate("NameFilter");
    writer.BeginAggregate("NameRangeFilter");
    writer.EndAggregate("NameRangeFilter");
    writer.EndAggregate("PaymentMethodQueryRq");
    EXPECT_EQ(
        "<PaymentMethodQueryRq>\n"
        "  <MaxReturned/>\n"
        "  <NameFilter>\n"
        "    <MatchCriterion>StartsWith</MatchCriterion>\n"
        "    <Name>Cash</Name>\n"
        "  </NameFilter>\n"
        "  <NameRangeFilter/>\n"
        "</PaymentMethodQueryRq>",
        writer.Text());
}

TEST(XmlWriter, ClearStartsAgain) {
    XmlWriter writer;
    writer.BeginAggregate("A");
    // Drops the text and also the element still open. If A stayed open, ending B would not leave a
    // complete document.
    writer.Clear();
    writer.BeginAggregate("B");
    writer.EndAggregate("B");
    EXPECT_EQ("<B/>", writer.Text());
}

struct TextCase {
    const char* label;
    // Passed on as a C string, so the text cannot contain a zero byte.
    std::string written;
    std::string readBack;  // what a parser gives back
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.label; }

class WriterText : public ::testing::TestWithParam<TextCase> {};

// Each value goes out as element text and as an attribute value and must come
// back through the driver as readBack.
TEST_P(WriterText, SurvivesWriteAndParse) {
    const TextCase& c = GetParam();
    const zem_string value(c.written.c_str());
    XmlWriter writer;
    writer.BeginAggregate("PaymentMethodAdd");
    // Text and attribute are read by different rules. A parser turns a plain tab or line break in
    // an attribute into a space, and a carriage return with line feed in text into one line feed.
    // The "white space kept" case passes just if the writer guards these characters in both
    // places.
    writer.AddAttribute("defMacro", &value);
    writer.AddElement("Name", &value);
    writer.EndAggregate("PaymentMethodAdd");

    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    ASSERT_TRUE(zemhost::FeedElement(writer.Text(), root, &error)) << error << "\n" << writer.Text();
    // One expectation serves both places. The attribute arrives first, because the attributes of
    // the fed element go to the object before its children.
    const std::string expected = "'" + c.readBack + "'";
    EXPECT_EQ("R attr defMacro=" + expected + "\nR elem Name=" + expected + "\nR end PaymentMethodAdd\n",
              journal.Joined());
}

// U+FFFD in UTF-8. It replaces a C0 control once, and bad UTF-8 once per byte, so the two bytes of
// the overlong slash come back as two of them.
const std::string kFFFD = "\xEF\xBF\xBD";

// Some literals are split after a hex escape because a following letter such as b would be read as
// another hex digit. The case beyond U+10FFFF shows the count of replacements: four bytes in, four
// replacement characters out.
INSTANTIATE_TEST_SUITE_P(
    Values, WriterText,
    ::testing::Values(
        TextCase{"markup characters", "a & b < c > d \" e ' f", "a & b < c > d \" e ' f"},
        TextCase{"entity lookalikes", "&amp; &lt; &#38; ]]>", "&amp; &lt; &#38; ]]>"},
        TextCase{"latin", "Gr\xC3\xBC\xC3\x9F" "e, Se\xC3\xB1or", "Gr\xC3\xBC\xC3\x9F" "e, Se\xC3\xB1or"},
        TextCase{"three and four byte UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                 "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        TextCase{"white space kept", "  two\tlines\nand\r\nend  ", "  two\tlines\nand\r\nend  "},
        TextCase{"empty", "", ""},
        // XML 1.0 has no way to carry these, not even as references.
        TextCase{"C0 controls", "a\x01" "b\x1F" "c\x0B", "a" + kFFFD + "b" + kFFFD + "c" + kFFFD},
        TextCase{"truncated sequence", "ab\xC3", "ab" + kFFFD},
        TextCase{"stray continuation and bad lead", "\x80x\xFF", kFFFD + "x" + kFFFD},
        TextCase{"overlong slash", "\xC0\xAF", kFFFD + kFFFD},
        TextCase{"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        TextCase{"noncharacter U+FFFE", "\xEF\xBF\xBE", kFFFD + kFFFD + kFFFD},
        TextCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD}),
    CaseName<TextCase>);

// ---------------------------------------------------------------------------
// Driver: dispatch inside the object being fed

struct DispatchCase {
    const char* label;
    std::string xml;  // the snippet; its root stands for the fed object "R"
    // Tags for which the fake object answers null, given by name and turned into numbers in the
    // test.
    std::vector<std::string> refuse;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const DispatchCase& c) { return out << c.label; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, CallsTheRightCallbacks) {
    const DispatchCase& c = GetParam();
    Journal journal;
    for (const std::string& name : c.refuse) journal.refuse.insert(TagOf(name.c_str()));
    FakeNode root(journal, "R");
    std::string error;
    // Stops here on failure, since a journal cut off by a parse error would just add a confusing
    // second difference.
    ASSERT_TRUE(zemhost::FeedElement(c.xml, root, &error)) << error;
    std::string expected;
    for (const std::string& line : c.expected) expected += line + "\n";
    EXPECT_EQ(expected, journal.Joined());
}

// The cases fix how the driver tells values from aggregates. An element with child elements is an
// aggregate whatever its tag. An empty one is an aggregate just if its tag is known as such, so an
// empty NameFilter opens an object while an empty IsActive gives the value "". An aggregate tag
// with text in it is a value. Because of this, the start tag alone does not settle the kind.
INSTANTIATE_TEST_SUITE_P(
    Rules, Dispatch,
    ::testing::Values(
        DispatchCase{"value element",
                     "<PaymentMethodAdd><Name>Cash</Name></PaymentMethodAdd>",
                     {},
                     {"R elem Name='Cash'", "R end PaymentMethodAdd"}},
        DispatchCase{"empty value elements give empty text, not null",
                     "<PaymentMethodAdd><Name></Name><IsActive/></PaymentMethodAdd>",
                     {},
                     {"R elem Name=''", "R elem IsActive=''", "R end PaymentMethodAdd"}},
        DispatchCase{"white space of a value is kept",
                     "<PaymentMethodAdd><Name> a  b </Name></PaymentMethodAdd>",
                     {},
                     {"R elem Name=' a  b '", "R end PaymentMethodAdd"}},
        DispatchCase{"references and CDATA are text",
                     "<PaymentMethodAdd><Name>a &amp; &lt;b&gt; &#x263A; <![CDATA[<c>]]></Name></PaymentMethodAdd>",
                     {},
                     {"R elem Name='a & <b> \xE2\x98\xBA <c>'", "R end PaymentMethodAdd"}},
        DispatchCase{"element with children is an aggregate, whatever its tag",
                     "<PaymentMethodAdd><ListID><Name>a</Name></ListID></PaymentMethodAdd>",
                     {},
                     {"R agg ListID", "R/ListID elem Name='a'", "R/ListID end ListID",
                      "R end PaymentMethodAdd"}},
        DispatchCase{"empty element of an aggregate tag",
                     "<PaymentMethodQueryRq><NameFilter/><NameRangeFilter></NameRangeFilter>"
                     "</PaymentMethodQueryRq>",
                     {},
                     {"R agg NameFilter", "R/NameFilter end NameFilter", "R agg NameRangeFilter",
                      "R/NameRangeFilter end NameRangeFilter", "R end ?"}},
        DispatchCase{"white space alone keeps an aggregate empty",
                     "<PaymentMethodQueryRq><NameFilter>\n  </NameFilter></PaymentMethodQueryRq>",
                     {},
                     {"R agg NameFilter", "R/NameFilter end NameFilter", "R end ?"}},
        DispatchCase{"aggregate tag with text is a value element",
                     "<PaymentMethodQueryRq><NameFilter>Cash</NameFilter></PaymentMethodQueryRq>",
                     {},
                     {"R elem NameFilter='Cash'", "R end ?"}},
        DispatchCase{"attributes go to the answered object right after it",
                     "<X><NameFilter requestID=\"7\" defMacro=\"m\"><Name>a</Name></NameFilter></X>",
                     {},
                     {"R agg NameFilter", "R/NameFilter attr requestID='7'", "R/NameFilter attr defMacro='m'",
                      "R/NameFilter elem Name='a'", "R/NameFilter end NameFilter", "R end ?"}},
        DispatchCase{"empty aggregate with an attribute",
                     "<X><NameRangeFilter defMacro=\"m\"/></X>",
                     {},
                     {"R agg NameRangeFilter", "R/NameRangeFilter attr defMacro='m'",
                      "R/NameRangeFilter end NameRangeFilter", "R end ?"}},
        DispatchCase{"attribute of a value element goes to its holder after the value",
                     "<X><ListID defMacro=\"TxnID:inv\">x</ListID><FullName defMacro=\"n\"/></X>",
                     {},
                     {"R elem ListID='x'", "R attr defMacro='TxnID:inv'", "R elem FullName=''",
                      "R attr defMacro='n'", "R end ?"}},
        DispatchCase{"attributes of the fed element go to the fed object first",
                     "<PaymentMethodAddRq requestID=\"9\"><PaymentMethodAdd/></PaymentMethodAddRq>",
                     {},
                     {"R attr requestID='9'", "R agg PaymentMethodAdd", "R/PaymentMethodAdd end PaymentMethodAdd",
                      "R end ?"}},
        DispatchCase{"text between children of an aggregate is ignored",
                     "<X>lead<NameFilter>one<MatchCriterion>Contains</MatchCriterion>two<Name>a</Name>"
                     "three</NameFilter>tail</X>",
                     {},
                     {"R agg NameFilter", "R/NameFilter elem MatchCriterion='Contains'",
                      "R/NameFilter elem Name='a'", "R/NameFilter end NameFilter", "R end ?"}},
        DispatchCase{"names outside the dictionary",
                     "<X><Colour shade=\"dark\">red</Colour></X>",
                     {},
                     {"R elem ?='red'", "R attr ?='dark'", "R end ?"}},
        DispatchCase{"nesting ends innermost first",
                     "<X><ListID><FullName><Name>deep</Name></FullName><Name>up</Name></ListID></X>",
                     {},
                     {"R agg ListID", "R/ListID agg FullName", "R/ListID/FullName elem Name='deep'",
                      "R/ListID/FullName end FullName", "R/ListID elem Name='up'", "R/ListID end ListID",
                      "R end ?"}},
        DispatchCase{"null answer skips the whole subtree",
                     "<X><NameFilter requestID=\"1\"><Name>a</Name><ListID><Name>deep</Name></ListID>"
                     "<NameFilter><Name>same tag inside</Name></NameFilter></NameFilter>"
                     "<Name>after</Name></X>",
                     {"NameFilter"},
                     {"R agg NameFilter", "R elem Name='after'", "R end ?"}},
        DispatchCase{"null answer for an empty aggregate skips its attributes",
                     "<X><NameFilter requestID=\"1\"/><Name>after</Name></X>",
                     {"NameFilter"},
                     {"R agg NameFilter", "R elem Name='after'", "R end ?"}}),
    CaseName<DispatchCase>);

// ---------------------------------------------------------------------------
// Driver: documents of requests

// Feeds every root child into a FakeNode of its own and records what the
// done callback is told, as "done <name>[ error=<message>][ skipped]", and,
// given the driver, where the failing callback was, as
// " at <element>[ <attribute>] <line>:<column>".
struct DocumentRun {
    // Shared by the nodes of all root children, so the lines of start, callbacks and done stand in
    // the order in which they happened.
    Journal journal;
    std::set<std::string> unknown;
    std::set<std::string> unmade;  // the factory throws for these
    // Left null, the done lines carry no place. Tests that check places set it to the driver they
    // parse with.
    const SaxDriver* driver = nullptr;
    // Keeps the nodes alive for the whole run, as the driver is given plain pointers.
    std::vector<std::unique_ptr<FakeNode>> nodes;

    zemhost::RootChildFactory Factory() {
        // Captures this, so the run must stay where it is until parsing ends. The same holds for
        // the function that Done makes.
        return [this](const std::string& name) -> SAXParseable* {
            journal.lines.push_back("start " + name);
            // Tried before the unknown names, and after the start line is written, so a child that
            // cannot be made still shows that it was offered.
            if (unmade.count(name)) throw std::runtime_error("cannot make " + name);
            if (unknown.count(name)) return nullptr;
            nodes.push_back(std::make_unique<FakeNode>(journal, name));
            return nodes.back().get();
        };
    }
    zemhost::RootChildDone Done() {
        return [this](const std::string& name, SAXParseable* target, const std::string* error) {
            std::string line = "done " + name;
            if (error) line += " error=" + *error;
            // The target is null for an unknown name and also when the factory threw. The second
            // case has an error text as well, as in "done Z error=cannot make Z skipped".
            if (!target) line += " skipped";
            // Has to be read inside the callback. The place belongs to the child just ended, and a
            // test below finds it null once the document is over.
            if (const zemhost::CallbackFailure* failure = driver ? driver->Failure() : nullptr) {
                line += " at " + failure->element + (failure->attribute.empty() ? "" : " " + failure->attribute) +
                        " " + std::to_string(failure->line) + ":" + std::to_string(failure->column);
            }
            // A trap: none of the expected lines contains this text, so a place reported without
            // an error makes the comparison fail.
            if (driver && !error && driver->Failure()) line += " (a place without an error)";
            journal.lines.push_back(line);
        };
    }
};

TEST(DriverDocument, OffersEachRootChildAndReportsItsEnd) {
    DocumentRun run;
    run.unknown.insert("UnknownRq");
    const std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<VDXMLMsgsRq onError=\"stop\">\n"
        "  <PaymentMethodAddRq requestID=\"1\"><PaymentMethodAdd><Name>Cash</Name></PaymentMethodAdd>"
        "</PaymentMethodAddRq>\n"
        "  <UnknownRq requestID=\"2\"><Name>never seen</Name></UnknownRq>\n"
        "  <HostQueryRq/>\n"
        "</VDXMLMsgsRq>\n";
    SaxDriver driver;
    std::string error;
    // The root element is not offered to the factory, and its onError attribute reaches no object.
    // The skipped UnknownRq gets its done call but none of its content is passed on. HostQueryRq
    // has no number in the dictionary, so it ends as "?".
    ASSERT_TRUE(driver.ParseDocument(xml, run.Factory(), run.Done(), &error)) << error;
    EXPECT_EQ(
        "start PaymentMethodAddRq\n"
        "PaymentMethodAddRq attr requestID='1'\n"
        "PaymentMethodAddRq agg PaymentMethodAdd\n"
        "PaymentMethodAddRq/PaymentMethodAdd elem Name='Cash'\n"
        "PaymentMethodAddRq/PaymentMethodAdd end PaymentMethodAdd\n"
        "PaymentMethodAddRq end ?\n"
        "done PaymentMethodAddRq\n"
        "start UnknownRq\n"
        "done UnknownRq skipped\n"
        "start HostQueryRq\n"
        "HostQueryRq end ?\n"
        "done HostQueryRq\n",
        run.journal.Joined());
}

TEST(DriverDocument, ExceptionSkipsOnlyTheRestOfItsRootChild) {
    DocumentRun run;
    // Sets up three kinds of failure. In A an element throws, so the second Name, the filter and
    // the end call of A are left out. In B the exception comes from a nested aggregate, and
    // neither NameFilter nor B is ended. In C the first attribute throws, so requestID does not
    // arrive.
    run.journal.throwOn.insert(TagOf("FullName"));
    run.journal.throwStdOn.insert(TagOf("NameRangeFilter"));
    run.journal.throwOnAttribute.insert(TagOf("defMacro"));
    const std::string xml =
        "<Msgs>"
        "<A><Name>a1</Name><FullName>bad</FullName><Name>a2</Name><NameFilter><Name>x</Name></NameFilter></A>"
        "<B><Name>b1</Name><NameFilter><NameRangeFilter><Name>in</Name></NameRangeFilter><Name>y</Name>"
        "</NameFilter><Name>b2</Name></B>"
        "<C defMacro=\"m\" requestID=\"3\"><Name>c1</Name></C>"
        "<D><NameFilter><FullName>deep</FullName></NameFilter><Name>d2</Name></D>"
        "<E requestID=\"5\"><Name>e1</Name></E>"
        "</Msgs>";
    SaxDriver driver;
    std::string error;
    // The document as a whole still counts as read: a failing child is reported through its done
    // call, and E is handled as usual.
    ASSERT_TRUE(driver.ParseDocument(xml, run.Factory(), run.Done(), &error)) << error;
    EXPECT_EQ(
        "start A\n"
        "A elem Name='a1'\n"
        "A elem FullName='bad'\n"
        "done A error=refused FullName\n"
        "start B\n"
        "B elem Name='b1'\n"
        "B agg NameFilter\n"
        "B/NameFilter agg NameRangeFilter\n"
        "done B error=no room for NameRangeFilter\n"
        "start C\n"
        "C attr defMacro='m'\n"
        "done C error=refused attribute defMacro\n"
        "start D\n"
        "D agg NameFilter\n"
        "D/NameFilter elem FullName='deep'\n"
        "done D error=refused FullName\n"
        "start E\n"
        "E attr requestID='5'\n"
        "E elem Name='e1'\n"
        "E end ?\n"
        "done E\n",
        run.journal.Joined());
}

TEST(DriverDocument, FactoryExceptionIsTheChildsError) {
    SaxDriver driver;
    Journal journal;
    FakeNode node(journal, "B");
    std::vector<std::string> done;
    const bool ok = driver.ParseDocument(
        "<M><A><Name>x</Name></A><B><Name>y</Name></B></M>",
        [&](const std::string& name) -> SAXParseable* {
            // An exception from the factory is treated like one from a callback: its text becomes
            // the error of that child, and the next child is offered.
            if (name == "A") throw std::runtime_error("cannot make A");
            return &node;
        },
        [&](const std::string& name, SAXParseable*, const std::string* error) {
            done.push_back(name + (error ? ": " + *error : ""));
        },
        nullptr);
    // The last argument was null, so a caller with no interest in the error text may leave it out.
    ASSERT_TRUE(ok);
    EXPECT_EQ((std::vector<std::string>{"A: cannot make A", "B"}), done);
    EXPECT_EQ("B elem Name='y'\nB end ?\n", journal.Joined());
}

// Whichever callback throws, the caller learns the element it was about (and
// the attribute), as the document names them, and where its start tag is,
// or, unless the driver keeps starts, where the parser was reading.
TEST(DriverDocument, AFailureNamesTheElementAndWhereItStarts) {
    const std::string xml =
        "<Msgs>\n"
        "<A><Name>a</Name><FullName>first\n"
        "line</FullName></A>\n"
        "  <B><NameFilter><NameRangeFilter><Name>in</Name></NameRangeFilter></NameFilter></B>\n"
        "<C requestID=\"3\" defMacro=\"m\"/>\n"
        "<D><ListID defMacro=\"m\">x</ListID></D>\n"
        "<E><NameFilter defMacro=\"m\"><Name>x</Name></NameFilter></E>\n"
        "<F><Name>\xC3\xA9</Name><NameRangeFilter/></F>\n"
        "<G><NameFilter><Name>x</Name></NameFilter></G>\n"
        "<Z><Name>x</Name></Z>\n"
        "<OK/>\n"
        "</Msgs>\n";
    const std::vector<std::string> starts = {
        "done A error=refused FullName at FullName 2:18",  // the start tag's place, not the end tag's
        // the aggregate's place, not its first child's, whose start tells it has children
        "done B error=no room for NameRangeFilter at NameRangeFilter 4:18",
        "done C error=refused attribute defMacro at C defMacro 5:1",
        "done D error=refused attribute defMacro at ListID defMacro 6:4",
        "done E error=refused attribute defMacro at NameFilter defMacro 7:4",
        "done F error=no room for NameRangeFilter at NameRangeFilter 8:18",  // in characters
        "done G error=cannot end NameFilter at NameFilter 9:4",
        "done Z error=cannot make Z skipped at Z 10:1",
        "done OK",
    };
    // The same failures without kept starts. The driver calls HandleElement when it has met the
    // end tag, so A fails at 3:5, after the four letters of "line". For B the aggregate is
    // recognised at its first child, at column 35.
    const std::vector<std::string> reading = {
        "done A error=refused FullName at FullName 3:5",  // its end tag
        "done B error=no room for NameRangeFilter at NameRangeFilter 4:35",  // its first child's start
        "done C error=refused attribute defMacro at C defMacro 5:1",
        "done D error=refused attribute defMacro at ListID defMacro 6:26",
        "done E error=refused attribute defMacro at NameFilter defMacro 7:29",
        "done F error=no room for NameRangeFilter at NameRangeFilter 8:36",  // past the empty-element tag
        "done G error=cannot end NameFilter at NameFilter 9:30",
        "done Z error=cannot make Z skipped at Z 10:1",
        "done OK",
    };
    SaxDriver driver;
    // Four passes over one driver: starts are kept in the first two, and every second pass reads
    // from a stream. Reusing the driver also shows that no place is carried over from an earlier
    // pass.
    for (int i = 0; i < 4; ++i) {
        const bool keep = i < 2, stream = i % 2 == 1;
        SCOPED_TRACE(std::string(keep ? "starts kept, " : "") + (stream ? "stream" : "whole"));
        driver.SetKeepStarts(keep);
        DocumentRun run;
        run.driver = &driver;
        run.unmade.insert("Z");
        run.journal.throwOn.insert(TagOf("FullName"));
        run.journal.throwStdOn.insert(TagOf("NameRangeFilter"));
        run.journal.throwOnAttribute.insert(TagOf("defMacro"));
        run.journal.throwOnEnd.insert(TagOf("NameFilter"));
        std::string error;
        std::istringstream in(xml);
        const bool ok = stream ? driver.ParseDocument(in, run.Factory(), run.Done(), &error)
                               : driver.ParseDocument(xml, run.Factory(), run.Done(), &error);
        ASSERT_TRUE(ok) << error;
        std::vector<std::string> done;
        for (const std::string& line : run.journal.lines) {
            // Just the done lines are compared, since the place is added to these alone.
            if (line.compare(0, 5, "done ") == 0) done.push_back(line);
        }
        EXPECT_EQ(keep ? starts : reading, done);
        EXPECT_EQ(nullptr, driver.Failure());
    }

    // Lines are counted across the chunks of a stream.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "starts kept" : "");
        driver.SetKeepStarts(keep);
        DocumentRun run;
        run.driver = &driver;
        run.journal.throwOn.insert(TagOf("FullName"));
        std::istringstream in("<M>" + std::string(200000, '\n') + "<A> <FullName>x</FullName></A></M>");
        std::string error;
        ASSERT_TRUE(driver.ParseDocument(in, run.Factory(), run.Done(), &error)) << error;
        EXPECT_EQ(keep ? "done A error=refused FullName at FullName 200001:5"
                       : "done A error=refused FullName at FullName 200001:16",
                  run.journal.lines.back());
    }
}

TEST(DriverDocument, DoneExceptionStopsParsingAndReachesTheCaller) {
    SaxDriver driver;
    Journal journal;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    int calls = 0;
    auto factory = [&](const std::string& name) -> SAXParseable* {
        nodes.push_back(std::make_unique<FakeNode>(journal, name));
        return nodes.back().get();
    };
    auto done = [&](const std::string&, SAXParseable*, const std::string*) {
        ++calls;
        // Unlike an exception from a callback of the object or from the factory, one from the done
        // callback is the host's own and must come out of ParseDocument with its type unchanged.
        throw std::logic_error("host gave up");
    };
    EXPECT_THROW(driver.ParseDocument("<M><A/><B/></M>", factory, done, nullptr), std::logic_error);
    // One call means that B was not offered after the exception.
    EXPECT_EQ(1, calls);

    // The driver is usable again afterwards.
    calls = 0;
    std::string error;
    // A driver left in the middle of a document must drop the old state. If the open elements of
    // the first text remained, C would not be taken as a root child.
    EXPECT_TRUE(driver.ParseDocument("<M><C/></M>", factory, [&](const std::string&, SAXParseable*,
                                                                  const std::string*) { ++calls; },
                                     &error))
        << error;
    EXPECT_EQ(1, calls);
}

struct MalformedCase {
    const char* label;
    std::string xml;
    // Lines and columns count from 1. The unclosed document has seven characters, and the fault is
    // reported at column 8, just past its end.
    std::string error;
    std::vector<std::string> reported;  // root children that ended before the fault
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.label; }

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, StopsWithLineAndColumn) {
    const MalformedCase& c = GetParam();
    std::vector<std::string> reported;
    Journal journal;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    SaxDriver driver;
    std::string error;
    const bool ok = driver.ParseDocument(
        c.xml,
        [&](const std::string& name) -> SAXParseable* {
            nodes.push_back(std::make_unique<FakeNode>(journal, name));
            return nodes.back().get();
        },
        [&](const std::string& name, SAXParseable*, const std::string*) { reported.push_back(name); }, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.error, error);
    // A child still open at the fault gets no done call. In the third case A is complete and B is
    // not, so just A is reported.
    EXPECT_EQ(c.reported, reported);

    // The same fault through the streaming entry.
    std::istringstream in(c.xml);
    std::string streamError;
    // Here the factory refuses each child, so the content is skipped. The fault must be found all
    // the same, with the same place.
    EXPECT_FALSE(driver.ParseDocument(
        in, [&](const std::string&) -> SAXParseable* { return nullptr; },
        [](const std::string&, SAXParseable*, const std::string*) {}, &streamError));
    EXPECT_EQ(c.error, streamError);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Malformed,
    ::testing::Values(
        MalformedCase{"empty", "", "line 1, column 1: no element found", {}},
        MalformedCase{"mismatched tag", "<M>\n  <A></B>\n</M>", "line 2, column 8: mismatched tag", {}},
        MalformedCase{"after a complete child", "<M>\n<A/>\n<B><Name>x</Name>\n<C attr=oops/></B></M>",
                      "line 4, column 9: not well-formed (invalid token)", {"A"}},
        MalformedCase{"unclosed document", "<M><A/>", "line 1, column 8: no element found", {"A"}},
        MalformedCase{"undefined entity", "<M><A><Name>&nbsp;</Name></A></M>",
                      "line 1, column 13: undefined entity", {}},
        MalformedCase{"junk after the root", "<M/>\n<M/>", "line 2, column 1: junk after document element",
                      {}},
        MalformedCase{"control character", "<M><A><Name>a\x01</Name></A></M>",
                      "line 1, column 14: not well-formed (invalid token)", {}},
        MalformedCase{"invalid UTF-8", "<M><A><Name>\xC3(</Name></A></M>",
                      "line 1, column 13: not well-formed (invalid token)", {}}),
    CaseName<MalformedCase>);

TEST(DriverDocument, StreamingAcrossChunksMatchesTheWholeText) {
    // Values and names far longer than a read chunk, split at every place.
    const std::string longName(150000, 'n');
    std::string xml = "<M>";
    // Thousands of short children make the chunk borders fall inside tags, attributes and values
    // alike.
    for (int i = 0; i < 2000; ++i) xml += "<A requestID=\"" + std::to_string(i) + "\"><Name>v</Name></A>";
    xml += "<B><Name>" + longName + "</Name><FullName>&amp;" + longName + "</FullName></B></M>";

    auto run = [&](bool stream) {
        DocumentRun r;
        SaxDriver driver;
        std::string error;
        bool ok;
        if (stream) {
            std::istringstream in(xml);
            ok = driver.ParseDocument(in, r.Factory(), r.Done(), &error);
        } else {
            ok = driver.ParseDocument(xml, r.Factory(), r.Done(), &error);
        }
        EXPECT_TRUE(ok) << error;
        return r.journal.lines;
    };
    const std::vector<std::string> whole = run(false);
    const std::vector<std::string> streamed = run(true);
    // The sizes are compared first. The comparison after it uses EXPECT_TRUE, since EXPECT_EQ
    // would print both lists with their very long values on failure.
    ASSERT_EQ(whole.size(), streamed.size());
    EXPECT_TRUE(whole == streamed);
    ASSERT_GE(whole.size(), 4u);
    // Counted from the end, the last four lines are Name, FullName, the end of B and its done
    // line.
    EXPECT_EQ("B elem Name='" + longName + "'", whole[whole.size() - 4]);
    EXPECT_EQ("B elem FullName='&" + longName + "'", whole[whole.size() - 3]);
}

TEST(DriverDocument, UnreadableStreamIsAnError) {
    std::istringstream in("<M/>");
    // The stream is marked as failed before the first read. The error then has no line or column,
    // because it does not come from the parser.
    in.setstate(std::ios::failbit);
    SaxDriver driver;
    std::string error;
    EXPECT_FALSE(driver.ParseDocument(
        in, [](const std::string&) -> SAXParseable* { return nullptr; },
        [](const std::string&, SAXParseable*, const std::string*) {}, &error));
    EXPECT_EQ("read error", error);
}

TEST(DriverFeed, CallbackExceptionEndsTheSnippet) {
    Journal journal;
    journal.throwOn.insert(TagOf("FullName"));
    FakeNode root(journal, "R");
    SaxDriver driver;
    std::string error;
    // A snippet has no done callback, so an exception from the object ends the call with false and
    // the bare message. The Name after the failing element is not delivered.
    EXPECT_FALSE(driver.FeedElement("<X><Name>a</Name><FullName>b</FullName><Name>c</Name></X>", root, &error));
    EXPECT_EQ("refused FullName", error);
    EXPECT_EQ("R elem Name='a'\nR elem FullName='b'\n", journal.Joined());

    // The next snippet on the same driver starts clean.
    journal.lines.clear();
    // The same driver and object are used again. FullName would still be refused, but this snippet
    // has none.
    EXPECT_TRUE(driver.FeedElement("<X><Name>d</Name></X>", root, &error)) << error;
    EXPECT_EQ("R elem Name='d'\nR end ?\n", journal.Joined());
}

TEST(DriverFeed, AFailureNamesItsPlace) {
    Journal journal;
    journal.throwOn.insert(TagOf("FullName"));
    FakeNode root(journal, "R");
    SaxDriver driver;
    driver.SetKeepStarts(true);
    std::string error;
    // The second line starts with a space and a Name of 14 characters, so FullName begins at
    // column 16.
    EXPECT_FALSE(driver.FeedElement("<X>\n <Name>a</Name><FullName>b</FullName></X>", root, &error));
    EXPECT_EQ("refused FullName", error);
    const zemhost::CallbackFailure* failure = driver.Failure();
    ASSERT_NE(nullptr, failure);
    EXPECT_EQ("FullName", failure->element);
    EXPECT_EQ("", failure->attribute);
    EXPECT_EQ(2u, failure->line);
    EXPECT_EQ(16u, failure->column);
    EXPECT_EQ("", driver.RootName());  // a snippet's root is the fed element

    EXPECT_TRUE(driver.FeedElement("<X><Name>c</Name></X>", root, &error)) << error;
    // A snippet read without trouble clears the place of the earlier failure.
    EXPECT_EQ(nullptr, driver.Failure());

    // An aggregate is named by its end tag; a snippet that breaks off first
    // leaves it unnamed.
    journal.throwStdOn.insert(TagOf("NameFilter"));
    // The filter is refused when its first child starts, but the snippet ends before the filter's
    // end tag. The parse error is what the caller gets. The failure keeps its column, while the
    // element's name stays empty.
    EXPECT_FALSE(driver.FeedElement("<X><NameFilter><Name>a</Name>", root, &error));
    EXPECT_EQ("line 1, column 30: no element found", error);
    failure = driver.Failure();
    ASSERT_NE(nullptr, failure);
    EXPECT_EQ("", failure->element);
    EXPECT_EQ(4u, failure->column);
}

TEST(DriverFeed, MalformedSnippet) {
    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    EXPECT_FALSE(zemhost::FeedElement("<X><Name>a</X>", root, &error));
    EXPECT_EQ("line 1, column 13: mismatched tag", error);
}

// ---------------------------------------------------------------------------
// Real binding objects through the driver and the writer

template <class T>
std::string ParseAndBuild(const std::string& xml, const char* name) {
    // Feeds the snippet to a new object and lets that object write itself under the given name.
    // Content that the class does not store would be missing from the result.
    T object;
    std::string error;
    // EXPECT and not ASSERT, since an ASSERT returns without a value and so works just in
    // functions that return void.
    EXPECT_TRUE(zemhost::FeedElement(xml, object, &error)) << error;
    XmlWriter writer;
    object.Build(name, writer);
    return writer.Text();
}

TEST(RoundTrip, PaymentMethodRetComesBackTheSame) {
    const std::string xml =
        "<PaymentMethodRet><ListID>80000001-1193421066</ListID><TimeCreated>2024-03-01T10:00:00</TimeCreated>"
        "<TimeModified>2024-03-02T11:30:00</TimeModified><EditSequence>1193421066</EditSequence>"
        "<Name>Cash &amp; Carry &lt;EU&gt; \xE2\x82\xAC</Name><IsActive>true</IsActive></PaymentMethodRet>";
    // Equality holds because the snippet already has its elements in the order of the class and
    // uses the escapes the writer chooses: references for markup characters, and plain UTF-8 for
    // the euro sign.
    EXPECT_EQ(xml, ParseAndBuild<VDNPaymentMethodRet>(xml, "PaymentMethodRet"));
}

TEST(RoundTrip, NameFilterComesBackTheSame) {
    const std::string xml =
        "<NameFilter><MatchCriterion>Contains</MatchCriterion><Name>O&apos;Brien &quot;Jr&quot;</Name>"
        "</NameFilter>";
    // The writer also escapes quotes and apostrophes in element text, where XML would allow them
    // as they are, so the input is spelled that way.
    EXPECT_EQ(xml, ParseAndBuild<VDNNameFilter>(xml, "NameFilter"));
}

TEST(RoundTrip, ElementOrderIsTheClassesNotTheDocuments) {
    // IsActive comes first in the input and last in the output.
    const std::string shuffled =
        "<ShipMethodRet><IsActive>0</IsActive><Name>Air</Name><ListID>1</ListID></ShipMethodRet>";
    EXPECT_EQ("<ShipMethodRet><ListID>1</ListID><Name>Air</Name><IsActive>0</IsActive></ShipMethodRet>",
              ParseAndBuild<VDNShipMethodRet>(shuffled, "ShipMethodRet"));
}

TEST(RoundTrip, UnexpectedValueElementReportsTheLibrarysMessage) {
    VDNPaymentMethodAdd add;
    std::string error;
    EXPECT_FALSE(zemhost::FeedElement(
        "<PaymentMethodAdd><Name>Cash</Name><FullName>x</FullName><IsActive>true</IsActive></PaymentMethodAdd>",
        add, &error));
    EXPECT_EQ("unexpected tag 'FullName' with value 'x'.", error);
    // There is no rollback. Name, read before the refused element, stays in the object, and
    // IsActive after it was not delivered. After a failure the caller holds a partly filled
    // object.
    ASSERT_NE(nullptr, add.GetName());
    EXPECT_STREQ("Cash", add.GetName()->c_str());
    EXPECT_EQ(nullptr, add.GetIsActive());
}

TEST(RoundTrip, RefusedChildOfARequestIsSkippedWithItsContent) {
    zemtest::LogCapture log;
    const zemhost::RequestEntry* entry = zemhost::FindRequest("PaymentMethodAddRq");
    ASSERT_NE(nullptr, entry);
    std::unique_ptr<MsgSetRequest> request = entry->createRequest();
    std::vector<std::string> done;
    SaxDriver driver;
    std::string error;
    // Without the skip, FullName would reach the request and throw.
    ASSERT_TRUE(driver.ParseDocument(
        "<VDXMLMsgsRq><PaymentMethodAddRq requestID=\"r1\"><NameFilter><FullName>x</FullName></NameFilter>"
        "<PaymentMethodAdd><Name>Cash</Name></PaymentMethodAdd></PaymentMethodAddRq></VDXMLMsgsRq>",
        [&](const std::string&) { return entry->parseable(*request); },
        [&](const std::string& name, SAXParseable*, const std::string* e) { done.push_back(name + (e ? *e : "")); },
        &error))
        << error;
    // The done line has no error text: a child answered with null is not a failure of the request.
    EXPECT_EQ(std::vector<std::string>{"PaymentMethodAddRq"}, done);
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("VDNPaymentMethodAddRq::HandleAggregate", log.entries[0].source);
    // The one trace of the skipped aggregate is the library's warning.
    EXPECT_EQ("unexpected tag 'NameFilter'.", log.entries[0].message);

    // The cast is sound because the registry entry used above is the one for this element name.
    auto* add = static_cast<VDNPaymentMethodAddRq*>(request.get())->GetPaymentMethodAdd();
    ASSERT_NE(nullptr, add);
    EXPECT_STREQ("Cash", add->GetName()->c_str());
    ASSERT_NE(nullptr, request->GetRequestID());
    EXPECT_STREQ("r1", request->GetRequestID()->c_str());
}

TEST(RoundTrip, QueryRequestFromADocument) {
    const zemhost::RequestEntry* entry = zemhost::FindRequest("ShipMethodQueryRq");
    ASSERT_NE(nullptr, entry);
    std::unique_ptr<MsgSetRequest> request = entry->createRequest();
    SaxDriver driver;
    std::string error;
    ASSERT_TRUE(driver.ParseDocument(
        "<VDXMLMsgsRq>\n <ShipMethodQueryRq requestID=\"q\">\n  <ListID>1</ListID>\n  <ListID/>\n"
        "  <FullName>Air</FullName>\n  <MaxReturned>0</MaxReturned>\n"
        "  <NameRangeFilter>\n   <FromName>A</FromName>\n  </NameRangeFilter>\n </ShipMethodQueryRq>\n"
        "</VDXMLMsgsRq>",
        [&](const std::string&) { return entry->parseable(*request); },
        [](const std::string&, SAXParseable*, const std::string* e) { EXPECT_EQ(nullptr, e); }, &error))
        << error;
    auto* query = static_cast<VDNShipMethodQueryRq*>(request.get());
    // The empty ListID element is stored as an empty text and counts as the second identifier.
    EXPECT_EQ(2, query->GetNumListIDs());
    EXPECT_STREQ("", query->GetListID(1)->c_str());
    EXPECT_EQ(1, query->GetNumFullNames());
    ASSERT_NE(nullptr, query->GetNameRangeFilter());
    EXPECT_STREQ("A", query->GetNameRangeFilter()->GetFromName()->c_str());

    // Parsing succeeded although MaxReturned is "0". Reading a request and judging its values are
    // separate steps, so a host has to call IsValid itself.
    EXPECT_FALSE(request->IsValid());
    const zemtest::Reported r = zemtest::Report(*request);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(3085, r.code);
    EXPECT_EQ("MaxReturned", r.param2);
}

TEST(RoundTrip, QueryResponseBuildsItsResultsWithoutAnEnclosingElement) {
    VDNPaymentMethodQueryRq request;
    VDNPaymentMethodQueryRs response(&request);
    const zem_string cash("Cash");
    const zem_string check("Check");
    response.CreatePaymentMethodRet()->SetName(&cash);
    response.CreatePaymentMethodRet()->SetName(&check);
    XmlWriter writer;
    response.Build(response.GetRsName(), writer);
    // The output has two top-level elements, so by itself it is not a complete XML document. The
    // response adds no element around its results, and a caller who needs one has to write it.
    EXPECT_EQ("<PaymentMethodRet><Name>Cash</Name></PaymentMethodRet>"
              "<PaymentMethodRet><Name>Check</Name></PaymentMethodRet>",
              writer.Text());
}

// ---------------------------------------------------------------------------
// Hostile documents: the driver

// Offers every root child to a FakeNode, as DocumentRun does, and collects
// what the driver answers for a document, whole and through a stream.
struct Refusal {
    bool ok = true;
    std::string error;
    std::vector<std::string> lines;
};

// The driver comes from the caller so that one test can run several documents through it. The
// journal lines are copied out before the run and its nodes go away.
Refusal ParseWhole(const std::string& xml, bool stream, SaxDriver& driver) {
    DocumentRun run;
    // Made unknown in each run, so a document can include a child that is skipped.
    run.unknown.insert("UnknownRq");
    Refusal r;
    if (stream) {
        std::istringstream in(xml);
        r.ok = driver.ParseDocument(in, run.Factory(), run.Done(), &r.error);
    } else {
        r.ok = driver.ParseDocument(xml, run.Factory(), run.Done(), &r.error);
    }
    r.lines = run.journal.lines;
    return r;
}

struct DoctypeCase {
    const char* label;
    std::string xml;
    std::string where;  // "line L, column C"
};

std::ostream& operator<<(std::ostream& out, const DoctypeCase& c) { return out << c.label; }

class Doctype : public ::testing::TestWithParam<DoctypeCase> {};

// What a DTD could do (a default attribute, an entity, an external subset)
// never happens: the document is refused before its root starts.
TEST_P(Doctype, IsRefusedBeforeAnyRequest) {
    const DoctypeCase& c = GetParam();
    SaxDriver driver;
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole");
        const Refusal r = ParseWhole(c.xml, stream, driver);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(c.where + ": document type declarations are not accepted", r.error);
        // The text after the arrows is evaluated just when the check fails, and then the list is
        // not empty, so front() is valid.
        EXPECT_TRUE(r.lines.empty()) << r.lines.front();
    }
    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    // A snippet is held to the same rule as a document.
    EXPECT_FALSE(driver.FeedElement(c.xml, root, &error));
    EXPECT_EQ(c.where + ": document type declarations are not accepted", error);
    EXPECT_TRUE(journal.lines.empty());

    // The driver reads the next document as usual.
    const Refusal next = ParseWhole("<M><A requestID=\"1\"/></M>", false, driver);
    EXPECT_TRUE(next.ok) << next.error;
}

// The place is where the parser first knows enough of the declaration: the opening bracket if
// there is an internal subset, otherwise the closing angle bracket. In the external subset case
// that is column 35, after a quoted path of 15 characters.
INSTANTIATE_TEST_SUITE_P(
    Documents, Doctype,
    ::testing::Values(
        DoctypeCase{"default attribute",
                    "<!DOCTYPE M [<!ATTLIST A requestID CDATA \"injected\">]><M><A><Name>x</Name></A></M>",
                    "line 1, column 13"},
        DoctypeCase{"internal entity", "<!DOCTYPE M [<!ENTITY e \"Cash\">]><M><A><Name>&e;</Name></A></M>",
                    "line 1, column 13"},
        DoctypeCase{"external entity",
                    "<!DOCTYPE M [<!ENTITY e SYSTEM \"/etc/hostname\">]><M><A><Name>&e;</Name></A></M>",
                    "line 1, column 13"},
        DoctypeCase{"external subset", "<!DOCTYPE M SYSTEM \"/etc/hostname\"><M><A/></M>", "line 1, column 35"},
        DoctypeCase{"bare", "<!DOCTYPE M><M><A/></M>", "line 1, column 12"},
        DoctypeCase{"after the declaration and a comment",
                    "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE M [\n]>\n<M><A/></M>", "line 3, column 13"}),
    CaseName<DoctypeCase>);

// A temporary folder, removed with what is in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "zemtest-XXXXXX";
        // mkdtemp writes the final name over the six X in place, so it needs a buffer that can be
        // written to and ends in a zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // If the folder cannot be made, path_ stays empty. The tests check for that before they
        // use it.
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    // Removes just the files that Write made. rmdir fails on a folder that is not empty, so a test
    // that puts other files there would leave the folder behind.
    ~TempDir() {
        for (const std::string& file : files_) unlink(file.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    // A copy would delete the same files and folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    std::string Write(const std::string& name, const std::string& content) {
        const std::string file = path_ + "/" + name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on return. Binary mode keeps the line breaks as given.
        std::ofstream(file, std::ios::binary) << content;
        files_.push_back(file);
        return file;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

TEST(DriverDocument, NeverOpensAnExternalEntity) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string dtd = dir.Write("subset.dtd", "<!ATTLIST A requestID CDATA \"from-the-dtd\">");
    const std::string entity = dir.Write("entity.txt", "from-the-entity");
    // Non-blocking, because the first read below expects no events and would otherwise wait for
    // ever.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch starts after both files are written, so the test's own writing does not show up in
    // it.
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_OPEN | IN_ACCESS), 0);

    const std::string documents[] = {
        "<!DOCTYPE M SYSTEM \"" + dtd + "\"><M><A/></M>",
        "<!DOCTYPE M SYSTEM \"file://" + dtd + "\"><M><A/></M>",
        "<!DOCTYPE M [<!ENTITY e SYSTEM \"" + entity + "\">]><M><A><Name>&e;</Name></A></M>",
        "<!DOCTYPE M [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><M><A/></M>",
        "<M><A><Name>&e;</Name></A></M>",  // no declaration at all
    };
    SaxDriver driver;
    for (const std::string& xml : documents) {
        SCOPED_TRACE(xml);
        for (bool stream : {false, true}) {
            const Refusal r = ParseWhole(xml, stream, driver);
            EXPECT_FALSE(r.ok);
            // The last document may still offer its child before the undefined entity is met, so
            // the lines need not be empty. They must just not contain text from the two files.
            for (const std::string& line : r.lines) EXPECT_EQ(std::string::npos, line.find("from-the")) << line;
        }
    }
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a file of the folder was opened";

    // The watch does see an open.
    std::ifstream(entity).get();
    // Without this proof that an open is noticed, a watch that does not work would make the check
    // above pass for the wrong reason.
    EXPECT_GT(read(watch, events, sizeof events), 0);
    close(watch);
}

// A stream that counts how often it is read.
class CountingBuffer : public std::streambuf {
public:
    explicit CountingBuffer(std::string text) : text_(std::move(text)) {
        // The read area points into the object's own text, so the buffer must stay in one place
        // while a stream uses it.
        setg(&text_[0], &text_[0], &text_[0] + text_.size());
    }
    int reads = 0;

protected:
    // Block reads through istream::read arrive here, and one call is one chunk requested by the
    // driver. Characters fetched one at a time would not be counted.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        ++reads;
        return std::streambuf::xsgetn(s, n);
    }

private:
    std::string text_;
};

// expat scans an unfinished token again on each call it is given more of it
// (unless it defers that itself), so a driver that fed a long token in
// fixed chunks would take time quadratic in its length. The chunks grow
// while they complete nothing: a few reads for 8 MiB, not 128.
TEST(DriverDocument, OneLongTokenIsReadInGrowingChunks) {
    // 8 MiB make 128 chunks of 64 KiB. If the chunk size doubled with each read, eight reads would
    // be enough, well below the 16 allowed further down.
    const std::string value(8 << 20, 'v');
    struct Row {
        const char* label;
        std::string xml;
        std::string line;  // what the object is told, "" for none
    } rows[] = {
        {"attribute", "<M><A requestID=\"" + value + "\"/></M>", "A attr requestID='" + value + "'"},
        {"comment", "<M><!--" + value + "--><A/></M>", ""},
        {"processing instruction", "<M><?pi " + value + "?><A/></M>", ""},
        {"name", "<M><A><N" + value + ">x</N" + value + "></A></M>", "A elem ?='x'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CountingBuffer buffer(row.xml);
        std::istream in(&buffer);
        DocumentRun run;
        SaxDriver driver;
        std::string error;
        ASSERT_TRUE(driver.ParseDocument(in, run.Factory(), run.Done(), &error)) << error;
        EXPECT_LE(buffer.reads, 16);
        if (!row.line.empty()) {
            ASSERT_GE(run.journal.lines.size(), 2u);
            EXPECT_TRUE(run.journal.lines[1] == row.line) << run.journal.lines[1].substr(0, 80);
        }
        EXPECT_EQ("done A", run.journal.lines.back());
    }
}

TEST(DriverDocument, ChunksShrinkAgainAfterALongToken) {
    // Many small elements after a long value: read in ordinary chunks again,
    // as many as a document of that size takes.
    std::string xml = "<M><A requestID=\"" + std::string(1 << 20, 'v') + "\"/>";
    while (xml.size() < (8u << 20)) xml += "<A requestID=\"1\"><Name>x</Name></A>";
    // The long attribute takes 1 MiB, and the small children fill the rest up to 8 MiB.
    xml += "</M>";
    CountingBuffer buffer(xml);
    std::istream in(&buffer);
    SaxDriver driver;
    std::string error;
    int children = 0;
    ASSERT_TRUE(driver.ParseDocument(
        in, [](const std::string&) -> SAXParseable* { return nullptr; },
        [&](const std::string&, SAXParseable*, const std::string*) { ++children; }, &error))
        << error;
    EXPECT_GT(children, 100000);
    // The last 6 MiB in 64 KiB chunks make 96 reads. Fewer would mean that the driver kept the
    // large chunk size after the long token had passed.
    EXPECT_GE(buffer.reads, 6 * 1024 / 64) << "past the first 2 MiB, small elements come in 64 KiB chunks";
}

TEST(DriverLimits, TheTextLimitIsTheIntRangeAtMost) {
    SaxDriver driver;
    EXPECT_EQ(static_cast<size_t>(INT_MAX), driver.TextLimit());
    // Values above INT_MAX are lowered to it without an error, up to the largest size_t. Smaller
    // ones are taken as they are.
    driver.SetTextLimit(static_cast<size_t>(INT_MAX) + 1);
    EXPECT_EQ(static_cast<size_t>(INT_MAX), driver.TextLimit());
    driver.SetTextLimit(static_cast<size_t>(-1));
    EXPECT_EQ(static_cast<size_t>(INT_MAX), driver.TextLimit());
    driver.SetTextLimit(8);
    EXPECT_EQ(8u, driver.TextLimit());
}

struct LimitCase {
    const char* label;
    std::string xml;
    std::string error;  // "" when the document is read
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.label; }

class TextLimit : public ::testing::TestWithParam<LimitCase> {};

// A text longer than the limit is never made: the document is refused, as
// unreadable, at the text. With the default limit that is a text past the
// int range, whose length would wrap in the classes.
TEST_P(TextLimit, LongerTextRefusesTheDocument) {
    const LimitCase& c = GetParam();
    SaxDriver driver;
    driver.SetTextLimit(8);
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole");
        const Refusal r = ParseWhole(c.xml, stream, driver);
        EXPECT_EQ(c.error.empty(), r.ok);
        EXPECT_EQ(c.error, r.error);
        // Even when the document is refused, no callback may have seen the nine-character text,
        // whole or as part of a longer line.
        for (const std::string& line : r.lines) {
            EXPECT_EQ(std::string::npos, line.find("123456789")) << line;
        }
    }
}

// The limit counts the finished text and not its pieces: four digits, an ampersand and four more
// digits make nine bytes, and the fault is reported at the piece that goes over. Text in a skipped
// child or on the root is not built and so is not measured.
INSTANTIATE_TEST_SUITE_P(
    Documents, TextLimit,
    ::testing::Values(
        LimitCase{"value at the limit", "<M><A><Name>12345678</Name></A></M>", ""},
        LimitCase{"value past it", "<M><A><Name>123456789</Name></A></M>",
                  "line 1, column 13: text longer than 8 bytes"},
        LimitCase{"value made of pieces", "<M><A><Name>1234&amp;<![CDATA[6789]]></Name></A></M>",
                  "line 1, column 31: text longer than 8 bytes"},
        LimitCase{"attribute of a request", "<M><A requestID=\"123456789\"/></M>",
                  "line 1, column 4: text longer than 8 bytes"},
        LimitCase{"attribute of a value", "<M><A><Name useMacro=\"123456789\">x</Name></A></M>",
                  "line 1, column 7: text longer than 8 bytes"},
        LimitCase{"attribute at the limit", "<M><A requestID=\"12345678\"><Name a=\"12345678\">x</Name></A></M>", ""},
        LimitCase{"in a skipped child: never made", "<M><UnknownRq><Name>123456789</Name></UnknownRq></M>", ""},
        LimitCase{"on the root: never made", "<M a=\"123456789\"><A/></M>", ""}),
    CaseName<LimitCase>);

// Fails each allocation in turn while a document is read into real request
// objects: the driver reports the document as failed, never lets
// std::bad_alloc through expat (nor out of ParseDocument), and reads the
// next document as usual.
TEST(DriverAllocation, FailureAnywhereFailsTheDocument) {
    // Without control over operator new the test could not make an allocation fail, so it is
    // skipped and not passed.
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    zemtest::LogCapture log;
    const std::string xml =
        "<VDXMLMsgsRq>"
        "<PaymentMethodAddRq requestID=\"1\"><PaymentMethodAdd><Name>Cash</Name><IsActive>true</IsActive>"
        "</PaymentMethodAdd></PaymentMethodAddRq>"
        "<ShipMethodAddRq requestID=\"2\"><ShipMethodAdd><FullName>x</FullName></ShipMethodAdd></ShipMethodAddRq>"
        "<UnknownRq><Name>y</Name></UnknownRq>"
        "<ShipMethodQueryRq requestID=\"3\"><ListID>1</ListID><NameFilter><MatchCriterion>Contains"
        "</MatchCriterion><Name>A</Name></NameFilter></ShipMethodQueryRq>"
        "</VDXMLMsgsRq>";
    SaxDriver driver;
    std::vector<std::unique_ptr<MsgSetRequest>> requests;
    // Reserved in advance, so adding a request does not make the vector allocate. The same is done
    // for the error text below, which is filled at the moment memory runs out.
    requests.reserve(16);
    int ended = 0;
    auto factory = [&](const std::string& element) -> SAXParseable* {
        const zemhost::RequestEntry* entry = zemhost::FindRequest(element);
        if (!entry) return nullptr;
        requests.push_back(entry->createRequest());
        return entry->parseable(*requests.back());
    };
    auto done = [&](const std::string&, SAXParseable*, const std::string*) { ++ended; };  // allocates nothing
    std::string error;
    error.reserve(256);
    // The number of the allocation that is to fail. It rises by one per round, until a round needs
    // fewer allocations than that.
    long n = 0;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        requests.clear();
        ended = 0;
        error.clear();
        std::istringstream in(xml);
        bool ok = false;
        bool failed;
        {
            // In force just inside this block. The checks after it may allocate freely.
            FailingAllocation failing(n);
            try {
                ok = driver.ParseDocument(in, factory, done, &error);
            } catch (...) {
                ADD_FAILURE() << "an exception left ParseDocument";
            }
            // Read while the guard still exists, and kept in a variable for use after the block.
            failed = FailingAllocation::Failed();
        }
        // Nothing failed, so n is past the last allocation of the document. This round is the
        // ordinary case: all four children end, and the loop is done.
        if (!failed) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(4, ended);
            break;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string::npos, error.find("out of memory")) << error;
        EXPECT_LT(ended, 4);
        // Stops at the first bad round, as the following ones would mostly repeat the same
        // failure.
        if (HasFailure()) break;
    }
    // Guards against a loop that ends at once because the failure never took effect.
    EXPECT_GT(n, 10) << "the document allocates";
}

// ---------------------------------------------------------------------------
// Hostile documents: the checker

namespace check = zemhost::check;

TEST(CheckerText, EscapesWhatCouldBreakOrDisguiseALine) {
    // Quoted puts quotes around the text in all cases. Field leaves a simple text bare and
    // otherwise gives the quoted form. An empty text and a lone dash are quoted too: the checker
    // prints a bare dash for a request without an identifier, so the two stay distinct.
    const struct {
        const char* text;
        const char* quoted;
        const char* field;  // null: quoted as well
    } rows[] = {
        {"1", "\"1\"", "1"},
        {"r-12:a.b", "\"r-12:a.b\"", "r-12:a.b"},
        {"", "\"\"", nullptr},
        {"-", "\"-\"", nullptr},
        {"1 status=0", "\"1 status=0\"", nullptr},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", nullptr},
        {"a\nb\rc\td", "\"a\\nb\\rc\\td\"", nullptr},
        {"\x01\x1B[2J\x7F", "\"\\x01\\x1B[2J\\x7F\"", nullptr},
        {"\xC2\x80\xC2\x85\xC2\x9F", "\"\\u0080\\u0085\\u009F\"", nullptr},                     // C1
        {"\xC2\xA0\xC2\xAD", "\"\xC2\xA0\\u00AD\"", nullptr},                                   // soft hyphen
        {"\xE2\x80\x8B\xE2\x80\x8E\xE2\x80\x8F", "\"\\u200B\\u200E\\u200F\"", nullptr},         // zero width, marks
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\"", nullptr},                           // separators
        {"\xE2\x80\xAA\xE2\x80\xAE", "\"\\u202A\\u202E\"", nullptr},                           // embedding, override
        {"\xE2\x81\xA6\xE2\x81\xA9", "\"\\u2066\\u2069\"", nullptr},                           // isolates
        {"\xE2\x81\xA0\xEF\xBB\xBF\xD8\x9C", "\"\\u2060\\uFEFF\\u061C\"", nullptr},
        {"\xF3\xA0\x80\x81\xF3\xA0\x81\x81", "\"\\U000E0001\\U000E0041\"", nullptr},           // tags
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", nullptr},
        {"\xC3(", "\"\\xC3(\"", nullptr},                                                        // cut short
        {"\xC0\xAF", "\"\\xC0\\xAF\"", nullptr},                                                 // overlong
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\"", nullptr},                                         // surrogate
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\"", nullptr},                                 // past U+10FFFF
        {"\xE2\x80", "\"\\xE2\\x80\"", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.quoted, check::Quoted(row.text));
        EXPECT_EQ(row.field ? row.field : row.quoted, check::Field(row.text));
    }
    // Tail is for the free text at the end of a line. It escapes line breaks and invisible
    // characters but leaves quotes as they are and adds none around the text.
    EXPECT_EQ("unexpected tag 'FullName' with value 'a\\nb \"c\" \\u202E'.",
              check::Tail("unexpected tag 'FullName' with value 'a\nb \"c\" \xE2\x80\xAE'."));
}

TEST(CheckerText, NothingPrintedHoldsALineBreakOrAnInvisibleCharacter) {
    // Every character of the planes that have controls, separators or
    // format characters, between letters: nothing printed is a control
    // byte, and each of those characters is escaped.
    for (uint32_t c = 1; c <= 0xE0FFF; ++c) {
        // Surrogates are no characters of their own and have no valid form in UTF-8.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Jumps from plane 2 straight to plane 14, and this round then goes on with U+E0000.
        if (c == 0x20000) c = 0xE0000;  // the planes between have none
        // Filled with zeros, so the encoded character is terminated whatever its length.
        char utf8[5] = {};
        if (c < 0x80) {
            utf8[0] = static_cast<char>(c);
        } else if (c < 0x800) {
            // Encodes by hand, with the lead byte giving the length and six bits in each following
            // byte. U+20AC, for example, becomes E2 82 AC.
            utf8[0] = static_cast<char>(0xC0 | (c >> 6));
            utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8[0] = static_cast<char>(0xE0 | (c >> 12));
            utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8[0] = static_cast<char>(0xF0 | (c >> 18));
            utf8[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8[3] = static_cast<char>(0x80 | (c & 0x3F));
        }
        const std::string shown = check::Quoted((std::string("a") + utf8 + "b").c_str());
        // True when the character came through unchanged. It is false for a quote or a backslash
        // as well, since these are escaped too.
        const bool kept = shown == std::string("\"a") + utf8 + "b\"";
        const bool invisible = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C ||
                               (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
                               (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F);
        if (invisible) {
            EXPECT_FALSE(kept) << std::hex << c;
        }
        // Looks for bytes below 0x20 and for 0x7F. The controls from U+0080 to U+009F have other
        // bytes in UTF-8, so the check on invisible characters above is the one that covers them.
        for (char b : shown) {
            if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F) ADD_FAILURE() << std::hex << c << ": " << shown;
        }
        if (!kept) {
            // The text starts with the quote and the letter a, so an escape has to begin at index
            // 2.
            EXPECT_EQ('\\', shown[2]) << std::hex << c;
        }
        if (HasFailure()) break;
    }
}

// The checker in process on files of a folder; out and err as printed.
struct CheckRun {
    // Starts at a value that the expectations here do not use, so a run that set no status cannot
    // pass by accident.
    int status = -1;
    std::string out;
    std::string err;
};

// Calls the checker below its command line, so the paths are taken as files and no options are
// read. RunMain further down goes through the options.
CheckRun RunChecker(const std::vector<std::string>& paths) {
    std::ostringstream out, err;
    CheckRun run;
    run.status = check::Run(paths, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(Checker, ARequestIsAlwaysOneLine) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Each request tries to add or disguise a line. The first has a line break in its identifier,
    // the second a direction override and a line separator, and the third a carriage return in a
    // refused element. The references are resolved by the parser, so the checker does receive the
    // real characters.
    const std::string forged = dir.Write(
        "forged.xml",
        "<VDXMLMsgsRq><PaymentMethodAddRq requestID=\"1 status=0&#10;PaymentMethodAddRq requestID=2\">"
        "<PaymentMethodAdd><Name>Corporate Purchasing Card - Visa</Name></PaymentMethodAdd></PaymentMethodAddRq>"
        "<PaymentMethodAddRq requestID=\"&#x202E;0=sutats\"><PaymentMethodAdd><Name>x&#x85;y</Name>"
        "<IsActive>no&#x2028;status=0</IsActive></PaymentMethodAdd></PaymentMethodAddRq>"
        "<PaymentMethodAddRq requestID=\"3\"><PaymentMethodAdd><FullName>a&#13;ShipMethodAddRq requestID=4 "
        "status=0</FullName></PaymentMethodAdd></PaymentMethodAddRq>"
        "</VDXMLMsgsRq>");
    const CheckRun run = RunChecker({forged});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.err);
    // Three requests give three lines. The first name has 32 characters, one over the limit of 31,
    // which gives 3070. The second fails on IsActive, and the third is stopped while parsing, so
    // its line has a place in the document and no status.
    EXPECT_EQ("PaymentMethodAddRq requestID=\"1 status=0\\nPaymentMethodAddRq requestID=2\" status=3070 "
              "param1=\"Corporate Purchasing Card - Visa\" param2=\"Name\"\n"
              "PaymentMethodAddRq requestID=\"\\u202E0=sutats\" status=3010 param1=\"no\\u2028status=0\" "
              "param2=\"IsActive\"\n"
              "PaymentMethodAddRq requestID=3 element=FullName line=1 column=414: parse error: unexpected tag "
              "'FullName' with value 'a\\rShipMethodAddRq requestID=4 status=0'.\n",
              run.out);
}

TEST(Checker, ADocumentTypeDeclarationFailsItsFileOnly) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string request =
        "<PaymentMethodAddRq><PaymentMethodAdd><Name>Cash</Name></PaymentMethodAdd></PaymentMethodAddRq>";
    // Had the declaration been used, the request would carry the identifier it injects. The plain
    // file holds the same request for comparison.
    const std::string dtd = dir.Write(
        "dtd.xml", "<!DOCTYPE VDXMLMsgsRq [<!ATTLIST PaymentMethodAddRq requestID CDATA \"injected-by-dtd\">]>\n"
                   "<VDXMLMsgsRq>" + request + "</VDXMLMsgsRq>");
    const std::string plain = dir.Write("plain.xml", "<VDXMLMsgsRq>" + request + "</VDXMLMsgsRq>");
    const CheckRun run = RunChecker({dtd, plain});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(dtd + ": line 1, column 23: document type declarations are not accepted\n", run.err);
    // The second file is checked although the first was refused. The dash stands for an identifier
    // that the request does not have.
    EXPECT_EQ(plain + ": PaymentMethodAddRq requestID=- status=0\n", run.out);
}

TEST(Checker, CardAndNationalInsuranceNumbersAreMasked) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.Write(
        "numbers.xml",
        "<VDXMLMsgsRq>"
        "<CustomerAddRq requestID=\"1\"><CustomerAdd><Name>C</Name><CreditCardInfo>"
        "<CreditCardNumber>4111 1111 1111 1111 0000 9999</CreditCardNumber></CreditCardInfo></CustomerAdd>"
        "</CustomerAddRq>"
        "<EmployeeAddRq requestID=\"2\"><EmployeeAdd><NiNumber>QQ 12 34 56 C 7890</NiNumber></EmployeeAdd>"
        "</EmployeeAddRq>"
        "<VendorAddRq requestID=\"3\"><VendorAdd><Name>V</Name><VendorTaxIdent>123-45-6789-0000-1</VendorTaxIdent>"
        "</VendorAdd></VendorAddRq>"
        "<PaymentMethodAddRq requestID=\"4\" CreditCardNumber=\"4111111111111111\"><PaymentMethodAdd>"
        "<Name>x</Name></PaymentMethodAdd></PaymentMethodAddRq>"
        "<PaymentMethodAddRq requestID=\"5\"><PaymentMethodAdd><CreditCardNumber>4111111111111111"
        "</CreditCardNumber></PaymentMethodAdd></PaymentMethodAddRq>"
        "<CustomerAddRq requestID=\"6\"><CustomerAdd><Name>"
        "Name 4111 1111 1111 1111 longer than forty-one characters</Name></CustomerAdd></CustomerAddRq>"
        "</VDXMLMsgsRq>");
    const CheckRun run = RunChecker({file});
    EXPECT_EQ(1, run.status);
    // Masking keeps the length and the last four characters, and covers spaces and dashes too: the
    // 18 characters of the tax number become 14 stars and "00-1". It also holds when the name
    // turns up as an unexpected attribute or element. It goes by the name of the field and not by
    // its content, so digits within Name are printed as they are.
    EXPECT_EQ("CustomerAddRq requestID=1 status=3070 param1=\"*************************9999\" "
              "param2=\"CreditCardNumber\"\n"
              "EmployeeAddRq requestID=2 status=3070 param1=\"**************7890\" param2=\"NiNumber\"\n"
              "VendorAddRq requestID=3 status=3070 param1=\"**************00-1\" param2=\"VendorTaxIdent\"\n"
              "PaymentMethodAddRq requestID=4 element=PaymentMethodAddRq attribute=CreditCardNumber line=1 "
              "column=439: parse error: unexpected tag 'CreditCardNumber' with value '************1111'.\n"
              "PaymentMethodAddRq requestID=5 element=CreditCardNumber line=1 column=633: parse error: "
              "unexpected tag 'CreditCardNumber' with value '************1111'.\n"
              "CustomerAddRq requestID=6 status=3070 param1=\"Name 4111 1111 1111 1111 longer than forty-one "
              "characters\" param2=\"Name\"\n",
              run.out);
}

// The dictionary's message is the same for every name it lacks; the line
// says which element (or attribute) it was, and where.
TEST(Checker, ARefusedElementIsNamedWithItsPlace) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.Write(
        "refused.xml",
        "<VDXMLMsgsRq>\n"
        "<PaymentMethodAddRq requestID=\"1\"><PaymentMethodAdd><Name>Cash</Name>\n"
        "  <Colour>short</Colour></PaymentMethodAdd></PaymentMethodAddRq>\n"
        "<PaymentMethodAddRq requestID=\"2\" shade=\"dark\"/>\n"
        "<PaymentMethodAddRq requestID=\"3\"><PaymentMethodAdd><Gr\xC3\xB6\xC3\x9F" "e>x</Gr\xC3\xB6\xC3\x9F" "e>"
        "</PaymentMethodAdd></PaymentMethodAddRq>\n"
        "<ShipMethodAddRq requestID=\"4\"><ShipMethodAdd><FullName>x</FullName></ShipMethodAdd></ShipMethodAddRq>\n"
        "</VDXMLMsgsRq>\n");
    const CheckRun run = RunChecker({file});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.err);
    // The element's name in the line is the one from the document, even where the message has just
    // a placeholder. A name with letters beyond ASCII is printed in quotes. For an attribute, the
    // place is that of the element that carries it.
    EXPECT_EQ("PaymentMethodAddRq requestID=1 element=Colour line=3 column=3: parse error: "
              "unexpected tag '>>>unknown tag<<<' with value 'short'.\n"
              "PaymentMethodAddRq requestID=2 element=PaymentMethodAddRq attribute=shade line=4 column=1: "
              "parse error: unexpected tag '>>>unknown tag<<<' with value 'dark'.\n"
              "PaymentMethodAddRq requestID=3 element=\"Gr\xC3\xB6\xC3\x9F" "e\" line=5 column=53: parse error: "
              "unexpected tag '>>>unknown tag<<<' with value 'x'.\n"
              "ShipMethodAddRq requestID=4 element=FullName line=6 column=47: parse error: "
              "unexpected tag 'FullName' with value 'x'.\n",
              run.out);
}

// What a document without requests, or with another root, would otherwise
// pass over in silence goes to standard error; the exit status is the
// document's all the same.
TEST(Checker, NoRequestsAndAnotherRootAreTold) {
    // The label also serves as the file name, so labels must differ and may not contain a slash.
    const struct {
        const char* label;
        const char* document;
        const char* out;
        const char* err;  // each line after "<file>: "
        int status;
    } rows[] = {
        {"comment only", "<VDXMLMsgsRq>\n  <!-- none -->\n</VDXMLMsgsRq>\n", "", "no requests\n", 0},
        {"empty root", "<VDXMLMsgsRq/>", "", "no requests\n", 0},
        {"text only", "<VDXMLMsgsRq>text</VDXMLMsgsRq>", "", "no requests\n", 0},
        {"unknown request", "<VDXMLMsgsRq><NoSuchRq/></VDXMLMsgsRq>", "NoSuchRq: no such request\n", "", 1},
        {"other root", "<Requests><ShipMethodQueryRq requestID=\"1\"/></Requests>",
         "ShipMethodQueryRq requestID=1 status=0\n", "root element is Requests, not VDXMLMsgsRq\n", 0},
        {"other root without requests", "<x/>", "", "root element is x, not VDXMLMsgsRq\nno requests\n", 0},
        {"root name printed as a field", "<Wurzel-\xC3\xA4 lang=\"de\"/>", "",
         "root element is \"Wurzel-\xC3\xA4\", not VDXMLMsgsRq\nno requests\n", 0},
        {"other root, then malformed", "<Foo><ShipMethodQueryRq/>", "ShipMethodQueryRq requestID=- status=0\n",
         "root element is Foo, not VDXMLMsgsRq\nline 1, column 26: no element found\n", 2},
        {"malformed before a root", "<", "", "line 1, column 1: unclosed token\n", 2},
        {"case matters", "<vdxmlmsgsrq/>", "", "root element is vdxmlmsgsrq, not VDXMLMsgsRq\nno requests\n", 0},
    };
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string file = dir.Write(std::string(row.label) + ".xml", row.document);
        const CheckRun run = RunChecker({file});
        EXPECT_EQ(row.status, run.status);
        EXPECT_EQ(row.out, run.out);
        std::string err;
        // The table leaves out the file name, which is not known until the folder exists. It is
        // put before each expected line here. The lines on standard output stay bare, since there
        // is just one file.
        std::istringstream lines(row.err);
        for (std::string line; std::getline(lines, line);) err += file + ": " + line + "\n";
        EXPECT_EQ(err, run.err);
    }
}

// Goes through the whole command line with the three streams replaced. The input matters just to
// runs that name a dash as a file.
CheckRun RunMain(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    CheckRun run;
    run.status = check::Main(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(Checker, HelpGoesToStandardOutput) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.Write("one.xml", "<VDXMLMsgsRq><ShipMethodQueryRq/></VDXMLMsgsRq>");
    // Help is found wherever it stands among the arguments, and it wins over the files: the path
    // that does not exist gives no error, so it was not opened.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {file, "--help"}, {"-h", "/nonexistent/document.xml"}}) {
        SCOPED_TRACE(args.front());
        const CheckRun run = RunMain(args);
        EXPECT_EQ(0, run.status);
        // A find result of 0 means that the output starts with this text.
        EXPECT_EQ(0u, run.out.find("usage: zemmorlax-check")) << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("ShipMethodQueryRq")) << "no file is checked";
        EXPECT_EQ("", run.err);
    }
    // Without arguments the same usage text goes to standard error and the status is 2, so a
    // script can tell a wrong call from a request for help.
    const CheckRun bare = RunMain({});
    EXPECT_EQ(2, bare.status);
    EXPECT_EQ("", bare.out);
    EXPECT_EQ(0u, bare.err.find("usage: zemmorlax-check")) << bare.err;
}

// "--" ends the options: what follows is a file, whatever its name.
TEST(Checker, DoubleDashEndsTheOptions) {
    const std::string document = "<VDXMLMsgsRq><ShipMethodQueryRq requestID=\"1\"/></VDXMLMsgsRq>";
    const std::string line = "ShipMethodQueryRq requestID=1 status=0\n";
    // After the double dash, "-h" and "--help" are looked up as files in the working directory,
    // where no such files are expected. A single dash still means standard input there. In the
    // last row the dash stands before it, and two files are named, so the output line gets the
    // prefix for standard input.
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    } rows[] = {
        {{"--", "-h"}, "", "-h: cannot open: No such file or directory\n", 2},
        {{"--", "--help"}, "", "--help: cannot open: No such file or directory\n", 2},
        {{"--", "-"}, line, "", 0},
        {{"--", "--"}, "", "--: cannot open: No such file or directory\n", 2},
        {{"-", "--", "-h"}, "<stdin>: " + line, "-h: cannot open: No such file or directory\n", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.back());
        const CheckRun run = RunMain(row.args, document);
        EXPECT_EQ(row.status, run.status);
        EXPECT_EQ(row.out, run.out);
        EXPECT_EQ(row.err, run.err);
    }
    // Help before "--" still wins; "--" alone names no file.
    const CheckRun help = RunMain({"--help", "--", "-h"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("usage: zemmorlax-check")) << help.out;
    // The double dash alone is treated like an empty command line.
    const CheckRun none = RunMain({"--"});
    EXPECT_EQ(2, none.status);
    EXPECT_EQ(0u, none.err.find("usage: zemmorlax-check")) << none.err;
}

// Output that cannot be written fails the run, whether the first write
// fails or only the last flush does.
class FailingOutput : public std::streambuf {
public:
    // With a buffer, writes seem to succeed until the stream is flushed. Without one, the first
    // character already goes to overflow and fails.
    explicit FailingOutput(bool buffered) {
        if (buffered) setp(data_, data_ + sizeof data_);
    }

protected:
    int overflow(int) override { return traits_type::eof(); }
    // Reports failure on a flush, where the loss of buffered output first shows.
    int sync() override { return -1; }

private:
    char data_[1 << 12];
};

TEST(Checker, LostOutputFailsTheRun) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.Write("one.xml", "<VDXMLMsgsRq><ShipMethodQueryRq/></VDXMLMsgsRq>");
    for (bool buffered : {false, true}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{file}, {"--help"}}) {
            SCOPED_TRACE(std::string(buffered ? "buffered " : "unbuffered ") + args.front());
            FailingOutput sink(buffered);
            std::ostream out(&sink);
            std::istringstream in;
            std::ostringstream err;
            // The request is valid and help is an ordinary call, so the status 2 comes from the
            // lost output alone. The reason goes to the error stream, which still works.
            EXPECT_EQ(2, check::Main(args, in, out, err));
            EXPECT_EQ("zemmorlax-check: cannot write the output\n", err.str());
        }
    }
}

TEST(Checker, ADashReadsStandardInput) {
    const std::string document =
        "<VDXMLMsgsRq><ShipMethodQueryRq requestID=\"1\"><MaxReturned>0</MaxReturned></ShipMethodQueryRq>"
        "</VDXMLMsgsRq>";
    const std::string line = "ShipMethodQueryRq requestID=1 status=3085 param1=\"0\" param2=\"MaxReturned\"\n";
    // Standard input is shown as "<stdin>" in messages. In the malformed case the text has 13
    // characters and ends too early, hence column 14. Empty input fails at the very first place.
    const struct {
        const char* label;
        std::string input;
        std::string out;
        std::string err;
        int status;
    } rows[] = {
        {"a document", document, line, "", 0},
        {"no requests", "<VDXMLMsgsRq/>", "", "<stdin>: no requests\n", 0},
        {"malformed", "<VDXMLMsgsRq>", "", "<stdin>: line 1, column 14: no element found\n", 2},
        {"nothing", "", "", "<stdin>: line 1, column 1: no element found\n", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const CheckRun run = RunMain({"-"}, row.input);
        EXPECT_EQ(row.status, run.status);
        EXPECT_EQ(row.out, run.out);
        EXPECT_EQ(row.err, run.err);
    }
}

// With more than one file each line says which file it is about; one file
// prints its lines bare (as every test above shows).
TEST(Checker, SeveralFilesPrefixEachLineWithTheFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string first = dir.Write(
        "first.xml", "<VDXMLMsgsRq><ShipMethodQueryRq requestID=\"1\"/><NoSuchRq/></VDXMLMsgsRq>");
    // The file name has a line break in it. Printed as it is, it would split the output line, so
    // it is expected in escaped form below.
    const std::string odd = dir.Write("odd\nname.xml", "<VDXMLMsgsRq><ShipMethodQueryRq/></VDXMLMsgsRq>");
    const std::string missing = dir.path() + "/missing.xml";
    // The same file is named twice and is checked twice, with its lines in the place where it was
    // named.
    const CheckRun run = RunMain({first, "-", odd, missing, first},
                                 "<Other><ShipMethodQueryRq requestID=\"2\"/></Other>");
    // One file that cannot be opened is enough for status 2, although the files after it are still
    // checked.
    EXPECT_EQ(2, run.status);
    const std::string shownOdd = dir.path() + "/odd\\nname.xml";
    EXPECT_EQ(first + ": ShipMethodQueryRq requestID=1 status=0\n" +
                  first + ": NoSuchRq: no such request\n"
                  "<stdin>: ShipMethodQueryRq requestID=2 status=0\n" +
                  shownOdd + ": ShipMethodQueryRq requestID=- status=0\n" +
                  first + ": ShipMethodQueryRq requestID=1 status=0\n" +
                  first + ": NoSuchRq: no such request\n",
              run.out);
    // Both complaints stand in the order of the arguments: the other root from standard input,
    // then the missing file.
    EXPECT_EQ("<stdin>: root element is Other, not VDXMLMsgsRq\n" + missing +
                  ": cannot open: No such file or directory\n",
              run.err);
}

// A buffer that never allocates: what the checker prints while allocations
// fail is kept whole.
class FixedBuffer : public std::streambuf {
public:
    // Once the 64 KiB are full, the base class refuses further characters, so the expected output
    // has to fit.
    FixedBuffer() { setp(data_, data_ + sizeof data_); }
    // Allocates the string it answers, so it is called after the failing allocations are over.
    std::string Text() const { return std::string(pbase(), pptr()); }

private:
    char data_[1 << 16];
};

// Fails each allocation in turn over a run of two files: the file it falls
// in fails, with "out of memory" on standard error, and the other file is
// checked all the same.
TEST(Checker, AllocationFailureFailsOneFileAndTheNextIsChecked) {
    if (!FailingAllocation::Possible()) GTEST_SKIP() << "operator new is not the program's here";
    zemtest::LogCapture log;
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string first = dir.Write(
        "first.xml",
        "<VDXMLMsgsRq><PaymentMethodAddRq requestID=\"1\"><PaymentMethodAdd><Name>Cash</Name>"
        "<IsActive>yes</IsActive></PaymentMethodAdd></PaymentMethodAddRq>"
        "<ShipMethodAddRq requestID=\"2\"><ShipMethodAdd><FullName>x</FullName></ShipMethodAdd></ShipMethodAddRq>"
        "<UnknownRq/></VDXMLMsgsRq>");
    const std::string second = dir.Write(
        "second.xml", "<VDXMLMsgsRq><ShipMethodQueryRq requestID=\"3\"><MaxReturned>0</MaxReturned>"
                      "</ShipMethodQueryRq></VDXMLMsgsRq>");
    const std::vector<std::string> paths = {first, second};
    // A run without failures gives the text that the rounds below are compared with.
    const CheckRun clean = RunChecker(paths);
    ASSERT_EQ(1, clean.status);
    const std::string secondLines =
        second + ": ShipMethodQueryRq requestID=3 status=3085 param1=\"0\" param2=\"MaxReturned\"\n";
    // True when the second file's line is the very end of the output, which the cuts further down
    // rely on.
    ASSERT_EQ(secondLines.size() + clean.out.find(secondLines), clean.out.size()) << clean.out;

    long n = 0;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // Made before the failing block begins, so that their own allocation is not one of those
        // that fail.
        std::unique_ptr<FixedBuffer> outBuffer(new FixedBuffer), errBuffer(new FixedBuffer);
        std::ostream out(outBuffer.get()), err(errBuffer.get());
        int status = -1;
        bool failed;
        {
            FailingAllocation failing(n);
            try {
                status = check::Run(paths, out, err);
            } catch (...) {
                ADD_FAILURE() << "an exception left the checker";
            }
            failed = FailingAllocation::Failed();
        }
        const std::string printed = outBuffer->Text();
        const std::string reasons = errBuffer->Text();
        // The allocation to be failed was not reached, so this round must match the clean run
        // exactly, and the loop ends.
        if (!failed) {
            EXPECT_EQ(clean.status, status);
            EXPECT_EQ(clean.out, printed);
            break;
        }
        EXPECT_EQ(2, status);
        // The error line has to start with the name of one of the two files. The added 2 covers
        // the colon and the space after the name.
        const bool inFirst = reasons.compare(0, first.size() + 2, first + ": ") == 0;
        const bool inSecond = reasons.compare(0, second.size() + 2, second + ": ") == 0;
        EXPECT_TRUE(inFirst || inSecond) << reasons;
        EXPECT_NE(std::string::npos, reasons.find("out of memory")) << reasons;
        // One line break means one reason, so a single failure is not reported twice or against
        // both files.
        EXPECT_EQ(1, std::count(reasons.begin(), reasons.end(), '\n')) << reasons;
        if (inFirst) {
            // Whatever of the first file was printed, the second is whole.
            EXPECT_TRUE(printed.size() >= secondLines.size() &&
                        printed.compare(printed.size() - secondLines.size(), secondLines.size(), secondLines) == 0)
                << printed;
        } else {
            // The failure fell in the second file, so the whole output of the first must stand at
            // the start. It is the clean output without its last line.
            EXPECT_EQ(0u, printed.find(clean.out.substr(0, clean.out.size() - secondLines.size()))) << printed;
        }
        if (HasFailure()) break;
    }
    // As with the driver, a loop that ended at once would have tested nothing.
    EXPECT_GT(n, 10);
}

// ---------------------------------------------------------------------------
// Registry

TEST(Registry, EveryEntryMakesItsRequestAndResponse) {
    // Goes through the whole table, so a new entry is checked here without a change to the test.
    const std::vector<zemhost::RequestEntry>& entries = zemhost::AllRequests();
    ASSERT_FALSE(entries.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Taken by reference, since its address is compared with the answer of FindRequest below.
        const zemhost::RequestEntry& e = entries[i];
        SCOPED_TRACE(e.elementName);
        if (i > 0) {
            // Strictly rising names mean that the table is sorted and has no name twice.
            EXPECT_LT(std::string(entries[i - 1].elementName), e.elementName);
        }
        EXPECT_EQ(&e, zemhost::FindRequest(e.elementName));

        std::unique_ptr<MsgSetRequest> request = e.createRequest();
        ASSERT_NE(nullptr, request);
        EXPECT_STREQ(e.elementName, request->GetRqName().c_str());
        // The entry's own request must be accepted. The next test shows null for a request of
        // another class.
        EXPECT_NE(nullptr, e.parseable(*request));

        std::unique_ptr<MsgSetResponse> response = e.createResponse(*request);
        ASSERT_NE(nullptr, response);
        // The response refers to the request it was made from, so the request has to live at least
        // as long as that link is used.
        EXPECT_EQ(request.get(), response->GetRequest());
        std::string rsName = e.elementName;
        // Swaps the last two letters, so PaymentMethodAddRq gives PaymentMethodAddRs. The names in
        // the table are thus tied to one pattern, with VDN in front for the classes.
        rsName.replace(rsName.size() - 2, 2, "Rs");
        EXPECT_EQ(rsName, response->GetRsName().c_str());
        EXPECT_EQ("VDN" + std::string(e.elementName), e.requestClass);
        EXPECT_EQ("VDN" + rsName, e.responseClass);
    }
}

TEST(Registry, UnknownNamesAndForeignRequests) {
    // The lookup takes the whole element name and minds case. A class name with its prefix, or an
    // empty text, finds nothing and gives null.
    EXPECT_EQ(nullptr, zemhost::FindRequest("ShipMethodRenameRq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest("VDNPaymentMethodAddRq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest("paymentmethodaddrq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest(""));

    const zemhost::RequestEntry* add = zemhost::FindRequest("PaymentMethodAddRq");
    const zemhost::RequestEntry* query = zemhost::FindRequest("PaymentMethodQueryRq");
    ASSERT_NE(nullptr, add);
    ASSERT_NE(nullptr, query);
    // A query request is passed to the entry for the add request. Both functions check the class
    // and answer null instead of casting to the wrong type.
    std::unique_ptr<MsgSetRequest> request = query->createRequest();
    EXPECT_EQ(nullptr, add->parseable(*request));
    EXPECT_EQ(nullptr, add->createResponse(*request));
}

}  // namespace
