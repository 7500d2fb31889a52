// Purchases and banking: the macro road through deposits (with their
// cash-back part), journal entries, bill payments and the expense lines of
// vendor credits, bills, checks and card charges and credits; macro uses on
// deposit lines and payment applications; the line lists that keep document
// order, also through the transaction modify base; the payables account
// reference; the filters and flags the purchase queries take; and what a
// failing inventory adjustment reports.

#include "capture.h"
#include "macro_map.h"
#include "registry.h"
#include "request_outcome.h"
#include "sax_driver.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/purchases.h>
#include <zemmorlax/sales.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using zemtest::AssertCapture;
using zemtest::BeginCalls;
using zemtest::Built;
using zemtest::Entries;
using zemtest::Expanded;
using zemtest::Expansion;
using zemtest::Failed;
using zemtest::IDs;
using zemtest::JournalLineBases;
using zemtest::ForKind;
using zemtest::LogCapture;
using zemtest::Outcome;
using zemtest::Parse;
using zemtest::RecordingWriter;
using zemtest::Refused;
using zemtest::Registry;
using zemtest::Repeat;
using zemtest::TxnLineBaseAdds;
using zemtest::TxnLineBaseMods;
using zemtest::Report;
using zemtest::Reported;
using zemtest::RunRequest;
using zemtest::Skipped;

namespace {

// Puts one definition into the registry outside any request, so a row can start with a name
// already taken or with a value for macro uses to read. The argument order is field, name,
// identifier. ASSERT_TRUE in a void helper returns from this helper alone: the calling test goes
// on with the name undefined, so a failure here usually shows up again in that test's later
// expectations.
void Define(const char* field, const char* name, const char* id) {
    ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string(field), zem_string(name), zem_string(id))) << name;
}

// Gives the parser's verdict back instead of failing the test, so it serves cases that expect a
// refusal as well as those that wrap it in ASSERT_TRUE. The error text is dropped; a test that
// needs to print the reason has to call FeedElement itself, as RunHeader does.
bool Feeds(const std::string& xml, SAXParseable& target) {
    std::string error;
    return zemhost::FeedElement(xml, target, &error);
}

// Keeps an unset value apart from one that is set but empty: a null pointer becomes a marker word
// in angle brackets, an empty string stays empty. The base-slot rows of the bill modify test
// compare against that marker, so the two places must change together.
std::string Text(const zem_string* value) { return value ? value->c_str() : "<null>"; }

// Null means no attribute, while an empty string still writes a defMacro attribute with empty
// text, which is a different case for the parser. The leading space is included so the result can
// follow an element name directly. The text goes in unescaped, so callers must pass names without
// quotes or markup characters.
std::string Attr(const char* defMacro) {
    return defMacro ? std::string(" defMacro=\"") + defMacro + "\"" : std::string();
}

using Expansions = std::vector<std::pair<const char*, const char*>>;

// Each pair is a macro name and the text it must expand to. A name that must not be defined is
// listed with the marker Expanded gives for undefined names, so one list can state both what was
// registered and what was not. EXPECT rather than ASSERT lets every wrong name of a row be
// reported.
void ExpectExpansions(const Expansions& expansions) {
    for (const auto& e : expansions) EXPECT_EQ(Expanded(e.first), e.second) << e.first;
}

// The registry outlives a single test, and a name left in it changes how later requests parse,
// since a taken name is refused. The fixture clears it on both sides of a test. SetUp runs once
// per test and not once per row, so loops that reuse names from row to row clear the registry
// again themselves.
class PurchaseTest : public ::testing::Test {
protected:
    void SetUp() override { Registry()->Clear(); }
    // Clearing afterwards as well keeps the last row's names away from tests of other fixtures in
    // the same process. TearDown also runs when the test body left early through a fatal
    // assertion.
    void TearDown() override { Registry()->Clear(); }
};

// =============================================================================
// Header definitions of every purchase add
// =============================================================================

struct HeaderOutcome {
    // Entries are written as field, kind and sequence joined by colons, then an equals sign and
    // the macro name. A header definition Hd1:TxnID on a BillAdd reads TxnID:BillAdd:0=Hd1.
    std::set<std::string> keys;
    bool requiresBuilding = false;
    bool valid = false;
    Reported report;
    // Tells an add that reported nothing apart from an add that was not there, because addReport
    // holds its default in both cases. The refusal test asserts this before it looks at addReport.
    bool hasAdd = false;
    Reported addReport;
    bool copyValid = false, assignedValid = false;
    Reported copyReport;
    // Three answers from the same response, in the order the calls are made. They build on one
    // another: an early attempt that left something behind in the registry would change the last
    // answer.
    bool registeredWithoutResult = false, registeredWithoutTxnID = false, registeredWithResult = false;
    std::vector<std::string> logged;  // "source: message", while registering
};

// Parses xml, then registers three times: without a result, with a result
// that has no TxnID yet, and once it has TxnID T-9. beforeRegistration runs
// between parsing and registering.
template <class Rq, class Rs, class Add, class Ret>
HeaderOutcome RunHeader(const std::string& xml, Add* (Rq::*get)() const, Ret* (Rs::*create)(),
                        const std::function<void()>& beforeRegistration) {
    HeaderOutcome out;
    Rq rq;
    std::string error;
    EXPECT_TRUE(zemhost::FeedElement(xml, rq, &error)) << error << "\n" << xml;
    // Everything down to the add's report is read before any copy or response exists, so these
    // values reflect parsing and validation and nothing that registration does later.
    out.keys = Entries(rq.GetMacroMap());
    out.requiresBuilding = rq.RequiresResponseBuilding();
    out.valid = rq.IsValid();
    out.report = Report(rq);
    if (Add* add = (rq.*get)()) {
        out.hasAdd = true;
        out.addReport = Report(*add);
    }
    // Copy construction and assignment are separate code paths, so both are exercised. The copies
    // are made after the source has been validated and asked for its report, which means they are
    // copies of a request that has already been checked. The assigned one starts as a default
    // request and has to take over the refusal as well.
    Rq copy(rq);
    out.copyValid = copy.IsValid();
    out.copyReport = Report(copy);
    Rq assigned;
    assigned = rq;
    out.assignedValid = assigned.IsValid();
    // An empty std::function tests false, so callers pass empty braces when nothing is to happen
    // here. The position matters: the name was free while the request was parsed and validated,
    // and a definition made now is first met when the result registers.
    if (beforeRegistration) beforeRegistration();
    // Declared only after parsing, validation and the hook, so that the captured entries stem from
    // building the response and from the three registration attempts.
    LogCapture log;
    // The response is built on the address of the request, so the request must stay alive as long
    // as the response is used. Declaring rq first ensures that, since locals are destroyed in
    // reverse order.
    Rs rs(&rq);
    out.registeredWithoutResult = rs.AddMacroDefinitions();
    Ret* ret = (rs.*create)();
    // The result exists now but has no identifier yet. The attempt has to report false and must
    // not use up the name, otherwise the attempt after SetTxnID could not succeed.
    out.registeredWithoutTxnID = rs.AddMacroDefinitions();
    zem_string id("T-9");
    ret->SetTxnID(&id);
    out.registeredWithResult = rs.AddMacroDefinitions();
    for (const LogCapture::Entry& e : log.entries) out.logged.push_back(e.source + ": " + e.message);
    return out;
}

// Wraps body in the add aggregate (with attr) and its request.
std::string AddXml(const std::string& kind, const std::string& attr, const std::string& body) {
    // With kind BillAdd the outer element becomes BillAddRq and the inner one BillAdd. The
    // attribute text is put straight behind the inner element's name, so it has to begin with a
    // space or be empty.
    return "<" + kind + "Rq><" + kind + attr + ">" + body + "</" + kind + "></" + kind + "Rq>";
}

// Erases the four classes a purchase kind is made of, so that one table can hold kinds with
// unrelated types. The tests see just strings, an outcome and a yes or no; the classes themselves
// stay inside the two closures.
struct HeaderKind {
    std::string kind;  // the add aggregate's element name, the kind in its key
    std::function<HeaderOutcome(const std::string& attr, const std::function<void()>& beforeRegistration)> run;
    // Whether a result holding a TxnID takes a TxnID definition keyed for
    // kind at sequence "0".
    std::function<bool(const std::string& kind)> claims;
    // Cuts the last three letters, which are Add for every kind in the table: BillAdd has 7
    // letters, 7 - 3 = 4, leaving Bill. The log expectation needs this to spell the result class,
    // VDNBillRet, as the source of the message.
    std::string Stem() const { return kind.substr(0, kind.size() - 3); }
};

// All four classes are deduced from the two member pointers: get supplies the request and its add,
// create supplies the response and its result. A table row therefore names each class just once,
// and a wrong accessor name fails to compile instead of testing another kind.
template <class Rq, class Rs, class Add, class Ret>
HeaderKind MakeHeaderKind(const std::string& kind, const std::string& body, Add* (Rq::*get)() const,
                          Ret* (Rs::*create)()) {
    HeaderKind out;
    out.kind = kind;
    // Captures by value because the closure goes into a static table and runs long after this call
    // has returned. Body stays fixed per kind, while the attribute and the hook vary from test to
    // test.
    out.run = [kind, body, get, create](const std::string& attr, const std::function<void()>& before) {
        return RunHeader(AddXml(kind, attr, body), get, create, before);
    };
    // Nothing but the kind offered varies between calls. The result gets its TxnID first, since
    // without one it would decline even its own kind and the comparison would say nothing. Each
    // call offers the same macro name, so the caller clears the registry between calls; a name
    // left over from an accepted claim would already be taken.
    out.claims = [](const std::string& offered) {
        Ret ret;
        zem_string id("T-9"), field("TxnID"), kindText(offered.c_str()), sequence("0"), name("Claimed");
        ret.SetTxnID(&id);
        return ret.AddToMacroMap(&field, &kindText, &sequence, &name);
    };
    return out;
}

// Every purchase add that defines on its header.
const std::vector<HeaderKind>& HeaderKinds() {
    // Each add carries one simple field so that its body is not empty. The header tests make no
    // statement about that field, so either text serves where the kind accepts it.
    const std::string ref = "<RefNumber>1</RefNumber>", memo = "<Memo>m</Memo>";
    // Built on the first call and shared by all tests afterwards. The closures hold their own
    // copies of the kind and body strings, so they do not depend on the two locals above, which
    // end with this call.
    static const std::vector<HeaderKind> kinds = {
        MakeHeaderKind("VendorCreditAdd", ref, &VDNVendorCreditAddRq::GetVendorCreditAdd,
                       &VDNVendorCreditAddRs::CreateVendorCreditRet),
        MakeHeaderKind("PurchaseOrderAdd", ref, &VDNPurchaseOrderAddRq::GetPurchaseOrderAdd,
                       &VDNPurchaseOrderAddRs::CreatePurchaseOrderRet),
        MakeHeaderKind("InventoryAdjustmentAdd", memo, &VDNInventoryAdjustmentAddRq::GetInventoryAdjustmentAdd,
                       &VDNInventoryAdjustmentAddRs::CreateInventoryAdjustmentRet),
        MakeHeaderKind("TimeTrackingAdd", "<Duration>PT1H</Duration>", &VDNTimeTrackingAddRq::GetTimeTrackingAdd,
                       &VDNTimeTrackingAddRs::CreateTimeTrackingRet),
        MakeHeaderKind("DepositAdd", memo, &VDNDepositAddRq::GetDepositAdd, &VDNDepositAddRs::CreateDepositRet),
        MakeHeaderKind("JournalEntryAdd", ref, &VDNJournalEntryAddRq::GetJournalEntryAdd,
                       &VDNJournalEntryAddRs::CreateJournalEntryRet),
        MakeHeaderKind("BillAdd", ref, &VDNBillAddRq::GetBillAdd, &VDNBillAddRs::CreateBillRet),
        MakeHeaderKind("CheckAdd", ref, &VDNCheckAddRq::GetCheckAdd, &VDNCheckAddRs::CreateCheckRet),
        MakeHeaderKind("CreditCardChargeAdd", ref, &VDNCreditCardChargeAddRq::GetCreditCardChargeAdd,
                       &VDNCreditCardChargeAddRs::CreateCreditCardChargeRet),
        MakeHeaderKind("CreditCardCreditAdd", ref, &VDNCreditCardCreditAddRq::GetCreditCardCreditAdd,
                       &VDNCreditCardCreditAddRs::CreateCreditCardCreditRet),
        MakeHeaderKind("BillPaymentCheckAdd", ref, &VDNBillPaymentCheckAddRq::GetBillPaymentCheckAdd,
                       &VDNBillPaymentCheckAddRs::CreateBillPaymentCheckRet),
        MakeHeaderKind("BillPaymentCreditCardAdd", ref, &VDNBillPaymentCreditCardAddRq::GetBillPaymentCreditCardAdd,
                       &VDNBillPaymentCreditCardAddRs::CreateBillPaymentCreditCardRet),
    };
    return kinds;
}

// Adds nothing to the base fixture; it gives the macro tests a suite name of their own, by which
// they can be selected and reported.
class PurchaseMacroRoadTest : public PurchaseTest {};

// Follows one header definition from start to end for every kind. Parsing Hd1:TxnID records the
// name Hd1 for the field TxnID at sequence 0. The response then fails to register twice, for want
// of a result and for want of an identifier, and once TxnID is T-9 the name Hd1 expands to T-9.
TEST_F(PurchaseMacroRoadTest, HeaderDefinitionsRegisterTheResultsTxnID) {
    for (const HeaderKind& kind : HeaderKinds()) {
        SCOPED_TRACE(kind.kind);
        // Every kind uses the same name Hd1. Without this clear the second kind would find the
        // name defined by the first and be refused while parsing.
        Registry()->Clear();
        HeaderOutcome out = kind.run(" defMacro=\"Hd1:TxnID\"", {});
        EXPECT_EQ(out.keys, (std::set<std::string>{"TxnID:" + kind.kind + ":0=Hd1"}));
        EXPECT_TRUE(out.requiresBuilding);
        EXPECT_TRUE(out.valid);
        EXPECT_FALSE(out.report.answered);
        EXPECT_TRUE(out.copyValid);
        EXPECT_TRUE(out.assignedValid);
        // The two early attempts answer false yet leave the name free, which is what lets the
        // third attempt succeed with the same map entry.
        EXPECT_FALSE(out.registeredWithoutResult);
        EXPECT_FALSE(out.registeredWithoutTxnID) << "a result without its TxnID";
        EXPECT_TRUE(out.registeredWithResult);
        EXPECT_TRUE(out.logged.empty()) << "an unmet condition is not logged";
        EXPECT_EQ(Expanded("Hd1"), "T-9");
    }
}

// A refused name has to have the same effect everywhere: nothing enters the map, the request is
// invalid, and the request, its add and both kinds of copy report the same code and text. The
// refused text is the full attribute, field part included, and there is no second parameter
// because no element is involved.
TEST_F(PurchaseMacroRoadTest, RefusedHeaderNames) {
    struct Row {
        std::string attr;
        int code;
        // Whether Hd1 is put into the registry before parsing. That is what makes the first row's
        // otherwise well-formed name unacceptable; the other two names are refused on their own
        // text.
        bool predefine;
    };
    // Three ways for a name to fail, each with its own code: a name that is already defined gives
    // 9100, a name of 65 letters gives 9101, and a name that starts with a digit gives 9102.
    const std::vector<Row> rows = {
        {"Hd1:TxnID", 9100, true},
        {std::string(Repeat('a', 65).c_str()) + ":TxnID", 9101, false},
        {"9x:TxnID", 9102, false},
    };
    for (const HeaderKind& kind : HeaderKinds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(kind.kind + " " + row.attr);
            Registry()->Clear();
            // Has to come after the clear and before the request is parsed, because the clash is
            // found while parsing: the row expects an empty map and not a failed registration.
            if (row.predefine) Define("TxnID", "Hd1", "OLD");
            HeaderOutcome out = kind.run(" defMacro=\"" + row.attr + "\"", {});
            EXPECT_TRUE(out.keys.empty());
            EXPECT_FALSE(out.requiresBuilding);
            EXPECT_FALSE(out.valid);
            EXPECT_TRUE(out.report.answered);
            EXPECT_EQ(out.report.code, row.code);
            EXPECT_EQ(out.report.param1, row.attr);
            EXPECT_EQ(out.report.param2, "");
            ASSERT_TRUE(out.hasAdd);
            EXPECT_EQ(out.addReport.code, row.code);
            EXPECT_EQ(out.addReport.param1, row.attr);
            EXPECT_FALSE(out.copyValid) << "a copy of a refused request";
            EXPECT_EQ(out.copyReport.code, row.code);
            EXPECT_EQ(out.copyReport.param1, row.attr);
            EXPECT_EQ(out.copyReport.param2, "");
            EXPECT_FALSE(out.assignedValid) << "an assigned copy of a refused request";
            // True here means that no entry failed, not that something was registered. With an
            // empty map the response has nothing to do, even though the request is invalid.
            EXPECT_TRUE(out.registeredWithResult) << "the map stayed empty";
            // In the first row the earlier definition must still read OLD after the refusal. In
            // the other rows Hd1 was not defined at all, and no remnant of the refused text may
            // appear under it.
            EXPECT_EQ(Expanded("Hd1"), row.predefine ? "OLD" : "<undefined>");
        }
    }
}

// A name defined elsewhere between parsing and registration: the registry
// refuses it, the result logs that, and the earlier definition stands.
TEST_F(PurchaseMacroRoadTest, ANameTakenBeforeRegistrationIsLoggedAndKept) {
    // Unlike the refused names above, the clash comes after the request has been accepted, so the
    // request stays valid and it is the response that answers false.
    for (const HeaderKind& kind : HeaderKinds()) {
        SCOPED_TRACE(kind.kind);
        Registry()->Clear();
        // The hook runs between parsing and registering. The request has already taken up Hd1, yet
        // Define's own assertion requires the registry to accept a definition under that name, so
        // taking up a name while parsing does not block others from defining it.
        HeaderOutcome out = kind.run(" defMacro=\"Hd1:TxnID\"", [] { Define("TxnID", "Hd1", "OTHER"); });
        EXPECT_TRUE(out.valid);
        EXPECT_FALSE(out.registeredWithResult);
        // One message is expected although registration is tried three times: the first two
        // attempts lack the result or its TxnID and do not get as far as offering the name to the
        // registry.
        EXPECT_EQ(out.logged,
                  (std::vector<std::string>{"VDN" + kind.Stem() + "Ret::AddToMacroMap: Invalid macro definition"}));
        EXPECT_EQ(Expanded("Hd1"), "OTHER");
    }
}

