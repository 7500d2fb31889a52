// Regressions: inputs that once went wrong, and the edges of the host's fast
// paths (the driver's name cache and reused value buffers, the writer's
// escaping table), each against a plain statement of what must come out;
// and what a request's lent macro map once lost to the aggregates it lent it.

#include "support/capture.h"
#include "support/macro_map.h"

#include "registry.h"
#include "sax_driver.h"
#include "xml_writer.h"

#include <zemmorlax/lists.h>
#include <zemmorlax/sales.h>

#include <gtest/gtest.h>

#include <expat.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string TagName(int tag) {
    zem_string name;
    if (!TagDefs::Lookup(static_cast<ETagID>(tag), name)) return "?" + std::to_string(tag);
    return name.c_str();
}

// Records value elements and attributes as "elem Name=value" and
// "attr Name=value"; takes every child itself.
class Recorder final : public SAXParseable {
public:
    SAXParseable* HandleAggregate(int) override { return this; }
    void HandleElement(int tag, const zem_string* value) override {
        lines.push_back("elem " + TagName(tag) + "=" + (value ? value->c_str() : "<null>"));
    }
    void HandleAttribute(int tag, const zem_string* value) override {
        lines.push_back("attr " + TagName(tag) + "=" + (value ? value->c_str() : "<null>"));
    }
    void HandleEnd(int) override {}

    std::vector<std::string> lines;
};

std::vector<std::string> Fed(const std::string& xml) {
    Recorder recorder;
    std::string error;
    EXPECT_TRUE(zemhost::FeedElement(xml, recorder, &error)) << error;
    return recorder.lines;
}

// --- the driver's name cache -----------------------------------------------------

TEST(DriverNameCache, NamesPastTheCacheBoundStillResolve) {
    // Ten thousand made-up names fill the cache; known names met only after
    // them, and unknown ones met again, must still get their own tags.
    std::string xml = "<R>";
    for (int i = 0; i < 10000; ++i) xml += "<Made" + std::to_string(i) + ">v</Made" + std::to_string(i) + ">";
    xml += "<Name>n</Name><Made7>w</Made7><IsActive>true</IsActive></R>";
    const std::vector<std::string> lines = Fed(xml);
    ASSERT_EQ(10003u, lines.size());
    EXPECT_EQ("elem ?-1=v", lines[0]);
    EXPECT_EQ("elem Name=n", lines[10000]);
    EXPECT_EQ("elem ?-1=w", lines[10001]);
    EXPECT_EQ("elem IsActive=true", lines[10002]);
}

TEST(DriverNameCache, LongAndNearlyEqualNamesAreToldApart) {
    const std::string longName = "Name" + std::string(300, 'x');
    const std::string once = "<Nam>1</Nam><Name>2</Name><Namf>3</Namf><NameX>4</NameX><" + longName + ">5</" +
                             longName + "><FullName>6</FullName>";
    // Twice: the first time fills the cache, the second reads from it.
    const std::vector<std::string> lines = Fed("<R>" + once + once + "</R>");
    const std::vector<std::string> expected = {"elem ?-1=1", "elem Name=2", "elem ?-1=3",
                                               "elem ?-1=4", "elem ?-1=5",  "elem FullName=6"};
    ASSERT_EQ(12u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i % 6], lines[i]) << i;
}

TEST(DriverNameCache, AttributeNamesShareTheCacheWithElementNames) {
    const std::vector<std::string> lines = Fed("<R requestID=\"1\"><Name requestID=\"2\">x</Name><requestID>3</requestID></R>");
    const std::vector<std::string> expected = {"attr requestID=1", "elem Name=x", "attr requestID=2",
                                               "elem requestID=3"};
    EXPECT_EQ(expected, lines);
}

// --- reused value buffers ------------------------------------------------------------

TEST(DriverValues, AShortValueAfterALongOneKeepsNothingOfIt) {
    const std::string longText(200, 'L');
    const std::vector<std::string> lines =
        Fed("<R><Name a=\"" + longText + "\">" + longText + "</Name><Name a=\"s\">ab</Name><Name a=\"\"></Name>"
            "<Name>" + longText + "</Name><Name/></R>");
    const std::vector<std::string> expected = {
        "elem Name=" + longText, "attr ?-1=" + longText, "elem Name=ab", "attr ?-1=s", "elem Name=",
        "attr ?-1=",             "elem Name=" + longText, "elem Name="};
    EXPECT_EQ(expected, lines);
}

