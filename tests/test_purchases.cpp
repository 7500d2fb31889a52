// Purchases and banking: the macro road through deposits (with their
// cash-back part), journal entries and the expense lines of vendor credits;
// macro uses on deposit lines; the line lists that keep document order; the
// filters the purchase queries take; and what a failing inventory adjustment
// reports.

#include "capture.h"
#include "registry.h"
#include "sax_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using zemtest::Built;
using zemtest::LogCapture;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {

MacroManager* Registry() { return MacroManager::GetMacroManager(); }

std::string Expanded(const char* name) {
    zem_string text(name);
    MacroEntry* entry = nullptr;
    if (!Registry()->ExpandMacro(&text, &entry)) return "<undefined>";
    return entry->GetIdentifier().c_str();
}

void Define(const char* field, const char* name, const char* id) {
    ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string(field), zem_string(name), zem_string(id))) << name;
}

// The map's keys and names, independent of its order.
std::set<std::string> Entries(MsgSetRequest::MacroMap* map) {
    std::set<std::string> out;
    if (map == nullptr) return out;
    for (const auto& kv : *map)
        out.insert(std::string(kv.first ? kv.first->c_str() : "<null>") + "=" +
                   (kv.second ? kv.second->c_str() : "<null>"));
    return out;
}

template <class T>
void Parse(const std::string& xml, T& target) {
    std::string error;
    ASSERT_TRUE(zemhost::FeedElement(xml, target, &error)) << error << "\n" << xml;
}

bool Feeds(const std::string& xml, SAXParseable& target) {
    std::string error;
    return zemhost::FeedElement(xml, target, &error);
}

std::string Text(const zem_string* value) { return value ? value->c_str() : "<null>"; }

std::string Attr(const char* defMacro) {
    return defMacro ? std::string(" defMacro=\"") + defMacro + "\"" : std::string();
}

std::vector<std::string> BeginCalls(const std::string& joined) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t bar = joined.find('|', start);
        std::string call = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (call.rfind("begin ", 0) == 0) out.push_back(call.substr(6));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

using Expansions = std::vector<std::pair<const char*, const char*>>;

void ExpectExpansions(const Expansions& expansions) {
    for (const auto& e : expansions) EXPECT_EQ(Expanded(e.first), e.second) << e.first;
}

class PurchaseTest : public ::testing::Test {
protected:
    void SetUp() override { Registry()->Clear(); }
    void TearDown() override { Registry()->Clear(); }
};

// =============================================================================
// Header definitions of every purchase add
// =============================================================================

struct HeaderOutcome {
    std::set<std::string> keys;
    bool requiresBuilding = false;
    bool valid = false;
    Reported report;
    bool copyValid = false, assignedValid = false;
    Reported copyReport;
    bool registeredWithoutResult = false, registeredWithResult = false;
};

template <class Rq, class Rs, class Ret>
HeaderOutcome RunHeader(const std::string& xml, Ret* (Rs::*create)(), const char* txnID) {
    HeaderOutcome out;
    Rq rq;
    std::string error;
    EXPECT_TRUE(zemhost::FeedElement(xml, rq, &error)) << error << "\n" << xml;
    out.keys = Entries(rq.GetMacroMap());
    out.requiresBuilding = rq.RequiresResponseBuilding();
    out.valid = rq.IsValid();
    out.report = Report(rq);
    Rq copy(rq);
    out.copyValid = copy.IsValid();
    out.copyReport = Report(copy);
    Rq assigned;
    assigned = rq;
    out.assignedValid = assigned.IsValid();
    Rs rs(&rq);
    out.registeredWithoutResult = rs.AddMacroDefinitions();
    zem_string id(txnID);
    (rs.*create)()->SetTxnID(&id);
    out.registeredWithResult = rs.AddMacroDefinitions();
    return out;
}

struct HeaderKind {
    const char* kind;  // the add aggregate's element name, the kind in its key
    std::function<HeaderOutcome(const std::string& attr)> run;
};

// Wraps body in the add aggregate (with attr) and its request.
std::string AddXml(const std::string& kind, const std::string& attr, const std::string& body) {
    return "<" + kind + "Rq><" + kind + attr + ">" + body + "</" + kind + "></" + kind + "Rq>";
}

const std::vector<HeaderKind>& HeaderKinds() {
    static const std::vector<HeaderKind> kinds = {
        {"VendorCreditAdd",
         [](const std::string& a) {
             return RunHeader<VDNVendorCreditAddRq, VDNVendorCreditAddRs>(
                 AddXml("VendorCreditAdd", a, "<RefNumber>1</RefNumber>"), &VDNVendorCreditAddRs::CreateVendorCreditRet,
                 "T-9");
         }},
        {"PurchaseOrderAdd",
         [](const std::string& a) {
             return RunHeader<VDNPurchaseOrderAddRq, VDNPurchaseOrderAddRs>(
                 AddXml("PurchaseOrderAdd", a, "<RefNumber>1</RefNumber>"),
                 &VDNPurchaseOrderAddRs::CreatePurchaseOrderRet, "T-9");
         }},
        {"InventoryAdjustmentAdd",
         [](const std::string& a) {
             return RunHeader<VDNInventoryAdjustmentAddRq, VDNInventoryAdjustmentAddRs>(
                 AddXml("InventoryAdjustmentAdd", a, "<Memo>m</Memo>"),
                 &VDNInventoryAdjustmentAddRs::CreateInventoryAdjustmentRet, "T-9");
         }},
        {"TimeTrackingAdd",
         [](const std::string& a) {
             return RunHeader<VDNTimeTrackingAddRq, VDNTimeTrackingAddRs>(
                 AddXml("TimeTrackingAdd", a, "<Duration>PT1H</Duration>"),
                 &VDNTimeTrackingAddRs::CreateTimeTrackingRet, "T-9");
         }},
        {"DepositAdd",
         [](const std::string& a) {
             return RunHeader<VDNDepositAddRq, VDNDepositAddRs>(AddXml("DepositAdd", a, "<Memo>m</Memo>"),
                                                                 &VDNDepositAddRs::CreateDepositRet, "T-9");
         }},
        {"JournalEntryAdd",
         [](const std::string& a) {
             return RunHeader<VDNJournalEntryAddRq, VDNJournalEntryAddRs>(
                 AddXml("JournalEntryAdd", a, "<RefNumber>1</RefNumber>"),
                 &VDNJournalEntryAddRs::CreateJournalEntryRet, "T-9");
         }},
    };
    return kinds;
}