// The twins (charge and credit, payment by check and by card) and every other
// kind: a result takes a definition of its own kind only.
TEST_F(PurchaseMacroRoadTest, EachResultClaimsOnlyItsOwnKind) {
    // Every ordered pair is tried, 12 results by 12 offered kinds, so 144 combinations of which
    // the 12 with equal names must be claimed. A result class that answered to its twin's kind
    // would show up in both directions.
    for (const HeaderKind& result : HeaderKinds()) {
        for (const HeaderKind& offered : HeaderKinds()) {
            SCOPED_TRACE(result.kind + " offered " + offered.kind);
            Registry()->Clear();
            EXPECT_EQ(result.claims(offered.kind), result.kind == offered.kind);
        }
    }
}

// =============================================================================
// Deposits: the deposit, its lines and its cash-back part define
// =============================================================================

// A deposit with an optional cash-back part (cashBack null: none) and one
// line per entry of lines, each naming a payment.
std::string DepositXml(const char* header, const char* cashBack, const std::vector<const char*>& lines) {
    // The date comes first so the deposit has content of its own even when it holds neither a
    // cash-back part nor lines. The header's attribute follows the rules of Attr: null leaves it
    // out.
    std::string xml = "<DepositAddRq><DepositAdd" + Attr(header) + "><TxnDate>2024-03-01</TxnDate>";
    // Three cases are told apart: null leaves the element out, an empty string writes it without
    // the attribute, and other text becomes its defMacro. The empty string is turned into null for
    // Attr, so this helper cannot write an empty defMacro on the cash-back part.
    if (cashBack)
        xml += "<CashBackInfoAdd" + Attr(*cashBack ? cashBack : nullptr) + "><Amount>5.00</Amount></CashBackInfoAdd>";
    // The position in the list is the line's number in the document, and it is also the sequence
    // its definition is keyed under: the entry at index 1 is recorded with sequence 1. A null
    // entry writes a line without the attribute, which still takes up a number.
    for (std::size_t i = 0; i < lines.size(); ++i)
        xml += "<DepositLineAdd" + Attr(lines[i]) + "><PaymentTxnID>PAY-" + std::to_string(i) +
               "</PaymentTxnID><Amount>10.00</Amount></DepositLineAdd>";
    return xml + "</DepositAdd></DepositAddRq>";
}

// The host's result, one letter per part: "B" the cash-back part (TxnLineID
// CB-1); "P" a line added through AddDepositLineRet for a payment (TxnID
// PT-k and TxnLineID DL-k); "L" an added line with a TxnLineID DL-k only;
// "p" a line made by Create (both identifiers).
void FillDeposit(VDNDepositAddRs& rs, const std::string& parts) {
    // For the parts BPL the result has TxnID D-1, a cash-back part CB-1, a line with PT-0 and
    // DL-0, and a line with DL-1 only. The numbers in the identifiers show which result line a
    // macro name was bound to.
    VDNDepositRet* ret = rs.CreateDepositRet();
    zem_string id("D-1");
    ret->SetTxnID(&id);
    // Counts deposit lines only. The cash-back branch leaves the loop turn before the increment,
    // so a B ahead of or between lines does not shift their numbers.
    int line = 0;
    for (char part : parts) {
        if (part == 'B') {
            zem_string cb("CB-1");
            ret->CreateCashBackInfoRet()->SetTxnLineID(&cb);
            continue;
        }
        zem_string txnID(("PT-" + std::to_string(line)).c_str()), lineID(("DL-" + std::to_string(line)).c_str());
        ++line;
        // A line made by Create is not numbered by the holder and keeps sequence 0, wherever it
        // stands. The rows use this to show that the place in the list alone does not make a line
        // answer to its number.
        if (part == 'p') {
            VDNDepositLineRet* created = ret->CreateDepositLineRet();
            created->SetTxnID(&txnID);
            created->SetTxnLineID(&lineID);
            continue;
        }
        VDNDepositLineRet added;
        // Without this identifier the line still exists at its number but cannot satisfy a
        // definition that names TxnID. The row with a PL result relies on that to make
        // registration fail for a reason other than a wrong number.
        if (part == 'P') added.SetTxnID(&txnID);
        added.SetTxnLineID(&lineID);
        ret->AddDepositLineRet(added);
    }
}

class DepositMacroRoadTest : public PurchaseTest {};

// Each row runs the whole road: parse, compare the map, check validity and report, fill a
// response, register, then look up the names. The map and the registration are checked separately
// because a definition can be recorded properly and still find nothing in the result to bind to.
TEST_F(DepositMacroRoadTest, Rows) {
    struct Row {
        const char* name;
        const char* header;
        const char* cashBack;  // null: no cash-back part; "": one without defMacro
        // One entry per deposit line, holding its defMacro text or null for a line that defines
        // nothing.
        std::vector<const char*> lines;
        const char* result;  // null: no result
        std::set<std::string> keys;
        bool registered;
        int code;
        Expansions expansions;
    };
    // A definition binds when a result part has the same kind and sequence and holds the field it
    // names. In the row with two lines made by Create, both result lines answer to 0: P0 is bound
    // by the first line to PT-0, while L1 is keyed under 1 and finds no taker, so registration as
    // a whole answers false.
    const std::vector<Row> rows = {
        {"no defMacro, with result", nullptr, "", {nullptr}, "BP", {}, true, 0, {}},
        {"header", "Dep:TxnID", "", {nullptr}, "BP", {"TxnID:DepositAdd:0=Dep"}, true, 0, {{"Dep", "D-1"}}},
        {"header, no result", "Dep:TxnID", nullptr, {}, nullptr, {"TxnID:DepositAdd:0=Dep"}, false, 0,
         {{"Dep", "<undefined>"}}},
        {"cash-back part", nullptr, "Cb:TxnLineID", {nullptr}, "BP", {"TxnLineID:CashBackInfoAdd:0=Cb"}, true, 0,
         {{"Cb", "CB-1"}}},
        {"line naming TxnID registers the payment's TxnID", nullptr, nullptr, {"P0:TxnID"}, "P",
         {"TxnID:DepositLineAdd:0=P0"}, true, 0, {{"P0", "PT-0"}}},
        {"line naming TxnLineID registers its TxnLineID", nullptr, nullptr, {"P0:TxnLineID"}, "P",
         {"TxnLineID:DepositLineAdd:0=P0"}, true, 0, {{"P0", "DL-0"}}},
        {"second line", nullptr, nullptr, {nullptr, "L1:TxnLineID"}, "PL", {"TxnLineID:DepositLineAdd:1=L1"}, true, 0,
         {{"L1", "DL-1"}}},
        {"every part", "Dep:TxnID", "Cb:TxnLineID", {"P0:TxnID", "L1:TxnLineID"}, "BPL",
         {"TxnID:DepositAdd:0=Dep", "TxnLineID:CashBackInfoAdd:0=Cb", "TxnID:DepositLineAdd:0=P0",
          "TxnLineID:DepositLineAdd:1=L1"},
         true, 0, {{"Dep", "D-1"}, {"Cb", "CB-1"}, {"P0", "PT-0"}, {"L1", "DL-1"}}},
        {"a result line without the TxnID the line names", nullptr, nullptr, {nullptr, "L1:TxnID"}, "PL",
         {"TxnID:DepositLineAdd:1=L1"}, false, 0, {{"L1", "<undefined>"}}},
        {"a field that names no identifier", nullptr, nullptr, {"P0:Memo"}, "P", {"Memo:DepositLineAdd:0=P0"}, false,
         0, {{"P0", "<undefined>"}}},
        {"cash-back naming TxnID, which its result lacks", nullptr, "Cb:TxnID", {}, "B",
         {"TxnID:CashBackInfoAdd:0=Cb"}, false, 0, {{"Cb", "<undefined>"}}},
        {"a result without its cash-back part", "Dep:TxnID", "Cb:TxnLineID", {"P0:TxnID"}, "P",
         {"TxnID:DepositAdd:0=Dep", "TxnLineID:CashBackInfoAdd:0=Cb", "TxnID:DepositLineAdd:0=P0"}, false, 0,
         {{"Dep", "D-1"}, {"Cb", "<undefined>"}, {"P0", "PT-0"}}},
        {"result lines made by Create keep \"0\"", nullptr, nullptr, {"P0:TxnID", "L1:TxnLineID"}, "pp",
         {"TxnID:DepositLineAdd:0=P0", "TxnLineID:DepositLineAdd:1=L1"}, false, 0,
         {{"P0", "PT-0"}, {"L1", "<undefined>"}}},
        {"refused line name", "Dep:TxnID", nullptr, {nullptr, "9x:TxnLineID"}, "PL", {"TxnID:DepositAdd:0=Dep"}, true,
         9102, {{"Dep", "D-1"}}},
        {"refused cash-back name", nullptr, "9x:TxnLineID", {"P0:TxnID"}, "BP", {"TxnID:DepositLineAdd:0=P0"}, true,
         9102, {{"P0", "PT-0"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        VDNDepositAddRq rq;
        Parse(DepositXml(row.header, row.cashBack, row.lines), rq);
        EXPECT_EQ(Entries(rq.GetMacroMap()), row.keys);
        // Any recorded definition obliges the host to build a response, since the identifiers can
        // only be taken from a result. A request whose only definitions were refused does not.
        EXPECT_EQ(rq.RequiresResponseBuilding(), !row.keys.empty());
        // A refused name on one line or on the cash-back part makes the whole request invalid, but
        // the well-formed definitions of the other parts stay in the map, as the two refusal rows
        // list them.
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        Reported report = Report(rq);
        EXPECT_EQ(report.code, row.code);
        // Both refusal rows use the same bad attribute text, so one literal serves for any row
        // with a code.
        EXPECT_EQ(report.param1, row.code != 0 ? "9x:TxnLineID" : "");

        VDNDepositAddRs rs(&rq);
        if (row.result) FillDeposit(rs, row.result);
        // One entry that cannot be bound makes the answer false but does not hold up the others.
        // In the row whose result lacks the cash-back part, Dep and P0 are still registered, and
        // Cb alone stays undefined.
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        ExpectExpansions(row.expansions);
    }
}

// =============================================================================
// Journal entries: debit and credit lines share one count
// =============================================================================

using JournalLines = std::vector<std::pair<char, const char*>>;  // 'D' or 'C', defMacro

// Writes the lines in the order given, mixing both kinds freely, because their shared position is
// what the tests are about. Amounts are all alike; lines are told apart by position and macro
// name.
std::string JournalXml(const char* header, const JournalLines& lines) {
    std::string xml = "<JournalEntryAddRq><JournalEntryAdd" + Attr(header) + "><RefNumber>J-1</RefNumber>";
    for (const auto& line : lines) {
        // Any letter other than D gives a credit line, so a mistyped letter in a row would not be
        // noticed here.
        const std::string tag = line.first == 'D' ? "JournalDebitLine" : "JournalCreditLine";
        xml += "<" + tag + Attr(line.second) + "><Amount>1.00</Amount></" + tag + ">";
    }
    return xml + "</JournalEntryAdd></JournalEntryAddRq>";
}

template <class Line>
Line JournalLine(const std::string& lineID) {
    // The line carries nothing but its identifier. That is enough to tell afterwards which line a
    // macro name was bound to, and it works for both line classes since each has SetTxnLineID.
    Line line;
    zem_string id(lineID.c_str());
    line.SetTxnLineID(&id);
    return line;
}

// One letter per line: "D"/"C" through the numbering Add members, "d"/"c"
// made by Create. Line k gets TxnLineID J-k.
template <class Holder>
void FillJournalLines(Holder& holder, const std::string& kinds) {
    // Works on a result and on an add alike, because both offer the same four members. Upper-case
    // letters go through the members that number a line by its place, lower-case ones through
    // Create, which leaves the number at 0. For DCD the lines get J-0, J-1 and J-2 and answer to
    // 0, 1 and 2.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string lineID = "J-" + std::to_string(i);
        zem_string id(lineID.c_str());
        // There is no default branch: an unknown letter adds no line but still uses up an index,
        // so the identifiers after it would no longer match the lines' places.
        switch (kinds[i]) {
        case 'D': holder.AddJournalDebitLine(JournalLine<VDNJournalDebitLine>(lineID)); break;
        case 'C': holder.AddJournalCreditLine(JournalLine<VDNJournalCreditLine>(lineID)); break;
        case 'd': holder.CreateJournalDebitLine()->SetTxnLineID(&id); break;
        case 'c': holder.CreateJournalCreditLine()->SetTxnLineID(&id); break;
        }
    }
}

class JournalEntryMacroRoadTest : public PurchaseTest {};

TEST_F(JournalEntryMacroRoadTest, Rows) {
    // Shared by the rows that keep the request the same and change only the result, so a
    // difference in the outcome can come from the result alone.
    const JournalLines allDefine = {{'D', "D0:TxnLineID"}, {'C', "C1:TxnLineID"}, {'D', "D2:TxnLineID"}};
    // The number in a key is the line's place among debit and credit lines together. The second
    // debit line is therefore keyed 2 and not 1, because the credit line between them took 1.
    const std::set<std::string> allKeys = {"TxnID:JournalEntryAdd:0=JE", "TxnLineID:JournalDebitLine:0=D0",
                                           "TxnLineID:JournalCreditLine:1=C1", "TxnLineID:JournalDebitLine:2=D2"};
    struct Row {
        const char* name;
        const char* header;
        JournalLines lines;
        const char* result;  // null: no result
        std::set<std::string> keys;
        bool registered;
        int code;
        Expansions expansions;
    };
    // The row filled credit first shows that kind and number must both match. For CDD the result
    // has a credit at 0 and debits at 1 and 2. D0 wants a debit at 0 and finds a credit, C1 wants
    // a credit at 1 and finds a debit, and only D2 meets a debit at 2, giving J-2.
    const std::vector<Row> rows = {
        {"debit, credit, debit", "JE:TxnID", allDefine, "DCD", allKeys, true, 0,
         {{"JE", "T-50"}, {"D0", "J-0"}, {"C1", "J-1"}, {"D2", "J-2"}}},
        {"only the credit line", nullptr, {{'D', nullptr}, {'C', "C1:TxnLineID"}, {'D', nullptr}}, "DCD",
         {"TxnLineID:JournalCreditLine:1=C1"}, true, 0, {{"C1", "J-1"}}},
        {"a credit after two debits is numbered 2",
         nullptr,
         {{'D', nullptr}, {'D', nullptr}, {'C', "C2:TxnLineID"}},
         "DDC",
         {"TxnLineID:JournalCreditLine:2=C2"},
         true,
         0,
         {{"C2", "J-2"}}},
        {"result filled credit first", "JE:TxnID", allDefine, "CDD", allKeys, false, 0,
         {{"JE", "T-50"}, {"D0", "<undefined>"}, {"C1", "<undefined>"}, {"D2", "J-2"}}},
        {"result lines made by Create keep \"0\"", "JE:TxnID", allDefine, "dcd", allKeys, false, 0,
         {{"JE", "T-50"}, {"D0", "J-0"}, {"C1", "<undefined>"}, {"D2", "<undefined>"}}},
        {"result with fewer lines", "JE:TxnID", allDefine, "DC", allKeys, false, 0,
         {{"JE", "T-50"}, {"D0", "J-0"}, {"C1", "J-1"}, {"D2", "<undefined>"}}},
        {"no result", "JE:TxnID", allDefine, nullptr, allKeys, false, 0,
         {{"JE", "<undefined>"}, {"D0", "<undefined>"}}},
        {"refused credit name", "JE:TxnID", {{'D', "D0:TxnLineID"}, {'C', "9x:TxnLineID"}, {'D', "D2:TxnLineID"}},
         "DCD", {"TxnID:JournalEntryAdd:0=JE", "TxnLineID:JournalDebitLine:0=D0", "TxnLineID:JournalDebitLine:2=D2"},
         true, 9102, {{"JE", "T-50"}, {"D0", "J-0"}, {"D2", "J-2"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        VDNJournalEntryAddRq rq;
        Parse(JournalXml(row.header, row.lines), rq);
        ASSERT_NE(rq.GetJournalEntryAdd(), nullptr);
        EXPECT_EQ(rq.GetJournalEntryAdd()->GetNumJournalLineBases(), static_cast<int>(row.lines.size()));
        EXPECT_EQ(Entries(rq.GetMacroMap()), row.keys);
        EXPECT_EQ(rq.RequiresResponseBuilding(), !row.keys.empty());
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        Reported report = Report(rq);
        EXPECT_EQ(report.code, row.code);
        EXPECT_EQ(report.param1, row.code != 0 ? "9x:TxnLineID" : "");

        VDNJournalEntryAddRs rs(&rq);
        if (row.result) {
            VDNJournalEntryRet* ret = rs.CreateJournalEntryRet();
            zem_string id("T-50");
            ret->SetTxnID(&id);
            // The result is filled only after the request was parsed and checked, as a host would
            // do it. Rows without a result skip this, and then even the header's name cannot be
            // registered.
            FillJournalLines(*ret, row.result);
        }
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        ExpectExpansions(row.expansions);
    }
}

// The adding members number an add built by the host the same way, so its
// lines answer to the place they took; Create and parsing do not.
TEST_F(JournalEntryMacroRoadTest, AddMembersNumberTheHostsAddToo) {
    struct Row {
        const char* name;
        // Builds the add under test. It works on an object supplied by the loop, so every row
        // starts from an empty add.
        std::function<void(VDNJournalEntryAdd&)> fill;
        std::vector<std::string> sequences;  // the number each line answers to
    };
    // The row cDC mixes both ways. The line made by Create keeps 0, and the two added lines get 1
    // and 2, because an added line is numbered by how many lines the add already holds, whoever
    // made them. Three lines made by Create all answer to 0.
    const std::vector<Row> rows = {
        {"debit, credit, debit added", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "DCD"); }, {"0", "1", "2"}},
        {"credit, credit added", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "CC"); }, {"0", "1"}},
        {"made by Create", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "dcd"); }, {"0", "0", "0"}},
        {"added after one made by Create", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "cDC"); },
         {"0", "1", "2"}},
        {"copied", [](VDNJournalEntryAdd& add) {
             // The source ends with this function, while the loop reads the lines afterwards, so
             // the assignment has to leave add with lines of its own that carry both their numbers
             // and their identifiers.
             VDNJournalEntryAdd source;
             FillJournalLines(source, "DCD");
             add = source;
         },
         {"0", "1", "2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        VDNJournalEntryAdd add;
        row.fill(add);
        ASSERT_EQ(add.GetNumJournalLineBases(), static_cast<int>(row.sequences.size()));
        for (int i = 0; i < add.GetNumJournalLineBases(); ++i) {
            VDNJournalLineBase* line = add.GetJournalLineBase(i);
            const std::string name = "N" + std::to_string(i);
            // The kind is taken from the line itself, so a mismatch can only come from the number.
            // The sequence 7 belongs to no line in these rows, whose highest number is 2.
            zem_string field("TxnLineID"), kind(line->GetID()), macro(name.c_str()), other("7");
            zem_string sequence(row.sequences[static_cast<std::size_t>(i)].c_str());
            // The wrong number goes first on purpose. Had the line accepted it, the name would be
            // defined already and the next claim with the proper number would meet a taken name.
            EXPECT_FALSE(line->AddToMacroMap(&field, &kind, &other, &macro)) << i;
            EXPECT_TRUE(line->AddToMacroMap(&field, &kind, &sequence, &macro)) << i;
            // The identifier shows that the name was bound to this very line and not to another
            // with the same kind and number, as the lines made by Create all answer to 0.
            EXPECT_EQ(Expanded(name.c_str()), "J-" + std::to_string(i));
        }
    }
}