TEST(DriverValues, TextInChunksAndReferencesComesWhole) {
    // expat hands text over in chunks around references and CDATA.
    const std::vector<std::string> lines = Fed("<R><Name>a&amp;b<![CDATA[<c>]]>d&#233;</Name><Name>e</Name></R>");
    const std::vector<std::string> expected = {"elem Name=a&b<c>d\xC3\xA9", "elem Name=e"};
    EXPECT_EQ(expected, lines);
}

// --- the writer's escaping -----------------------------------------------------------

// The writer's rules for one byte on its own, as its header states them.
std::string Expected(unsigned char c, bool attribute) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\r': return "&#13;";
    case '\t': return attribute ? "&#9;" : "\t";
    case '\n': return attribute ? "&#10;" : "\n";
    default: break;
    }
    if (c < 0x20 || c >= 0x80) return "\xEF\xBF\xBD";  // not a character XML can carry alone
    return std::string(1, static_cast<char>(c));
}

std::string Escaped(const std::string& text, bool attribute) {
    std::string out;
    zemhost::AppendEscaped(out, text.data(), text.size(), attribute);
    return out;
}

// What expat reads from the escaped text, as content or as an attribute.
std::string ReadBack(const std::string& escaped, bool attribute) {
    struct Seen {
        std::string text;
    } seen;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &seen);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** atts) {
        if (atts[0]) static_cast<Seen*>(data)->text += atts[1];
    });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
        static_cast<Seen*>(data)->text.append(s, static_cast<size_t>(len));
    });
    const std::string doc = attribute ? "<r a=\"" + escaped + "\"/>" : "<r>" + escaped + "</r>";
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    EXPECT_TRUE(ok) << doc;
    return seen.text;
}

TEST(WriterEscaping, EveryByteAloneAndBetweenPlainText) {
    for (bool attribute : {false, true}) {
        for (int b = 0; b < 256; ++b) {
            const unsigned char c = static_cast<unsigned char>(b);
            const std::string expected = Expected(c, attribute);
            EXPECT_EQ(expected, Escaped(std::string(1, static_cast<char>(c)), attribute)) << b;
            EXPECT_EQ("ab" + expected + "cd" + expected, Escaped("ab" + std::string(1, static_cast<char>(c)) + "cd" +
                                                                     std::string(1, static_cast<char>(c)),
                                                                 attribute))
                << b;
            // What a parser reads back: the byte itself where XML can carry it.
            const std::string read = ReadBack(Escaped("x" + std::string(1, static_cast<char>(c)), attribute), attribute);
            if (expected != "\xEF\xBF\xBD") {
                EXPECT_EQ("x" + std::string(1, static_cast<char>(c)), read) << b;
            } else {
                EXPECT_EQ("x\xEF\xBF\xBD", read) << b;
            }
        }
    }
}

TEST(WriterEscaping, CharactersKeepTheirBytesAndBrokenSequencesDoNot) {
    const std::string kept = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD";
    EXPECT_EQ(kept, Escaped(kept, false));
    EXPECT_EQ(kept, Escaped(kept, true));
    for (const std::string& broken : {std::string("\xC3"), std::string("\xC3(x"), std::string("\xE2\x82"),
                                      std::string("\xED\xA0\x80"), std::string("\xEF\xBF\xBE"),
                                      std::string("\xF4\x90\x80\x80"), std::string("\xC0\xAF")}) {
        const std::string out = Escaped("a" + broken + "b", false);
        EXPECT_EQ('a', out.front());
        EXPECT_EQ('b', out.back());
        EXPECT_NE(std::string::npos, out.find("\xEF\xBF\xBD")) << out;
        ReadBack(out, false);  // parses
    }
}