class PurchaseMacroRoadTest : public PurchaseTest {};

TEST_F(PurchaseMacroRoadTest, HeaderDefinitionsRegisterTheResultsTxnID) {
    for (const HeaderKind& kind : HeaderKinds()) {
        SCOPED_TRACE(kind.kind);
        Registry()->Clear();
        HeaderOutcome out = kind.run(" defMacro=\"Hd1:TxnID\"");
        EXPECT_EQ(out.keys, (std::set<std::string>{std::string("TxnID:") + kind.kind + ":0=Hd1"}));
        EXPECT_TRUE(out.requiresBuilding);
        EXPECT_TRUE(out.valid);
        EXPECT_FALSE(out.report.answered);
        EXPECT_TRUE(out.copyValid);
        EXPECT_TRUE(out.assignedValid);
        EXPECT_FALSE(out.registeredWithoutResult);
        EXPECT_TRUE(out.registeredWithResult);
        EXPECT_EQ(Expanded("Hd1"), "T-9");
    }
}

TEST_F(PurchaseMacroRoadTest, RefusedHeaderNames) {
    struct Row {
        std::string attr;
        int code;
        bool predefine;
    };
    const std::vector<Row> rows = {
        {"Hd1:TxnID", 9100, true},
        {std::string(Repeat('a', 65).c_str()) + ":TxnID", 9101, false},
        {"9x:TxnID", 9102, false},
    };
    for (const HeaderKind& kind : HeaderKinds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(kind.kind) + " " + row.attr);
            Registry()->Clear();
            if (row.predefine) Define("TxnID", "Hd1", "OLD");
            HeaderOutcome out = kind.run(" defMacro=\"" + row.attr + "\"");
            EXPECT_TRUE(out.keys.empty());
            EXPECT_FALSE(out.requiresBuilding);
            EXPECT_FALSE(out.valid);
            EXPECT_TRUE(out.report.answered);
            EXPECT_EQ(out.report.code, row.code);
            EXPECT_EQ(out.report.param1, row.attr);
            EXPECT_EQ(out.report.param2, "");
            EXPECT_FALSE(out.copyValid) << "a copy of a refused request";
            EXPECT_EQ(out.copyReport.code, row.code);
            EXPECT_EQ(out.copyReport.param1, row.attr);
            EXPECT_FALSE(out.assignedValid) << "an assigned copy of a refused request";
            EXPECT_EQ(Expanded("Hd1"), row.predefine ? "OLD" : "<undefined>");
        }
    }
}

// =============================================================================
// Deposits: the deposit, its lines and its cash-back part define
// =============================================================================

// A deposit with an optional cash-back part (cashBack null: none) and one
// line per entry of lines, each naming a payment.
std::string DepositXml(const char* header, const char* cashBack, const std::vector<const char*>& lines) {
    std::string xml = "<DepositAddRq><DepositAdd" + Attr(header) + "><TxnDate>2024-03-01</TxnDate>";
    if (cashBack)
        xml += "<CashBackInfoAdd" + Attr(*cashBack ? cashBack : nullptr) + "><Amount>5.00</Amount></CashBackInfoAdd>";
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
    VDNDepositRet* ret = rs.CreateDepositRet();
    zem_string id("D-1");
    ret->SetTxnID(&id);
    int line = 0;
    for (char part : parts) {
        if (part == 'B') {
            zem_string cb("CB-1");
            ret->CreateCashBackInfoRet()->SetTxnLineID(&cb);
            continue;
        }
        zem_string txnID(("PT-" + std::to_string(line)).c_str()), lineID(("DL-" + std::to_string(line)).c_str());
        ++line;
        if (part == 'p') {
            VDNDepositLineRet* created = ret->CreateDepositLineRet();
            created->SetTxnID(&txnID);
            created->SetTxnLineID(&lineID);
            continue;
        }
        VDNDepositLineRet added;
        if (part == 'P') added.SetTxnID(&txnID);
        added.SetTxnLineID(&lineID);
        ret->AddDepositLineRet(added);
    }
}

class DepositMacroRoadTest : public PurchaseTest {};

TEST_F(DepositMacroRoadTest, Rows) {
    struct Row {
        const char* name;
        const char* header;
        const char* cashBack;  // null: no cash-back part; "": one without defMacro
        std::vector<const char*> lines;
        const char* result;  // null: no result
        std::set<std::string> keys;
        bool registered;
        int code;
        Expansions expansions;
    };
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
        EXPECT_EQ(rq.RequiresResponseBuilding(), !row.keys.empty());
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        Reported report = Report(rq);
        EXPECT_EQ(report.code, row.code);
        EXPECT_EQ(report.param1, row.code != 0 ? "9x:TxnLineID" : "");

        VDNDepositAddRs rs(&rq);
        if (row.result) FillDeposit(rs, row.result);
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        ExpectExpansions(row.expansions);
    }
}

