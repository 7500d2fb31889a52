// The sales transactions: the macro road from an add request's defMacro to
// the registry, refused names, macro uses in payment applications, the mixed
// line lists, what the charge and modify aggregates write, and the order of
// validation.

#include "capture.h"
#include "macro_map.h"
#include "registry.h"
#include "request_outcome.h"
#include "sax_driver.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/sales.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using zemtest::AssertCapture;
using zemtest::BeginCalls;
using zemtest::Built;
using zemtest::Entries;
using zemtest::Expansion;
using zemtest::Expanded;
using zemtest::IDs;
using zemtest::TxnLineBaseAdds;
using zemtest::Failed;
using zemtest::ForKind;
using zemtest::Outcome;
using zemtest::Parse;
using zemtest::RecordingWriter;
using zemtest::Refused;
using zemtest::Registry;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;
using zemtest::RunRequest;
using zemtest::Skipped;

namespace {

// Handed to HandleAttribute where a test gives an object a definition directly, with no XML and no
// driver in between.
const int kDefMacroTag = 1099;

// An add request of a kind with mixed lines: line, group, line.
std::string MixedXml(const std::string& stem, const std::string& headerAttr, const std::string& lineAttr) {
    // Both attribute strings are pasted right after an element name, so a non-empty one has to
    // begin with a space: stem Invoice and " defMacro=\"Hd1:TxnID\"" open <InvoiceAdd
    // defMacro="Hd1:TxnID">. lineAttr goes to the second line only. The group between the lines
    // takes a place as well, so that line sits at place 2 counting from 0, which is the 2 in
    // expected keys such as TxnLineID:InvoiceLineAdd:2=Line2.
    return "<" + stem + "AddRq><" + stem + "Add" + headerAttr + "><RefNumber>7</RefNumber>"
           "<" + stem + "LineAdd><Desc>first</Desc></" + stem + "LineAdd>"
           "<" + stem + "LineGroupAdd><Quantity>1</Quantity></" + stem + "LineGroupAdd>"
           "<" + stem + "LineAdd" + lineAttr + "><Desc>second</Desc></" + stem + "LineAdd>"
           "</" + stem + "Add></" + stem + "AddRq>";
}

std::string InvoiceXml(const std::string& headerAttr, const std::string& lineAttr) {
    return MixedXml("Invoice", headerAttr, lineAttr);
}

// The classes of a kind with mixed lines differ only by the kind's stem.
#define ZEMTEST_MIXED_KIND(K)                                                                      \
    struct K##Kind {                                                                               \
        using AddRq = VDN##K##AddRq;                                                               \
        using AddRs = VDN##K##AddRs;                                                               \
        using Add = VDN##K##Add;                                                                   \
        using Ret = VDN##K##Ret;                                                                   \
        using LineRet = VDN##K##LineRet;                                                           \
        using GroupRet = VDN##K##LineGroupRet;                                                     \
        static const char* Name() { return #K; }                                                   \
        static Add* GetAdd(const AddRq& rq) { return rq.Get##K##Add(); }                           \
        static Ret* CreateRet(AddRs& rs) { return rs.Create##K##Ret(); }                           \
        static void SetRet(AddRs& rs, const Ret& ret) { rs.Set##K##Ret(&ret); }                    \
        static void AddLine(Ret& ret, const LineRet& line) { ret.Add##K##LineRet(line); }          \
        static void AddGroup(Ret& ret, const GroupRet& group) { ret.Add##K##LineGroupRet(group); } \
        static LineRet* CreateLine(Ret& ret) { return ret.Create##K##LineRet(); }                  \
        static std::string HeaderXml(const std::string& attr) { return MixedXml(#K, attr, ""); }   \
    };

// Each use defines a struct, InvoiceKind and so on, that serves as the K of the templates below.
// Estimate is among them because it has the same list of lines and groups, but its lines define
// nothing, so it joins the list and header tests and is left out of DefiningKinds.
ZEMTEST_MIXED_KIND(Invoice)
ZEMTEST_MIXED_KIND(CreditMemo)
ZEMTEST_MIXED_KIND(SalesReceipt)
ZEMTEST_MIXED_KIND(Estimate)

#undef ZEMTEST_MIXED_KIND

// A charge has no lines.
struct ChargeKind {
    using AddRq = VDNChargeAddRq;
    using AddRs = VDNChargeAddRs;
    // Holds just the members RunHeader and HeaderKinds need. With no LineRet, GroupRet or SetRet
    // it cannot be used with FillRet or in the typed suites, which all work on lines.
    static const char* Name() { return "Charge"; }
    static VDNChargeAdd* GetAdd(const AddRq& rq) { return rq.GetChargeAdd(); }
    static VDNChargeRet* CreateRet(AddRs& rs) { return rs.CreateChargeRet(); }
    static std::string HeaderXml(const std::string& attr) {
        // Desc stands before RefNumber here, while the charge add writes RefNumber first. The
        // build test thereby shows that the written order is the aggregate's own and not that of
        // the input.
        return "<ChargeAddRq><ChargeAdd" + attr + "><Desc>d</Desc><RefNumber>7</RefNumber></ChargeAdd></ChargeAddRq>";
    }
};

struct KindNames {
    // GoogleTest calls this with each type of a typed suite and its index. Returning the stem
    // makes a failing test read as Invoice or Estimate in place of a bare number.
    template <class K>
    static std::string GetName(int) {
        return K::Name();
    }
};

// A function with the same name as the LineRet alias inside the kinds. FillRet therefore first
// names the type with "using Line = typename K::LineRet" and then calls LineRet<Line>("L-1") to
// get a line of that type holding the identifier.
template <class L = VDNInvoiceLineRet>
L LineRet(const char* id) {
    L line;
    zem_string text(id);
    line.SetTxnLineID(&text);
    return line;
}

// How the host fills the result's lines.
enum class Fill {
    None,       // no result at all
    InOrder,    // line, group, line through the numbering Add members
    ByCreate,   // three lines made by Create, which number nothing
    GroupLast,  // line, line, group: the second line takes place 1
    ByCopy,     // as InOrder, then handed to the response, which copies it
};

// Plays the host's part between parsing and registration: it gives the response a result with
// txnID and lines laid out as fill says. Lines are told apart by their identifiers, L-1 and L-2,
// so that a test can see which of them a line definition was matched with.
template <class K>
void FillRet(typename K::AddRs& rs, const char* txnID, Fill fill) {
    // Leaves before CreateRet, so the response really has no result. AddMacroDefinitions is then
    // expected to return false, even for a request that defined nothing.
    if (fill == Fill::None) return;
    // Used by ByCopy only. It is declared out here so that ret can point at it until SetRet at the
    // end; for the other fills ret points at the result made inside the response, and changes to
    // it need no handing over.
    typename K::Ret local;
    typename K::Ret* ret = fill == Fill::ByCopy ? &local : K::CreateRet(rs);
    zem_string id(txnID);
    ret->SetTxnID(&id);
    using Line = typename K::LineRet;
    switch (fill) {
    case Fill::InOrder:
    case Fill::ByCopy:
        K::AddLine(*ret, LineRet<Line>("L-1"));
        K::AddGroup(*ret, typename K::GroupRet());
        K::AddLine(*ret, LineRet<Line>("L-2"));
        break;
    case Fill::ByCreate:
        // The middle object is a line too, standing where the group would be, so L-2 is still the
        // third one made. If Create did number, L-2 would be at place 2 and Line2 would register;
        // the rows expect it to stay undefined.
        for (const char* lineID : {"L-1", "G", "L-2"}) {
            zem_string text(lineID);
            K::CreateLine(*ret)->SetTxnLineID(&text);
        }
        break;
    case Fill::GroupLast:
        // Places run L-1 0, L-2 1, group 2. The request's definition is for a line at place 2,
        // where the result now has a group, so Line2 finds no identifier while the header's
        // definition still registers.
        K::AddLine(*ret, LineRet<Line>("L-1"));
        K::AddLine(*ret, LineRet<Line>("L-2"));
        K::AddGroup(*ret, typename K::GroupRet());
        break;
    // Already returned above; the case is here so that the switch names every enumerator.
    case Fill::None:
        break;
    }
    // Has to come after the lines are added, because the response takes the result as it is at
    // this moment. Handed over earlier, it would be empty.
    if (fill == Fill::ByCopy) K::SetRet(rs, local);
}

// The registry is shared by the tests, and a name left in it changes later results in two ways: a
// defMacro with the same name is refused with 9100, and a use of it expands. Clearing on both
// sides keeps a test independent of what ran before it, and leaves nothing for tests outside this
// fixture.
class SalesTest : public ::testing::Test {
protected:
    void SetUp() override { Registry()->Clear(); }
    void TearDown() override { Registry()->Clear(); }
};

// =============================================================================
// The macro road: defMacro -> request map -> response -> registry
// =============================================================================

class SalesMacroRoadTest : public SalesTest {};

// The kinds whose header and lines both define.
template <class K>
class SalesMixedRoadTest : public SalesTest {};
using DefiningKinds = ::testing::Types<InvoiceKind, CreditMemoKind, SalesReceiptKind>;
// The suite has to be declared before its TYPED_TESTs. Estimate is not in the list, since its
// lines take no part and the Line2 key expected below would never appear.
TYPED_TEST_SUITE(SalesMixedRoadTest, DefiningKinds, KindNames);

// Walks the whole road once per kind: parsing records the definitions in the request's map, the
// response reads that map through the request it was given, and registration pairs each entry with
// an identifier in the result.
TYPED_TEST(SalesMixedRoadTest, HeaderAndSecondLineRegister) {
    using K = TypeParam;
    typename K::AddRq rq;
    Parse(MixedXml(K::Name(), " defMacro=\"Hd1:TxnID\"", " defMacro=\"Line2:TxnLineID\""), rq);

    // A key reads field, defining aggregate, place, then the macro name after the equals sign. The
    // percent sign stands for the kind's stem, so for Invoice the first one is
    // TxnID:InvoiceAdd:0=Hd1. The header's place is 0.
    EXPECT_EQ(Entries(rq.GetMacroMap()),
              ForKind({"TxnID:%Add:0=Hd1", "TxnLineID:%LineAdd:2=Line2"}, K::Name()));
    EXPECT_TRUE(rq.RequiresResponseBuilding());
    EXPECT_TRUE(rq.IsValid());

    typename K::AddRs rs(&rq);
    FillRet<K>(rs, "T-100", Fill::InOrder);
    // The response was given a pointer to rq and works from its definitions, so rq has to stay
    // alive and unchanged up to this call.
    EXPECT_TRUE(rs.AddMacroDefinitions());
    EXPECT_EQ(Expanded("Hd1"), "T-100");
    EXPECT_EQ(Expanded("Line2"), "L-2");
}

// One combination of definitions in the request and a result from the host. The rows keep three
// answers apart that are easily confused: whether the request recorded definitions, whether
// registering them succeeded, and whether the request is valid.
struct RoadRow {
    const char* name;
    const char* headerAttr;
    const char* lineAttr;
    Fill fill;
    // Written with a percent sign for the stem, so one table serves all the kinds of the suite.
    std::set<std::string> keys;
    bool requiresBuilding;
    // What AddMacroDefinitions returns. It is false without a result, and also when a single
    // definition finds no identifier, though the others are registered all the same: with lines
    // made by Create it is false and Hd1 still expands to T-100. With a result and no definitions
    // it is true.
    bool registered;
    // The status code of the request itself, 0 when valid. It is independent of registered: the
    // row with the refused line name has 9102 and yet registers its header.
    int code;
    // Macro name and the text it must expand to after registration; "<undefined>" is what Expanded
    // gives for a name that the registry does not hold.
    std::vector<std::pair<const char*, const char*>> expansions;
};

TYPED_TEST(SalesMixedRoadTest, Rows) {
    using K = TypeParam;
    const char* header = " defMacro=\"Hd1:TxnID\"";
    const char* line = " defMacro=\"Line2:TxnLineID\"";
    const std::vector<RoadRow> rows = {
        {"no defMacro, with result", "", "", Fill::InOrder, {}, false, true, 0, {{"Hd1", "<undefined>"}}},
        {"no defMacro, no result", "", "", Fill::None, {}, false, false, 0, {}},
        {"defMacro, no result", header, "", Fill::None, {"TxnID:%Add:0=Hd1"}, true, false, 0,
         {{"Hd1", "<undefined>"}}},
        {"header and second line", header, line, Fill::InOrder, {"TxnID:%Add:0=Hd1", "TxnLineID:%LineAdd:2=Line2"},
         true, true, 0, {{"Hd1", "T-100"}, {"Line2", "L-2"}}},
        {"result lines made by Create keep \"0\"", header, line, Fill::ByCreate,
         {"TxnID:%Add:0=Hd1", "TxnLineID:%LineAdd:2=Line2"}, true, false, 0,
         {{"Hd1", "T-100"}, {"Line2", "<undefined>"}}},
        {"group added after the lines", header, line, Fill::GroupLast,
         {"TxnID:%Add:0=Hd1", "TxnLineID:%LineAdd:2=Line2"}, true, false, 0,
         {{"Hd1", "T-100"}, {"Line2", "<undefined>"}}},
        {"result set by copy keeps its numbers", header, line, Fill::ByCopy,
         {"TxnID:%Add:0=Hd1", "TxnLineID:%LineAdd:2=Line2"}, true, true, 0, {{"Hd1", "T-100"}, {"Line2", "L-2"}}},
        {"line only", "", line, Fill::InOrder, {"TxnLineID:%LineAdd:2=Line2"}, true, true, 0, {{"Line2", "L-2"}}},
        {"refused line name", header, " defMacro=\"9x:TxnLineID\"", Fill::InOrder, {"TxnID:%Add:0=Hd1"}, true, true,
         9102, {{"Hd1", "T-100"}}},
    };
    for (const RoadRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed for each row because the rows reuse Hd1 and Line2. With Hd1 still registered from
        // an earlier row, the next parse would refuse it with 9100 and record no key.
        Registry()->Clear();
        typename K::AddRq rq;
        Parse(MixedXml(K::Name(), row.headerAttr, row.lineAttr), rq);
        EXPECT_EQ(Entries(rq.GetMacroMap()), ForKind(row.keys, K::Name()));
        EXPECT_EQ(rq.RequiresResponseBuilding(), row.requiresBuilding);
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        EXPECT_EQ(Report(rq).code, row.code);
        // A refusal has to travel with the copy. In the row with code 9102 the copy must be
        // invalid too, although the refused name is in no map that could show it.
        typename K::AddRq copy(rq);
        EXPECT_EQ(copy.IsValid(), row.code == 0) << "a copy";

        typename K::AddRs rs(&rq);
        FillRet<K>(rs, "T-100", row.fill);
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        // Checked whatever AddMacroDefinitions returned, because a false result does not mean that
        // nothing was registered.
        for (const auto& e : row.expansions) EXPECT_EQ(Expanded(e.first), e.second) << e.first;
    }
}

// A sales order defines on its header but not on its lines, so it fits neither the typed suite nor
// its expected keys and is tested by itself. The request has a line, yet the map holds the
// header's entry alone.
TEST_F(SalesMacroRoadTest, SalesOrderHeaderRegistersTxnID) {
    VDNSalesOrderAddRq rq;
    Parse("<SalesOrderAddRq><SalesOrderAdd defMacro=\"SO1:TxnID\"><RefNumber>1</RefNumber>"
          "<SalesOrderLineAdd><Desc>a</Desc></SalesOrderLineAdd></SalesOrderAdd></SalesOrderAddRq>",
          rq);
    EXPECT_EQ(Entries(rq.GetMacroMap()), (std::set<std::string>{"TxnID:SalesOrderAdd:0=SO1"}));
    EXPECT_TRUE(rq.RequiresResponseBuilding());

    VDNSalesOrderAddRs rs(&rq);
    zem_string id("SO-9");
    // Only the header defined, so TxnID is all the result needs. No lines have to be filled in for
    // AddMacroDefinitions to return true.
    rs.CreateSalesOrderRet()->SetTxnID(&id);
    EXPECT_TRUE(rs.AddMacroDefinitions());
    EXPECT_EQ(Expanded("SO1"), "SO-9");
}

// The same road for a payment. Its header key has the usual form, with the element name
// ReceivePaymentAdd and place 0, and the result needs nothing but its TxnID.
TEST_F(SalesMacroRoadTest, ReceivePaymentHeaderRegistersTxnID) {
    VDNReceivePaymentAddRq rq;
    Parse("<ReceivePaymentAddRq><ReceivePaymentAdd defMacro=\"Pay1:TxnID\"><RefNumber>1</RefNumber>"
          "</ReceivePaymentAdd></ReceivePaymentAddRq>",
          rq);
    EXPECT_EQ(Entries(rq.GetMacroMap()), (std::set<std::string>{"TxnID:ReceivePaymentAdd:0=Pay1"}));
    EXPECT_TRUE(rq.RequiresResponseBuilding());

    VDNReceivePaymentAddRs rs(&rq);
    zem_string id("RP-3");
    rs.CreateReceivePaymentRet()->SetTxnID(&id);
    EXPECT_TRUE(rs.AddMacroDefinitions());
    EXPECT_EQ(Expanded("Pay1"), "RP-3");
}

// What one header defMacro leads to, from parsing to registration.
struct HeaderOutcome {
    // The request's map right after parsing, with the real element names; tests compare it with
    // ForKind of the stem.
    std::set<std::string> keys;
    bool requiresBuilding = false;
    // Two calls of IsValid in a row on the same request. They must agree, as a refusal may not be
    // used up by the first one that reports it.
    bool valid = false, validAgain = false;
    Reported report;
    // addValid and addReport are filled only when hasAdd is true and otherwise keep their
    // defaults, so a test that reads them asserts hasAdd first.
    bool hasAdd = false, addValid = false;
    Reported addReport;
    bool copyValid = false, assignedValid = false;
    Reported copyReport, assignedReport;
    // Two calls of AddMacroDefinitions on the same response, before and after it has a result. The
    // first one fails for lack of an identifier and must leave the definitions in place for the
    // second.
    bool registeredWithoutResult = false, registeredWithResult = false;
};

// Collects everything and judges almost nothing, so that the same run serves accepted and refused
// names. The order matters: the request is parsed and validated, then copied, and only then is a
// response registered, which changes the shared registry and could affect what the earlier steps
// see.
template <class K>
HeaderOutcome RunHeader(const std::string& headerAttr, const char* txnID) {
    HeaderOutcome out;
    typename K::AddRq rq;
    std::string error;
    const std::string xml = K::HeaderXml(headerAttr);
    // Must succeed for refused names as well. A bad defMacro is no parse error: the document is
    // read to its end, and the refusal shows only later, in IsValid and the reported status.
    EXPECT_TRUE(zemhost::FeedElement(xml, rq, &error)) << error << "\n" << xml;
    out.keys = Entries(rq.GetMacroMap());
    out.requiresBuilding = rq.RequiresResponseBuilding();
    out.valid = rq.IsValid();
    out.validAgain = rq.IsValid();
    out.report = Report(rq);
    if (auto* add = K::GetAdd(rq)) {
        out.hasAdd = true;
        out.addValid = add->IsValid();
        out.addReport = Report(*add);
    }
    // Copied and assigned after the original has been validated and reported on, so both also show
    // that doing so did not remove the refusal.
    typename K::AddRq copy(rq);
    out.copyValid = copy.IsValid();
    out.copyReport = Report(copy);
    typename K::AddRq assigned;
    assigned = rq;
    out.assignedValid = assigned.IsValid();
    out.assignedReport = Report(assigned);

    // Tied to the original request and not to the copies; what it registers are the definitions in
    // rq's map.
    typename K::AddRs rs(&rq);
    out.registeredWithoutResult = rs.AddMacroDefinitions();
    zem_string id(txnID);
    K::CreateRet(rs)->SetTxnID(&id);
    out.registeredWithResult = rs.AddMacroDefinitions();
    return out;
}

struct HeaderKind {
    const char* stem;
    // RunHeader instantiated for the kind. A plain function pointer hides the request and response
    // types, which lets kinds with unrelated classes share one table and one loop.
    HeaderOutcome (*run)(const std::string& headerAttr, const char* txnID);
};

// Every add aggregate that defines on its header, lines or not.
const std::vector<HeaderKind>& HeaderKinds() {
    // Built on the first call and kept until the program ends, so the returned reference and the
    // entries the loops refer to stay valid.
    static const std::vector<HeaderKind> kinds = {
        {InvoiceKind::Name(), &RunHeader<InvoiceKind>},
        {CreditMemoKind::Name(), &RunHeader<CreditMemoKind>},
        {SalesReceiptKind::Name(), &RunHeader<SalesReceiptKind>},
        {EstimateKind::Name(), &RunHeader<EstimateKind>},
        {ChargeKind::Name(), &RunHeader<ChargeKind>},
    };
    return kinds;
}

// Estimates and charges define on the header only; the estimate's lines are
// parsed but take no part.
TEST_F(SalesMacroRoadTest, HeaderDefinitionsRegisterTheResultsTxnID) {
    // For Charge, for example, the header attribute gives the key TxnID:ChargeAdd:0=Hd1, and the
    // result's T-9 becomes the text of Hd1. The registry is cleared for each kind because they all
    // define the same name.
    for (const HeaderKind& kind : HeaderKinds()) {
        SCOPED_TRACE(kind.stem);
        Registry()->Clear();
        HeaderOutcome out = kind.run(" defMacro=\"Hd1:TxnID\"", "T-9");
        EXPECT_EQ(out.keys, ForKind({"TxnID:%Add:0=Hd1"}, kind.stem));
        EXPECT_TRUE(out.requiresBuilding);
        EXPECT_TRUE(out.valid);
        // A definition without a result fails, but it does not spoil the name: the second call on
        // the same response is expected to register Hd1.
        EXPECT_FALSE(out.registeredWithoutResult);
        EXPECT_TRUE(out.registeredWithResult);
        EXPECT_EQ(Expanded("Hd1"), "T-9");
    }
}

// =============================================================================
// Refused names
// =============================================================================

struct RefusalRow {
    // The bare attribute value, a name and a field separated by a colon. The tests wrap it in
    // defMacro="..." themselves and compare it unchanged with the reported parameter.
    std::string attr;
    int code;
    // Registers Hd1 before parsing, so that the attribute meets a name already taken.
    bool predefine;
};

std::vector<RefusalRow> RefusalRows() {
    const std::string longName = std::string(Repeat('a', 65).c_str());
    // One row for each reason to refuse: a name that is already defined gives 9100, one of 65
    // letters gives 9101, and one that starts with a digit gives 9102.
    return {
        {"Hd1:TxnID", 9100, true},
        {longName + ":TxnID", 9101, false},
        {"9x:TxnID", 9102, false},
    };
}

// Runs each reason against each kind, and checks that a refusal leaves no trace in the map or the
// registry and is reported both by the request and by the aggregate that was given the name.
TEST_F(SalesTest, RefusedHeaderNames) {
    for (const HeaderKind& kind : HeaderKinds()) {
        for (const RefusalRow& row : RefusalRows()) {
            SCOPED_TRACE(std::string(kind.stem) + " " + row.attr);
            // Without this the OLD definition from the first row would still be there in the next
            // ones, which expect Hd1 to be undefined.
            Registry()->Clear();
            if (row.predefine) {
                // The arguments are the field, the name and the expansion. This has to come before
                // the run, as the name is judged while the attribute is parsed: after parsing, the
                // map is already without the entry.
                ASSERT_TRUE(
                    Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string("Hd1"), zem_string("OLD")));
            }
            HeaderOutcome out = kind.run(" defMacro=\"" + row.attr + "\"", "T-9");

            EXPECT_TRUE(out.keys.empty());
            // Follows from the empty map: with no definition recorded, nothing asks for the
            // response to be built.
            EXPECT_FALSE(out.requiresBuilding);
            EXPECT_FALSE(out.valid);
            EXPECT_FALSE(out.validAgain) << "stays false";
            EXPECT_TRUE(out.report.answered);
            EXPECT_EQ(out.report.code, row.code);
            // The parameter is the whole attribute value, field included, and not just the name
            // that was at fault.
            EXPECT_EQ(out.report.param1, row.attr);

            ASSERT_TRUE(out.hasAdd);
            // The refusal is held by the aggregate as well. Asked by itself, it fails with the
            // same code that the request reports.
            EXPECT_FALSE(out.addValid);
            EXPECT_EQ(out.addReport.code, row.code);

            if (row.predefine) {
                // RunHeader has by now created a result with T-9 and called AddMacroDefinitions
                // twice. The earlier text must survive that, since a refused name may not
                // overwrite the definition it collided with.
                EXPECT_EQ(Expanded("Hd1"), "OLD");
            } else {
                EXPECT_EQ(Expanded("Hd1"), "<undefined>");
            }
        }
    }
}

// The map of a refused request is empty, just like that of a request that never defined, so a copy
// can fail only if the refusal itself is carried over. Both the copy constructor and the
// assignment have to do that.
TEST_F(SalesTest, CopiesOfARefusedRequestStillFail) {
    for (const HeaderKind& kind : HeaderKinds()) {
        for (const RefusalRow& row : RefusalRows()) {
            SCOPED_TRACE(std::string(kind.stem) + " " + row.attr);
            Registry()->Clear();
            if (row.predefine) {
                ASSERT_TRUE(
                    Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string("Hd1"), zem_string("OLD")));
            }
            HeaderOutcome out = kind.run(" defMacro=\"" + row.attr + "\"", "T-9");
            // The original must be refused with the row's code first; otherwise a failing copy
            // would say nothing about what copying preserves.
            ASSERT_FALSE(out.valid);
            EXPECT_EQ(out.report.code, row.code);
            ASSERT_TRUE(out.hasAdd);
            EXPECT_EQ(out.addReport.code, row.code);
            EXPECT_FALSE(out.addValid);

            EXPECT_FALSE(out.copyValid) << "a copy of a refused request";
            EXPECT_EQ(out.copyReport.code, row.code);
            EXPECT_EQ(out.copyReport.param1, row.attr);

            EXPECT_FALSE(out.assignedValid) << "an assigned copy of a refused request";
            EXPECT_EQ(out.assignedReport.code, row.code);
        }
    }
}

// =============================================================================
// Classes that must not define
// =============================================================================

TEST_F(SalesTest, DefMacroOnNonDefiningLinesThrows) {
    // Goes straight to HandleAttribute on a free-standing object, with no request and no map
    // around it, so the exception has to come from the class itself when it is given this
    // attribute.
    auto defineOn = [](SAXParseable& object) {
        zem_string value("X1:TxnLineID");
        object.HandleAttribute(kDefMacroTag, &value);
    };
    // Each object is made inside its lambda, so nothing happens until the loop calls it within
    // EXPECT_THROW. The lambdas hold defineOn by reference, which is fine as long as the table
    // does not outlive this scope.
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"SalesOrderLineAdd", [&] { VDNSalesOrderLineAdd o; defineOn(o); }},
        {"SalesOrderLineGroupAdd", [&] { VDNSalesOrderLineGroupAdd o; defineOn(o); }},
        {"InvoiceLineGroupAdd", [&] { VDNInvoiceLineGroupAdd o; defineOn(o); }},
        {"CreditMemoLineGroupAdd", [&] { VDNCreditMemoLineGroupAdd o; defineOn(o); }},
        {"SalesReceiptLineGroupAdd", [&] { VDNSalesReceiptLineGroupAdd o; defineOn(o); }},
        {"EstimateLineAdd", [&] { VDNEstimateLineAdd o; defineOn(o); }},
        {"EstimateLineGroupAdd", [&] { VDNEstimateLineGroupAdd o; defineOn(o); }},
        {"CreditMemoMod", [&] { VDNCreditMemoMod o; defineOn(o); }},
        {"EstimateMod", [&] { VDNEstimateMod o; defineOn(o); }},
        {"ChargeMod", [&] { VDNChargeMod o; defineOn(o); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_THROW(row.second(), SAXParseHandlerException);
    }
    // Through the driver, the whole request is refused and nothing is defined.
    struct DriverRow {
        const char* name;
        // Returns whether the document was fed and what the map held afterwards. The map has to be
        // read in here, because the request is a local of the lambda and is gone when it returns.
        std::function<std::pair<bool, std::set<std::string>>()> feed;
    };
    // A generic lambda, since the two requests are of different classes and both only need to be
    // fed and to offer GetMacroMap.
    auto feed = [](auto& rq, const std::string& xml) {
        std::string error;
        bool fed = zemhost::FeedElement(xml, rq, &error);
        return std::make_pair(fed, Entries(rq.GetMacroMap()));
    };
    const std::vector<DriverRow> driverRows = {
        {"SalesOrderLineAdd",
         [&] {
             VDNSalesOrderAddRq rq;
             return feed(rq, "<SalesOrderAddRq><SalesOrderAdd><SalesOrderLineAdd defMacro=\"X1:TxnLineID\">"
                             "<Desc>a</Desc></SalesOrderLineAdd></SalesOrderAdd></SalesOrderAddRq>");
         }},
        {"EstimateLineAdd",
         [&] {
             VDNEstimateAddRq rq;
             return feed(rq, "<EstimateAddRq><EstimateAdd><EstimateLineAdd defMacro=\"X1:TxnLineID\">"
                             "<Desc>a</Desc></EstimateLineAdd></EstimateAdd></EstimateAddRq>");
         }},
    };
    for (const DriverRow& row : driverRows) {
        SCOPED_TRACE(row.name);
        std::pair<bool, std::set<std::string>> result = row.feed();
        // The driver turns the exception of the direct call into a false return. This differs from
        // a refused name, where feeding succeeds and only validation fails.
        EXPECT_FALSE(result.first);
        EXPECT_TRUE(result.second.empty());
    }
}

// =============================================================================
// Mixed lists
// =============================================================================

class MixedListTest : public SalesTest {};

// Every kind with a mixed list of lines and groups.
template <class K>
class SalesMixedListTest : public SalesTest {
protected:
    // group, line, line, group
    static std::string OrderXml() {
        // Two groups around two lines: if the aggregate kept lines and groups in separate lists
        // and gave them out one after the other, the sequence could not come out like this.
        const std::string k = K::Name();
        return "<" + k + "AddRq><" + k + "Add>"
               "<" + k + "LineGroupAdd><Quantity>1</Quantity></" + k + "LineGroupAdd>"
               "<" + k + "LineAdd><Desc>a</Desc></" + k + "LineAdd>"
               "<" + k + "LineAdd><Desc>b</Desc></" + k + "LineAdd>"
               "<" + k + "LineGroupAdd><Quantity>2</Quantity></" + k + "LineGroupAdd>"
               "</" + k + "Add></" + k + "AddRq>";
    }
    // The identifiers expected for OrderXml. With suffix Add an Invoice gives InvoiceLineGroupAdd,
    // InvoiceLineAdd, InvoiceLineAdd, InvoiceLineGroupAdd. The two lists have to change together.
    static std::vector<std::string> OrderIDs(const char* suffix) {
        const std::string k = K::Name();
        return {k + "LineGroup" + suffix, k + "Line" + suffix, k + "Line" + suffix, k + "LineGroup" + suffix};
    }
};
using MixedKinds = ::testing::Types<InvoiceKind, CreditMemoKind, SalesReceiptKind, EstimateKind>;
// Estimate takes part here, since keeping the order of a list has nothing to do with whether its
// lines can define.
TYPED_TEST_SUITE(SalesMixedListTest, MixedKinds, KindNames);

TYPED_TEST(SalesMixedListTest, AddKeepsDocumentOrder) {
    using K = TypeParam;
    typename K::AddRq rq;
    // The this-> is required: the fixture is a template depending on the tested type, and without
    // it the compiler would not look for OrderXml in the base class.
    Parse(this->OrderXml(), rq);
    typename K::Add* add = K::GetAdd(rq);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(IDs<TxnLineBaseAdds>(*add), this->OrderIDs("Add"));

    // The list holds four entries, so the valid places are 0 to 3, and -1 and 4 are the nearest
    // ones outside. Both ends must throw; a null or some other entry would fail the test.
    EXPECT_THROW(add->GetTxnLineBaseAdd(-1), std::out_of_range);
    EXPECT_THROW(add->GetTxnLineBaseAdd(4), std::out_of_range);
}

// Three ways lead to a copy: constructing the aggregate, assigning it to an empty one, and copying
// the request that holds it. Each must give back the same mixed sequence and not rebuild it by
// type.
TYPED_TEST(SalesMixedListTest, AddCopiesKeepDocumentOrder) {
    using K = TypeParam;
    typename K::AddRq rq;
    Parse(this->OrderXml(), rq);
    ASSERT_NE(K::GetAdd(rq), nullptr);
    const std::vector<std::string> expected = this->OrderIDs("Add");
    // Confirms the source first, so that a mismatch further down can be blamed on the copying.
    EXPECT_EQ(IDs<TxnLineBaseAdds>(*K::GetAdd(rq)), expected);
    typename K::Add copied(*K::GetAdd(rq));
    EXPECT_EQ(IDs<TxnLineBaseAdds>(copied), expected);
    typename K::Add assigned;
    assigned = *K::GetAdd(rq);
    EXPECT_EQ(IDs<TxnLineBaseAdds>(assigned), expected);
    typename K::AddRq rqCopy(rq);
    ASSERT_NE(K::GetAdd(rqCopy), nullptr);
    EXPECT_EQ(IDs<TxnLineBaseAdds>(*K::GetAdd(rqCopy)), expected);
}

TYPED_TEST(SalesMixedListTest, RetBuildsAndCopiesInOrder) {
    using K = TypeParam;
    using Line = typename K::LineRet;
    // Filled through the Add members and not by parsing, as a host would do it, in the order
    // group, L-1, group, L-2.
    typename K::Ret ret;
    K::AddGroup(ret, typename K::GroupRet());
    K::AddLine(ret, LineRet<Line>("L-1"));
    K::AddGroup(ret, typename K::GroupRet());
    K::AddLine(ret, LineRet<Line>("L-2"));
    const std::string k = K::Name();
    // X is the name of the outer element when Built is given none. After it come the elements of
    // the list, in the order in which they were added.
    const std::vector<std::string> expected = {"X", k + "LineGroupRet", k + "LineRet", k + "LineGroupRet",
                                               k + "LineRet"};
    EXPECT_EQ(BeginCalls(Built(ret)), expected);

    typename K::Ret copied(ret);
    // Compares the complete output, fields included, where the check above sees only the names of
    // the elements begun.
    EXPECT_EQ(Built(copied), Built(ret));
    typename K::Ret assigned;
    assigned = ret;
    EXPECT_EQ(Built(assigned), Built(ret));
    const std::string built = Built(ret);
    // Both lines begin with the same element name, so the sequence of names could not show them
    // exchanged; their identifiers can.
    EXPECT_LT(built.find("TxnLineID=L-1"), built.find("TxnLineID=L-2"));
}

// The same rule for the kind outside the typed suite, with the order line, group, line.
TEST_F(MixedListTest, SalesOrderAddKeepsDocumentOrder) {
    VDNSalesOrderAddRq rq;
    Parse("<SalesOrderAddRq><SalesOrderAdd>"
          "<SalesOrderLineAdd><Desc>a</Desc></SalesOrderLineAdd>"
          "<SalesOrderLineGroupAdd><Quantity>1</Quantity></SalesOrderLineGroupAdd>"
          "<SalesOrderLineAdd><Desc>b</Desc></SalesOrderLineAdd>"
          "</SalesOrderAdd></SalesOrderAddRq>",
          rq);
    VDNSalesOrderAdd* add = rq.GetSalesOrderAdd();
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->GetNumTxnLineBaseAdds(), 3);
    std::vector<std::string> ids;
    // The identifiers are read from the copy, so the comparison at the end covers parsing and
    // copying at once; the count is asserted on the original.
    VDNSalesOrderAdd copied(*add);
    for (int i = 0; i < copied.GetNumTxnLineBaseAdds(); ++i) ids.push_back(copied.GetTxnLineBaseAdd(i)->GetID());
    EXPECT_EQ(ids, (std::vector<std::string>{"SalesOrderLineAdd", "SalesOrderLineGroupAdd", "SalesOrderLineAdd"}));
}

// =============================================================================
// What charges and modifies write
// =============================================================================

// A charge add is the one defining transaction add that is built; its
// defMacro comes right after the aggregate begins, whenever the text is there.
TEST_F(SalesTest, ChargeAddWritesDefMacroRightAfterBegin) {
    // attr is pasted into the XML, leading space included; written is what has to come before the
    // fields.
    struct Row {
        const char* attr;
        const char* written;
    };
    // The tail shared by all rows: the attribute must change nothing in it.
    const std::string fields = "elem RefNumber=7|elem Desc=d|end ChargeAdd";
    // An absent attribute and an empty one are different: the first writes nothing, the second
    // writes defMacro with no text. A name that would be refused, such as 9x, is still written
    // just as it was given, as building does not depend on the definition being accepted.
    const std::vector<Row> rows = {
        {"", "begin ChargeAdd|"},
        {" defMacro=\"\"", "begin ChargeAdd|attr defMacro=|"},
        {" defMacro=\"Ch1:TxnID\"", "begin ChargeAdd|attr defMacro=Ch1:TxnID|"},
        {" defMacro=\"9x:TxnID\"", "begin ChargeAdd|attr defMacro=9x:TxnID|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attr);
        Registry()->Clear();
        VDNChargeAddRq rq;
        Parse(ChargeKind::HeaderXml(row.attr), rq);
        VDNChargeAdd* add = rq.GetChargeAdd();
        ASSERT_NE(add, nullptr);
        const std::string expected = row.written + fields;
        EXPECT_EQ(Built(*add, "ChargeAdd"), expected);
        VDNChargeAdd copied(*add);
        EXPECT_EQ(Built(copied, "ChargeAdd"), expected);
    }
    // Set by the host, without a map to record into.
    VDNChargeAdd add;
    // A pointer to an empty string counts as set, so the attribute is written, and it needs no
    // request or map. The missing fields write nothing, which leaves only begin, the attribute and
    // end.
    zem_string empty("");
    add.SetDefMacro(&empty);
    EXPECT_EQ(Built(add, "ChargeAdd"), "begin ChargeAdd|attr defMacro=|end ChargeAdd");
}

// Only the charge modify is written back; the others keep the base's Build,
// which asserts and writes nothing.
TEST_F(SalesTest, ModifyAggregatesBuildOnlyWhereWrittenBack) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<VDNTxnBaseMod>()> make;
        std::string written;
        // The asserted expressions expected from Build, in order; the base's Build asserts on the
        // literal false, and that text is what the capture records.
        std::vector<std::string> asserts;
    };
    const std::vector<Row> rows = {
        {"ChargeMod", [] { return std::unique_ptr<VDNTxnBaseMod>(new VDNChargeMod); },
         "begin M|elem TxnID=T-1|elem EditSequence=E-1|elem RefNumber=5|end M", {}},
        {"CreditMemoMod", [] { return std::unique_ptr<VDNTxnBaseMod>(new VDNCreditMemoMod); }, "", {"false"}},
        {"EstimateMod", [] { return std::unique_ptr<VDNTxnBaseMod>(new VDNEstimateMod); }, "", {"false"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<VDNTxnBaseMod> mod = row.make();
        zem_string id("T-1"), edit("E-1"), ref("5");
        {
            // A capture of its own, ended by the inner block before the next one starts. An assert
            // raised by a setter is thus reported here and cannot be mistaken for the one expected
            // from Build.
            AssertCapture setting;
            // The reference number is set before the edit sequence, yet is written after it: the
            // order of the output is fixed by Build and does not follow the calls.
            mod->SetTxnID(&id);
            mod->SetRefNumber(&ref);
            mod->SetEditSequence(&edit);
            EXPECT_TRUE(setting.expressions.empty()) << "the kind answers its own slots";
        }
        AssertCapture asserts;
        RecordingWriter writer;
        // The caller chooses the element name, here M, and the expected text begins and ends with
        // it.
        mod->Build(zem_string("M"), writer);
        EXPECT_EQ(writer.Joined(), row.written);
        EXPECT_EQ(asserts.expressions, row.asserts);
    }
    // The charge modify's own copy writes the same.
    VDNChargeMod mod;
    zem_string id("T-1");
    // Only TxnID is set, so the output also shows that the unset edit sequence and reference
    // number are left out and not written empty.
    mod.SetTxnID(&id);
    VDNChargeMod copied(mod);
    EXPECT_EQ(Built(copied, "M"), "begin M|elem TxnID=T-1|end M");
    EXPECT_EQ(Built(copied, "M"), Built(mod, "M"));
}

// What an add and a modify response of one kind write, before and after
// they are given the same result.
struct ResponseBuilds {
    // The two empty ones are taken before a result is set; ret is the result built by itself,
    // against which both responses are compared.
    std::string emptyAdd, emptyMod, add, mod, ret;
};

// The setters are passed as member pointers because their names differ from kind to kind. The
// responses have to be temporaries: for a named object AddRs would be deduced as a reference from
// the first argument and as the class from the member pointer, and the call would not compile.
template <class AddRs, class ModRs, class Ret>
ResponseBuilds BuildResponses(AddRs&& add, ModRs&& mod, void (AddRs::*setAdd)(const Ret*),
                              void (ModRs::*setMod)(const Ret*), Ret& ret, const char* retName) {
    ResponseBuilds out;
    // Both have to be built before the setters below run, since this is the only moment at which
    // they hold no result.
    out.emptyAdd = Built(add, "Rs");
    out.emptyMod = Built(mod, "Rs");
    (add.*setAdd)(&ret);
    (mod.*setMod)(&ret);
    out.add = Built(add, "Rs");
    out.mod = Built(mod, "Rs");
    out.ret = Built(ret, retName);
    return out;
}

// Gives the results of all three kinds the same two fields, so that one set of checks on T-7 and
// 42 fits every row.
template <class Ret>
void FillHead(Ret& ret) {
    zem_string id("T-7"), ref("42");
    ret.SetTxnID(&id);
    ret.SetRefNumber(&ref);
}

// The add and modify responses of one kind share one Build: the result under
// its own element, or nothing without one.
TEST_F(SalesTest, AddAndModifyResponsesBuildTheSame) {
    // Each lambda keeps its requests as locals while the responses that point to them are built,
    // and returns only strings, so nothing outlives the objects it came from.
    const std::vector<std::pair<const char*, std::function<ResponseBuilds()>>> rows = {
        {"CreditMemoRet",
         [] {
             VDNCreditMemoRet ret;
             FillHead(ret);
             ret.AddCreditMemoLineRet(LineRet<VDNCreditMemoLineRet>("L-1"));
             ret.AddCreditMemoLineGroupRet(VDNCreditMemoLineGroupRet());
             VDNCreditMemoAddRq addRq;
             VDNCreditMemoModRq modRq;
             return BuildResponses(VDNCreditMemoAddRs(&addRq), VDNCreditMemoModRs(&modRq),
                                   &VDNCreditMemoAddRs::SetCreditMemoRet, &VDNCreditMemoModRs::SetCreditMemoRet, ret,
                                   "CreditMemoRet");
         }},
        {"EstimateRet",
         [] {
             VDNEstimateRet ret;
             FillHead(ret);
             ret.AddEstimateLineRet(LineRet<VDNEstimateLineRet>("L-1"));
             ret.AddEstimateLineGroupRet(VDNEstimateLineGroupRet());
             VDNEstimateAddRq addRq;
             VDNEstimateModRq modRq;
             return BuildResponses(VDNEstimateAddRs(&addRq), VDNEstimateModRs(&modRq),
                                   &VDNEstimateAddRs::SetEstimateRet, &VDNEstimateModRs::SetEstimateRet, ret,
                                   "EstimateRet");
         }},
        {"ChargeRet",
         [] {
             VDNChargeRet ret;
             FillHead(ret);
             VDNChargeAddRq addRq;
             VDNChargeModRq modRq;
             return BuildResponses(VDNChargeAddRs(&addRq), VDNChargeModRs(&modRq), &VDNChargeAddRs::SetChargeRet,
                                   &VDNChargeModRs::SetChargeRet, ret, "ChargeRet");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ResponseBuilds out = row.second();
        // The responses were built under the name Rs and the result under its own. That the texts
        // are equal shows that the response ignores the name it is given and adds no element
        // around the result.
        EXPECT_EQ(out.add, out.ret);
        EXPECT_EQ(out.mod, out.ret);
        // Searching backwards from position 0 can match only there, so this tests that the text
        // starts with the result's element followed by its TxnID.
        EXPECT_EQ(out.ret.rfind(std::string("begin ") + row.first + "|elem TxnID=T-7|", 0), 0u) << out.ret;
        EXPECT_NE(out.ret.find("elem RefNumber=42"), std::string::npos) << out.ret;
        EXPECT_EQ(out.emptyAdd, "");
        EXPECT_EQ(out.emptyMod, "");
    }
}

// =============================================================================
// Macro uses
// =============================================================================

std::string PaymentXml(const char* use) {
    // The element has both a use and a text of its own. PARSED is what remains when the macro is
    // unknown, which lets a test tell an expansion from a fallback.
    return std::string("<ReceivePaymentAddRq><ReceivePaymentAdd><RefNumber>1</RefNumber>"
                       "<AppliedToTxnAdd><TxnID useMacro=\"") +
           use + "\">PARSED</TxnID><PaymentAmount>1.00</PaymentAmount></AppliedToTxnAdd>"
                 "</ReceivePaymentAdd></ReceivePaymentAddRq>";
}

// Returns marker texts in place of failing, so that a missing aggregate, a number of applications
// other than one, or a missing identifier shows up in the comparison as a readable difference.
std::string AppliedTxnID(const VDNReceivePaymentAddRq& rq) {
    const VDNReceivePaymentAdd* add = rq.GetReceivePaymentAdd();
    if (add == nullptr || add->GetNumAppliedToTxnAdds() != 1) return "<no application>";
    const zem_string* id = add->GetAppliedToTxnAdd(0)->GetTxnID();
    return id ? id->c_str() : "<null>";
}

class SalesMacroUseTest : public SalesTest {};

TEST_F(SalesMacroUseTest, AppliedTxnIDExpandsFromAnEarlierDefinition) {
    // Defined earlier in the message set through the invoice road.
    VDNInvoiceAddRq invoice;
    // The full road is taken here and the registry not filled by hand, so the test joins the two
    // halves: Inv1 gets T-100 from the invoice's result and is then used by a payment.
    Parse(InvoiceXml(" defMacro=\"Inv1:TxnID\"", ""), invoice);
    VDNInvoiceAddRs invoiceRs(&invoice);
    FillRet<InvoiceKind>(invoiceRs, "T-100", Fill::InOrder);
    ASSERT_TRUE(invoiceRs.AddMacroDefinitions());

    struct Row {
        const char* use;
        const char* expected;
    };
    // An unknown name is no error. ExpandAllMacros still returns true, the request stays valid,
    // and the text that was parsed is kept.
    for (const Row& row : {Row{"Inv1:TxnID", "T-100"}, Row{"Nobody:TxnID", "PARSED"}}) {
        SCOPED_TRACE(row.use);
        VDNReceivePaymentAddRq rq;
        Parse(PaymentXml(row.use), rq);
        // Parsing only notes the use. The field keeps its own text until ExpandAllMacros is
        // called, even if the name is already registered.
        EXPECT_EQ(AppliedTxnID(rq), "PARSED");
        // Has to be copied before the original is expanded: it then has the parsed text, and its
        // own later expansion shows that the noted use was not taken along.
        VDNReceivePaymentAddRq copy(rq);

        EXPECT_TRUE(rq.ExpandAllMacros());
        EXPECT_EQ(AppliedTxnID(rq), row.expected);
        EXPECT_TRUE(rq.IsValid());

        EXPECT_TRUE(copy.ExpandAllMacros());
        EXPECT_EQ(AppliedTxnID(copy), "PARSED") << "a copy carries no uses";
    }
}

// A host's own parser may hand a use whose name holds a NUL; the name is all
// of its bytes, so it does not expand to what the name before the NUL does.
TEST_F(SalesMacroUseTest, AUseWhoseNameHoldsANulDoesNotExpand) {
    // Reg is the part before the NUL in the rows below. If a lookup stopped at the NUL it would
    // find this definition and give T-REG where PARSED is expected.
    ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string("Reg"), zem_string("T-REG")));
    struct Row {
        std::string use;
        const char* expected;
    };
    // The lengths are given because a string made from the literal alone would end at the NUL and
    // be just Reg. They count every byte: three letters, the NUL and x make 5; three letters, the
    // NUL and the six characters of :TxnID make 10.
    const Row rows[] = {
        {"Reg", "T-REG"},
        {std::string("Reg\0x", 5), "PARSED"},
        {std::string("Reg\0:TxnID", 10), "PARSED"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.use.c_str());
        VDNReceivePaymentAddRq rq;
        // The callbacks are called by hand, in the order a parser would use: open the two
        // aggregates, give the element its text, then the use, and close the inner aggregate
        // before the outer one.
        SAXParseable* add = rq.HandleAggregate(TAG_ReceivePaymentAdd);
        ASSERT_NE(nullptr, add);
        SAXParseable* applied = add->HandleAggregate(TAG_AppliedToTxnAdd);
        ASSERT_NE(nullptr, applied);
        zemtest::Feed(*applied, TAG_TxnID, "PARSED");
        // Built from data and size, as a conversion through c_str would drop what follows the NUL.
        const zem_string use(row.use.data(), static_cast<int>(row.use.size()));
        applied->HandleAttribute(TAG_useMacro, &use);
        applied->HandleEnd(TAG_AppliedToTxnAdd);
        add->HandleEnd(TAG_ReceivePaymentAdd);
        EXPECT_TRUE(rq.ExpandAllMacros());
        EXPECT_EQ(AppliedTxnID(rq), row.expected);
    }
}

// =============================================================================
// Validation order
// =============================================================================

TEST_F(SalesTest, InvoiceAddReportsTheTextBeforeTheAmount) {
    const std::string longRef = "<RefNumber>" + std::string(Repeat('r', 12).c_str()) + "</RefNumber>";
    const std::string badAmount = "<Tax1Total>abc</Tax1Total>";
    // Expects feeding to succeed for bad values too: text and amounts are judged by IsValid and
    // not while parsing. The request is returned by pointer so that it can be examined after the
    // lambda ends.
    auto parsed = [](const std::string& body) {
        std::unique_ptr<VDNInvoiceAddRq> rq(new VDNInvoiceAddRq);
        std::string error;
        EXPECT_TRUE(zemhost::FeedElement("<InvoiceAddRq><InvoiceAdd>" + body + "</InvoiceAdd></InvoiceAddRq>",
                                         *rq, &error))
            << error;
        return rq;
    };
    // Each fault is first seen alone, to learn its code. The request with both faults can then be
    // compared with them, without the test having to name any code.
    auto textOnly = parsed(longRef);
    auto amountOnly = parsed(badAmount);
    auto both = parsed(longRef + badAmount);
    EXPECT_FALSE(textOnly->IsValid());
    EXPECT_FALSE(amountOnly->IsValid());
    EXPECT_FALSE(both->IsValid());
    Reported text = Report(*textOnly), amount = Report(*amountOnly), combined = Report(*both);
    EXPECT_NE(text.code, 0);
    EXPECT_NE(amount.code, 0);
    // If the two faults had the same code, the comparison below could not tell which of them was
    // reported.
    EXPECT_NE(text.code, amount.code);
    EXPECT_EQ(combined.code, text.code);
    EXPECT_EQ(combined.param1, text.param1);
    EXPECT_EQ(combined.param2, text.param2);
}

}  // namespace

// --- the transaction query shape ------------------------------------------------

TEST(SalesQueryShape, EachQueryTakesItsOwnFiltersAndFlags) {
    struct Row {
        const char* query;  // request element
        const char* body;   // what the request holds
        // Failed takes the status code, the offending value and the field. Refused and Skipped are
        // different ends for something the query does not take: a plain element such as PaidStatus
        // on a sales order refuses the request, while an unexpected aggregate is passed over with
        // a warning.
        Outcome expected;
    };
    const Row rows[] = {
        // Every query: identifiers, any length of reference number, a cap of at least one.
        {"InvoiceQueryRq", "<TxnID>1-2</TxnID><RefNumber>A-VERY-LONG-REFERENCE-NUMBER</RefNumber>", Outcome()},
        {"SalesOrderQueryRq", "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"ChargeQueryRq", "<MaxReturned>1</MaxReturned>", Outcome()},
        // The paid status belongs to invoices only, and is an enumeration.
        {"InvoiceQueryRq", "<PaidStatus>PaidOnly</PaidStatus>", Outcome()},
        {"InvoiceQueryRq", "<PaidStatus>Unpaid</PaidStatus>", Failed(3110, "Unpaid", "PaidStatus")},
        {"SalesOrderQueryRq", "<PaidStatus>PaidOnly</PaidStatus>", Refused()},
        // Flags: linked transactions where the kind has them, line items where it has lines.
        {"InvoiceQueryRq", "<IncludeLineItems>true</IncludeLineItems><IncludeLinkedTxns>1</IncludeLinkedTxns>",
         Outcome()},
        {"SalesOrderQueryRq", "<IncludeLinkedTxns>maybe</IncludeLinkedTxns>",
         Failed(3010, "maybe", "IncludeLinkedTxns")},
        {"ReceivePaymentQueryRq", "<IncludeLineItems>true</IncludeLineItems>", Outcome()},
        {"ReceivePaymentQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Refused()},
        {"SalesReceiptQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Refused()},
        {"ChargeQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Outcome()},
        {"ChargeQueryRq", "<IncludeLineItems>true</IncludeLineItems>", Refused()},
        // Filters: the sales order query selects by no account, so an account
        // filter is an unexpected child, skipped with a warning.
        {"InvoiceQueryRq", "<AccountFilter><FullName>Receivables</FullName></AccountFilter>", Outcome()},
        {"SalesOrderQueryRq", "<AccountFilter><FullName>Receivables</FullName></AccountFilter>",
         Skipped("SalesOrderQueryRq")},
        {"CreditMemoQueryRq", "<TxnDateRangeFilter><DateMacro>ThisDecade</DateMacro></TxnDateRangeFilter>",
         Failed(3110, "ThisDecade", "DateMacro")},
        // Owners are GUIDs, and the last one that is not is reported.
        {"EstimateQueryRq", "<OwnerID>{ab}</OwnerID><OwnerID>0</OwnerID>", Failed(3065, "{ab}", "OwnerID")},
    };
    // Summed over all rows, so that an extra warning from a row that should be silent is noticed
    // as well.
    std::size_t logged = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " " + row.body);
        const Outcome out = RunRequest(row.query, row.body, "", Expansion::None);
        EXPECT_EQ(out, row.expected);
        logged += out.logged;
    }
    EXPECT_EQ(logged, 1u);  // the skipped filter's warning only
}

// A request's definitions are those its current aggregate and that
// aggregate's lines made. One cleaned, assigned to or handed a second
// defMacro leaves what it added, and each name registers the identifier of
// the object that defined it, until the request replaces its aggregate or is
// initialised.
TEST(SalesMacroRoadLentMap, DefinitionsStayUntilTheRequestEmptiesItsMap) {
    // The definitions are Head at place 0 for the header and Line2 at place 2 for the second line.
    // This test has no fixture, so it clears the registry itself before each row and at the end.
    const std::string xml = InvoiceXml(" defMacro=\"Head:TxnID\"", " defMacro=\"Line2:TxnLineID\"");
    auto line2 = [](VDNInvoiceAddRq& rq) {
        // The cast is unchecked and depends on the layout of the XML: place 2 is a line, whereas
        // place 1 is a group and would make it invalid.
        return static_cast<VDNInvoiceLineAdd*>(rq.GetInvoiceAdd()->GetTxnLineBaseAdd(2));
    };
    auto define = [](auto* object, const char* text) {
        const zem_string defMacro(text);
        object->SetDefMacro(&defMacro);
    };
    // The starting state, and what must be left in the rows whose change may not touch the map.
    const std::set<std::string> parsed = {"TxnID:InvoiceAdd:0=Head", "TxnLineID:InvoiceLineAdd:2=Line2"};
    // FillRet numbers the result's lines as the request does, so Head gets the result's T-9 and
    // Line2 gets L-2.
    const std::map<std::string, std::string> registered = {{"Head", "T-9"}, {"Line2", "L-2"}};
    const std::map<std::string, std::string> none = {{"Head", "<undefined>"}, {"Line2", "<undefined>"}};
    struct Row {
        const char* label;
        // Applied after parsing and before the response exists, so that the response registers
        // whatever the change has left in the map.
        std::function<void(VDNInvoiceAddRq&)> act;
        std::set<std::string> left;
        std::map<std::string, std::string> expanded;  // name: what it registered
        int code;                                      // the request's status
    };
    const Row rows[] = {
        {"untouched", [](VDNInvoiceAddRq&) {}, parsed, registered, 0},
        {"the header cleaned", [](VDNInvoiceAddRq& rq) { rq.GetInvoiceAdd()->Clean(); }, parsed, registered, 0},
        // The lines it held are replaced by copies, which define nothing.
        {"the header assigned a copy", [](VDNInvoiceAddRq& rq) {
             // The copy is a local and is destroyed at the end of the lambda, so the definitions
             // that remain cannot depend on it.
             VDNInvoiceAdd copy(*rq.GetInvoiceAdd());
             *rq.GetInvoiceAdd() = copy;
         }, parsed, registered, 0},
        {"the line cleaned", [&](VDNInvoiceAddRq& rq) { line2(rq)->Clean(); }, parsed, registered, 0},
        {"a second defMacro on the header",
         [&](VDNInvoiceAddRq& rq) { define(rq.GetInvoiceAdd(), "Again:TxnID"); },
         {"TxnID:InvoiceAdd:0=Head", "TxnID:InvoiceAdd:0=Again", "TxnLineID:InvoiceLineAdd:2=Line2"},
         {{"Head", "T-9"}, {"Again", "T-9"}, {"Line2", "L-2"}}, 0},
        {"a second defMacro on the line", [&](VDNInvoiceAddRq& rq) { define(line2(rq), "Again:TxnLineID"); },
         {"TxnID:InvoiceAdd:0=Head", "TxnLineID:InvoiceLineAdd:2=Line2", "TxnLineID:InvoiceLineAdd:2=Again"},
         {{"Head", "T-9"}, {"Line2", "L-2"}, {"Again", "L-2"}}, 0},
        // A refused name adds nothing, and takes nothing out.
        {"a second defMacro on the header, refused", [&](VDNInvoiceAddRq& rq) {
             // Head is in no registry at this point; it is refused because the request's own map
             // already has it. The request then reports 9100, and both earlier definitions still
             // register.
             define(rq.GetInvoiceAdd(), "Head:TxnID");
         }, parsed, registered, 9100},
        {"a second InvoiceAdd element", [](VDNInvoiceAddRq& rq) {
             Parse("<InvoiceAddRq><InvoiceAdd defMacro=\"Next:TxnID\"><RefNumber>8</RefNumber></InvoiceAdd>"
                   "</InvoiceAddRq>", rq);
         }, {"TxnID:InvoiceAdd:0=Next"}, {{"Next", "T-9"}, {"Head", "<undefined>"}, {"Line2", "<undefined>"}}, 0},
        {"the header replaced by the host", [](VDNInvoiceAddRq& rq) {
             VDNInvoiceAdd other;
             // The new aggregate defines nothing, so the map ends up empty: replacing the
             // aggregate also drops what the old one and its lines had recorded.
             rq.SetInvoiceAdd(&other);
         }, {}, none, 0},
        {"the request initialised", [](VDNInvoiceAddRq& rq) { rq.InitData(); }, {}, none, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Registry()->Clear();
        VDNInvoiceAddRq rq;
        Parse(xml, rq);
        row.act(rq);
        EXPECT_EQ(row.left, Entries(rq.GetMacroMap()));
        // Names refused after parsing count as well, which is why this is read after the change
        // and not before it.
        EXPECT_EQ(row.code, zemtest::Failure(rq).code);
        VDNInvoiceAddRs rs(&rq);
        FillRet<InvoiceKind>(rs, "T-9", Fill::InOrder);
        // True in every row, also where the map is empty, because the response has a result and no
        // definition is left without an identifier.
        EXPECT_TRUE(rs.AddMacroDefinitions());
        for (const auto& name : row.expanded) EXPECT_EQ(name.second, Expanded(name.first.c_str())) << name.first;
    }
    Registry()->Clear();
}