// A result's lines are made by the default constructor when parsed: a
// defMacro on them has no map to go to. Nothing is recorded or reserved, so
// the names stay free for a later definition.
TEST_F(JournalEntryMacroRoadTest, ParsedResultLinesWithDefMacroRecordNothing) {
    VDNJournalEntryRet ret;
    Parse("<JournalEntryRet><TxnID>T-5</TxnID>"
          "<JournalDebitLine defMacro=\"D0:TxnLineID\"><TxnLineID>J-0</TxnLineID><Amount>1.00</Amount>"
          "</JournalDebitLine>"
          "<JournalCreditLine defMacro=\"C1:TxnLineID\"><TxnLineID>J-1</TxnLineID></JournalCreditLine>"
          "<JournalDebitLine defMacro=\"\"><TxnLineID>J-2</TxnLineID></JournalDebitLine>"
          "</JournalEntryRet>",
          ret);
    EXPECT_EQ(IDs<JournalLineBases>(ret),
              (std::vector<std::string>{"JournalDebitLine", "JournalCreditLine", "JournalDebitLine"}));
    // The casts rest on the order of kinds checked just above: a debit line at place 0 and a
    // credit line at place 1.
    auto* debit = static_cast<VDNJournalDebitLine*>(ret.GetJournalLineBase(0));
    auto* credit = static_cast<VDNJournalCreditLine*>(ret.GetJournalLineBase(1));
    // The attribute's text is kept on the line even though it has no effect, so a reader of the
    // result can still see what was written there.
    EXPECT_EQ(Text(debit->GetDefMacro()), "D0:TxnLineID");
    EXPECT_EQ(Text(credit->GetDefMacro()), "C1:TxnLineID");
    EXPECT_TRUE(debit->IsValid());
    EXPECT_TRUE(ret.IsValid());
    EXPECT_FALSE(Report(ret).answered);
    EXPECT_EQ(Expanded("D0"), "<undefined>");
    EXPECT_EQ(Expanded("C1"), "<undefined>");

    // Parsing a request with the same names is the real proof that nothing was reserved, since a
    // taken name would make it invalid. D0 now stands on the header and names TxnID instead of a
    // line identifier, so no trace of its earlier use may interfere.
    VDNJournalEntryAddRq rq;
    Parse(JournalXml("D0:TxnID", {{'D', nullptr}, {'C', "C1:TxnLineID"}}), rq);
    EXPECT_TRUE(rq.IsValid()) << "the names were never reserved";
    EXPECT_EQ(Entries(rq.GetMacroMap()),
              (std::set<std::string>{"TxnID:JournalEntryAdd:0=D0", "TxnLineID:JournalCreditLine:1=C1"}));
    VDNJournalEntryAddRs rs(&rq);
    // Hands the response the parsed result instead of one built by the host. Its lines were not
    // numbered on the way in, so they answer to 0 at every place.
    rs.SetJournalEntryRet(&ret);
    EXPECT_FALSE(rs.AddMacroDefinitions()) << "the parsed credit line kept \"0\" at place 1";
    // The header is bound independently of the lines, so D0 gets T-5 even though the registration
    // as a whole answered false on account of C1.
    EXPECT_EQ(Expanded("D0"), "T-5");
    EXPECT_EQ(Expanded("C1"), "<undefined>");
}

// =============================================================================
// Expense lines of vendor credits, bills, checks and card charges and credits:
// numbered among expense lines only
// =============================================================================

using PurchaseLines = std::vector<std::pair<const char*, const char*>>;  // element, defMacro

std::string PurchaseLineXml(const std::string& tag, const char* defMacro) {
    // Each element gets one field that suits it; any tag other than the expense and item lines is
    // treated as a group line and given a quantity. The Memo on an expense line and the Desc on an
    // item line are of no interest to the macro rows.
    std::string body = tag == "ExpenseLineAdd" ? "<Memo>m</Memo>" : tag == "ItemLineAdd" ? "<Desc>i</Desc>"
                                                                                         : "<Quantity>1</Quantity>";
    return "<" + tag + Attr(defMacro) + ">" + body + "</" + tag + ">";
}

// The add request of a purchase with lines, by the kind's stem ("Bill").
std::string PurchaseAddXml(const std::string& stem, const char* header, const PurchaseLines& lines) {
    // For the stem Bill this writes BillAddRq around BillAdd. Lines appear in the order given, so
    // a row can place item and group lines between expense lines and check that they do not move
    // the expense numbers.
    std::string xml = "<" + stem + "AddRq><" + stem + "Add" + Attr(header) + "><RefNumber>P-1</RefNumber>";
    for (const auto& line : lines) xml += PurchaseLineXml(line.first, line.second);
    return xml + "</" + stem + "Add></" + stem + "AddRq>";
}

// One letter per result line: "E" an expense line through AddExpenseLineRet
// (TxnLineID E-k, k counting expense lines), "e" one made by Create, "I" an
// item line, "G" an item group line.
template <class Ret>
void FillPurchaseRet(Ret& ret, const std::string& lines) {
    // Advances for expense lines only, whichever way they are made. For IGEIE the expense lines
    // get E-0 and E-1 although they stand at places 2 and 4 of the whole list.
    int expense = 0;
    for (char kind : lines) {
        // Made on every turn but used only for the two expense letters; its number is that of the
        // next expense line.
        zem_string id(("E-" + std::to_string(expense)).c_str());
        switch (kind) {
        case 'E': {
            VDNExpenseLineRet line;
            line.SetTxnLineID(&id);
            ret.AddExpenseLineRet(line);
            ++expense;
            break;
        }
        case 'e':
            ret.CreateExpenseLineRet()->SetTxnLineID(&id);
            ++expense;
            break;
        case 'I': {
            // All item lines share one identifier, because nothing in these tests binds to an item
            // line. An I-1 turning up under a macro name would mean that the wrong kind of line
            // had answered.
            zem_string itemID("I-1");
            VDNItemLineRet item;
            item.SetTxnLineID(&itemID);
            ret.AddItemLineRet(item);
            break;
        }
        case 'G': ret.AddItemGroupLineRet(VDNItemGroupLineRet()); break;
        }
    }
}

struct ExpenseOutcome {
    std::set<std::string> keys;
    bool valid = false;
    // Minus one means that the add was not found at all, which a count of zero would hide. The
    // second count covers the shared list of item and item group lines.
    int expenseLines = -1, itemLines = -1;
    bool registered = false;
};

// Hides the classes of one purchase with lines behind a function, as HeaderKind does for headers,
// so the same rows can run over all five kinds.
struct ExpenseKind {
    std::string stem;
    // Parses the add with the given header defMacro and lines, then registers
    // against a result with TxnID T-9 and the result lines (null: no result).
    std::function<ExpenseOutcome(const char* header, const PurchaseLines& lines, const char* result)> run;
};

// The two accessors fix all four classes, so the bodies below are written once for kinds that have
// no class in common here beyond their member names. A kind fits if its add counts expense lines
// and shared lines and its result has the members FillPurchaseRet uses.
template <class Rq, class Rs, class Add, class Ret>
ExpenseKind MakeExpenseKind(const std::string& stem, Add* (Rq::*get)() const, Ret* (Rs::*create)()) {
    // The stem and both member pointers are captured by value because the closure is stored in a
    // static table. Each run has its own request and response, so nothing but the registry passes
    // from one row to the next.
    return {stem, [stem, get, create](const char* header, const PurchaseLines& lines, const char* result) {
                ExpenseOutcome out;
                Rq rq;
                Parse(PurchaseAddXml(stem, header, lines), rq);
                out.keys = Entries(rq.GetMacroMap());
                out.valid = rq.IsValid();
                // If parsing left no add, the counts stay at minus one and the row fails on them
                // instead of dereferencing null.
                if (const Add* add = (rq.*get)()) {
                    out.expenseLines = add->GetNumExpenseLineAdds();
                    out.itemLines = add->GetNumTxnLineBaseAdds();
                }
                Rs rs(&rq);
                // With a null result the response stays empty. Registration is tried all the same,
                // and a row that has definitions must then get false.
                if (result) {
                    Ret* ret = (rs.*create)();
                    zem_string id("T-9");
                    ret->SetTxnID(&id);
                    FillPurchaseRet(*ret, result);
                }
                out.registered = rs.AddMacroDefinitions();
                return out;
            }};
}

const std::vector<ExpenseKind>& ExpenseKinds() {
    static const std::vector<ExpenseKind> kinds = {
        MakeExpenseKind("VendorCredit", &VDNVendorCreditAddRq::GetVendorCreditAdd,
                        &VDNVendorCreditAddRs::CreateVendorCreditRet),
        MakeExpenseKind("Bill", &VDNBillAddRq::GetBillAdd, &VDNBillAddRs::CreateBillRet),
        MakeExpenseKind("Check", &VDNCheckAddRq::GetCheckAdd, &VDNCheckAddRs::CreateCheckRet),
        MakeExpenseKind("CreditCardCharge", &VDNCreditCardChargeAddRq::GetCreditCardChargeAdd,
                        &VDNCreditCardChargeAddRs::CreateCreditCardChargeRet),
        MakeExpenseKind("CreditCardCredit", &VDNCreditCardCreditAddRq::GetCreditCardCreditAdd,
                        &VDNCreditCardCreditAddRs::CreateCreditCardCreditRet),
    };
    return kinds;
}

class PurchaseExpenseLineTest : public PurchaseTest {};

// Every row runs for every kind, so the numbering of expense lines is shown not to depend on the
// purchase around them. The number of an expense line is its place among expense lines; item and
// group lines neither take a number nor change one, in the request or in the result.
TEST_F(PurchaseExpenseLineTest, RowsForEveryKind) {
    struct Row {
        const char* name;
        const char* header;
        PurchaseLines lines;
        const char* result;  // null: no result
        std::set<std::string> keys;  // "%" for the kind's stem
        bool registered;
        Expansions expansions;
    };
    // Ten plain lines take the numbers 0 to 9, so the line appended next is the eleventh and is
    // keyed 10. This is the first number with two digits, where comparing only part of the text
    // could go wrong.
    PurchaseLines eleven(10, {"ExpenseLineAdd", nullptr});
    eleven.push_back({"ExpenseLineAdd", "E10:TxnLineID"});
    // Two rows use the eleven-line request. With eleven result lines, E10 finds number 10 and
    // becomes E-10. With two result lines, numbered 0 and 1, it must find nothing, so that a match
    // on the leading 1 of 10 would be noticed. In the interleaved row, the request has its expense
    // lines at places 0 and 2, the result at 2 and 4, yet both sides count 0 and 1.
    const std::vector<Row> rows = {
        {"an item line between does not count",
         nullptr,
         {{"ExpenseLineAdd", nullptr}, {"ItemLineAdd", nullptr}, {"ExpenseLineAdd", "E1:TxnLineID"}},
         "EIE",
         {"TxnLineID:ExpenseLineAdd:1=E1"},
         true,
         {{"E1", "E-1"}}},
        {"item and group lines first",
         nullptr,
         {{"ItemLineAdd", nullptr}, {"ItemGroupLineAdd", nullptr}, {"ExpenseLineAdd", "E0:TxnLineID"}},
         "IGE",
         {"TxnLineID:ExpenseLineAdd:0=E0"},
         true,
         {{"E0", "E-0"}}},
        {"header and two expense lines, result lines interleaved differently",
         "Hd:TxnID",
         {{"ExpenseLineAdd", "E0:TxnLineID"}, {"ItemLineAdd", nullptr}, {"ExpenseLineAdd", "E1:TxnLineID"}},
         "IGEIE",
         {"TxnID:%Add:0=Hd", "TxnLineID:ExpenseLineAdd:0=E0", "TxnLineID:ExpenseLineAdd:1=E1"},
         true,
         {{"Hd", "T-9"}, {"E0", "E-0"}, {"E1", "E-1"}}},
        {"expense, item, expense, group, item",
         "Hd:TxnID",
         {{"ExpenseLineAdd", nullptr},
          {"ItemLineAdd", nullptr},
          {"ExpenseLineAdd", "E1:TxnLineID"},
          {"ItemGroupLineAdd", nullptr},
          {"ItemLineAdd", nullptr}},
         "EIEGI",
         {"TxnID:%Add:0=Hd", "TxnLineID:ExpenseLineAdd:1=E1"},
         true,
         {{"Hd", "T-9"}, {"E1", "E-1"}}},
        {"result expense lines made by Create keep \"0\"",
         nullptr,
         {{"ExpenseLineAdd", "E0:TxnLineID"}, {"ExpenseLineAdd", "E1:TxnLineID"}},
         "ee",
         {"TxnLineID:ExpenseLineAdd:0=E0", "TxnLineID:ExpenseLineAdd:1=E1"},
         false,
         {{"E0", "E-0"}, {"E1", "<undefined>"}}},
        {"result without the second expense line",
         nullptr,
         {{"ExpenseLineAdd", nullptr}, {"ExpenseLineAdd", "E1:TxnLineID"}},
         "EI",
         {"TxnLineID:ExpenseLineAdd:1=E1"},
         false,
         {{"E1", "<undefined>"}}},
        {"a line naming TxnID, which expense lines lack",
         nullptr,
         {{"ExpenseLineAdd", "E0:TxnID"}},
         "E",
         {"TxnID:ExpenseLineAdd:0=E0"},
         false,
         {{"E0", "<undefined>"}}},
        {"the eleventh expense line answers to \"10\"", nullptr, eleven, "EEEEEEEEEEE",
         {"TxnLineID:ExpenseLineAdd:10=E10"}, true, {{"E10", "E-10"}}},
        {"\"10\" is matched whole, not by the second line", nullptr, eleven, "EE",
         {"TxnLineID:ExpenseLineAdd:10=E10"}, false, {{"E10", "<undefined>"}}},
        {"a header definition and no result", "Hd:TxnID", {{"ExpenseLineAdd", nullptr}}, nullptr,
         {"TxnID:%Add:0=Hd"}, false, {{"Hd", "<undefined>"}}},
    };
    for (const ExpenseKind& kind : ExpenseKinds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(kind.stem + ": " + row.name);
            Registry()->Clear();
            ExpenseOutcome out = kind.run(row.header, row.lines, row.result);
            EXPECT_EQ(out.keys, ForKind(row.keys, kind.stem));
            // Holds even for the row that names TxnID on an expense line. Parsing accepts any
            // field text there, and it only turns out at registration that the result line has no
            // such identifier to give.
            EXPECT_TRUE(out.valid);
            int expense = 0;
            // Adds a comparison result, 1 for an expense line and 0 for others. In the row with
            // expense, item, expense, group, item this gives 2, and the shared list must hold the
            // remaining 5 - 2 = 3.
            for (const auto& line : row.lines) expense += std::string(line.first) == "ExpenseLineAdd";
            EXPECT_EQ(out.expenseLines, expense);
            EXPECT_EQ(out.itemLines, static_cast<int>(row.lines.size()) - expense);
            EXPECT_EQ(out.registered, row.registered);
            ExpectExpansions(row.expansions);
        }
    }
}