// =============================================================================
// Journal entries: debit and credit lines share one count
// =============================================================================

using JournalLines = std::vector<std::pair<char, const char*>>;  // 'D' or 'C', defMacro

std::string JournalXml(const char* header, const JournalLines& lines) {
    std::string xml = "<JournalEntryAddRq><JournalEntryAdd" + Attr(header) + "><RefNumber>J-1</RefNumber>";
    for (const auto& line : lines) {
        const std::string tag = line.first == 'D' ? "JournalDebitLine" : "JournalCreditLine";
        xml += "<" + tag + Attr(line.second) + "><Amount>1.00</Amount></" + tag + ">";
    }
    return xml + "</JournalEntryAdd></JournalEntryAddRq>";
}

template <class Line>
Line JournalLine(const std::string& lineID) {
    Line line;
    zem_string id(lineID.c_str());
    line.SetTxnLineID(&id);
    return line;
}

// One letter per line: "D"/"C" through the numbering Add members, "d"/"c"
// made by Create. Line k gets TxnLineID J-k.
template <class Holder>
void FillJournalLines(Holder& holder, const std::string& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string lineID = "J-" + std::to_string(i);
        zem_string id(lineID.c_str());
        switch (kinds[i]) {
        case 'D': holder.AddJournalDebitLine(JournalLine<VDNJournalDebitLine>(lineID)); break;
        case 'C': holder.AddJournalCreditLine(JournalLine<VDNJournalCreditLine>(lineID)); break;
        case 'd': holder.CreateJournalDebitLine()->SetTxnLineID(&id); break;
        case 'c': holder.CreateJournalCreditLine()->SetTxnLineID(&id); break;
        }
    }
}

template <class Holder>
std::vector<std::string> JournalIDs(const Holder& holder) {
    std::vector<std::string> out;
    for (int i = 0; i < holder.GetNumJournalLineBases(); ++i) {
        const char* id = holder.GetJournalLineBase(i)->GetID();
        out.push_back(id ? id : "<null>");
    }
    return out;
}

class JournalEntryMacroRoadTest : public PurchaseTest {};

