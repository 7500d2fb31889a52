// The host side: the XML writer, the SAX driver's dispatch rules, and the
// round trip of binding objects through both.

#include "support/capture.h"

#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zemhost::SaxDriver;
using zemhost::XmlWriter;

std::string TagName(int tag) {
    zem_string name;
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) return "?";
    return name.c_str();
}

int TagOf(const char* name) { return static_cast<int>(TagDefs::Lookup(zem_string(name))); }

// Test names from a case's label.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

std::string Shown(const zem_string* value) {
    return value ? "'" + std::string(value->c_str()) + "'" : "<null>";
}

// What the fake objects were told, in order, and how they answer.
struct Journal {
    std::vector<std::string> lines;
    std::set<int> refuse;         // HandleAggregate answers null for these tags
    std::set<int> throwOn;        // HandleElement throws SAXParseHandlerException
    std::set<int> throwStdOn;     // HandleAggregate throws std::runtime_error
    std::set<int> throwOnAttribute;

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
    FakeNode(Journal& journal, std::string path) : journal_(journal), path_(std::move(path)) {}
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;
    ~FakeNode() = default;

    SAXParseable* HandleAggregate(int tag) override {
        Log("agg " + TagName(tag));
        if (journal_.throwStdOn.count(tag)) throw std::runtime_error("no room for " + TagName(tag));
        if (journal_.refuse.count(tag)) return nullptr;
        children_.push_back(std::make_unique<FakeNode>(journal_, path_ + "/" + TagName(tag)));
        return children_.back().get();
    }
    void HandleElement(int tag, const zem_string* value) override {
        Log("elem " + TagName(tag) + "=" + Shown(value));
        if (journal_.throwOn.count(tag)) {
            throw SAXParseHandlerException(("refused " + TagName(tag)).c_str());
        }
    }
    void HandleAttribute(int tag, const zem_string* value) override {
        Log("attr " + TagName(tag) + "=" + Shown(value));
        if (journal_.throwOnAttribute.count(tag)) {
            throw SAXParseHandlerException(("refused attribute " + TagName(tag)).c_str());
        }
    }
    void HandleEnd(int tag) override { Log("end " + TagName(tag)); }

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
    writer.AddAttribute("defMacro", nullptr);
    writer.AddElement("Name", &cash);
    writer.AddElement("IsActive", nullptr);
    writer.AddElement("ListID", &empty);
    writer.BeginAggregate("NameFilter");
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
    writer.EndAggregate("Outer");  // closes Inner, the element actually open
    writer.EndAggregate("Outer");
    writer.EndAggregate("Outer");  // one too many
    EXPECT_EQ("<Outer><Inner/></Outer>", writer.Text());
    EXPECT_EQ(0, writer.OpenDepth());

    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    EXPECT_TRUE(zemhost::FeedElement(writer.Text(), root, &error)) << error;
}

TEST(XmlWriter, IndentsNestedElements) {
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
    writer.Clear();
    writer.BeginAggregate("B");
    writer.EndAggregate("B");
    EXPECT_EQ("<B/>", writer.Text());
}

struct TextCase {
    const char* label;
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
    writer.AddAttribute("defMacro", &value);
    writer.AddElement("Name", &value);
    writer.EndAggregate("PaymentMethodAdd");

    Journal journal;
    FakeNode root(journal, "R");
    std::string error;
    ASSERT_TRUE(zemhost::FeedElement(writer.Text(), root, &error)) << error << "\n" << writer.Text();
    const std::string expected = "'" + c.readBack + "'";
    EXPECT_EQ("R attr defMacro=" + expected + "\nR elem Name=" + expected + "\nR end PaymentMethodAdd\n",
              journal.Joined());
}

const std::string kFFFD = "\xEF\xBF\xBD";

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
    ASSERT_TRUE(zemhost::FeedElement(c.xml, root, &error)) << error;
    std::string expected;
    for (const std::string& line : c.expected) expected += line + "\n";
    EXPECT_EQ(expected, journal.Joined());
}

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
// done callback is told, as "done <name>[ error=<message>][ skipped]".
struct DocumentRun {
    Journal journal;
    std::set<std::string> unknown;
    std::vector<std::unique_ptr<FakeNode>> nodes;

    zemhost::RootChildFactory Factory() {
        return [this](const std::string& name) -> SAXParseable* {
            journal.lines.push_back("start " + name);
            if (unknown.count(name)) return nullptr;
            nodes.push_back(std::make_unique<FakeNode>(journal, name));
            return nodes.back().get();
        };
    }
    zemhost::RootChildDone Done() {
        return [this](const std::string& name, SAXParseable* target, const std::string* error) {
            std::string line = "done " + name;
            if (error) line += " error=" + *error;
            if (!target) line += " skipped";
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
            if (name == "A") throw std::runtime_error("cannot make A");
            return &node;
        },
        [&](const std::string& name, SAXParseable*, const std::string* error) {
            done.push_back(name + (error ? ": " + *error : ""));
        },
        nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ((std::vector<std::string>{"A: cannot make A", "B"}), done);
    EXPECT_EQ("B elem Name='y'\nB end ?\n", journal.Joined());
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
        throw std::logic_error("host gave up");
    };
    EXPECT_THROW(driver.ParseDocument("<M><A/><B/></M>", factory, done, nullptr), std::logic_error);
    EXPECT_EQ(1, calls);