// Of the purchase lines only the expense add line defines; every other one
// refuses the attribute, and the driver then refuses the whole request.
TEST_F(PurchaseExpenseLineTest, OtherPurchaseLinesRefuseDefMacro) {
    struct Row {
        const char* name;
        // Returns the request through its common base, so that requests of different classes fit
        // in one table. It is called once per row, giving each document a request that nothing was
        // parsed into before.
        std::function<std::unique_ptr<MsgSetRequest>()> make;
        std::string xml;
    };
    const std::vector<Row> rows = {
        {"ItemLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNVendorCreditAddRq); },
         PurchaseAddXml("VendorCredit", nullptr, {{"ItemLineAdd", "X1:TxnLineID"}})},
        {"ItemGroupLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNVendorCreditAddRq); },
         PurchaseAddXml("VendorCredit", nullptr, {{"ItemGroupLineAdd", "X1:TxnLineID"}})},
        {"ItemLineAdd of a bill", [] { return std::unique_ptr<MsgSetRequest>(new VDNBillAddRq); },
         PurchaseAddXml("Bill", nullptr, {{"ExpenseLineAdd", nullptr}, {"ItemLineAdd", "X1:TxnLineID"}})},
        {"ItemGroupLineAdd of a check", [] { return std::unique_ptr<MsgSetRequest>(new VDNCheckAddRq); },
         PurchaseAddXml("Check", nullptr, {{"ItemGroupLineAdd", "X1:TxnLineID"}})},
        {"ItemLineAdd of a card credit", [] { return std::unique_ptr<MsgSetRequest>(new VDNCreditCardCreditAddRq); },
         PurchaseAddXml("CreditCardCredit", nullptr, {{"ItemLineAdd", "X1:TxnLineID"}})},
        {"PurchaseOrderLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNPurchaseOrderAddRq); },
         "<PurchaseOrderAddRq><PurchaseOrderAdd><PurchaseOrderLineAdd defMacro=\"X1:TxnLineID\"><Desc>a</Desc>"
         "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>"},
        {"PurchaseOrderLineGroupAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNPurchaseOrderAddRq); },
         "<PurchaseOrderAddRq><PurchaseOrderAdd><PurchaseOrderLineGroupAdd defMacro=\"X1:TxnLineID\">"
         "<Quantity>1</Quantity></PurchaseOrderLineGroupAdd></PurchaseOrderAdd></PurchaseOrderAddRq>"},
        {"InventoryAdjustmentLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNInventoryAdjustmentAddRq); },
         "<InventoryAdjustmentAddRq><InventoryAdjustmentAdd><InventoryAdjustmentLineAdd defMacro=\"X1:TxnLineID\">"
         "<QuantityAdjustment><NewQuantity>1</NewQuantity></QuantityAdjustment></InventoryAdjustmentLineAdd>"
         "</InventoryAdjustmentAdd></InventoryAdjustmentAddRq>"},
        {"AppliedToTxnAdd of a bill payment",
         [] { return std::unique_ptr<MsgSetRequest>(new VDNBillPaymentCheckAddRq); },
         "<BillPaymentCheckAddRq><BillPaymentCheckAdd><AppliedToTxnAdd defMacro=\"X1:TxnID\"><TxnID>B-1</TxnID>"
         "</AppliedToTxnAdd></BillPaymentCheckAdd></BillPaymentCheckAddRq>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<MsgSetRequest> rq = row.make();
        // The row holds the request by its message base, while the driver needs the parsing
        // interface. The dynamic cast finds that interface or yields null, which is why the
        // assertion comes before the first use.
        SAXParseable* parse = dynamic_cast<SAXParseable*>(rq.get());
        ASSERT_NE(parse, nullptr);
        // Feeds is used because the refusal is what is wanted. The two checks after it make sure
        // that the attribute left neither a map entry nor a registered name behind before the
        // request was turned down.
        EXPECT_FALSE(Feeds(row.xml, *parse));
        EXPECT_TRUE(Entries(rq->GetMacroMap()).empty());
        EXPECT_EQ(Expanded("X1"), "<undefined>");
    }
}

// =============================================================================
// What a request's map keeps: the definitions its current aggregate made
// =============================================================================

// An aggregate cleaned, assigned to, replaced by its holder or handed a second
// defMacro leaves what it added, so a second defMacro or a second cash-back
// part adds an entry and both names register the one identifier; only the
// request empties its map, when it replaces its aggregate or is initialised.
TEST_F(PurchaseMacroRoadTest, DefinitionsStayUntilTheRequestEmptiesItsMap) {
    // Pairs a request document with the result that suits it, so a row cannot combine a bill
    // request with a deposit result.
    struct Document {
        std::string xml;
        std::function<void(MsgSetResponse&)> fill;  // the host's result
    };
    // The defining line is the second expense line with an item line before it, so its key carries
    // number 1 and the result must have two expense lines for E1 to be bound, to E-1.
    const std::string billXml =
        "<BillAddRq><BillAdd defMacro=\"Hd:TxnID\"><RefNumber>1</RefNumber>"
        "<ExpenseLineAdd><Memo>a</Memo></ExpenseLineAdd><ItemLineAdd><Desc>i</Desc></ItemLineAdd>"
        "<ExpenseLineAdd defMacro=\"E1:TxnLineID\"><Memo>b</Memo></ExpenseLineAdd></BillAdd></BillAddRq>";
    auto fillBill = [](MsgSetResponse& rs) {
        // The cast to a reference throws if the response is of another kind, so a mismatched
        // document ends the test at once instead of filling the wrong object.
        VDNBillRet* ret = dynamic_cast<VDNBillAddRs&>(rs).CreateBillRet();
        zem_string id("T-9");
        ret->SetTxnID(&id);
        FillPurchaseRet(*ret, "EIE");
    };
    const Document bill = {billXml, fillBill};
    // Cuts the closing tag of the request, which is 12 characters long, off the end and appends a
    // second bill followed by the same closing tag. The request then holds two bill elements one
    // after the other, each defining a name on its header.
    const Document secondBill = {
        billXml.substr(0, billXml.size() - std::string("</BillAddRq>").size()) +
            "<BillAdd defMacro=\"Hd2:TxnID\"><RefNumber>2</RefNumber></BillAdd></BillAddRq>",
        fillBill};
    const Document payment = {"<BillPaymentCheckAddRq><BillPaymentCheckAdd defMacro=\"Hd:TxnID\">"
                              "<RefNumber>1</RefNumber></BillPaymentCheckAdd></BillPaymentCheckAddRq>",
                              [](MsgSetResponse& rs) {
                                  zem_string id("T-9");
                                  auto& payment = dynamic_cast<VDNBillPaymentCheckAddRs&>(rs);
                                  payment.CreateBillPaymentCheckRet()->SetTxnID(&id);
                              }};
    // Only the deposit's own identifier and its cash-back part are needed, because none of the
    // deposit documents here has lines.
    auto fillDeposit = [](MsgSetResponse& rs) { FillDeposit(dynamic_cast<VDNDepositAddRs&>(rs), "B"); };
    const Document deposit = {DepositXml("Dep:TxnID", "Cb:TxnLineID", {}), fillDeposit};
    // Two cash-back elements inside one deposit. Both definitions are keyed alike, with field
    // TxnLineID and sequence 0, and differ only in the name.
    const Document twoCashBackParts = {
        "<DepositAddRq><DepositAdd><TxnDate>2024-03-01</TxnDate>"
        "<CashBackInfoAdd defMacro=\"Cb1:TxnLineID\"><Amount>5.00</Amount></CashBackInfoAdd>"
        "<CashBackInfoAdd defMacro=\"Cb2:TxnLineID\"><Amount>6.00</Amount></CashBackInfoAdd>"
        "</DepositAdd></DepositAddRq>",
        fillDeposit};

    auto billAdd = [](MsgSetRequest& rq) { return dynamic_cast<VDNBillAddRq&>(rq).GetBillAdd(); };
    auto paymentAdd = [](MsgSetRequest& rq) {
        return dynamic_cast<VDNBillPaymentCheckAddRq&>(rq).GetBillPaymentCheckAdd();
    };
    auto depositAdd = [](MsgSetRequest& rq) { return dynamic_cast<VDNDepositAddRq&>(rq).GetDepositAdd(); };
    // Generic, so the bill and the payment can share it. It stands for a host that sets a
    // definition on an add which already came from parsing and already has one.
    auto define = [](auto* object, const char* text) {
        const zem_string defMacro(text);
        object->SetDefMacro(&defMacro);
    };
    const std::set<std::string> billKeys = {"TxnID:BillAdd:0=Hd", "TxnLineID:ExpenseLineAdd:1=E1"};
    const Expansions billNames = {{"Hd", "T-9"}, {"E1", "E-1"}};
    const Expansions billGone = {{"Hd", "<undefined>"}, {"E1", "<undefined>"}};
    const std::set<std::string> paymentKeys = {"TxnID:BillPaymentCheckAdd:0=Hd"};
    const std::set<std::string> depositKeys = {"TxnID:DepositAdd:0=Dep", "TxnLineID:CashBackInfoAdd:0=Cb"};
    const Expansions depositNames = {{"Dep", "D-1"}, {"Cb", "CB-1"}};
    // One row changes the parsed request in a single way, then compares what is left in the map
    // and what the response registers from it.
    struct Row {
        const char* name;
        // A reference, so the documents above must outlive the rows; both are locals of this test
        // and the documents are declared first.
        const Document& document;
        // Runs after parsing and before the response is created, so the response sees the request
        // as this step left it.
        std::function<void(MsgSetRequest&)> act;
        std::set<std::string> left;
        Expansions expansions;  // after the response registered
    };
    // The rows fall into two groups. Steps taken on the add or its children, such as cleaning,
    // assigning or setting another defMacro, leave the earlier entries and at most add one. Steps
    // by which the request replaces or initialises its add empty the map: after the second bill
    // element just Hd2 is left, and E1 is gone with the first bill's lines.
    const std::vector<Row> rows = {
        {"untouched bill", bill, [](MsgSetRequest&) {}, billKeys, billNames},
        {"the bill cleaned", bill, [&](MsgSetRequest& rq) { billAdd(rq)->Clean(); }, billKeys, billNames},
        {"the bill assigned a copy", bill,
         [&](MsgSetRequest& rq) {
             // Goes through a separate copy, so the assignment has a real source and is not a
             // self-assignment.
             VDNBillAdd copy(*billAdd(rq));
             *billAdd(rq) = copy;
         },
         billKeys, billNames},
        {"the defining expense line cleaned", bill,
         [&](MsgSetRequest& rq) { billAdd(rq)->GetExpenseLineAdd(1)->Clean(); }, billKeys, billNames},
        {"the other expense line cleaned", bill,
         [&](MsgSetRequest& rq) { billAdd(rq)->GetExpenseLineAdd(0)->Clean(); }, billKeys, billNames},
        {"a second defMacro on the bill", bill, [&](MsgSetRequest& rq) { define(billAdd(rq), "Hd2:TxnID"); },
         {"TxnID:BillAdd:0=Hd", "TxnID:BillAdd:0=Hd2", "TxnLineID:ExpenseLineAdd:1=E1"},
         {{"Hd", "T-9"}, {"Hd2", "T-9"}, {"E1", "E-1"}}},
        {"a second bill element", secondBill, [](MsgSetRequest&) {}, {"TxnID:BillAdd:0=Hd2"},
         {{"Hd2", "T-9"}, {"Hd", "<undefined>"}, {"E1", "<undefined>"}}},
        {"the bill replaced by the host", bill,
         [](MsgSetRequest& rq) {
             // A fresh bill without any definition takes the place of the parsed one. The map must
             // end up empty even though the replacement brings nothing of its own.
             VDNBillAdd other;
             dynamic_cast<VDNBillAddRq&>(rq).SetBillAdd(&other);
         },
         {}, billGone},
        {"the bill request initialised", bill, [](MsgSetRequest& rq) { dynamic_cast<VDNBillAddRq&>(rq).InitData(); },
         {}, billGone},
        {"untouched payment", payment, [](MsgSetRequest&) {}, paymentKeys, {{"Hd", "T-9"}}},
        {"the payment cleaned", payment, [&](MsgSetRequest& rq) { paymentAdd(rq)->Clean(); }, paymentKeys,
         {{"Hd", "T-9"}}},
        {"the payment assigned a copy", payment,
         [&](MsgSetRequest& rq) {
             VDNBillPaymentCheckAdd copy(*paymentAdd(rq));
             *paymentAdd(rq) = copy;
         },
         paymentKeys, {{"Hd", "T-9"}}},
        {"a second defMacro on the payment", payment,
         [&](MsgSetRequest& rq) { define(paymentAdd(rq), "Hd2:TxnID"); },
         {"TxnID:BillPaymentCheckAdd:0=Hd", "TxnID:BillPaymentCheckAdd:0=Hd2"}, {{"Hd", "T-9"}, {"Hd2", "T-9"}}},
        {"the cash-back part cleaned", deposit,
         [&](MsgSetRequest& rq) { depositAdd(rq)->GetCashBackInfoAdd()->Clean(); }, depositKeys, depositNames},
        {"the cash-back part replaced by the host", deposit,
         [&](MsgSetRequest& rq) {
             // Here the replacement happens inside the deposit and the request itself is not
             // involved, so unlike a replaced bill it leaves the entry for Cb in the map.
             VDNCashBackInfoAdd other;
             depositAdd(rq)->SetCashBackInfoAdd(&other);
         },
         depositKeys, depositNames},
        {"a second cash-back part", twoCashBackParts, [](MsgSetRequest&) {},
         {"TxnLineID:CashBackInfoAdd:0=Cb1", "TxnLineID:CashBackInfoAdd:0=Cb2"}, {{"Cb1", "CB-1"}, {"Cb2", "CB-1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        const std::string& xml = row.document.xml;
        // Reads the request's element name from the document: in a text starting with BillAddRq in
        // angle brackets the closing bracket is at index 10, so 9 characters from index 1 are
        // taken. This works because the outer element has no attributes.
        const zemhost::RequestEntry* entry = zemhost::FindRequest(xml.substr(1, xml.find('>') - 1));
        ASSERT_NE(entry, nullptr);
        std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
        ASSERT_TRUE(Feeds(xml, *entry->parseable(*rq))) << xml;
        row.act(*rq);
        EXPECT_EQ(Entries(rq->GetMacroMap()), row.left);
        EXPECT_EQ(rq->RequiresResponseBuilding(), !row.left.empty());
        // Created after the row's step and declared after the request, so it is built on the
        // changed request and destroyed before it.
        std::unique_ptr<MsgSetResponse> rs = entry->createResponse(*rq);
        row.document.fill(*rs);
        // True in every row, also where the map was emptied: with no entries there is nothing that
        // could fail. The lookups that follow tell whether something was registered.
        EXPECT_TRUE(rs->AddMacroDefinitions());
        ExpectExpansions(row.expansions);
    }
}

// =============================================================================
// Line lists in document order
// =============================================================================

// The kinds of the item line list, then the memos of the expense lines.
template <class Add>
std::vector<std::string> PurchaseLinesSeen(const Add& add) {
    // Reads both lists of an add into one vector. For the mixed document it gives the three kinds
    // of the shared list in order and then e1;e2; as one last entry. That entry is present even
    // without expense lines, as an empty string, so the length of the vector depends on the shared
    // list alone.
    std::vector<std::string> out = IDs<TxnLineBaseAdds>(add);
    std::string memos;
    for (int i = 0; i < add.GetNumExpenseLineAdds(); ++i) memos += Text(add.GetExpenseLineAdd(i)->GetMemo()) + ";";
    out.push_back(memos);
    return out;
}

// The same, read through the transaction modify base.
std::vector<std::string> ModLinesSeen(const VDNTxnBaseMod& mod) {
    // Takes the base by reference, so all five accessors are called as the base declares them. A
    // bill modify that did not override one of them would show up here and not only where the
    // concrete class is used.
    std::vector<std::string> out = IDs<TxnLineBaseMods>(mod);
    std::string memos;
    for (int i = 0; i < mod.GetNumExpenseLineMods(); ++i) memos += Text(mod.GetExpenseLineMod(i)->GetMemo()) + ";";
    out.push_back(memos);
    return out;
}

// item, expense, group, expense, item: the expense lines go to their own
// list by tag, the others keep their order in the shared one.
std::string PurchaseMixedXml(const std::string& stem) {
    return "<" + stem + "AddRq><" + stem + "Add>"
           "<ItemLineAdd><Desc>i1</Desc></ItemLineAdd>"
           "<ExpenseLineAdd><Memo>e1</Memo></ExpenseLineAdd>"
           "<ItemGroupLineAdd><Quantity>1</Quantity></ItemGroupLineAdd>"
           "<ExpenseLineAdd><Memo>e2</Memo></ExpenseLineAdd>"
           "<ItemLineAdd><Desc>i2</Desc></ItemLineAdd>"
           "</" + stem + "Add></" + stem + "AddRq>";
}

struct MixedListRow {
    std::string name;
    // Run inside the test's loop and not while the table is built, so that expectations within it
    // are reported under the row's own trace.
    std::function<std::vector<std::string>()> seen;
    std::vector<std::string> expected;
};

// A purchase with lines: its add parsed, then copied and assigned, and its
// result built. The last argument only names the result's class.
template <class Rq, class Rs, class Add, class Ret>
std::vector<MixedListRow> PurchaseMixedRows(const std::string& stem, Add* (Rq::*get)() const, Ret* (Rs::*)()) {
    // The same order serves the parsed and the copied add: the shared list must read item, group,
    // item, as if the expense lines between them were not there, and the expense memos follow.
    const std::vector<std::string> order = {"ItemLineAdd", "ItemGroupLineAdd", "ItemLineAdd", "e1;e2;"};
    return {
        {stem + " add, parsed",
         [stem, get] {
             Rq rq;
             Parse(PurchaseMixedXml(stem), rq);
             const Add* add = (rq.*get)();
             // Returns a marker that matches no expected order when the add is absent, so the row
             // fails with a readable difference instead of a crash.
             return add ? PurchaseLinesSeen(*add) : std::vector<std::string>{"<no add>"};
         },
         order},
        {stem + " add, copied and assigned",
         [stem, get] {
             Rq rq;
             Parse(PurchaseMixedXml(stem), rq);
             if ((rq.*get)() == nullptr) return std::vector<std::string>{"<no add>"};
             // Chains the two ways of copying: the assigned add is made from a copy and not from
             // the parsed add. A line lost or reordered by either step shows in the final list.
             Add copied(*(rq.*get)());
             Add assigned;
             assigned = copied;
             // Copying the whole request has to copy the add and its lines too. Its lists are
             // compared with those of the assigned add, so all the ways of copying must agree.
             Rq rqCopy(rq);
             EXPECT_EQ(PurchaseLinesSeen(*(rqCopy.*get)()), PurchaseLinesSeen(assigned));
             return PurchaseLinesSeen(assigned);
         },
         order},
        {stem + " result, built: expense lines first, then the shared list in order",
         [] {
             Ret ret;
             // The lines are added as item, expense, group, expense, item. Written out, the two
             // expense lines come first and then item, group, item, which differs from the order
             // of adding and so shows that there are two lists.
             FillPurchaseRet(ret, "IEGEI");
             Ret copied(ret);
             EXPECT_EQ(Built(copied), Built(ret));
             // The first entry is the outer element itself; the X in the expected list is the name
             // Built writes when it is given none.
             return BeginCalls(Built(ret));
         },
         {"X", "ExpenseLineRet", "ExpenseLineRet", "ItemLineRet", "ItemGroupLineRet", "ItemLineRet"}},
    };
}

class PurchaseMixedListTest : public PurchaseTest {};

TEST_F(PurchaseMixedListTest, Rows) {
    // group, expense, item, expense, group: the modify lines go by tag as the
    // add lines do.
    const std::string billMod =
        "<BillModRq><BillMod><TxnID>T-1</TxnID>"
        "<ItemGroupLineMod><Quantity>1</Quantity></ItemGroupLineMod>"
        "<ExpenseLineMod><Memo>e1</Memo></ExpenseLineMod>"
        "<ItemLineMod><Desc>i</Desc></ItemLineMod>"
        "<ExpenseLineMod><Memo>e2</Memo></ExpenseLineMod>"
        "<ItemGroupLineMod><Quantity>2</Quantity></ItemGroupLineMod>"
        "</BillMod></BillModRq>";
    // Begins and ends with a group line around the item line, so a list that sorted by kind or
    // kept one list per kind could not produce it.
    const std::vector<std::string> billModOrder = {"ItemGroupLineMod", "ItemLineMod", "ItemGroupLineMod", "e1;e2;"};
    // Credit, debit, debit, credit: neither kind is contiguous as a whole, so writing all debits
    // and then all credits, or the reverse, would fail.
    const std::vector<std::string> journalOrder = {"JournalCreditLine", "JournalDebitLine", "JournalDebitLine",
                                                   "JournalCreditLine"};
    const std::string journal = JournalXml(nullptr, {{'C', nullptr}, {'D', nullptr}, {'D', nullptr}, {'C', nullptr}});
    // Returns the result by value, and the rows read the returned object, so the lines must
    // survive being handed out of this function. All four lines go through the numbering members.
    auto journalRet = [] {
        VDNJournalEntryRet ret;
        FillJournalLines(ret, "CDDC");
        return ret;
    };

    std::vector<MixedListRow> rows;
    // Each call yields three rows for its kind: parsed, copied and built. They are collected into
    // one list, so that the loop at the end treats them like the handwritten rows.
    for (std::vector<MixedListRow> kind :
         {PurchaseMixedRows("VendorCredit", &VDNVendorCreditAddRq::GetVendorCreditAdd,
                            &VDNVendorCreditAddRs::CreateVendorCreditRet),
          PurchaseMixedRows("Bill", &VDNBillAddRq::GetBillAdd, &VDNBillAddRs::CreateBillRet),
          PurchaseMixedRows("Check", &VDNCheckAddRq::GetCheckAdd, &VDNCheckAddRs::CreateCheckRet),
          PurchaseMixedRows("CreditCardCharge", &VDNCreditCardChargeAddRq::GetCreditCardChargeAdd,
                            &VDNCreditCardChargeAddRs::CreateCreditCardChargeRet),
          PurchaseMixedRows("CreditCardCredit", &VDNCreditCardCreditAddRq::GetCreditCardCreditAdd,
                            &VDNCreditCardCreditAddRs::CreateCreditCardCreditRet)})
        rows.insert(rows.end(), kind.begin(), kind.end());
    // These closures capture the documents by reference, which is fine because they run in the
    // loop at the end of this same test, while the strings still exist. The rows made by
    // PurchaseMixedRows capture by value instead, since they come from another function.
    const std::vector<MixedListRow> more = {
        {"bill modify, parsed, read through the modify base",
         [&] {
             VDNBillModRq rq;
             Parse(billMod, rq);
             // Held as a pointer to the modify base, although the accessor belongs to the bill
             // request, so the lines are read through the base from here on.
             const VDNTxnBaseMod* mod = rq.GetBillMod();
             return mod ? ModLinesSeen(*mod) : std::vector<std::string>{"<no mod>"};
         },
         billModOrder},
        {"bill modify, copied and assigned",
         [&] {
             VDNBillModRq rq;
             Parse(billMod, rq);
             if (rq.GetBillMod() == nullptr) return std::vector<std::string>{"<no mod>"};
             // As with the adds, a copy is assigned on and compared with a copy of the whole
             // request, here for the modify class with its own two lists.
             VDNBillMod copied(*rq.GetBillMod());
             VDNBillMod assigned;
             assigned = copied;
             VDNBillModRq rqCopy(rq);
             EXPECT_EQ(ModLinesSeen(*rqCopy.GetBillMod()), ModLinesSeen(assigned));
             return ModLinesSeen(assigned);
         },
         billModOrder},
        {"bill modify, filled by the host through the modify base",
         [] {
             // The concrete class appears only in this construction; every later call goes through
             // the base, as for a host that does not know which kind of modify it has.
             std::unique_ptr<VDNTxnBaseMod> mod(new VDNBillMod);
             AssertCapture asserts;
             zem_string e1("e1"), e2("e2");
             // Rebuilds the parsed order of group, expense, item, expense, group, mixing Add and
             // Create members deliberately: both must append to the same lists, or the order would
             // break.
             mod->AddItemGroupLineMod(VDNItemGroupLineMod());
             mod->CreateExpenseLineMod()->SetMemo(&e1);
             mod->CreateItemLineMod();
             VDNExpenseLineMod second;
             second.SetMemo(&e2);
             mod->AddExpenseLineMod(second);
             mod->CreateItemGroupLineMod();
             EXPECT_TRUE(asserts.expressions.empty()) << "the bill modify answers its own slots";
             return ModLinesSeen(*mod);
         },
         billModOrder},
        {"journal entry add, parsed",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             return IDs<JournalLineBases>(*rq.GetJournalEntryAdd());
         },
         journalOrder},
        {"journal entry add, copied",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             // Copies the request first and then assigns the add out of that copy, so the line
             // order has to survive both steps.
             VDNJournalEntryAddRq rqCopy(rq);
             VDNJournalEntryAdd assigned;
             assigned = *rqCopy.GetJournalEntryAdd();
             return IDs<JournalLineBases>(assigned);
         },
         journalOrder},
        {"journal entry add, built",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             std::vector<std::string> calls = BeginCalls(Built(*rq.GetJournalEntryAdd()));
             // Drops the outer element, which is the first begin call, so that the remaining names
             // can be compared with the same list the other journal rows use.
             calls.erase(calls.begin());
             return calls;
         },
         journalOrder},
        {"journal entry result, added by the host", [&] { return IDs<JournalLineBases>(journalRet()); }, journalOrder},
        {"journal entry result, built and copied",
         [&] {
             VDNJournalEntryRet ret = journalRet();
             VDNJournalEntryRet copied(ret);
             EXPECT_EQ(Built(copied), Built(ret));
             std::vector<std::string> calls = BeginCalls(Built(copied));
             calls.erase(calls.begin());
             return calls;
         },
         journalOrder},
        {"journal entry result, parsed",
         [] {
             VDNJournalEntryRet ret;
             // The four amounts differ although only the kinds are compared here; the test after
             // this one checks that values stay with their lines.
             Parse("<JournalEntryRet><JournalCreditLine><Amount>1.00</Amount></JournalCreditLine>"
                   "<JournalDebitLine><Amount>2.00</Amount></JournalDebitLine>"
                   "<JournalDebitLine><Amount>3.00</Amount></JournalDebitLine>"
                   "<JournalCreditLine><Amount>4.00</Amount></JournalCreditLine></JournalEntryRet>",
                   ret);
             return IDs<JournalLineBases>(ret);
         },
         journalOrder},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    for (const MixedListRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The closure runs here, one row at a time. A failure inside it and a failure of this
        // comparison both carry the row's name.
        EXPECT_EQ(row.seen(), row.expected);
    }
}

TEST_F(PurchaseMixedListTest, JournalLinesKeepTheirValuesInOrder) {
    VDNJournalEntryAddRq rq;
    Parse("<JournalEntryAddRq><JournalEntryAdd>"
          "<JournalDebitLine><Amount>1.00</Amount></JournalDebitLine>"
          "<JournalCreditLine><Amount>2.00</Amount></JournalCreditLine>"
          "<JournalDebitLine><Amount>3.00</Amount></JournalDebitLine>"
          "</JournalEntryAdd></JournalEntryAddRq>",
          rq);
    VDNJournalEntryAdd* add = rq.GetJournalEntryAdd();
    ASSERT_NE(add, nullptr);
    // The amounts rise from 1.00 to 3.00 in document order while the kinds alternate, so a swap of
    // two lines shows even between the two debit lines.
    const std::string built = Built(*add, "JournalEntryAdd");
    EXPECT_EQ(built,
              "begin JournalEntryAdd|begin JournalDebitLine|elem Amount=1.00|end JournalDebitLine|"
              "begin JournalCreditLine|elem Amount=2.00|end JournalCreditLine|"
              "begin JournalDebitLine|elem Amount=3.00|end JournalDebitLine|end JournalEntryAdd");
    // With three lines the valid indexes are 0 to 2, so these are the nearest values outside on
    // either side. Access out of range has to throw rather than return null, which callers looping
    // to the count can rely on.
    EXPECT_THROW(add->GetJournalLineBase(-1), std::out_of_range);
    EXPECT_THROW(add->GetJournalLineBase(3), std::out_of_range);
    // An add nothing was put into has two empty lists, so index 0 is already out of range in both.
    VDNVendorCreditAdd credit;
    EXPECT_THROW(credit.GetExpenseLineAdd(0), std::out_of_range);
    EXPECT_THROW(credit.GetTxnLineBaseAdd(0), std::out_of_range);
    VDNBillMod billMod;
    const VDNTxnBaseMod& base = billMod;
    // The line is made through the bill modify after the base reference was bound to it, and the
    // base must see it. It counts in the shared list only: there index 0 is valid and 1 is not,
    // while the expense list is still empty and throws at 0.
    billMod.CreateItemLineMod();
    EXPECT_THROW(base.GetExpenseLineMod(0), std::out_of_range);
    EXPECT_THROW(base.GetTxnLineBaseMod(-1), std::out_of_range);
    EXPECT_THROW(base.GetTxnLineBaseMod(1), std::out_of_range);
}

// =============================================================================
// Macro uses on deposit lines and bill payment applications, expanded through
// the add request
// =============================================================================

// A value element, with a use when use is set.
std::string Valued(const char* element, const char* use, const char* value) {
    // Null leaves the attribute off. As with Attr nothing is escaped, so the use and the value
    // must not contain quotes or markup characters.
    std::string xml = std::string("<") + element;
    if (use) xml += std::string(" useMacro=\"") + use + "\"";
    return xml + ">" + value + "</" + element + ">";
}

// Where uses are taken: the values of a first entry that a use may replace,
// and a second entry whose own use shows that every entry is expanded.
struct UseHolder {
    // Also the key by which the test finds the entry that creates and copies the request, so it
    // has to be the exact element name.
    std::string request;  // the request element
    char family;          // 'D' a deposit line, 'P' a payment application
    // The first entry's values as the document writes them, in the order values returns them. They
    // are compared both before expansion and on a copy that has no uses.
    std::vector<std::string> parsed;
    // The request with uses[i] on the first entry's value i; entryAttr goes on
    // that entry, topAttr on the add aggregate.
    std::function<std::string(const std::vector<const char*>& uses, const char* entryAttr, const char* topAttr)> xml;
    std::function<std::vector<std::string>(MsgSetRequest&)> values;  // the first entry's
    std::function<std::string(MsgSetRequest&)> second;               // the second entry's used value
    // What the second entry's used value must read after expansion. It is the same in every row
    // because that entry's use is fixed in the document.
    const char* secondExpanded;
};

UseHolder DepositUses() {
    UseHolder h;
    h.request = "DepositAddRq";
    h.family = 'D';
    h.parsed = {"PAY", "PAYL", "101", "memo", "1.00"};
    // The use at index i belongs to the value at index i, so element names, values and uses have
    // to stay in step. Access through at makes a row with too few uses throw instead of reading
    // past the end.
    h.xml = [](const std::vector<const char*>& uses, const char* entryAttr, const char* topAttr) {
        const char* elements[] = {"PaymentTxnID", "PaymentTxnLineID", "CheckNumber", "Memo", "Amount"};
        const char* values[] = {"PAY", "PAYL", "101", "memo", "1.00"};
        std::string xml = std::string("<DepositAddRq><DepositAdd") + topAttr + "><DepositLineAdd" + entryAttr + ">";
        for (std::size_t i = 0; i < 5; ++i) xml += Valued(elements[i], uses.at(i), values[i]);
        // The second line uses Amt in every row. If expansion stopped after the first line, its
        // amount would stay at 2.00 instead of becoming 12.50.
        return xml +
               "</DepositLineAdd><DepositLineAdd><Amount useMacro=\"Amt:TxnID\">2.00</Amount></DepositLineAdd>"
               "</DepositAdd></DepositAddRq>";
    };
    // Gives a line only if the add exists and has exactly two lines. Otherwise the callers return
    // a marker, and the comparison fails with that text instead of an exception.
    auto line = [](MsgSetRequest& rq, int index) -> const VDNDepositLineAdd* {
        const VDNDepositAdd* add = dynamic_cast<VDNDepositAddRq&>(rq).GetDepositAdd();
        return add && add->GetNumDepositLineAdds() == 2 ? add->GetDepositLineAdd(index) : nullptr;
    };
    h.values = [line](MsgSetRequest& rq) {
        const VDNDepositLineAdd* l = line(rq, 0);
        if (l == nullptr) return std::vector<std::string>{"<not two lines>"};
        return std::vector<std::string>{Text(l->GetPaymentTxnID()), Text(l->GetPaymentTxnLineID()),
                                        Text(l->GetCheckNumber()), Text(l->GetMemo()), Text(l->GetAmount())};
    };
    h.second = [line](MsgSetRequest& rq) {
        const VDNDepositLineAdd* l = line(rq, 1);
        return l ? Text(l->GetAmount()) : "<not two lines>";
    };
    h.secondExpanded = "12.50";
    return h;
}

// The first application's TxnID, PaymentAmount, its set-credit part's
// CreditTxnID, TxnLineID and AppliedAmount, then its DiscountAmount.
template <class Rq, class Add>
UseHolder PaymentUses(const std::string& stem, Add* (Rq::*get)() const) {
    // Shared by the payments by check and by card, which differ in the add's class and element
    // names but hold the same applications. The stem BillPaymentCheck gives the request
    // BillPaymentCheckAddRq.
    UseHolder h;
    h.request = stem + "AddRq";
    h.family = 'P';
    h.parsed = {"BILL", "1.00", "CRED", "CREDL", "0.50", "0.10"};
    // The order of the uses follows the document and not the nesting: index 2 to 4 lie inside the
    // set-credit element, and 5 is outside it again. The second application uses Pay1 on its
    // TxnID, so BILL2 must turn into RP-7 in every row.
    h.xml = [stem](const std::vector<const char*>& uses, const char* entryAttr, const char* topAttr) {
        return "<" + stem + "AddRq><" + stem + "Add" + topAttr + "><RefNumber>1</RefNumber><AppliedToTxnAdd" +
               entryAttr + ">" + Valued("TxnID", uses.at(0), "BILL") + Valued("PaymentAmount", uses.at(1), "1.00") +
               "<SetCredit>" + Valued("CreditTxnID", uses.at(2), "CRED") + Valued("TxnLineID", uses.at(3), "CREDL") +
               Valued("AppliedAmount", uses.at(4), "0.50") + "</SetCredit>" +
               Valued("DiscountAmount", uses.at(5), "0.10") +
               "</AppliedToTxnAdd><AppliedToTxnAdd><TxnID useMacro=\"Pay1:TxnID\">BILL2</TxnID></AppliedToTxnAdd></" +
               stem + "Add></" + stem + "AddRq>";
    };
    auto applied = [get](MsgSetRequest& rq, int index) -> const VDNAppliedToTxnAdd* {
        const Add* add = (dynamic_cast<Rq&>(rq).*get)();
        return add && add->GetNumAppliedToTxnAdds() == 2 ? add->GetAppliedToTxnAdd(index) : nullptr;
    };
    h.values = [applied](MsgSetRequest& rq) {
        const VDNAppliedToTxnAdd* a = applied(rq, 0);
        // The set-credit element is nested one level deeper, so its count is checked before its
        // first entry is read.
        if (a == nullptr || a->GetNumSetCredits() != 1) return std::vector<std::string>{"<not parsed>"};
        const VDNSetCredit* credit = a->GetSetCredit(0);
        return std::vector<std::string>{Text(a->GetTxnID()),           Text(a->GetPaymentAmount()),
                                        Text(credit->GetCreditTxnID()), Text(credit->GetTxnLineID()),
                                        Text(credit->GetAppliedAmount()), Text(a->GetDiscountAmount())};
    };
    h.second = [applied](MsgSetRequest& rq) {
        const VDNAppliedToTxnAdd* a = applied(rq, 1);
        return a ? Text(a->GetTxnID()) : "<not parsed>";
    };
    h.secondExpanded = "RP-7";
    return h;
}

class DepositMacroUseTest : public PurchaseTest {};

// Checks the life of a use: it is noted while parsing, replaces the value when ExpandAllMacros is
// called, and the new value is what validation then judges. The same rows run over both payment
// kinds, and the second entry and a copy are checked alongside.
TEST_F(DepositMacroUseTest, LineValuesExpandBeforeValidation) {
    const std::vector<UseHolder> holders = {
        DepositUses(),
        PaymentUses("BillPaymentCheck", &VDNBillPaymentCheckAddRq::GetBillPaymentCheckAdd),
        PaymentUses("BillPaymentCreditCard", &VDNBillPaymentCreditCardAddRq::GetBillPaymentCreditCardAdd),
    };
    // What a deposit row expects where no use takes effect. It matches the values the holder
    // reports as parsed, as the next list does for payments.
    const std::vector<std::string> deposit = {"PAY", "PAYL", "101", "memo", "1.00"};
    const std::vector<std::string> payment = {"BILL", "1.00", "CRED", "CREDL", "0.50", "0.10"};
    const char* none = nullptr;
    struct Row {
        const char* name;
        // Selects the holders a row applies to, because the two families differ in the number and
        // meaning of the uses.
        char family;
        // deposit: useMacro on PaymentTxnID, PaymentTxnLineID, CheckNumber, Memo, Amount;
        // payment: on TxnID, PaymentAmount, CreditTxnID, TxnLineID, AppliedAmount, DiscountAmount
        std::vector<const char*> uses;
        // Attribute text on the first entry itself, either a use with no value to apply to or the
        // entry's own definition. topAttr does the same for the add around it.
        const char* entryAttr;
        const char* topAttr;
        std::vector<std::string> expanded;
        int code;
        const char* param1;
        const char* param2;
    };
    // Three outcomes for a use are covered. A defined name replaces the value; an undefined or
    // unacceptable name leaves the parsed one and raises no failure; and a defined name with an
    // unsuitable text replaces the value and then fails the check. For example, Bad puts abc into
    // Amount, which reports 3040 with abc and Amount, although the document held a valid 1.00.
    const std::vector<Row> rows = {
        {"no uses", 'D', {none, none, none, none, none}, "", "", deposit, 0, "", ""},
        {"on Amount", 'D', {none, none, none, none, "Amt:TxnID"}, "", "", {"PAY", "PAYL", "101", "memo", "12.50"}, 0,
         "", ""},
        {"on PaymentTxnID", 'D', {"Pay1:TxnID", none, none, none, none}, "", "",
         {"RP-7", "PAYL", "101", "memo", "1.00"}, 0, "", ""},
        {"on PaymentTxnLineID", 'D', {none, "PayL:TxnLineID", none, none, none}, "", "",
         {"PAY", "RPL-3", "101", "memo", "1.00"}, 0, "", ""},
        {"on CheckNumber and Memo", 'D', {none, none, "Pay1:TxnID", "PayL:TxnLineID", none}, "", "",
         {"PAY", "PAYL", "RP-7", "RPL-3", "1.00"}, 0, "", ""},
        {"on every value", 'D', {"Pay1:TxnID", "PayL:TxnLineID", "Pay1:TxnID", "Pay1:TxnID", "Amt:TxnID"}, "", "",
         {"RP-7", "RPL-3", "RP-7", "RP-7", "12.50"}, 0, "", ""},
        {"an undefined name keeps the parsed value", 'D', {"Nobody:TxnID", none, none, none, "Nobody:TxnID"}, "", "",
         deposit, 0, "", ""},
        {"a name the registry rejects is ignored", 'D', {"9x:TxnID", none, none, none, none}, "", "", deposit, 0, "",
         ""},
        {"an expanded amount is checked", 'D', {none, none, none, none, "Bad:TxnID"}, "", "",
         {"PAY", "PAYL", "101", "memo", "abc"}, 3040, "abc", "Amount"},
        {"an expanded check number is checked", 'D', {none, none, "Long:TxnID", none, none}, "", "",
         {"PAY", "PAYL", "123456789012", "memo", "1.00"}, 3070, "123456789012", "CheckNumber"},
        {"a use before any value is ignored", 'D', {none, none, none, none, none}, " useMacro=\"Amt:TxnID\"", "",
         deposit, 0, "", ""},
        {"alongside the line's own definition", 'D', {none, none, none, none, "Amt:TxnID"},
         " defMacro=\"L0:TxnLineID\"", "", {"PAY", "PAYL", "101", "memo", "12.50"}, 0, "", ""},

        {"no uses", 'P', {none, none, none, none, none, none}, "", "", payment, 0, "", ""},
        {"on the applied TxnID", 'P', {"Pay1:TxnID", none, none, none, none, none}, "", "",
         {"RP-7", "1.00", "CRED", "CREDL", "0.50", "0.10"}, 0, "", ""},
        {"on the set-credit's CreditTxnID and TxnLineID", 'P', {none, none, "Pay1:TxnID", "PayL:TxnLineID", none, none},
         "", "", {"BILL", "1.00", "RP-7", "RPL-3", "0.50", "0.10"}, 0, "", ""},
        {"on the three amounts", 'P', {none, "Amt:TxnID", none, none, "Amt:TxnID", "Amt:TxnID"}, "", "",
         {"BILL", "12.50", "CRED", "CREDL", "12.50", "12.50"}, 0, "", ""},
        {"on every value", 'P', {"Pay1:TxnID", "Amt:TxnID", "Pay1:TxnID", "PayL:TxnLineID", "Amt:TxnID", "Amt:TxnID"},
         "", "", {"RP-7", "12.50", "RP-7", "RPL-3", "12.50", "12.50"}, 0, "", ""},
        {"an undefined name keeps the parsed value", 'P', {"Nobody:TxnID", none, "Nobody:TxnID", none, none, none}, "",
         "", payment, 0, "", ""},
        {"an expanded payment amount is checked", 'P', {none, "Bad:TxnID", none, none, none, none}, "", "",
         {"BILL", "abc", "CRED", "CREDL", "0.50", "0.10"}, 3040, "abc", "PaymentAmount"},
        {"an expanded applied amount is checked", 'P', {none, none, none, none, "Bad:TxnID", none}, "", "",
         {"BILL", "1.00", "CRED", "CREDL", "abc", "0.10"}, 3040, "abc", "AppliedAmount"},
        {"an expanded discount amount is checked", 'P', {none, none, none, none, none, "Bad:TxnID"}, "", "",
         {"BILL", "1.00", "CRED", "CREDL", "0.50", "abc"}, 3040, "abc", "DiscountAmount"},
        {"a use on the application before any value is ignored", 'P', {none, none, none, none, none, none},
         " useMacro=\"Amt:TxnID\"", "", payment, 0, "", ""},
        {"alongside the payment's own definition", 'P', {"Pay1:TxnID", none, none, none, none, none}, "",
         " defMacro=\"BP:TxnID\"", {"RP-7", "1.00", "CRED", "CREDL", "0.50", "0.10"}, 0, "", ""},
    };
    LogCapture log;  // the checks of expanded values log what they refuse
    for (const UseHolder& holder : holders) {
        for (const Row& row : rows) {
            if (row.family != holder.family) continue;
            SCOPED_TRACE(holder.request + ": " + row.name);
            // Some rows define names of their own while parsing, so the registry is reset and
            // filled afresh for each row. All five names exist before parsing; which of them
            // matter depends on the row.
            Registry()->Clear();
            Define("TxnID", "Pay1", "RP-7");
            Define("TxnLineID", "PayL", "RPL-3");
            Define("TxnID", "Amt", "12.50");
            Define("TxnID", "Bad", "abc");
            Define("TxnID", "Long", "123456789012");
            const zemhost::RequestEntry* entry = zemhost::FindRequest(holder.request);
            ASSERT_NE(entry, nullptr);
            std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
            const std::string xml = holder.xml(row.uses, row.entryAttr, row.topAttr);
            ASSERT_TRUE(Feeds(xml, *entry->parseable(*rq))) << xml;
            // The names are already defined at this point, so an early expansion would show as a
            // changed value.
            EXPECT_EQ(holder.values(*rq), holder.parsed) << "nothing expands while parsing";
            // Taken before expansion, while the source still has its parsed values and its uses.
            // That makes it possible to see whether the uses went along with the copy.
            std::unique_ptr<MsgSetRequest> copy = entry->copyRequest(*rq);
            ASSERT_NE(copy, nullptr);

            EXPECT_TRUE(rq->ExpandAllMacros());
            EXPECT_EQ(holder.values(*rq), row.expanded);
            EXPECT_EQ(holder.second(*rq), holder.secondExpanded) << "every entry is expanded";
            // Has to come after ExpandAllMacros: before it the request holds the parsed values,
            // and a bad expanded value could not be found yet.
            EXPECT_EQ(rq->IsValid(), row.code == 0);
            Reported report = Report(*rq);
            EXPECT_EQ(report.code, row.code);
            EXPECT_EQ(report.param1, row.param1);
            EXPECT_EQ(report.param2, row.param2);

            // A second expansion must change nothing: values already replaced stay as they are,
            // and an undefined name still leaves the parsed value alone.
            EXPECT_TRUE(rq->ExpandAllMacros()) << "expanding again";
            EXPECT_EQ(holder.values(*rq), row.expanded);

            // Answers true although there is nothing to expand, and the values remain those of the
            // document, even where the source was expanded to something else.
            EXPECT_TRUE(copy->ExpandAllMacros());
            EXPECT_EQ(holder.values(*copy), holder.parsed) << "a copy carries no uses";
        }
    }
}

// Only deposit lines and payment applications (with their set-credit parts)
// hold uses: anywhere else the attribute is refused, and with it the request.
TEST_F(DepositMacroUseTest, OnlyDepositLinesAndPaymentApplicationsTakeUses) {
    // The name is defined up front so that the refusals below cannot be put down to an unknown
    // name.
    Define("TxnID", "Amt", "12.50");
    struct Row {
        const char* holder;
        const char* request;
        const char* body;
    };
    const Row rows[] = {
        {"DepositAdd", "DepositAddRq", "<DepositAdd><Memo useMacro=\"Amt:TxnID\">m</Memo></DepositAdd>"},
        {"CashBackInfoAdd", "DepositAddRq",
         "<DepositAdd><CashBackInfoAdd><Amount useMacro=\"Amt:TxnID\">1.00</Amount></CashBackInfoAdd></DepositAdd>"},
        {"JournalDebitLine", "JournalEntryAddRq",
         "<JournalEntryAdd><JournalDebitLine><Amount useMacro=\"Amt:TxnID\">1.00</Amount></JournalDebitLine>"
         "</JournalEntryAdd>"},
        {"BillPaymentCheckAdd", "BillPaymentCheckAddRq",
         "<BillPaymentCheckAdd><RefNumber useMacro=\"Amt:TxnID\">1</RefNumber></BillPaymentCheckAdd>"},
        {"BillPaymentCreditCardAdd", "BillPaymentCreditCardAddRq",
         "<BillPaymentCreditCardAdd><Memo useMacro=\"Amt:TxnID\">m</Memo></BillPaymentCreditCardAdd>"},
        {"BillAdd", "BillAddRq", "<BillAdd><Memo useMacro=\"Amt:TxnID\">m</Memo></BillAdd>"},
        {"ExpenseLineAdd", "CheckAddRq",
         "<CheckAdd><ExpenseLineAdd><Amount useMacro=\"Amt:TxnID\">1.00</Amount></ExpenseLineAdd></CheckAdd>"},
        {"BillMod", "BillModRq", "<BillMod><Memo useMacro=\"Amt:TxnID\">m</Memo></BillMod>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.holder);
        const zemhost::RequestEntry* entry = zemhost::FindRequest(row.request);
        ASSERT_NE(entry, nullptr);
        std::string xml = std::string("<") + row.request + ">" + row.body + "</" + row.request + ">";
        std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
        // The attribute sits on a nested value in each of these documents, yet the whole request
        // must be refused and not just that element.
        EXPECT_FALSE(Feeds(xml, *entry->parseable(*rq)));
        // The same request without the use is taken.
        const std::string use = " useMacro=\"Amt:TxnID\"";
        // Removes the one use from the text, which proves that the rest of the document is
        // acceptable and that the attribute alone caused the refusal. The search text must match
        // the bodies exactly, because erase throws if find comes back empty-handed.
        xml.erase(xml.find(use), use.size());
        // A new request is used because the first one may hold whatever was parsed before the
        // refusal.
        std::unique_ptr<MsgSetRequest> plain = entry->createRequest();
        EXPECT_TRUE(Feeds(xml, *entry->parseable(*plain)));
    }
    // Without their aggregate the requests have nothing to expand.
    VDNDepositAddRq deposit;
    // Expanding a request without an add must count as success, and for the two payments the
    // request also stays valid and asks for no response building.
    EXPECT_TRUE(deposit.ExpandAllMacros());
    VDNBillPaymentCheckAddRq check;
    VDNBillPaymentCreditCardAddRq card;
    for (MsgSetRequest* empty : std::vector<MsgSetRequest*>{&check, &card}) {
        EXPECT_TRUE(empty->ExpandAllMacros());
        EXPECT_TRUE(empty->IsValid());
        EXPECT_FALSE(empty->RequiresResponseBuilding());
    }
}

// =============================================================================
// Bill modify, through the transaction modify base
// =============================================================================

struct ModSlot {
    // The slot's name, used to label the row; the accessors themselves are named inside the
    // function next to it.
    const char* slot;
    std::function<std::string(VDNTxnBaseMod&)> use;  // sets the slot, then reads it back
    std::string expected;
    // True where the call is expected to reach the base's own version, which asserts and yields
    // null. False means the bill modify overrides the slot and no assertion may occur.
    bool asserts;  // the base's assertion: a slot the kind does not have
};

// A text slot set and read back, and a child slot created and read back,
// through the base; "answered" tells whether the bill modify has the slot.
#define ZEMTEST_TEXT_SLOT(F, answered)                                                                   \
    ModSlot{#F,                                                                                        \
            [](VDNTxnBaseMod& m) {                                                                     \
                zem_string v("v-" #F);                                                                 \
                m.Set##F(&v);                                                                          \
                return Text(m.Get##F());                                                               \
            },                                                                                         \
            answered ? "v-" #F : "<null>", !(answered)}
// The argument is pasted into the member names and also turned into the row's label: VendorRef
// calls CreateVendorRef and GetVendorRef. Comparing the getter's pointer with the one Create
// returned shows that the created child is the one held, which a mere null check would miss.
#define ZEMTEST_REF_SLOT(F, answered)                                                                    \
    ModSlot{#F,                                                                                        \
            [](VDNTxnBaseMod& m) {                                                                     \
                auto* made = m.Create##F();                                                            \
                return made != nullptr && m.Get##F() == made ? "created" : "<null>";                   \
            },                                                                                         \
            answered ? "created" : "<null>", !(answered)}

class PurchaseBillModTest : public PurchaseTest {};

// Every accessor of the bill modify overrides a slot of the base, so the
// host can drive it through the base alone; the slots of other kinds keep
// the base's assertion.
TEST_F(PurchaseBillModTest, AnswersItsSlotsThroughTheBase) {
    // Slots the bill modify has come with true, the others with false. Line lists do not fit the
    // two macros, since they are reached by count and index, so the expense line and the purchase
    // order line have handwritten rows.
    const std::vector<ModSlot> rows = {
        ZEMTEST_TEXT_SLOT(TxnID, true),
        ZEMTEST_TEXT_SLOT(EditSequence, true),
        ZEMTEST_REF_SLOT(VendorRef, true),
        ZEMTEST_REF_SLOT(APAccountRef, true),
        ZEMTEST_TEXT_SLOT(TxnDate, true),
        ZEMTEST_TEXT_SLOT(DueDate, true),
        ZEMTEST_TEXT_SLOT(RefNumber, true),
        ZEMTEST_REF_SLOT(TermsRef, true),
        ZEMTEST_TEXT_SLOT(Memo, true),
        ZEMTEST_TEXT_SLOT(ClearExpenseLines, true),
        ZEMTEST_TEXT_SLOT(ClearItemLines, true),
        ZEMTEST_TEXT_SLOT(Tax1Total, true),
        ZEMTEST_TEXT_SLOT(Tax2Total, true),
        ZEMTEST_TEXT_SLOT(ExchangeRate, true),
        ZEMTEST_TEXT_SLOT(AmountIncludesVAT, true),
        {"ExpenseLineMod",
         [](VDNTxnBaseMod& m) {
             // For a list slot, creating a line must raise the count to 1 and make the same object
             // readable at index 0, all through the base.
             VDNExpenseLineMod* made = m.CreateExpenseLineMod();
             return made != nullptr && m.GetNumExpenseLineMods() == 1 && m.GetExpenseLineMod(0) == made ? "created"
                                                                                                          : "<null>";
         },
         "created", false},
        {"PurchaseOrderLineMod",
         [](VDNTxnBaseMod& m) { return m.CreatePurchaseOrderLineMod() != nullptr ? "created" : "<null>"; }, "<null>",
         true},
        ZEMTEST_REF_SLOT(CustomerRef, false),
        ZEMTEST_REF_SLOT(VendorAddress, false),
        ZEMTEST_TEXT_SLOT(IsToBePrinted, false),
        ZEMTEST_TEXT_SLOT(PONumber, false),
        ZEMTEST_TEXT_SLOT(IsPending, false),
    };
    for (const ModSlot& row : rows) {
        SCOPED_TRACE(row.slot);
        // Every row gets a new modify, so a slot set by one row cannot answer for the next.
        std::unique_ptr<VDNTxnBaseMod> mod(new VDNBillMod);
        // Collects the base's assertions as text so that a row can expect one and the test still
        // goes on. It is declared after the construction, so only the use of the slot is observed.
        AssertCapture asserts;
        EXPECT_EQ(row.use(*mod), row.expected);
        // Checked in both directions: a slot the bill modify has must not assert, and one it lacks
        // must do so. A null answer without the assertion would fail too.
        EXPECT_EQ(asserts.expressions.empty(), !row.asserts);
    }
}

#undef ZEMTEST_TEXT_SLOT
#undef ZEMTEST_REF_SLOT

// A modify names its kind, defines and registers nothing, and is never
// written back: its Build is the base's assertion.
TEST_F(PurchaseBillModTest, NamesItsKindDefinesNothingAndIsNotBuilt) {
    VDNBillModRq rq;
    Parse("<BillModRq><BillMod><TxnID>T-1</TxnID><EditSequence>E-1</EditSequence><RefNumber>5</RefNumber>"
          "<ExpenseLineMod><Memo>e</Memo></ExpenseLineMod></BillMod></BillModRq>",
          rq);
    VDNTxnBaseMod* mod = rq.GetBillMod();
    ASSERT_NE(mod, nullptr);
    {
        // A scope of its own ends this capture before the build check below starts another one.
        AssertCapture asserts;
        EXPECT_STREQ(mod->GetID(), "BillMod");
        zem_string field("TxnID"), kind("BillAdd"), sequence("0"), name("M1");
        // Field, kind and sequence are those of a bill's header definition, and the parsed TxnID
        // T-1 could satisfy it. The modify has to decline all the same, without asserting.
        EXPECT_FALSE(mod->AddToMacroMap(&field, &kind, &sequence, &name));
        mod->SetSequenceNumber(&sequence);
        EXPECT_TRUE(mod->IsValid());
        EXPECT_FALSE(Report(*mod).answered);
        EXPECT_TRUE(asserts.expressions.empty());
    }
    VDNBillMod fresh;
    // Covers a modify that was filled by parsing and one that was never touched, so the behaviour
    // is shown not to depend on content.
    for (VDNTxnBaseMod* built : std::vector<VDNTxnBaseMod*>{mod, &fresh}) {
        AssertCapture asserts;
        RecordingWriter writer;
        built->Build(zem_string("BillMod"), writer);
        EXPECT_TRUE(writer.calls.empty());
        // Exactly one assertion per Build, recorded as the text of its expression, and nothing
        // reaches the writer before or after it.
        EXPECT_EQ(asserts.expressions, (std::vector<std::string>{"false"}));
    }
    // Null and not merely empty: a modify request has no map at all, and code that handles
    // requests generally must allow for that.
    EXPECT_EQ(rq.GetMacroMap(), nullptr);
    EXPECT_FALSE(rq.RequiresResponseBuilding());
    EXPECT_TRUE(rq.ExpandAllMacros());
    EXPECT_EQ(Expanded("M1"), "<undefined>");

    // The attribute is refused, and with it the request.
    VDNBillModRq defining;
    // The document differs from an acceptable one by its defMacro attribute. After the refusal the
    // name must still be undefined.
    EXPECT_FALSE(Feeds("<BillModRq><BillMod defMacro=\"M1:TxnID\"><TxnID>T-1</TxnID></BillMod></BillModRq>", defining));
    EXPECT_EQ(Expanded("M1"), "<undefined>");

    // The response writes the changed bill, as the add response does.
    VDNBillModRs rs(&rq);
    // A response without a result writes nothing at all, not even an empty element, and
    // registering it counts as success because there is nothing to define.
    EXPECT_EQ(Built(rs, "BillModRs"), "");
    EXPECT_TRUE(rs.AddMacroDefinitions());
    VDNBillRet* ret = rs.CreateBillRet();
    zem_string id("T-1");
    ret->SetTxnID(&id);
    VDNBillAddRq addRq;
    VDNBillAddRs addRs(&addRq);
    // The same result object is given to an add response, so the comparison below covers how the
    // two responses write it and not two results that happen to look alike.
    addRs.SetBillRet(ret);
    EXPECT_EQ(Built(rs, "Rs"), "begin BillRet|elem TxnID=T-1|end BillRet");
    EXPECT_EQ(Built(addRs, "Rs"), Built(rs, "Rs"));
}

TEST_F(PurchaseBillModTest, FailingValuesReportCodeValueAndElement) {
    // The lengths are chosen around the limits the rows check: a RefNumber of 20 characters passes
    // and one of 21 fails. The text of 4096 and the name of 160 characters both fail.
    const std::string ref20 = Repeat('r', 20).c_str(), ref21 = Repeat('r', 21).c_str();
    const std::string desc4096 = Repeat('d', 4096).c_str(), name160 = Repeat('n', 160).c_str();
    struct Row {
        const char* name;
        std::string body;
        int code;
        std::string param1;
        const char* param2;
    };
    // Rows with two bad values pin down the order of checks, since only the first failure is
    // reported. Texts come before amounts, amounts before booleans, the bill's own values before
    // its lines, and expense lines before item lines. The documents put the values the other way
    // round, so document order cannot explain the result.
    const std::vector<Row> rows = {
        {"clearing the expense lines, with none given", "<ClearExpenseLines>true</ClearExpenseLines>", 0, "", ""},
        {"ClearExpenseLines", "<ClearExpenseLines>yes</ClearExpenseLines>", 3010, "yes", "ClearExpenseLines"},
        {"ClearItemLines", "<ClearItemLines>2</ClearItemLines>", 3010, "2", "ClearItemLines"},
        {"RefNumber of 20", "<RefNumber>" + ref20 + "</RefNumber>", 0, "", ""},
        {"RefNumber of 21", "<RefNumber>" + ref21 + "</RefNumber>", 3070, ref21, "RefNumber"},
        {"texts before amounts", "<Tax1Total>x</Tax1Total><RefNumber>" + ref21 + "</RefNumber>", 3070, ref21,
         "RefNumber"},
        {"amounts before booleans", "<AmountIncludesVAT>no</AmountIncludesVAT><Tax2Total>1.5</Tax2Total>", 3040, "1.5",
         "Tax2Total"},
        {"the payables account", "<APAccountRef><FullName>" + name160 + "</FullName></APAccountRef>", 3070, name160,
         "FullName"},
        {"an expense line mod", "<ExpenseLineMod><Amount>1.5</Amount></ExpenseLineMod>", 3040, "1.5", "Amount"},
        {"the bill's own values before its lines",
         "<ExpenseLineMod><Amount>1.5</Amount></ExpenseLineMod><ClearItemLines>2</ClearItemLines>", 3010, "2",
         "ClearItemLines"},
        {"expense line mods before item line mods",
         "<ItemLineMod><Desc>" + desc4096 +
             "</Desc></ItemLineMod><ExpenseLineMod><Amount>1.5</Amount></ExpenseLineMod>",
         3040, "1.5", "Amount"},
        {"an item line mod", "<ItemLineMod><Desc>" + desc4096 + "</Desc></ItemLineMod>", 3070, desc4096, "Desc"},
    };
    LogCapture log;  // the value checks log what they refuse
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VDNBillModRq rq;
        Parse("<BillModRq><BillMod><TxnID>T-1</TxnID>" + row.body + "</BillMod></BillModRq>", rq);
        // Copied before the source is validated, so the copy has to find the failure by checking
        // its own values.
        VDNBillModRq copy(rq);
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        EXPECT_EQ(copy.IsValid(), row.code == 0);
        // The request, its modify and the copy must give the same code, value and element,
        // whichever of them the host asks. For a valid row all three report code 0 and empty
        // parameters.
        for (const Reported& report : {Report(rq), Report(*rq.GetBillMod()), Report(copy)}) {
            EXPECT_EQ(report.code, row.code);
            EXPECT_EQ(report.param1, row.param1);
            EXPECT_EQ(report.param2, row.param2);
        }
    }
}

// =============================================================================
// Bill payments: built, with their definition right after the begin
// =============================================================================

struct PaymentBuild {
    // What one payment looked like after parsing: the map entries, the validity and three written
    // forms, each as the recorded calls joined by a bar.
    std::set<std::string> keys;
    bool valid = false;
    int code = 0;
    std::string built, copyBuilt, attributes;
};

template <class Rq, class Add>
PaymentBuild BuildPayment(const std::string& stem, const std::string& attr, const std::string& body,
                          Add* (Rq::*get)() const) {
    // Parses one payment and writes it three ways: the add itself, a copy of it, and its
    // attributes alone. The class is the only difference between the two kinds, so the rows can
    // expect the same behaviour from both.
    PaymentBuild out;
    Rq rq;
    Parse("<" + stem + "AddRq><" + stem + "Add" + attr + ">" + body + "</" + stem + "Add></" + stem + "AddRq>", rq);
    out.keys = Entries(rq.GetMacroMap());
    out.valid = rq.IsValid();
    out.code = Report(rq).code;
    Add* add = (rq.*get)();
    // Leaves the written forms empty, which no row expects for the built text, so an absent add
    // makes the row fail without a crash.
    if (add == nullptr) return out;
    RecordingWriter writer;
    add->Build(zem_string((stem + "Add").c_str()), writer);
    out.built = writer.Joined();
    // The text compared in the end comes from an object that was copied and then assigned, so both
    // ways of copying must keep the attribute's text and all fields.
    Add copied(*add);
    Add assigned;
    assigned = copied;
    out.copyBuilt = Built(assigned, (stem + "Add").c_str());
    RecordingWriter attributes;
    // Writes the attributes without the begin and end around them, to show that Build and a
    // separate call produce the same attribute.
    add->AddAttributes(attributes);
    out.attributes = attributes.Joined();
    return out;
}

class BillPaymentTest : public PurchaseTest {};

TEST_F(BillPaymentTest, AddWritesDefMacroRightAfterBeginThenTheFieldsInOrder) {
    // In an order of their own: the build follows the element order.
    const std::string tail = "<Memo>June</Memo>"
                             "<AppliedToTxnAdd><TxnID>B-1</TxnID><PaymentAmount>5.00</PaymentAmount></AppliedToTxnAdd>"
                             "<RefNumber>5601</RefNumber>";
    // Placed after the tail in the document although most of its elements are written before those
    // of the tail. The build therefore has to follow its own order of elements and cannot just
    // repeat what it read.
    const std::string head = "<TxnDate>2024-06-20</TxnDate><APAccountRef><FullName>AP</FullName></APAccountRef>"
                             "<PayeeEntityRef><FullName>Acme</FullName></PayeeEntityRef>"
                             "<AppliedToTxnAdd><TxnID>B-2</TxnID></AppliedToTxnAdd>";
    const std::string payee = "begin PayeeEntityRef|elem FullName=Acme|end PayeeEntityRef|"
                              "begin APAccountRef|elem FullName=AP|end APAccountRef|elem TxnDate=2024-06-20|";
    // The applications are an exception to the fixed order among themselves: B-1 stands before B-2
    // because it came first in the document. The add's end follows directly after them.
    const std::string applied = "elem RefNumber=5601|elem Memo=June|"
                                "begin AppliedToTxnAdd|elem TxnID=B-1|elem PaymentAmount=5.00|end AppliedToTxnAdd|"
                                "begin AppliedToTxnAdd|elem TxnID=B-2|end AppliedToTxnAdd|";
    struct Kind {
        std::string stem;
        std::function<PaymentBuild(const std::string& attr)> build;
        std::string fields;
    };
    const std::vector<Kind> kinds = {
        {"BillPaymentCheck",
         [&](const std::string& attr) {
             return BuildPayment("BillPaymentCheck", attr,
                                 tail + "<IsToBePrinted>true</IsToBePrinted>"
                                        "<BankAccountRef><FullName>Checking</FullName></BankAccountRef>" +
                                     head,
                                 &VDNBillPaymentCheckAddRq::GetBillPaymentCheckAdd);
         },
         payee + "begin BankAccountRef|elem FullName=Checking|end BankAccountRef|elem IsToBePrinted=true|" + applied +
             "end BillPaymentCheckAdd"},
        {"BillPaymentCreditCard",
         [&](const std::string& attr) {
             return BuildPayment("BillPaymentCreditCard", attr,
                                 tail + "<CreditCardAccountRef><FullName>Visa</FullName></CreditCardAccountRef>" + head,
                                 &VDNBillPaymentCreditCardAddRq::GetBillPaymentCreditCardAdd);
         },
         payee + "begin CreditCardAccountRef|elem FullName=Visa|end CreditCardAccountRef|" + applied +
             "end BillPaymentCreditCardAdd"},
    };
    struct Row {
        const char* attr;
        // Ends with a bar when there is an attribute, so it can be put between the begin call and
        // the fields as it stands.
        const char* written;  // between the begin and the fields
        std::set<std::string> keys;
        int code;
    };
    // An attribute that is present is written back in every case, be it empty, usable, without a
    // name or refused. Just one row records a definition, and only the refused name makes the
    // payment invalid. The empty attribute and the one without a name are kept as text and
    // otherwise have no effect.
    const std::vector<Row> rows = {
        {"", "", {}, 0},
        {" defMacro=\"\"", "attr defMacro=|", {}, 0},
        {" defMacro=\"P1:TxnID\"", "attr defMacro=P1:TxnID|", {"TxnID:%Add:0=P1"}, 0},
        {" defMacro=\":TxnID\"", "attr defMacro=:TxnID|", {}, 0},  // not decomposed: kept, nothing else
        {" defMacro=\"9x:TxnID\"", "attr defMacro=9x:TxnID|", {}, 9102},
    };
    for (const Kind& kind : kinds) {
        for (const Row& row : rows) {
            SCOPED_TRACE(kind.stem + row.attr);
            Registry()->Clear();
            PaymentBuild out = kind.build(row.attr);
            EXPECT_EQ(out.keys, ForKind(row.keys, kind.stem));
            EXPECT_EQ(out.valid, row.code == 0);
            EXPECT_EQ(out.code, row.code);
            // Keeps the attribute immediately after the begin call, since attributes have to be
            // written before any child element.
            const std::string expected = "begin " + kind.stem + "Add|" + row.written + kind.fields;
            EXPECT_EQ(out.built, expected);
            EXPECT_EQ(out.copyBuilt, expected) << "a copy keeps the text";
            std::string attributes = row.written;
            // The attributes on their own are a single call, joined without a bar behind it. The
            // expected text attr defMacro=P1:TxnID followed by a bar therefore loses its last
            // character, while an empty one is left alone, as pop_back needs at least one
            // character.
            if (!attributes.empty()) attributes.pop_back();
            EXPECT_EQ(out.attributes, attributes);
        }
    }
}

// Made by the host, an add has no map: its definition is kept and written
// back, but nothing is recorded or reserved.
TEST_F(BillPaymentTest, AHostMadeAddRecordsNothing) {
    zem_string text("H1:TxnID");
    VDNBillPaymentCheckAddRq rq;
    VDNBillPaymentCheckAdd* check = rq.CreateBillPaymentCheckAdd();
    // Set after the request created the add. Even an add that belongs to a request gets no entry
    // in that request's map this way, unlike one that arrives through parsing.
    check->SetDefMacro(&text);
    VDNBillPaymentCreditCardAdd card;
    card.SetDefMacro(&text);
    // The text is written back as set, so a document built by the host still carries the
    // definition for whoever parses it.
    EXPECT_EQ(Built(*check, "A"), "begin A|attr defMacro=H1:TxnID|end A");
    EXPECT_EQ(Built(card, "A"), "begin A|attr defMacro=H1:TxnID|end A");
    EXPECT_TRUE(check->IsValid());
    EXPECT_TRUE(card.IsValid());
    EXPECT_TRUE(Entries(rq.GetMacroMap()).empty());
    EXPECT_FALSE(rq.RequiresResponseBuilding());

    // The same name now comes in through parsing and is recorded. Were it still held by one of the
    // adds above, both of which still exist, this request would be refused.
    VDNBillPaymentCheckAddRq parsed;
    Parse("<BillPaymentCheckAddRq><BillPaymentCheckAdd defMacro=\"H1:TxnID\"/></BillPaymentCheckAddRq>", parsed);
    EXPECT_TRUE(parsed.IsValid()) << "the name was never reserved";
    EXPECT_EQ(Entries(parsed.GetMacroMap()), (std::set<std::string>{"TxnID:BillPaymentCheckAdd:0=H1"}));
}

// =============================================================================
// The payables account reference (tag 0) is an element like any other
// =============================================================================

class PurchaseAccountRefTest : public PurchaseTest {};

TEST_F(PurchaseAccountRefTest, APAccountRefIsParsedAndValidated) {
    struct Row {
        const char* request;
        // Wraps the reference in a body that suits the request. For the bill query it stands
        // directly in the request, for the others inside their add or modify.
        std::function<std::string(const std::string& ref)> body;
        // Finds the reference in the parsed request, or gives null if the aggregate around it is
        // absent, which the test then reports by its assertion on the reference.
        std::function<const VDNListObjRef*(MsgSetRequest&)> held;
    };
    const std::vector<Row> rows = {
        {"BillAddRq",
         [](const std::string& ref) {
             return "<BillAdd><VendorRef><FullName>V</FullName></VendorRef>" + ref +
                    "<RefNumber>1</RefNumber><ExpenseLineAdd><Memo>m</Memo></ExpenseLineAdd></BillAdd>";
         },
         [](MsgSetRequest& rq) -> const VDNListObjRef* {
             const VDNBillAdd* add = dynamic_cast<VDNBillAddRq&>(rq).GetBillAdd();
             return add ? add->GetAPAccountRef() : nullptr;
         }},
        {"BillModRq", [](const std::string& ref) { return "<BillMod><TxnID>T-1</TxnID>" + ref + "</BillMod>"; },
         [](MsgSetRequest& rq) -> const VDNListObjRef* {
             // Read through the modify base, so this also shows that the bill modify answers the
             // account slot with what was parsed.
             const VDNTxnBaseMod* mod = dynamic_cast<VDNBillModRq&>(rq).GetBillMod();
             return mod ? mod->GetAPAccountRef() : nullptr;
         }},
        {"BillToPayQueryRq",
         [](const std::string& ref) {
             return "<PayeeEntityRef><FullName>Acme</FullName></PayeeEntityRef>" + ref +
                    "<DueDate>2024-07-01</DueDate>";
         },
         [](MsgSetRequest& rq) -> const VDNListObjRef* {
             return dynamic_cast<VDNBillToPayQueryRq&>(rq).GetAPAccountRef();
         }},
        {"BillPaymentCheckAddRq",
         [](const std::string& ref) { return "<BillPaymentCheckAdd>" + ref + "</BillPaymentCheckAdd>"; },
         [](MsgSetRequest& rq) -> const VDNListObjRef* {
             const VDNBillPaymentCheckAdd* add = dynamic_cast<VDNBillPaymentCheckAddRq&>(rq).GetBillPaymentCheckAdd();
             return add ? add->GetAPAccountRef() : nullptr;
         }},
        {"BillPaymentCreditCardAddRq",
         [](const std::string& ref) { return "<BillPaymentCreditCardAdd>" + ref + "</BillPaymentCreditCardAdd>"; },
         [](MsgSetRequest& rq) -> const VDNListObjRef* {
             const VDNBillPaymentCreditCardAdd* add =
                 dynamic_cast<VDNBillPaymentCreditCardAddRq&>(rq).GetBillPaymentCreditCardAdd();
             return add ? add->GetAPAccountRef() : nullptr;
         }},
    };
    const std::string name160 = Repeat('n', 160).c_str();
    for (const Row& row : rows) {
        // The first name is acceptable; the second has 160 characters and fails with 3070. Reading
        // the name back in both cases shows that a value that is too long is still stored whole,
        // and that only validation objects to it.
        for (const std::string& name : {std::string("Accounts Payable"), name160}) {
            SCOPED_TRACE(std::string(row.request) + " " + name.substr(0, 20));
            const zemhost::RequestEntry* entry = zemhost::FindRequest(row.request);
            ASSERT_NE(entry, nullptr);
            std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
            const std::string xml = std::string("<") + row.request + ">" +
                                    row.body("<APAccountRef><FullName>" + name + "</FullName></APAccountRef>") + "</" +
                                    row.request + ">";
            // In place before the document is fed, because an element the parser does not know
            // would be skipped with a log entry while parsing still succeeds. An empty log is
            // therefore part of the proof.
            LogCapture log;
            ASSERT_TRUE(Feeds(xml, *entry->parseable(*rq))) << xml;
            EXPECT_TRUE(log.entries.empty()) << "the element is not skipped as unknown";
            const VDNListObjRef* ref = row.held(*rq);
            ASSERT_NE(ref, nullptr);
            EXPECT_EQ(Text(ref->GetFullName()), name);
            const bool fits = name != name160;
            EXPECT_EQ(rq->IsValid(), fits);
            Reported report = Report(*rq);
            EXPECT_EQ(report.code, fits ? 0 : 3070);
            EXPECT_EQ(report.param2, fits ? "" : "FullName");
        }
    }

    // Results parse it and write it back in its place.
    const std::string ref = "<APAccountRef><FullName>AP</FullName></APAccountRef>";
    const std::string built = "begin APAccountRef|elem FullName=AP|end APAccountRef|";
    VDNBillRet bill;
    Parse("<BillRet><TxnDate>2024-06-01</TxnDate>" + ref +
              "<VendorRef><FullName>V</FullName></VendorRef><TxnID>T-1</TxnID></BillRet>",
          bill);
    // The document gives date, account, vendor and identifier; the result writes identifier,
    // vendor, account and date. The account has a fixed place in the written order like every
    // other element here.
    EXPECT_EQ(Built(bill, "BillRet"), "begin BillRet|elem TxnID=T-1|begin VendorRef|elem FullName=V|end VendorRef|" +
                                          built + "elem TxnDate=2024-06-01|end BillRet");
    VDNBillToPay toPay;
    Parse("<BillToPay><TxnDate>2024-06-01</TxnDate>" + ref + "<TxnType>Bill</TxnType></BillToPay>", toPay);
    EXPECT_EQ(Built(toPay, "BillToPay"),
              "begin BillToPay|elem TxnType=Bill|" + built + "elem TxnDate=2024-06-01|end BillToPay");
    VDNCreditToApply credit;
    Parse("<CreditToApply>" + ref + "<TxnID>C-1</TxnID></CreditToApply>", credit);
    EXPECT_EQ(Built(credit, "CreditToApply"), "begin CreditToApply|elem TxnID=C-1|" + built + "end CreditToApply");
}

// =============================================================================
// Purchase queries: the filters and flags each takes, and its check order
// =============================================================================

struct QueryRow {
    const char* query;  // request element
    std::string body;   // what the request holds
    Outcome expected;
};

// Wraps a body in one element. The name says what it is mostly used for here, but nothing in it
// depends on filters.
std::string Filter(const std::string& name, const std::string& body) {
    return "<" + name + ">" + body + "</" + name + ">";
}

class PurchaseQueryTest : public PurchaseTest {};

TEST_F(PurchaseQueryTest, EachQueryTakesItsOwnFiltersAndFlags) {
    // One character below and exactly at the length the item filter refuses: 159 passes and 160
    // fails, so the two names mark the limit from both sides.
    const std::string name159 = Repeat('n', 159).c_str();
    const std::string name160 = Repeat('n', 160).c_str();
    // Fails with 3110 on DateMacro by itself. Put together with another bad value it shows which
    // of the two is checked first.
    const std::string badDate = Filter("TxnDateRangeFilter", "<DateMacro>Someday</DateMacro>");
    const std::string badMatch = Filter("RefNumberFilter", "<MatchCriterion>Like</MatchCriterion>");
    const std::string longItem = Filter("ItemFilter", "<FullName>" + name160 + "</FullName>");
    // One of each filter the inventory adjustment query knows, with harmless content. The text
    // soon in the date filter is not a mistake in the row: the expected outcome shows that this
    // filter's value is accepted as it is.
    const std::string everyFilter = Filter("ModifiedDateRangeFilter", "<FromModifiedDate>soon</FromModifiedDate>") +
                                    Filter("TxnDateRangeFilter", "<DateMacro>Today</DateMacro>") +
                                    Filter("EntityFilter", "<FullName>Acme</FullName>") +
                                    Filter("AccountFilter", "<FullName>Inventory Asset</FullName>") +
                                    Filter("ItemFilter", "<ListID>80-1</ListID><FullName>Bolt</FullName>") +
                                    Filter("RefNumberFilter", "<MatchCriterion>StartsWith</MatchCriterion>") +
                                    Filter("RefNumberRangeFilter", "<FromRefNumber>1</FromRefNumber>");
    // Four outcomes occur. A default Outcome means accepted; Failed gives code, value and element
    // of the first failing check; Refused stands for a value element the query does not take,
    // which ends the request; and Skipped stands for a filter it does not know, which is passed
    // over. The same element may be fine for one query and refused by another, so the rows are
    // grouped by query.
    const std::vector<QueryRow> rows = {
        // The inventory adjustment query: the transaction filters with the
        // item filter after the account filter, and line items only.
        {"InventoryAdjustmentQueryRq",
         "<TxnID>1-2</TxnID><RefNumber>A-VERY-LONG-REFERENCE-NUMBER</RefNumber>" + everyFilter +
             "<IncludeLineItems>true</IncludeLineItems><OwnerID>0</OwnerID>", Outcome()},
        {"InventoryAdjustmentQueryRq", "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"InventoryAdjustmentQueryRq", "<IncludeLineItems>yes</IncludeLineItems>",
         Failed(3010, "yes", "IncludeLineItems")},
        {"InventoryAdjustmentQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Refused()},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter",
                "<FullName>" + name159 + "</FullName><FullNameWithChildren>" + name159 + "</FullNameWithChildren>"),
         Outcome()},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter", "<FullName>a</FullName><FullName>" + name160 + "</FullName>"),
         Failed(3070, name160, "FullName")},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter", "<FullNameWithChildren>" + name160 + "</FullNameWithChildren>"),
         Failed(3070, name160, "FullNameWithChildren")},
        // Every name is checked before the name with children.
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter",
                "<FullNameWithChildren>" + name160 + "</FullNameWithChildren><FullName>" + name160 + "</FullName>"),
         Failed(3070, name160, "FullName")},
        // The limit is the item filter's own: account and entity names have none.
        {"InventoryAdjustmentQueryRq",
         Filter("AccountFilter", "<FullName>" + name160 + "</FullName>") +
             Filter("EntityFilter", "<FullName>" + name160 + "</FullName>"), Outcome()},
        // The item filter is checked after the date filters and before the
        // reference number filters, whatever the document order.
        {"InventoryAdjustmentQueryRq", longItem + badDate, Failed(3110, "Someday", "DateMacro")},
        {"InventoryAdjustmentQueryRq", badMatch + longItem, Failed(3070, name160, "FullName")},
        {"InventoryAdjustmentQueryRq", badDate + "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"InventoryAdjustmentQueryRq", Filter("TimeTrackingEntityFilter", "<FullName>Pat</FullName>"),
         Skipped("InventoryAdjustmentQueryRq")},
        // The time tracking query: identifiers, a cap and three filters; no
        // reference numbers, owners or flags.
        {"TimeTrackingQueryRq",
         "<TxnID>1-2</TxnID><TxnID>1-3</TxnID><MaxReturned>1</MaxReturned>" +
             Filter("ModifiedDateRangeFilter", "<ToModifiedDate>later</ToModifiedDate>") +
             Filter("TxnDateRangeFilter", "<FromTxnDate>2024-01-01</FromTxnDate>") +
             Filter("TimeTrackingEntityFilter", "<ListID>80-1</ListID><FullName>" + name160 + name160 + "</FullName>"),
         Outcome()},
        {"TimeTrackingQueryRq", "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"TimeTrackingQueryRq", badDate, Failed(3110, "Someday", "DateMacro")},
        {"TimeTrackingQueryRq", badDate + "<MaxReturned>-1</MaxReturned>", Failed(3085, "-1", "MaxReturned")},
        {"TimeTrackingQueryRq", "<RefNumber>1</RefNumber>", Refused()},
        {"TimeTrackingQueryRq", "<IncludeLineItems>true</IncludeLineItems>", Refused()},
        {"TimeTrackingQueryRq", "<OwnerID>0</OwnerID>", Refused()},
        {"TimeTrackingQueryRq", Filter("EntityFilter", "<FullName>Pat</FullName>"), Skipped("TimeTrackingQueryRq")},
        {"TimeTrackingQueryRq", Filter("AccountFilter", "<FullName>Wages</FullName>"), Skipped("TimeTrackingQueryRq")},
        {"TimeTrackingQueryRq", Filter("ItemFilter", "<FullName>Labour</FullName>"), Skipped("TimeTrackingQueryRq")},
        {"TimeTrackingQueryRq", badMatch, Skipped("TimeTrackingQueryRq")},
        // Deposits select by no reference number; journal entries by no item.
        {"DepositQueryRq", "<RefNumber>1</RefNumber>", Refused()},
        {"DepositQueryRq",
         Filter("AccountFilter", "<FullName>Checking</FullName>") + "<IncludeLineItems>1</IncludeLineItems>",
         Outcome()},
        {"DepositQueryRq", longItem, Skipped("DepositQueryRq")},
        {"JournalEntryQueryRq", longItem, Skipped("JournalEntryQueryRq")},
        {"JournalEntryQueryRq", "<IncludeLineItems>true</IncludeLineItems><IncludeLinkedTxns>true</IncludeLinkedTxns>",
         Refused()},
        // The bill query: the transaction filters, both flags and the paid
        // status; booleans are checked before the paid status, and the paid
        // status before the cap.
        {"BillQueryRq",
         "<TxnID>1-2</TxnID><RefNumber>A-VERY-LONG-REFERENCE-NUMBER</RefNumber><MaxReturned>1</MaxReturned>" +
             Filter("ModifiedDateRangeFilter", "<FromModifiedDate>soon</FromModifiedDate>") +
             Filter("TxnDateRangeFilter", "<DateMacro>Today</DateMacro>") +
             Filter("EntityFilter", "<FullName>Acme</FullName>") + Filter("AccountFilter", "<FullName>AP</FullName>") +
             Filter("RefNumberFilter", "<MatchCriterion>StartsWith</MatchCriterion>") +
             Filter("RefNumberRangeFilter", "<FromRefNumber>1</FromRefNumber>") +
             "<PaidStatus>NotPaidOnly</PaidStatus><IncludeLineItems>1</IncludeLineItems>"
             "<IncludeLinkedTxns>false</IncludeLinkedTxns><OwnerID>0</OwnerID>", Outcome()},
        {"BillQueryRq", "<PaidStatus>All</PaidStatus>", Outcome()},
        {"BillQueryRq", "<PaidStatus>PaidOnly</PaidStatus>", Outcome()},
        {"BillQueryRq", "<PaidStatus>Paid</PaidStatus>", Failed(3110, "Paid", "PaidStatus")},
        {"BillQueryRq", "<PaidStatus>paidonly</PaidStatus>", Failed(3110, "paidonly", "PaidStatus")},
        {"BillQueryRq", "<PaidStatus>Paid</PaidStatus><IncludeLineItems>yes</IncludeLineItems>",
         Failed(3010, "yes", "IncludeLineItems")},
        {"BillQueryRq", "<IncludeLinkedTxns>maybe</IncludeLinkedTxns><PaidStatus>Paid</PaidStatus>",
         Failed(3010, "maybe", "IncludeLinkedTxns")},
        {"BillQueryRq", "<MaxReturned>0</MaxReturned><PaidStatus>Paid</PaidStatus>",
         Failed(3110, "Paid", "PaidStatus")},
        {"BillQueryRq", "<MaxReturned>0</MaxReturned>", Failed(3085, "0", "MaxReturned")},
        {"BillQueryRq", "<OwnerID>{ab}</OwnerID><OwnerID>0</OwnerID><OwnerID>x</OwnerID>",
         Failed(3065, "x", "OwnerID")},
        {"BillQueryRq", badDate + "<PaidStatus>Paid</PaidStatus>", Failed(3110, "Paid", "PaidStatus")},
        {"BillQueryRq", badDate, Failed(3110, "Someday", "DateMacro")},
        {"BillQueryRq", longItem, Skipped("BillQueryRq")},
        // The other five: line items only, no paid status.
        {"CheckQueryRq", "<RefNumber>A-VERY-LONG-REFERENCE-NUMBER</RefNumber><IncludeLineItems>true</IncludeLineItems>",
         Outcome()},
        {"CheckQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"CheckQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Refused()},
        {"CreditCardChargeQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"CreditCardChargeQueryRq", "<IncludeLineItems>yes</IncludeLineItems>",
         Failed(3010, "yes", "IncludeLineItems")},
        {"CreditCardCreditQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"CreditCardCreditQueryRq", "<MaxReturned>-1</MaxReturned>", Failed(3085, "-1", "MaxReturned")},
        {"BillPaymentCheckQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"BillPaymentCheckQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", Refused()},
        {"BillPaymentCheckQueryRq", Filter("AccountFilter", "<FullName>Checking</FullName>"), Outcome()},
        {"BillPaymentCreditCardQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"BillPaymentCreditCardQueryRq", "<OwnerID>not-a-guid</OwnerID>", Failed(3065, "not-a-guid", "OwnerID")},
        // Bills to pay: the payee, the payables account and the due date only.
        {"BillToPayQueryRq", "", Outcome()},
        {"BillToPayQueryRq",
         "<PayeeEntityRef><FullName>Acme</FullName></PayeeEntityRef><APAccountRef><FullName>AP</FullName>"
         "</APAccountRef><DueDate>2024-07-01</DueDate>", Outcome()},
        {"BillToPayQueryRq", "<APAccountRef><FullName>" + name160 + "</FullName></APAccountRef>",
         Failed(3070, name160, "FullName")},
        {"BillToPayQueryRq", "<PaidStatus>All</PaidStatus>", Refused()},
        {"BillToPayQueryRq", "<MaxReturned>1</MaxReturned>", Refused()},
        {"BillToPayQueryRq", badDate, Skipped("BillToPayQueryRq")},
    };
    // The values a query request checks itself; a filter or reference keeps
    // its own status.
    const std::set<std::string> ownValues = {"MaxReturned", "IncludeLineItems", "IncludeLinkedTxns", "PaidStatus",
                                             "OwnerID"};
    for (const QueryRow& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " " + row.body.substr(0, 200));
        // Runs parsing and checking without expanding macros. The outcome also holds what a copied
        // and an assigned request report, which is used below.
        const Outcome out = RunRequest(row.query, row.body, "", Expansion::None);
        EXPECT_EQ(out, row.expected);
        // A copy of a request that stored its own failure carries the code
        // and both parameters.
        if (ownValues.count(row.expected.param2) != 0) {
            // Compared with what this run itself reported and not with the row, so the check is
            // that a copy says the same as its source. Rows whose failing element lies inside a
            // filter or reference are left out by the condition above.
            for (const Reported& copy : {out.copied, out.assigned}) {
                EXPECT_TRUE(copy.answered);
                EXPECT_EQ(copy.code, out.status);
                EXPECT_EQ(copy.param1, out.param1);
                EXPECT_EQ(copy.param2, out.param2);
            }
        }
    }
}

// =============================================================================
// Inventory adjustments: what a failing value reports
// =============================================================================

std::string AdjustmentXml(const std::string& attr, const std::string& header, const std::vector<std::string>& lines) {
    // The header goes in front of all lines, and each string of lines becomes one line element. An
    // empty list gives an adjustment without lines, which the last test uses.
    std::string xml = "<InventoryAdjustmentAddRq><InventoryAdjustmentAdd" + attr + ">" + header;
    for (const std::string& line : lines)
        xml += "<InventoryAdjustmentLineAdd>" + line + "</InventoryAdjustmentLineAdd>";
    return xml + "</InventoryAdjustmentAdd></InventoryAdjustmentAddRq>";
}

// One of the two adjustments a line may hold. The other, made by the next helper, can contain a
// NewQuantity as well, so the rows can place the same element in either.
std::string Quantity(const std::string& body) { return "<QuantityAdjustment>" + body + "</QuantityAdjustment>"; }
std::string Value(const std::string& body) { return "<ValueAdjustment>" + body + "</ValueAdjustment>"; }

class PurchaseInventoryAdjustmentTest : public PurchaseTest {};

// The code, the offending value as parameter 1 and the element's name as
// parameter 2, from the request as from its adjustment.
TEST_F(PurchaseInventoryAdjustmentTest, FailingValuesReportCodeValueAndElement) {
    // The item reference is put at the start of every line, so that lines differ just in their
    // adjustments.
    const std::string item = "<ItemRef><FullName>Bolt</FullName></ItemRef>";
    const std::string goodLine = item + Quantity("<NewQuantity>4</NewQuantity>");
    // One character over the accepted length of 11. The memo below is likewise one over its limit,
    // 4096 against 4095.
    const std::string longRef = Repeat('r', 12).c_str();
    const std::string longMemo = Repeat('m', 4096).c_str();
    struct Row {
        const char* name;
        std::string attr, header;
        std::vector<std::string> lines;
        int code;
        std::string param1;
        const char* param2;
    };
    // Rows with several bad values fix the order of checks: the header before the lines, lines in
    // document order, the quantity adjustment before the value adjustment, and NewValue before
    // NewQuantity within the latter. The line holding abc as NewValue and lots as a NewQuantity of
    // its other adjustment reports 3060 with lots, although the value came first in the document.
    const std::vector<Row> rows = {
        {"valid", "", "<RefNumber>" + std::string(Repeat('r', 11).c_str()) + "</RefNumber>", {goodLine}, 0, "", ""},
        {"both adjustments on one line", "", "",
         {item + Quantity("<QuantityDifference>-2</QuantityDifference>") +
          Value("<NewQuantity>3</NewQuantity><NewValue>12.50</NewValue>")},
         0, "", ""},
        {"no adjustment at all", "", "", {item}, 0, "", ""},
        {"RefNumber over 11", "", "<RefNumber>" + longRef + "</RefNumber>", {goodLine}, 3070, longRef, "RefNumber"},
        {"Memo over 4095", "", "<Memo>" + longMemo + "</Memo>", {goodLine}, 3070, longMemo, "Memo"},
        {"NewQuantity", "", "", {item + Quantity("<NewQuantity>many</NewQuantity>")}, 3060, "many", "NewQuantity"},
        {"QuantityDifference", "", "", {item + Quantity("<QuantityDifference>-x</QuantityDifference>")}, 3060, "-x",
         "QuantityDifference"},
        {"NewValue", "", "", {item + Value("<NewValue>12.5</NewValue>")}, 3040, "12.5", "NewValue"},
        {"NewValue before NewQuantity", "", "",
         {item + Value("<NewQuantity>lots</NewQuantity><NewValue>abc</NewValue>")}, 3040, "abc", "NewValue"},
        {"the quantity adjustment before the value adjustment", "", "",
         {item + Value("<NewValue>abc</NewValue>") + Quantity("<NewQuantity>lots</NewQuantity>")}, 3060, "lots",
         "NewQuantity"},
        {"the header before the lines", "", "<RefNumber>" + longRef + "</RefNumber>",
         {item + Quantity("<NewQuantity>many</NewQuantity>")}, 3070, longRef, "RefNumber"},
        {"the first failing line", "", "",
         {goodLine, item + Quantity("<NewQuantity>two</NewQuantity>"),
          item + Quantity("<NewQuantity>three</NewQuantity>")},
         3060, "two", "NewQuantity"},
        {"a refused definition has no element", " defMacro=\"9x:TxnID\"", "", {goodLine}, 9102, "9x:TxnID", ""},
    };
    LogCapture log;  // the value checks log what they refuse
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last row carries a definition, so each row starts without names from the one before.
        Registry()->Clear();
        VDNInventoryAdjustmentAddRq rq;
        Parse(AdjustmentXml(row.attr, row.header, row.lines), rq);
        VDNInventoryAdjustmentAdd* add = rq.GetInventoryAdjustmentAdd();
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->GetNumInventoryAdjustmentLineAdds(), static_cast<int>(row.lines.size()));
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        for (const Reported& report : {Report(rq), Report(*add)}) {
            // A valid request answers no report at all, which is more than a report with code 0.
            // The same holds for its adjustment when asked directly.
            EXPECT_EQ(report.answered, row.code != 0);
            EXPECT_EQ(report.code, row.code);
            EXPECT_EQ(report.param1, row.param1);
            EXPECT_EQ(report.param2, row.param2);
        }
    }
}

// A value corrected through its setter is checked anew; a refused definition
// stays refused, since no later check could find it again.
TEST_F(PurchaseInventoryAdjustmentTest, CorrectedValuesValidateRefusedDefinitionsDoNot) {
    const std::string longRef = "<RefNumber>" + std::string(Repeat('r', 12).c_str()) + "</RefNumber>";
    // Runs the same sequence twice, with and without a refused definition. Both requests start
    // with a RefNumber that is too long, so both are invalid at first, and the outcome after the
    // change depends on the definition alone.
    for (const char* attr : {"", " defMacro=\"9x:TxnID\""}) {
        SCOPED_TRACE(attr);
        VDNInventoryAdjustmentAddRq rq;
        Parse(AdjustmentXml(attr, longRef, {}), rq);
        EXPECT_FALSE(rq.IsValid());
        zem_string ref("R-1");
        // Replaces the 12 characters with an acceptable reference after IsValid has already
        // answered false, so a stored verdict on the old value must not survive.
        rq.GetInventoryAdjustmentAdd()->SetRefNumber(&ref);
        const bool refused = *attr != '\0';
        EXPECT_EQ(rq.IsValid(), !refused);
        // With the value replaced, the plain request reports 0. The other one reports 9102, which
        // shows that the refusal was kept alongside the value's failure and is not cleared
        // together with it.
        EXPECT_EQ(Report(rq).code, refused ? 9102 : 0);
    }
}

}  // namespace