TEST_F(JournalEntryMacroRoadTest, Rows) {
    const JournalLines allDefine = {{'D', "D0:TxnLineID"}, {'C', "C1:TxnLineID"}, {'D', "D2:TxnLineID"}};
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
        std::function<void(VDNJournalEntryAdd&)> fill;
        std::vector<std::string> sequences;  // the number each line answers to
    };
    const std::vector<Row> rows = {
        {"debit, credit, debit added", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "DCD"); }, {"0", "1", "2"}},
        {"credit, credit added", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "CC"); }, {"0", "1"}},
        {"made by Create", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "dcd"); }, {"0", "0", "0"}},
        {"added after one made by Create", [](VDNJournalEntryAdd& add) { FillJournalLines(add, "cDC"); },
         {"0", "1", "2"}},
        {"copied", [](VDNJournalEntryAdd& add) {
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
            zem_string field("TxnLineID"), kind(line->GetID()), macro(name.c_str()), other("7");
            zem_string sequence(row.sequences[static_cast<std::size_t>(i)].c_str());
            EXPECT_FALSE(line->AddToMacroMap(&field, &kind, &other, &macro)) << i;
            EXPECT_TRUE(line->AddToMacroMap(&field, &kind, &sequence, &macro)) << i;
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
    EXPECT_EQ(JournalIDs(ret), (std::vector<std::string>{"JournalDebitLine", "JournalCreditLine", "JournalDebitLine"}));
    auto* debit = static_cast<VDNJournalDebitLine*>(ret.GetJournalLineBase(0));
    auto* credit = static_cast<VDNJournalCreditLine*>(ret.GetJournalLineBase(1));
    EXPECT_EQ(Text(debit->GetDefMacro()), "D0:TxnLineID");
    EXPECT_EQ(Text(credit->GetDefMacro()), "C1:TxnLineID");
    EXPECT_TRUE(debit->IsValid());
    EXPECT_TRUE(ret.IsValid());
    EXPECT_FALSE(Report(ret).answered);
    EXPECT_EQ(Expanded("D0"), "<undefined>");
    EXPECT_EQ(Expanded("C1"), "<undefined>");

    VDNJournalEntryAddRq rq;
    Parse(JournalXml("D0:TxnID", {{'D', nullptr}, {'C', "C1:TxnLineID"}}), rq);
    EXPECT_TRUE(rq.IsValid()) << "the names were never reserved";
    EXPECT_EQ(Entries(rq.GetMacroMap()),
              (std::set<std::string>{"TxnID:JournalEntryAdd:0=D0", "TxnLineID:JournalCreditLine:1=C1"}));
    VDNJournalEntryAddRs rs(&rq);
    rs.SetJournalEntryRet(&ret);
    EXPECT_FALSE(rs.AddMacroDefinitions()) << "the parsed credit line kept \"0\" at place 1";
    EXPECT_EQ(Expanded("D0"), "T-5");
    EXPECT_EQ(Expanded("C1"), "<undefined>");
}

// =============================================================================
// Vendor credits: expense lines are numbered among expense lines only
// =============================================================================

using PurchaseLines = std::vector<std::pair<const char*, const char*>>;  // element, defMacro

std::string PurchaseLineXml(const std::string& tag, const char* defMacro) {
    std::string body = tag == "ExpenseLineAdd" ? "<Memo>m</Memo>" : tag == "ItemLineAdd" ? "<Desc>i</Desc>"
                                                                                         : "<Quantity>1</Quantity>";
    return "<" + tag + Attr(defMacro) + ">" + body + "</" + tag + ">";
}

std::string VendorCreditXml(const char* header, const PurchaseLines& lines) {
    std::string xml = "<VendorCreditAddRq><VendorCreditAdd" + Attr(header) + "><RefNumber>VC-1</RefNumber>";
    for (const auto& line : lines) xml += PurchaseLineXml(line.first, line.second);
    return xml + "</VendorCreditAdd></VendorCreditAddRq>";
}

// One letter per result line: "E" an expense line through AddExpenseLineRet
// (TxnLineID E-k, k counting expense lines), "e" one made by Create, "I" an
// item line, "G" an item group line.
void FillVendorCredit(VDNVendorCreditRet& ret, const std::string& lines) {
    int expense = 0;
    for (char kind : lines) {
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

class PurchaseExpenseLineTest : public PurchaseTest {};

TEST_F(PurchaseExpenseLineTest, VendorCreditRows) {
    struct Row {
        const char* name;
        const char* header;
        PurchaseLines lines;
        const char* result;  // null: no result
        std::set<std::string> keys;
        bool registered;
        Expansions expansions;
    };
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
         "VC:TxnID",
         {{"ExpenseLineAdd", "E0:TxnLineID"}, {"ItemLineAdd", nullptr}, {"ExpenseLineAdd", "E1:TxnLineID"}},
         "IGEIE",
         {"TxnID:VendorCreditAdd:0=VC", "TxnLineID:ExpenseLineAdd:0=E0", "TxnLineID:ExpenseLineAdd:1=E1"},
         true,
         {{"VC", "VC-9"}, {"E0", "E-0"}, {"E1", "E-1"}}},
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        VDNVendorCreditAddRq rq;
        Parse(VendorCreditXml(row.header, row.lines), rq);
        EXPECT_EQ(Entries(rq.GetMacroMap()), row.keys);
        EXPECT_TRUE(rq.IsValid());

        VDNVendorCreditAddRs rs(&rq);
        if (row.result) {
            VDNVendorCreditRet* ret = rs.CreateVendorCreditRet();
            zem_string id("VC-9");
            ret->SetTxnID(&id);
            FillVendorCredit(*ret, row.result);
        }
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        ExpectExpansions(row.expansions);
    }
}

// Of the purchase lines only the expense add line defines; every other one
// refuses the attribute, and the driver then refuses the whole request.
TEST_F(PurchaseExpenseLineTest, OtherPurchaseLinesRefuseDefMacro) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<MsgSetRequest>()> make;
        std::string xml;
    };
    const std::vector<Row> rows = {
        {"ItemLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNVendorCreditAddRq); },
         VendorCreditXml(nullptr, {{"ItemLineAdd", "X1:TxnLineID"}})},
        {"ItemGroupLineAdd", [] { return std::unique_ptr<MsgSetRequest>(new VDNVendorCreditAddRq); },
         VendorCreditXml(nullptr, {{"ItemGroupLineAdd", "X1:TxnLineID"}})},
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<MsgSetRequest> rq = row.make();
        SAXParseable* parse = dynamic_cast<SAXParseable*>(rq.get());
        ASSERT_NE(parse, nullptr);
        EXPECT_FALSE(Feeds(row.xml, *parse));
        EXPECT_TRUE(Entries(rq->GetMacroMap()).empty());
        EXPECT_EQ(Expanded("X1"), "<undefined>");
    }
}

// =============================================================================
// Line lists in document order
// =============================================================================

template <class Add>
std::vector<std::string> LineBaseIDs(const Add& add) {
    std::vector<std::string> out;
    for (int i = 0; i < add.GetNumTxnLineBaseAdds(); ++i) {
        const char* id = add.GetTxnLineBaseAdd(i)->GetID();
        out.push_back(id ? id : "<null>");
    }
    return out;
}

std::string ExpenseMemos(const VDNVendorCreditAdd& add) {
    std::string out;
    for (int i = 0; i < add.GetNumExpenseLineAdds(); ++i) out += Text(add.GetExpenseLineAdd(i)->GetMemo()) + ";";
    return out;
}

class PurchaseMixedListTest : public PurchaseTest {};