    // The driver is usable again afterwards.
    calls = 0;
    std::string error;
    EXPECT_TRUE(driver.ParseDocument("<M><C/></M>", factory, [&](const std::string&, SAXParseable*,
                                                                  const std::string*) { ++calls; },
                                     &error))
        << error;
    EXPECT_EQ(1, calls);
}

struct MalformedCase {
    const char* label;
    std::string xml;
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
    EXPECT_EQ(c.reported, reported);

    // The same fault through the streaming entry.
    std::istringstream in(c.xml);
    std::string streamError;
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
    ASSERT_EQ(whole.size(), streamed.size());
    EXPECT_TRUE(whole == streamed);
    ASSERT_GE(whole.size(), 4u);
    EXPECT_EQ("B elem Name='" + longName + "'", whole[whole.size() - 4]);
    EXPECT_EQ("B elem FullName='&" + longName + "'", whole[whole.size() - 3]);
}

TEST(DriverDocument, UnreadableStreamIsAnError) {
    std::istringstream in("<M/>");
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
    EXPECT_FALSE(driver.FeedElement("<X><Name>a</Name><FullName>b</FullName><Name>c</Name></X>", root, &error));
    EXPECT_EQ("refused FullName", error);
    EXPECT_EQ("R elem Name='a'\nR elem FullName='b'\n", journal.Joined());

    // The next snippet on the same driver starts clean.
    journal.lines.clear();
    EXPECT_TRUE(driver.FeedElement("<X><Name>d</Name></X>", root, &error)) << error;
    EXPECT_EQ("R elem Name='d'\nR end ?\n", journal.Joined());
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
    T object;
    std::string error;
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
    EXPECT_EQ(xml, ParseAndBuild<VDNPaymentMethodRet>(xml, "PaymentMethodRet"));
}

TEST(RoundTrip, NameFilterComesBackTheSame) {
    const std::string xml =
        "<NameFilter><MatchCriterion>Contains</MatchCriterion><Name>O&apos;Brien &quot;Jr&quot;</Name>"
        "</NameFilter>";
    EXPECT_EQ(xml, ParseAndBuild<VDNNameFilter>(xml, "NameFilter"));
}

TEST(RoundTrip, ElementOrderIsTheClassesNotTheDocuments) {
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
    EXPECT_EQ(std::vector<std::string>{"PaymentMethodAddRq"}, done);
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("VDNPaymentMethodAddRq::HandleAggregate", log.entries[0].source);
    EXPECT_EQ("unexpected tag 'NameFilter'.", log.entries[0].message);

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
    EXPECT_EQ(2, query->GetNumListIDs());
    EXPECT_STREQ("", query->GetListID(1)->c_str());
    EXPECT_EQ(1, query->GetNumFullNames());
    ASSERT_NE(nullptr, query->GetNameRangeFilter());
    EXPECT_STREQ("A", query->GetNameRangeFilter()->GetFromName()->c_str());

    EXPECT_FALSE(request->IsValid());
    RequestStatus status;
    EXPECT_TRUE(request->SetStatus(status));
    EXPECT_EQ(3085, status.GetStatus());
    EXPECT_STREQ("MaxReturned", status.GetParam(2)->c_str());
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
    EXPECT_EQ("<PaymentMethodRet><Name>Cash</Name></PaymentMethodRet>"
              "<PaymentMethodRet><Name>Check</Name></PaymentMethodRet>",
              writer.Text());
}

// ---------------------------------------------------------------------------
// Registry

TEST(Registry, EveryEntryMakesItsRequestAndResponse) {
    const std::vector<zemhost::RequestEntry>& entries = zemhost::AllRequests();
    ASSERT_FALSE(entries.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        const zemhost::RequestEntry& e = entries[i];
        SCOPED_TRACE(e.elementName);
        if (i > 0) {
            EXPECT_LT(std::string(entries[i - 1].elementName), e.elementName);
        }
        EXPECT_EQ(&e, zemhost::FindRequest(e.elementName));

        std::unique_ptr<MsgSetRequest> request = e.createRequest();
        ASSERT_NE(nullptr, request);
        EXPECT_STREQ(e.elementName, request->GetRqName().c_str());
        EXPECT_NE(nullptr, e.parseable(*request));

        std::unique_ptr<MsgSetResponse> response = e.createResponse(*request);
        ASSERT_NE(nullptr, response);
        EXPECT_EQ(request.get(), response->GetRequest());
        std::string rsName = e.elementName;
        rsName.replace(rsName.size() - 2, 2, "Rs");
        EXPECT_EQ(rsName, response->GetRsName().c_str());
        EXPECT_EQ("VDN" + std::string(e.elementName), e.requestClass);
        EXPECT_EQ("VDN" + rsName, e.responseClass);
    }
}

TEST(Registry, UnknownNamesAndForeignRequests) {
    EXPECT_EQ(nullptr, zemhost::FindRequest("ShipMethodRenameRq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest("VDNPaymentMethodAddRq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest("paymentmethodaddrq"));
    EXPECT_EQ(nullptr, zemhost::FindRequest(""));

    const zemhost::RequestEntry* add = zemhost::FindRequest("PaymentMethodAddRq");
    const zemhost::RequestEntry* query = zemhost::FindRequest("PaymentMethodQueryRq");
    ASSERT_NE(nullptr, add);
    ASSERT_NE(nullptr, query);
    std::unique_ptr<MsgSetRequest> request = query->createRequest();
    EXPECT_EQ(nullptr, add->parseable(*request));
    EXPECT_EQ(nullptr, add->createResponse(*request));
}

}  // namespace