TEST(WriterEscaping, LongNamesOpenAndCloseTheirOwnElements) {
    // Names past the short-string size take the writer's other path.
    zemhost::XmlWriter writer;
    const zem_string outer("PaymentMethodQueryRsWithAVeryLongName");
    const zem_string inner("PaymentMethodRetAlsoLongerThanFifteen");
    const zem_string value("v&");
    writer.BeginAggregate(outer);
    writer.AddAttribute(zem_string("requestIDLongerThanFifteen"), &value);
    writer.BeginAggregate(inner);
    writer.AddElement(zem_string("NameLongerThanFifteenChars"), &value);
    writer.EndAggregate(inner);
    writer.EndAggregate(outer);
    EXPECT_EQ("<PaymentMethodQueryRsWithAVeryLongName requestIDLongerThanFifteen=\"v&amp;\">"
              "<PaymentMethodRetAlsoLongerThanFifteen><NameLongerThanFifteenChars>v&amp;"
              "</NameLongerThanFifteenChars></PaymentMethodRetAlsoLongerThanFifteen>"
              "</PaymentMethodQueryRsWithAVeryLongName>",
              writer.Text());
}

// --- card and national insurance numbers in exception messages -----------------------

// The message a host logs for an unexpected value shows a confidential
// element's value only by its last four characters; other messages stay
// exactly as the library makes them.
TEST(ExceptionMessage, MasksTheValueOfAConfidentialElement) {
    const struct {
        const char* message;
        const char* kept;
    } rows[] = {
        {"unexpected tag 'CreditCardNumber' with value '4111111111111111'.",
         "unexpected tag 'CreditCardNumber' with value '************1111'."},
        {"unexpected tag 'NiNumber' with value 'QQ123456C'.", "unexpected tag 'NiNumber' with value '*****456C'."},
        {"unexpected tag 'VendorTaxIdent' with value '123-45-6789'.",
         "unexpected tag 'VendorTaxIdent' with value '*******6789'."},
        // The value is all between the quotes, whatever it holds.
        {"unexpected tag 'CreditCardNumber' with value '4111' with value '1111111111111111'.",
         "unexpected tag 'CreditCardNumber' with value '******************************1111'."},
        {"unexpected tag 'CreditCardNumber' with value ''.", "unexpected tag 'CreditCardNumber' with value ''."},
        {"unexpected tag 'CreditCardNumber' with value '>>>value unknown<<<'.",
         "unexpected tag 'CreditCardNumber' with value '>>>value unknown<<<'."},
        {"unexpected tag 'Name' with value '4111111111111111'.",
         "unexpected tag 'Name' with value '4111111111111111'."},
        {"unexpected tag '>>>unknown tag<<<' with value '4111111111111111'.",
         "unexpected tag '>>>unknown tag<<<' with value '4111111111111111'."},
        {"unexpected tag 'CreditCardNumber'.", "unexpected tag 'CreditCardNumber'."},
        {"unexpected tag 'CreditCardNumber' with value '4111111111111111'", // not the library's form
         "unexpected tag 'CreditCardNumber' with value '4111111111111111'"},
        {"refused CreditCardNumber 4111111111111111", "refused CreditCardNumber 4111111111111111"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const SAXParseHandlerException e(row.message);
        EXPECT_STREQ(row.kept, e.GetMessage().c_str());
        const SAXParseHandlerException copy(e);
        EXPECT_STREQ(row.kept, copy.GetMessage().c_str());
    }
}

// A host that calls the objects itself may hand on values that hold NULs: the
// message carries the whole value, and masks all of it but its last four
// characters, a NUL counting as one.
TEST(ExceptionMessage, AValueWithNulsIsCarriedWholeAndMaskedWhole) {
    using namespace std::string_literals;
    const struct {
        const char* element;
        std::string value;
        std::string shown;
    } rows[] = {
        {"CreditCardNumber", "41111111\0" "22223333"s, "*************3333"},
        {"CreditCardNumber", "411111111111\0" "999"s, "************\0" "999"s},
        {"FullName", "Cash\0Carry"s, "Cash\0Carry"s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        const std::string expected = "unexpected tag '"s + row.element + "' with value '" + row.shown + "'.";
        VDNPaymentMethodRet ret;  // takes neither as an element
        const zem_string value(row.value.data(), static_cast<int>(row.value.size()));
        std::string message = "(nothing thrown)";
        try {
            ret.HandleElement(static_cast<int>(TagDefs::Lookup(zem_string(row.element))), &value);
        } catch (const SAXParseHandlerException& e) {
            message.assign(e.GetMessage().c_str(), static_cast<size_t>(e.GetMessage().length()));
        }
        EXPECT_EQ(expected, message);
    }
    const std::string text = "12345\0" "789"s;
    const zem_string masked = TagDefs::Masked(zem_string(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ("*****\0" "789"s, std::string(masked.c_str(), static_cast<size_t>(masked.length())));
}

TEST(ExceptionMessage, ANumberInTheWrongPlaceReachesNoMessageWhole) {
    const std::string number = "4111111111111111";
    const std::string masked = "************1111";
    struct Row {
        const char* label;
        const char* xml;
    } rows[] = {
        {"attribute of a request", "<PaymentMethodAddRq CreditCardNumber=\"4111111111111111\"/>"},
        {"value in another aggregate",
         "<PaymentMethodAddRq><PaymentMethodAdd><CreditCardNumber>4111111111111111</CreditCardNumber>"
         "</PaymentMethodAdd></PaymentMethodAddRq>"},
        {"attribute of the card's own aggregate",
         "<CustomerAddRq><CustomerAdd><CreditCardInfo CreditCardNumber=\"4111111111111111\"/></CustomerAdd>"
         "</CustomerAddRq>"},
        {"national insurance number as an attribute", "<EmployeeAddRq NiNumber=\"4111111111111111\"/>"},
    };
    zemtest::LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string xml = row.xml;
        const std::string element = xml.substr(1, xml.find_first_of(" >") - 1);
        const zemhost::RequestEntry* entry = zemhost::FindRequest(element);
        ASSERT_NE(nullptr, entry);
        std::unique_ptr<MsgSetRequest> request = entry->createRequest();
        std::string error;
        EXPECT_FALSE(zemhost::FeedElement(xml, *entry->parseable(*request), &error));
        EXPECT_EQ(std::string::npos, error.find(number)) << error;
        EXPECT_NE(std::string::npos, error.find("with value '" + masked + "'.")) << error;
    }
    for (const zemtest::LogCapture::Entry& entry : log.entries) {
        EXPECT_EQ(std::string::npos, entry.message.find(number)) << entry.message;
    }
}

// --- the lent macro map ----------------------------------------------------------------

// A request owns its macro map and lends it to its aggregates, and the host
// lends it to those it makes with the map-taking constructors. An aggregate
// only adds to it, when it is handed a defMacro; the request alone empties
// it. An aggregate that took its entry out again as it went once read a map
// already freed, and took out entries that were not its own.

using MacroMap = MsgSetRequest::MacroMap;

const char kLineKey[] = "TxnLineID:InvoiceLineAdd:0";

void Define(VDNInvoiceLineAdd& line, const char* defMacro) {
    const zem_string text(defMacro);
    line.SetDefMacro(&text);
}

// The host's own entry: texts the map's request then owns.
void HostPut(MacroMap& map, const std::string& key, const std::string& name) {
    map.emplace(new zem_string(key.c_str()), new zem_string(name.c_str()));
}

// The host takes every entry of the key text out and frees its texts.
void HostTakeOut(MacroMap& map, const std::string& key) {
    for (auto it = map.begin(); it != map.end();) {
        if (!it->first || key != it->first->c_str()) {
            ++it;
            continue;
        }
        zem_string* const text = it->first;
        zem_string* const name = it->second;
        it = map.erase(it);
        delete text;
        delete name;
    }
}

std::set<std::string> Entries(MsgSetRequest& request) { return zemtest::Entries(request.GetMacroMap()); }

// The ways a host-made line stops being the line that defined.
struct LineGoes {
    const char* label;
    std::function<void(std::unique_ptr<VDNInvoiceLineAdd>&)> act;
};

const std::vector<LineGoes>& WaysALineGoes() {
    static const std::vector<LineGoes> ways = {
        {"destroyed", [](std::unique_ptr<VDNInvoiceLineAdd>& line) { line.reset(); }},
        {"cleaned", [](std::unique_ptr<VDNInvoiceLineAdd>& line) { line->Clean(); }},
        {"initialised", [](std::unique_ptr<VDNInvoiceLineAdd>& line) { line->InitData(); }},
        {"assigned a new line", [](std::unique_ptr<VDNInvoiceLineAdd>& line) { *line = VDNInvoiceLineAdd(); }},
    };
    return ways;
}

class LentMacroMapTest : public ::testing::Test {
protected:
    void SetUp() override { zemtest::Registry()->Clear(); }
    void TearDown() override { zemtest::Registry()->Clear(); }
};

// The request goes first, its map with it; what becomes of the line after
// touches no map (under AddressSanitizer a read of the freed map fails).
TEST_F(LentMacroMapTest, ALineMayGoAfterTheRequestWhoseMapItWasLent) {
    for (const LineGoes& way : WaysALineGoes()) {
        SCOPED_TRACE(way.label);
        zemtest::Registry()->Clear();
        auto rq = std::make_unique<VDNInvoiceAddRq>();
        auto line = std::make_unique<VDNInvoiceLineAdd>(rq->GetMacroMap());
        Define(*line, "Mine:TxnLineID");
        ASSERT_EQ(std::set<std::string>{std::string(kLineKey) + "=Mine"}, Entries(*rq));
        rq.reset();
        way.act(line);
        line.reset();
    }
}

// Line A's entry taken out by the host, line B numbered alike defines: B's
// key has A's text, and may have the address A's key had.
TEST_F(LentMacroMapTest, ALineLeavesTheEntryOfALineNumberedAlikeAfterTheHostTookItsOwnOut) {
    for (const LineGoes& way : WaysALineGoes()) {
        SCOPED_TRACE(way.label);
        zemtest::Registry()->Clear();
        VDNInvoiceAddRq rq;
        auto a = std::make_unique<VDNInvoiceLineAdd>(rq.GetMacroMap());
        VDNInvoiceLineAdd b(rq.GetMacroMap());
        Define(*a, "A:TxnLineID");
        HostTakeOut(*rq.GetMacroMap(), kLineKey);
        Define(b, "B:TxnLineID");
        const std::set<std::string> expected = {std::string(kLineKey) + "=B"};
        ASSERT_EQ(expected, Entries(rq));
        way.act(a);
        EXPECT_EQ(expected, Entries(rq));
    }
}

// With no edit by the host: a second InvoiceAdd element empties the map,
// freeing the host-made line's entry, and the new aggregate's line 0 defines
// the same key text.
TEST_F(LentMacroMapTest, AHostMadeLineLeavesTheEntryOfTheLineThatReplacedIt) {
    for (const LineGoes& way : WaysALineGoes()) {
        SCOPED_TRACE(way.label);
        zemtest::Registry()->Clear();
        VDNInvoiceAddRq rq;
        zemtest::Parse("<InvoiceAddRq><InvoiceAdd><RefNumber>1</RefNumber></InvoiceAdd></InvoiceAddRq>", rq);
        auto hostMade = std::make_unique<VDNInvoiceLineAdd>(rq.GetMacroMap());
        Define(*hostMade, "Host:TxnLineID");
        ASSERT_EQ(std::set<std::string>{std::string(kLineKey) + "=Host"}, Entries(rq));
        zemtest::Parse("<InvoiceAddRq><InvoiceAdd><RefNumber>2</RefNumber><InvoiceLineAdd defMacro=\"New:TxnLineID\">"
                       "<Desc>d</Desc></InvoiceLineAdd></InvoiceAdd></InvoiceAddRq>",
                       rq);
        const std::set<std::string> expected = {std::string(kLineKey) + "=New"};
        ASSERT_EQ(expected, Entries(rq));
        way.act(hostMade);
        EXPECT_EQ(expected, Entries(rq));

        // The parsed line's definition still registers.
        VDNInvoiceAddRs rs(&rq);
        VDNInvoiceRet* ret = rs.CreateInvoiceRet();
        const zem_string txnID("T-1"), lineID("L-0");
        ret->SetTxnID(&txnID);
        ret->CreateInvoiceLineRet()->SetTxnLineID(&lineID);
        EXPECT_TRUE(rs.AddMacroDefinitions());
        EXPECT_EQ("L-0", zemtest::Expanded("New"));
        EXPECT_EQ("<undefined>", zemtest::Expanded("Host"));
    }
}

// The host swaps two requests' maps: a line lent the first map, which now
// holds the other request's entry of the same key text, goes.
TEST_F(LentMacroMapTest, ALineLeavesAnotherRequestsEntryAfterTheHostSwappedTheirMaps) {
    for (const LineGoes& way : WaysALineGoes()) {
        SCOPED_TRACE(way.label);
        zemtest::Registry()->Clear();
        VDNInvoiceAddRq one, two;
        auto a = std::make_unique<VDNInvoiceLineAdd>(one.GetMacroMap());
        auto b = std::make_unique<VDNInvoiceLineAdd>(two.GetMacroMap());
        Define(*a, "A:TxnLineID");
        Define(*b, "B:TxnLineID");
        std::swap(*one.GetMacroMap(), *two.GetMacroMap());
        const std::set<std::string> inOne = {std::string(kLineKey) + "=B"}, inTwo = {std::string(kLineKey) + "=A"};
        ASSERT_EQ(inOne, Entries(one));
        ASSERT_EQ(inTwo, Entries(two));
        way.act(a);
        EXPECT_EQ(inOne, Entries(one)) << "the live line's entry";
        EXPECT_EQ(inTwo, Entries(two));
    }
}

// The host took the parsed definitions out and keeps entries of its own,
// some under the lines' key texts, one text twice: whatever becomes of the
// aggregate, every one of them stays.
TEST_F(LentMacroMapTest, AnAggregateLeavesEveryEntryOfTheHost) {
    const int lines = 8;
    std::string xml = "<InvoiceAddRq><InvoiceAdd defMacro=\"Head:TxnID\"><RefNumber>1</RefNumber>";
    for (int i = 0; i < lines; ++i)
        xml += "<InvoiceLineAdd defMacro=\"L" + std::to_string(i) + ":TxnLineID\"><Desc>d</Desc></InvoiceLineAdd>";
    xml += "</InvoiceAdd></InvoiceAddRq>";
    struct Row {
        const char* label;
        std::function<void(VDNInvoiceAdd&)> act;
    };
    const Row rows[] = {
        {"cleaned", [](VDNInvoiceAdd& add) { add.Clean(); }},
        {"initialised", [](VDNInvoiceAdd& add) { add.InitData(); }},
        {"assigned a copy", [](VDNInvoiceAdd& add) { add = VDNInvoiceAdd(add); }},
        {"each line cleaned", [](VDNInvoiceAdd& add) {
             for (int i = 0; i < add.GetNumTxnLineBaseAdds(); ++i)
                 static_cast<VDNInvoiceLineAdd*>(add.GetTxnLineBaseAdd(i))->Clean();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        zemtest::Registry()->Clear();
        VDNInvoiceAddRq rq;
        zemtest::Parse(xml, rq);
        ASSERT_EQ(static_cast<std::size_t>(lines + 1), rq.GetMacroMap()->size());
        MacroMap& map = *rq.GetMacroMap();
        HostTakeOut(map, "TxnID:InvoiceAdd:0");
        for (int i = 0; i < lines; ++i) HostTakeOut(map, "TxnLineID:InvoiceLineAdd:" + std::to_string(i));
        ASSERT_TRUE(map.empty());
        HostPut(map, "TxnID:InvoiceAdd:0", "HostHead");
        HostPut(map, "TxnID:InvoiceAdd:0", "HostHeadAgain");
        for (int i = 0; i < lines; ++i) {
            HostPut(map, "TxnLineID:InvoiceLineAdd:" + std::to_string(i), "H" + std::to_string(i));
            HostPut(map, "TxnLineID:InvoiceLineAdd:" + std::to_string(i + lines), "Past" + std::to_string(i));
        }
        const std::set<std::string> put = Entries(rq);
        ASSERT_EQ(static_cast<std::size_t>(2 * lines + 2), put.size());
        row.act(*rq.GetInvoiceAdd());
        EXPECT_EQ(put, Entries(rq));
    }
}

// Only parsing lends an aggregate its request's map. One the host makes or
// copies holds none: a defMacro handed to it is kept, but records nothing,
// reserves nothing and leaves the status 0, whatever map the aggregate it
// was copied from or is held by has.
TEST_F(LentMacroMapTest, OnlyAParsedAggregateRecordsItsDefinition) {
    const std::string xml = "<InvoiceAddRq><InvoiceAdd><RefNumber>1</RefNumber>"
                            "<InvoiceLineAdd><Desc>d</Desc></InvoiceLineAdd></InvoiceAdd></InvoiceAddRq>";
    // What a row makes itself, kept until the row's checks are done.
    struct Made {
        std::unique_ptr<VDNInvoiceAddRq> request;
        std::unique_ptr<VDNInvoiceLineAdd> line;
    };
    struct Row {
        const char* label;
        // The object handed the defMacro, reached through rq, which parsed
        // xml, or made by the row: a header or a line.
        std::function<SAXParseable*(VDNInvoiceAddRq& rq, Made& made)> object;
        const char* entry;  // what rq's map then holds; null: nothing
    };
    auto lastLine = [](VDNInvoiceAdd* add) {
        return static_cast<VDNInvoiceLineAdd*>(add->GetTxnLineBaseAdd(add->GetNumTxnLineBaseAdds() - 1));
    };
    const Row rows[] = {
        {"parsed header", [](VDNInvoiceAddRq& rq, Made&) { return rq.GetInvoiceAdd(); }, "TxnID:InvoiceAdd:0=Un1"},
        {"parsed line", [&](VDNInvoiceAddRq& rq, Made&) { return lastLine(rq.GetInvoiceAdd()); },
         "TxnLineID:InvoiceLineAdd:0=Un1"},
        {"Create<Top> of a request without one",
         [](VDNInvoiceAddRq&, Made& made) {
             made.request = std::make_unique<VDNInvoiceAddRq>();
             return made.request->CreateInvoiceAdd();
         },
         nullptr},
        // Create lends the child a request holds already.
        {"Create<Top> of the parsed request", [](VDNInvoiceAddRq& rq, Made&) { return rq.CreateInvoiceAdd(); },
         "TxnID:InvoiceAdd:0=Un1"},
        {"Set<Top> with a copy of the parsed header",
         [](VDNInvoiceAddRq& rq, Made&) {
             const VDNInvoiceAdd parsed(*rq.GetInvoiceAdd());
             rq.SetInvoiceAdd(&parsed);
             return rq.GetInvoiceAdd();
         },
         nullptr},
        {"the header of a copy of the request",
         [](VDNInvoiceAddRq& rq, Made& made) {
             made.request = std::make_unique<VDNInvoiceAddRq>(rq);
             return made.request->GetInvoiceAdd();
         },
         nullptr},
        {"CreateInvoiceLineAdd on the parsed header",
         [](VDNInvoiceAddRq& rq, Made&) { return rq.GetInvoiceAdd()->CreateInvoiceLineAdd(); }, nullptr},
        {"AddInvoiceLineAdd on the parsed header",
         [&](VDNInvoiceAddRq& rq, Made&) {
             rq.GetInvoiceAdd()->AddInvoiceLineAdd(VDNInvoiceLineAdd());
             return lastLine(rq.GetInvoiceAdd());
         },
         nullptr},
        {"a default-constructed line",
         [](VDNInvoiceAddRq&, Made& made) {
             made.line = std::make_unique<VDNInvoiceLineAdd>();
             return made.line.get();
         },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        zemtest::Registry()->Clear();
        VDNInvoiceAddRq rq;
        zemtest::Parse(xml, rq);
        ASSERT_TRUE(rq.GetMacroMap()->empty());
        Made made;
        SAXParseable* object = row.object(rq, made);
        auto* header = dynamic_cast<VDNInvoiceAdd*>(object);
        auto* line = dynamic_cast<VDNInvoiceLineAdd*>(object);
        ASSERT_TRUE(header || line);
        const zem_string text(header ? "Un1:TxnID" : "Un1:TxnLineID");
        if (header) header->SetDefMacro(&text);
        if (line) line->SetDefMacro(&text);
        const zem_string* kept = header ? header->GetDefMacro() : line->GetDefMacro();
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(text.c_str(), kept->c_str());
        EXPECT_TRUE(header ? header->IsValid() : line->IsValid());
        const std::set<std::string> expected = row.entry ? std::set<std::string>{row.entry} : std::set<std::string>{};
        EXPECT_EQ(expected, Entries(rq));
        EXPECT_EQ(row.entry != nullptr, rq.RequiresResponseBuilding());
        if (made.request) {
            EXPECT_TRUE(made.request->GetMacroMap()->empty());
            EXPECT_FALSE(made.request->RequiresResponseBuilding());
        }
        EXPECT_EQ(row.entry != nullptr, zemtest::Registry()->MacroNameDefined(zem_string("Un1")))
            << "a name is reserved only when its definition is recorded";
        EXPECT_TRUE(rq.IsValid());
    }
}

}  // namespace