TEST_F(PurchaseMixedListTest, Rows) {
    // item, expense, group, expense, item: the expense lines go to their own
    // list by tag, the others keep their order in the shared one.
    const std::string vendorCredit =
        "<VendorCreditAddRq><VendorCreditAdd>"
        "<ItemLineAdd><Desc>i1</Desc></ItemLineAdd>"
        "<ExpenseLineAdd><Memo>e1</Memo></ExpenseLineAdd>"
        "<ItemGroupLineAdd><Quantity>1</Quantity></ItemGroupLineAdd>"
        "<ExpenseLineAdd><Memo>e2</Memo></ExpenseLineAdd>"
        "<ItemLineAdd><Desc>i2</Desc></ItemLineAdd>"
        "</VendorCreditAdd></VendorCreditAddRq>";
    const std::vector<std::string> vendorCreditOrder = {"ItemLineAdd", "ItemGroupLineAdd", "ItemLineAdd", "e1;e2;"};
    auto vendorCreditSeen = [](const VDNVendorCreditAdd& add) {
        std::vector<std::string> out = LineBaseIDs(add);
        out.push_back(ExpenseMemos(add));
        return out;
    };
    const std::vector<std::string> journalOrder = {"JournalCreditLine", "JournalDebitLine", "JournalDebitLine",
                                                   "JournalCreditLine"};
    const std::string journal = JournalXml(nullptr, {{'C', nullptr}, {'D', nullptr}, {'D', nullptr}, {'C', nullptr}});
    auto journalRet = [] {
        VDNJournalEntryRet ret;
        FillJournalLines(ret, "CDDC");
        return ret;
    };

    struct Row {
        const char* name;
        std::function<std::vector<std::string>()> seen;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"vendor credit add, parsed",
         [&] {
             VDNVendorCreditAddRq rq;
             Parse(vendorCredit, rq);
             return vendorCreditSeen(*rq.GetVendorCreditAdd());
         },
         vendorCreditOrder},
        {"vendor credit add, copied and assigned",
         [&] {
             VDNVendorCreditAddRq rq;
             Parse(vendorCredit, rq);
             VDNVendorCreditAdd copied(*rq.GetVendorCreditAdd());
             VDNVendorCreditAdd assigned;
             assigned = copied;
             VDNVendorCreditAddRq rqCopy(rq);
             EXPECT_EQ(vendorCreditSeen(*rqCopy.GetVendorCreditAdd()), vendorCreditSeen(assigned));
             return vendorCreditSeen(assigned);
         },
         vendorCreditOrder},
        {"vendor credit result, built: expense lines first, then the shared list in order",
         [] {
             VDNVendorCreditRet ret;
             FillVendorCredit(ret, "IEGEI");
             VDNVendorCreditRet copied(ret);
             EXPECT_EQ(Built(copied), Built(ret));
             return BeginCalls(Built(ret));
         },
         {"X", "ExpenseLineRet", "ExpenseLineRet", "ItemLineRet", "ItemGroupLineRet", "ItemLineRet"}},
        {"journal entry add, parsed",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             return JournalIDs(*rq.GetJournalEntryAdd());
         },
         journalOrder},
        {"journal entry add, copied",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             VDNJournalEntryAddRq rqCopy(rq);
             VDNJournalEntryAdd assigned;
             assigned = *rqCopy.GetJournalEntryAdd();
             return JournalIDs(assigned);
         },
         journalOrder},
        {"journal entry add, built",
         [&] {
             VDNJournalEntryAddRq rq;
             Parse(journal, rq);
             std::vector<std::string> calls = BeginCalls(Built(*rq.GetJournalEntryAdd()));
             calls.erase(calls.begin());
             return calls;
         },
         journalOrder},
        {"journal entry result, added by the host", [&] { return JournalIDs(journalRet()); }, journalOrder},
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
             Parse("<JournalEntryRet><JournalCreditLine><Amount>1.00</Amount></JournalCreditLine>"
                   "<JournalDebitLine><Amount>2.00</Amount></JournalDebitLine>"
                   "<JournalDebitLine><Amount>3.00</Amount></JournalDebitLine>"
                   "<JournalCreditLine><Amount>4.00</Amount></JournalCreditLine></JournalEntryRet>",
                   ret);
             return JournalIDs(ret);
         },
         journalOrder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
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
    const std::string built = Built(*add, "JournalEntryAdd");
    EXPECT_EQ(built,
              "begin JournalEntryAdd|begin JournalDebitLine|elem Amount=1.00|end JournalDebitLine|"
              "begin JournalCreditLine|elem Amount=2.00|end JournalCreditLine|"
              "begin JournalDebitLine|elem Amount=3.00|end JournalDebitLine|end JournalEntryAdd");
    EXPECT_THROW(add->GetJournalLineBase(-1), std::out_of_range);
    EXPECT_THROW(add->GetJournalLineBase(3), std::out_of_range);
    VDNVendorCreditAdd credit;
    EXPECT_THROW(credit.GetExpenseLineAdd(0), std::out_of_range);
    EXPECT_THROW(credit.GetTxnLineBaseAdd(0), std::out_of_range);
}

// =============================================================================
// Macro uses on deposit lines, expanded through the deposit add request
// =============================================================================

class DepositMacroUseTest : public PurchaseTest {};

TEST_F(DepositMacroUseTest, LineValuesExpandBeforeValidation) {
    struct Values {
        std::string paymentTxnID, paymentTxnLineID, checkNumber, memo, amount;
        bool operator==(const Values& o) const {
            return paymentTxnID == o.paymentTxnID && paymentTxnLineID == o.paymentTxnLineID &&
                   checkNumber == o.checkNumber && memo == o.memo && amount == o.amount;
        }
    };
    auto valuesOf = [](const VDNDepositAddRq& rq, int line) {
        const VDNDepositLineAdd* l = rq.GetDepositAdd()->GetDepositLineAdd(line);
        return Values{Text(l->GetPaymentTxnID()), Text(l->GetPaymentTxnLineID()), Text(l->GetCheckNumber()),
                      Text(l->GetMemo()), Text(l->GetAmount())};
    };
    const Values parsed{"PAY", "PAYL", "101", "memo", "1.00"};
    struct Row {
        const char* name;
        std::vector<const char*> uses;  // useMacro on PaymentTxnID, PaymentTxnLineID, CheckNumber, Memo, Amount
        const char* lineAttr;
        Values expanded;
        int code;
        const char* param1;
        const char* param2;
    };
    const std::vector<Row> rows = {
        {"no uses", {nullptr, nullptr, nullptr, nullptr, nullptr}, "", parsed, 0, "", ""},
        {"on Amount", {nullptr, nullptr, nullptr, nullptr, "Amt:TxnID"}, "", {"PAY", "PAYL", "101", "memo", "12.50"}, 0,
         "", ""},
        {"on PaymentTxnID", {"Pay1:TxnID", nullptr, nullptr, nullptr, nullptr}, "",
         {"RP-7", "PAYL", "101", "memo", "1.00"}, 0, "", ""},
        {"on PaymentTxnLineID", {nullptr, "PayL:TxnLineID", nullptr, nullptr, nullptr}, "",
         {"PAY", "RPL-3", "101", "memo", "1.00"}, 0, "", ""},
        {"on CheckNumber and Memo", {nullptr, nullptr, "Pay1:TxnID", "PayL:TxnLineID", nullptr}, "",
         {"PAY", "PAYL", "RP-7", "RPL-3", "1.00"}, 0, "", ""},
        {"on every value", {"Pay1:TxnID", "PayL:TxnLineID", "Pay1:TxnID", "Pay1:TxnID", "Amt:TxnID"}, "",
         {"RP-7", "RPL-3", "RP-7", "RP-7", "12.50"}, 0, "", ""},
        {"an undefined name keeps the parsed value", {"Nobody:TxnID", nullptr, nullptr, nullptr, "Nobody:TxnID"}, "",
         parsed, 0, "", ""},
        {"a name the registry rejects is ignored", {"9x:TxnID", nullptr, nullptr, nullptr, nullptr}, "", parsed, 0, "",
         ""},
        {"an expanded amount is checked", {nullptr, nullptr, nullptr, nullptr, "Bad:TxnID"}, "",
         {"PAY", "PAYL", "101", "memo", "abc"}, 3040, "abc", "Amount"},
        {"an expanded check number is checked", {nullptr, nullptr, "Long:TxnID", nullptr, nullptr}, "",
         {"PAY", "PAYL", "123456789012", "memo", "1.00"}, 3070, "123456789012", "CheckNumber"},
        {"a use before any value is ignored", {nullptr, nullptr, nullptr, nullptr, nullptr}, " useMacro=\"Amt:TxnID\"",
         parsed, 0, "", ""},
        {"alongside the line's own definition", {nullptr, nullptr, nullptr, nullptr, "Amt:TxnID"},
         " defMacro=\"L0:TxnLineID\"", {"PAY", "PAYL", "101", "memo", "12.50"}, 0, "", ""},
    };
    const char* elements[] = {"PaymentTxnID", "PaymentTxnLineID", "CheckNumber", "Memo", "Amount"};
    const char* values[] = {"PAY", "PAYL", "101", "memo", "1.00"};
    LogCapture log;  // the checks of expanded values log what they refuse
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        Define("TxnID", "Pay1", "RP-7");
        Define("TxnLineID", "PayL", "RPL-3");
        Define("TxnID", "Amt", "12.50");
        Define("TxnID", "Bad", "abc");
        Define("TxnID", "Long", "123456789012");
        std::string line = std::string("<DepositLineAdd") + row.lineAttr + ">";
        for (std::size_t i = 0; i < 5; ++i) {
            line += std::string("<") + elements[i];
            if (row.uses[i]) line += std::string(" useMacro=\"") + row.uses[i] + "\"";
            line += std::string(">") + values[i] + "</" + elements[i] + ">";
        }
        line += "</DepositLineAdd>";
        // A second line with its own use: every line is expanded.
        const std::string xml = "<DepositAddRq><DepositAdd>" + line +
                                "<DepositLineAdd><Amount useMacro=\"Amt:TxnID\">2.00</Amount></DepositLineAdd>"
                                "</DepositAdd></DepositAddRq>";
        VDNDepositAddRq rq;
        Parse(xml, rq);
        ASSERT_NE(rq.GetDepositAdd(), nullptr);
        ASSERT_EQ(rq.GetDepositAdd()->GetNumDepositLineAdds(), 2);
        EXPECT_TRUE(valuesOf(rq, 0) == parsed) << "nothing expands while parsing";
        VDNDepositAddRq copy(rq);

        EXPECT_TRUE(rq.ExpandAllMacros());
        EXPECT_TRUE(valuesOf(rq, 0) == row.expanded);
        EXPECT_EQ(Text(rq.GetDepositAdd()->GetDepositLineAdd(1)->GetAmount()), "12.50");
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        Reported report = Report(rq);
        EXPECT_EQ(report.code, row.code);
        EXPECT_EQ(report.param1, row.param1);
        EXPECT_EQ(report.param2, row.param2);

        EXPECT_TRUE(rq.ExpandAllMacros()) << "expanding again";
        EXPECT_TRUE(valuesOf(rq, 0) == row.expanded);

        EXPECT_TRUE(copy.ExpandAllMacros());
        EXPECT_TRUE(valuesOf(copy, 0) == parsed) << "a copy carries no uses";
    }
}

// Only the deposit lines hold uses: on the deposit itself, its cash-back
// part or a journal line the attribute is refused, and with it the request.
TEST_F(DepositMacroUseTest, OnlyDepositLinesTakeUses) {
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.holder);
        const zemhost::RequestEntry* entry = zemhost::FindRequest(row.request);
        ASSERT_NE(entry, nullptr);
        std::string xml = std::string("<") + row.request + ">" + row.body + "</" + row.request + ">";
        std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
        EXPECT_FALSE(Feeds(xml, *entry->parseable(*rq)));
        // The same request without the use is taken.
        const std::string use = " useMacro=\"Amt:TxnID\"";
        xml.erase(xml.find(use), use.size());
        std::unique_ptr<MsgSetRequest> plain = entry->createRequest();
        EXPECT_TRUE(Feeds(xml, *entry->parseable(*plain)));
    }
    // Without its deposit the request has nothing to expand.
    VDNDepositAddRq empty;
    EXPECT_TRUE(empty.ExpandAllMacros());
}

// =============================================================================
// Purchase queries: the filters and flags each takes, and its check order
// =============================================================================

struct QueryRow {
    const char* query;  // request element
    std::string body;   // what the request holds
    int status;         // -1: the parse is refused
    const char* param2;
    bool warned;  // a filter the query does not take was skipped
};

// Parses body into a new request of the query's class and answers its status
// after validation, or -1 when the parse is refused.
int QueryStatus(const QueryRow& row, std::string& param2) {
    const zemhost::RequestEntry* entry = zemhost::FindRequest(row.query);
    if (entry == nullptr) return -2;
    std::unique_ptr<MsgSetRequest> request = entry->createRequest();
    const std::string xml = std::string("<") + row.query + ">" + row.body + "</" + row.query + ">";
    std::string error;
    if (!zemhost::FeedElement(xml, *entry->parseable(*request), &error)) return -1;
    RequestStatus status;
    if (request->IsValid()) return 0;
    request->SetStatus(status);
    if (const zem_string* p2 = status.GetParam(2)) param2 = p2->c_str();
    return status.GetStatus();
}

std::string Filter(const std::string& name, const std::string& body) {
    return "<" + name + ">" + body + "</" + name + ">";
}

class PurchaseQueryTest : public PurchaseTest {};

TEST_F(PurchaseQueryTest, EachQueryTakesItsOwnFiltersAndFlags) {
    const std::string name159 = Repeat('n', 159).c_str();
    const std::string name160 = Repeat('n', 160).c_str();
    const std::string badDate = Filter("TxnDateRangeFilter", "<DateMacro>Someday</DateMacro>");
    const std::string badMatch = Filter("RefNumberFilter", "<MatchCriterion>Like</MatchCriterion>");
    const std::string longItem = Filter("ItemFilter", "<FullName>" + name160 + "</FullName>");
    const std::string everyFilter = Filter("ModifiedDateRangeFilter", "<FromModifiedDate>soon</FromModifiedDate>") +
                                    Filter("TxnDateRangeFilter", "<DateMacro>Today</DateMacro>") +
                                    Filter("EntityFilter", "<FullName>Acme</FullName>") +
                                    Filter("AccountFilter", "<FullName>Inventory Asset</FullName>") +
                                    Filter("ItemFilter", "<ListID>80-1</ListID><FullName>Bolt</FullName>") +
                                    Filter("RefNumberFilter", "<MatchCriterion>StartsWith</MatchCriterion>") +
                                    Filter("RefNumberRangeFilter", "<FromRefNumber>1</FromRefNumber>");
    const std::vector<QueryRow> rows = {
        // The inventory adjustment query: the transaction filters with the
        // item filter after the account filter, and line items only.
        {"InventoryAdjustmentQueryRq",
         "<TxnID>1-2</TxnID><RefNumber>A-VERY-LONG-REFERENCE-NUMBER</RefNumber>" + everyFilter +
             "<IncludeLineItems>true</IncludeLineItems><OwnerID>0</OwnerID>",
         0, "", false},
        {"InventoryAdjustmentQueryRq", "<MaxReturned>0</MaxReturned>", 3085, "MaxReturned", false},
        {"InventoryAdjustmentQueryRq", "<IncludeLineItems>yes</IncludeLineItems>", 3010, "IncludeLineItems", false},
        {"InventoryAdjustmentQueryRq", "<IncludeLinkedTxns>true</IncludeLinkedTxns>", -1, "", false},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter",
                "<FullName>" + name159 + "</FullName><FullNameWithChildren>" + name159 + "</FullNameWithChildren>"),
         0, "", false},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter", "<FullName>a</FullName><FullName>" + name160 + "</FullName>"), 3070, "FullName", false},
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter", "<FullNameWithChildren>" + name160 + "</FullNameWithChildren>"), 3070,
         "FullNameWithChildren", false},
        // Every name is checked before the name with children.
        {"InventoryAdjustmentQueryRq",
         Filter("ItemFilter",
                "<FullNameWithChildren>" + name160 + "</FullNameWithChildren><FullName>" + name160 + "</FullName>"),
         3070, "FullName", false},
        // The limit is the item filter's own: account and entity names have none.
        {"InventoryAdjustmentQueryRq",
         Filter("AccountFilter", "<FullName>" + name160 + "</FullName>") +
             Filter("EntityFilter", "<FullName>" + name160 + "</FullName>"),
         0, "", false},
        // The item filter is checked after the date filters and before the
        // reference number filters, whatever the document order.
        {"InventoryAdjustmentQueryRq", longItem + badDate, 3110, "DateMacro", false},
        {"InventoryAdjustmentQueryRq", badMatch + longItem, 3070, "FullName", false},
        {"InventoryAdjustmentQueryRq", badDate + "<MaxReturned>0</MaxReturned>", 3085, "MaxReturned", false},
        {"InventoryAdjustmentQueryRq", Filter("TimeTrackingEntityFilter", "<FullName>Pat</FullName>"), 0, "", true},
        // The time tracking query: identifiers, a cap and three filters; no
        // reference numbers, owners or flags.
        {"TimeTrackingQueryRq",
         "<TxnID>1-2</TxnID><TxnID>1-3</TxnID><MaxReturned>1</MaxReturned>" +
             Filter("ModifiedDateRangeFilter", "<ToModifiedDate>later</ToModifiedDate>") +
             Filter("TxnDateRangeFilter", "<FromTxnDate>2024-01-01</FromTxnDate>") +
             Filter("TimeTrackingEntityFilter", "<ListID>80-1</ListID><FullName>" + name160 + name160 + "</FullName>"),
         0, "", false},
        {"TimeTrackingQueryRq", "<MaxReturned>0</MaxReturned>", 3085, "MaxReturned", false},
        {"TimeTrackingQueryRq", badDate, 3110, "DateMacro", false},
        {"TimeTrackingQueryRq", badDate + "<MaxReturned>-1</MaxReturned>", 3085, "MaxReturned", false},
        {"TimeTrackingQueryRq", "<RefNumber>1</RefNumber>", -1, "", false},
        {"TimeTrackingQueryRq", "<IncludeLineItems>true</IncludeLineItems>", -1, "", false},
        {"TimeTrackingQueryRq", "<OwnerID>0</OwnerID>", -1, "", false},
        {"TimeTrackingQueryRq", Filter("EntityFilter", "<FullName>Pat</FullName>"), 0, "", true},
        {"TimeTrackingQueryRq", Filter("AccountFilter", "<FullName>Wages</FullName>"), 0, "", true},
        {"TimeTrackingQueryRq", Filter("ItemFilter", "<FullName>Labour</FullName>"), 0, "", true},
        {"TimeTrackingQueryRq", badMatch, 0, "", true},
        // Deposits select by no reference number; journal entries by no item.
        {"DepositQueryRq", "<RefNumber>1</RefNumber>", -1, "", false},
        {"DepositQueryRq",
         Filter("AccountFilter", "<FullName>Checking</FullName>") + "<IncludeLineItems>1</IncludeLineItems>", 0, "",
         false},
        {"DepositQueryRq", longItem, 0, "", true},
        {"JournalEntryQueryRq", longItem, 0, "", true},
        {"JournalEntryQueryRq", "<IncludeLineItems>true</IncludeLineItems><IncludeLinkedTxns>true</IncludeLinkedTxns>",
         -1, "", false},
    };
    for (const QueryRow& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " " + row.body.substr(0, 200));
        LogCapture log;
        std::string param2;
        EXPECT_EQ(row.status, QueryStatus(row, param2));
        EXPECT_EQ(row.param2, param2);
        std::vector<std::string> skipped;
        for (const LogCapture::Entry& e : log.entries)
            if (e.source.find("::HandleAggregate") != std::string::npos) skipped.push_back(e.source);
        EXPECT_EQ(skipped, row.warned ? std::vector<std::string>{std::string("VDN") + row.query + "::HandleAggregate"}
                                      : std::vector<std::string>{});
    }
}

// =============================================================================
// Inventory adjustments: what a failing value reports
// =============================================================================

std::string AdjustmentXml(const std::string& attr, const std::string& header, const std::vector<std::string>& lines) {
    std::string xml = "<InventoryAdjustmentAddRq><InventoryAdjustmentAdd" + attr + ">" + header;
    for (const std::string& line : lines)
        xml += "<InventoryAdjustmentLineAdd>" + line + "</InventoryAdjustmentLineAdd>";
    return xml + "</InventoryAdjustmentAdd></InventoryAdjustmentAddRq>";
}

std::string Quantity(const std::string& body) { return "<QuantityAdjustment>" + body + "</QuantityAdjustment>"; }
std::string Value(const std::string& body) { return "<ValueAdjustment>" + body + "</ValueAdjustment>"; }

class PurchaseInventoryAdjustmentTest : public PurchaseTest {};

// The code, the offending value as parameter 1 and the element's name as
// parameter 2, from the request as from its adjustment.
TEST_F(PurchaseInventoryAdjustmentTest, FailingValuesReportCodeValueAndElement) {
    const std::string item = "<ItemRef><FullName>Bolt</FullName></ItemRef>";
    const std::string goodLine = item + Quantity("<NewQuantity>4</NewQuantity>");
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
        Registry()->Clear();
        VDNInventoryAdjustmentAddRq rq;
        Parse(AdjustmentXml(row.attr, row.header, row.lines), rq);
        VDNInventoryAdjustmentAdd* add = rq.GetInventoryAdjustmentAdd();
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->GetNumInventoryAdjustmentLineAdds(), static_cast<int>(row.lines.size()));
        EXPECT_EQ(rq.IsValid(), row.code == 0);
        for (const Reported& report : {Report(rq), Report(*add)}) {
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
    for (const char* attr : {"", " defMacro=\"9x:TxnID\""}) {
        SCOPED_TRACE(attr);
        VDNInventoryAdjustmentAddRq rq;
        Parse(AdjustmentXml(attr, longRef, {}), rq);
        EXPECT_FALSE(rq.IsValid());
        zem_string ref("R-1");
        rq.GetInventoryAdjustmentAdd()->SetRefNumber(&ref);
        const bool refused = *attr != '\0';
        EXPECT_EQ(rq.IsValid(), !refused);
        EXPECT_EQ(Report(rq).code, refused ? 9102 : 0);
    }
}

}  // namespace
