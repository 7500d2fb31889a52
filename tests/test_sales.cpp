// The sales transactions: the macro road from an add request's defMacro to
// the registry, refused names, macro uses in payment applications, the mixed
// line lists and the order of validation.

#include "capture.h"
#include "sax_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using zemtest::Built;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {

const int kDefMacroTag = 1099;

MacroManager* Registry() { return MacroManager::GetMacroManager(); }

std::string Expanded(const char* name) {
    zem_string text(name);
    MacroEntry* entry = nullptr;
    if (!Registry()->ExpandMacro(&text, &entry)) return "<undefined>";
    return entry->GetIdentifier().c_str();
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

std::string InvoiceXml(const std::string& headerAttr, const std::string& lineAttr) {
    return "<InvoiceAddRq><InvoiceAdd" + headerAttr +
           "><RefNumber>7</RefNumber>"
           "<InvoiceLineAdd><Desc>first</Desc></InvoiceLineAdd>"
           "<InvoiceLineGroupAdd><Quantity>1</Quantity></InvoiceLineGroupAdd>"
           "<InvoiceLineAdd" + lineAttr + "><Desc>second</Desc></InvoiceLineAdd>"
           "</InvoiceAdd></InvoiceAddRq>";
}

VDNInvoiceLineRet LineRet(const char* id) {
    VDNInvoiceLineRet line;
    zem_string text(id);
    line.SetTxnLineID(&text);
    return line;
}

// Fills the result in the request's order: line, group, line.
void FillInvoiceRet(VDNInvoiceAddRs& rs, const char* txnID, bool numbered) {
    VDNInvoiceRet* ret = rs.CreateInvoiceRet();
    zem_string id(txnID);
    ret->SetTxnID(&id);
    if (numbered) {
        ret->AddInvoiceLineRet(LineRet("L-1"));
        ret->AddInvoiceLineGroupRet(VDNInvoiceLineGroupRet());
        ret->AddInvoiceLineRet(LineRet("L-2"));
    } else {
        for (const char* lineID : {"L-1", "G", "L-2"}) {
            zem_string text(lineID);
            ret->CreateInvoiceLineRet()->SetTxnLineID(&text);
        }
    }
}

class SalesTest : public ::testing::Test {
protected:
    void SetUp() override { Registry()->Clear(); }
    void TearDown() override { Registry()->Clear(); }
};

// =============================================================================
// The macro road: defMacro -> request map -> response -> registry
// =============================================================================

class SalesMacroRoadTest : public SalesTest {};

TEST_F(SalesMacroRoadTest, InvoiceHeaderAndSecondLineRegister) {
    VDNInvoiceAddRq rq;
    Parse(InvoiceXml(" defMacro=\"Inv1:TxnID\"", " defMacro=\"Line2:TxnLineID\""), rq);

    EXPECT_EQ(Entries(rq.GetMacroMap()),
              (std::set<std::string>{"TxnID:InvoiceAdd:0=Inv1", "TxnLineID:InvoiceLineAdd:2=Line2"}));
    EXPECT_TRUE(rq.RequiresResponseBuilding());
    EXPECT_TRUE(rq.IsValid());

    VDNInvoiceAddRs rs(&rq);
    FillInvoiceRet(rs, "T-100", true);
    EXPECT_TRUE(rs.AddMacroDefinitions());
    EXPECT_EQ(Expanded("Inv1"), "T-100");
    EXPECT_EQ(Expanded("Line2"), "L-2");
}

struct RoadRow {
    const char* name;
    const char* headerAttr;
    const char* lineAttr;
    bool withResult;
    bool numberedLines;
    std::set<std::string> keys;
    bool requiresBuilding;
    bool registered;
    std::vector<std::pair<const char*, const char*>> expansions;
};

TEST_F(SalesMacroRoadTest, InvoiceRows) {
    const std::vector<RoadRow> rows = {
        {"no defMacro, with result", "", "", true, true, {}, false, true, {{"Inv1", "<undefined>"}}},
        {"no defMacro, no result", "", "", false, true, {}, false, false, {}},
        {"defMacro, no result", " defMacro=\"Inv1:TxnID\"", "", false, true,
         {"TxnID:InvoiceAdd:0=Inv1"}, true, false, {{"Inv1", "<undefined>"}}},
        {"result lines made by Create keep \"0\"", " defMacro=\"Inv1:TxnID\"", " defMacro=\"Line2:TxnLineID\"",
         true, false, {"TxnID:InvoiceAdd:0=Inv1", "TxnLineID:InvoiceLineAdd:2=Line2"}, true, false,
         {{"Inv1", "T-100"}, {"Line2", "<undefined>"}}},
        {"line only", "", " defMacro=\"Line2:TxnLineID\"", true, true,
         {"TxnLineID:InvoiceLineAdd:2=Line2"}, true, true, {{"Line2", "L-2"}}},
    };
    for (const RoadRow& row : rows) {
        SCOPED_TRACE(row.name);
        Registry()->Clear();
        VDNInvoiceAddRq rq;
        Parse(InvoiceXml(row.headerAttr, row.lineAttr), rq);
        std::set<std::string> keys = Entries(rq.GetMacroMap());
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(rq.RequiresResponseBuilding(), row.requiresBuilding);

        VDNInvoiceAddRs rs(&rq);
        if (row.withResult) FillInvoiceRet(rs, "T-100", row.numberedLines);
        EXPECT_EQ(rs.AddMacroDefinitions(), row.registered);
        for (const auto& e : row.expansions) EXPECT_EQ(Expanded(e.first), e.second) << e.first;
    }
}

TEST_F(SalesMacroRoadTest, SalesOrderHeaderRegistersTxnID) {
    VDNSalesOrderAddRq rq;
    Parse("<SalesOrderAddRq><SalesOrderAdd defMacro=\"SO1:TxnID\"><RefNumber>1</RefNumber>"
          "<SalesOrderLineAdd><Desc>a</Desc></SalesOrderLineAdd></SalesOrderAdd></SalesOrderAddRq>",
          rq);
    EXPECT_EQ(Entries(rq.GetMacroMap()), (std::set<std::string>{"TxnID:SalesOrderAdd:0=SO1"}));
    EXPECT_TRUE(rq.RequiresResponseBuilding());

    VDNSalesOrderAddRs rs(&rq);
    zem_string id("SO-9");
    rs.CreateSalesOrderRet()->SetTxnID(&id);
    EXPECT_TRUE(rs.AddMacroDefinitions());
    EXPECT_EQ(Expanded("SO1"), "SO-9");
}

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

// =============================================================================
// Refused names
// =============================================================================

struct RefusalRow {
    std::string attr;
    int code;
    bool predefine;
};

TEST_F(SalesTest, RefusedHeaderNames) {
    const std::string longName = std::string(Repeat('a', 65).c_str());
    const std::vector<RefusalRow> rows = {
        {"Inv1:TxnID", 9100, true},
        {longName + ":TxnID", 9101, false},
        {"9x:TxnID", 9102, false},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.attr);
        Registry()->Clear();
        if (row.predefine) {
            ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string("Inv1"), zem_string("OLD")));
        }
        VDNInvoiceAddRq rq;
        Parse(InvoiceXml(" defMacro=\"" + row.attr + "\"", ""), rq);

        EXPECT_TRUE(Entries(rq.GetMacroMap()).empty());
        EXPECT_FALSE(rq.IsValid());
        EXPECT_FALSE(rq.IsValid()) << "stays false";
        Reported r = Report(rq);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.param1, row.attr);

        VDNInvoiceAdd* add = rq.GetInvoiceAdd();
        ASSERT_NE(add, nullptr);
        EXPECT_FALSE(add->IsValid());
        EXPECT_EQ(Report(*add).code, row.code);

        if (row.predefine) {
            EXPECT_EQ(Expanded("Inv1"), "OLD");
        }
    }
}

TEST_F(SalesTest, CopiesOfARefusedRequestStillFail) {
    const std::string longName = std::string(Repeat('a', 65).c_str());
    const std::vector<RefusalRow> rows = {
        {"Inv1:TxnID", 9100, true},
        {longName + ":TxnID", 9101, false},
        {"9x:TxnID", 9102, false},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.attr);
        Registry()->Clear();
        if (row.predefine) {
            ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string("Inv1"), zem_string("OLD")));
        }
        VDNInvoiceAddRq rq;
        Parse(InvoiceXml(" defMacro=\"" + row.attr + "\"", ""), rq);
        ASSERT_FALSE(rq.IsValid());
        EXPECT_EQ(Report(rq).code, row.code);
        ASSERT_NE(rq.GetInvoiceAdd(), nullptr);
        EXPECT_EQ(Report(*rq.GetInvoiceAdd()).code, row.code);
        EXPECT_FALSE(rq.GetInvoiceAdd()->IsValid());
        VDNInvoiceAddRq copy(rq);
        EXPECT_FALSE(copy.IsValid()) << "a copy of a refused request";
        EXPECT_EQ(Report(copy).code, row.code);
        EXPECT_EQ(Report(copy).param1, row.attr);

        VDNInvoiceAddRq assigned;
        assigned = rq;
        EXPECT_FALSE(assigned.IsValid()) << "an assigned copy of a refused request";
        EXPECT_EQ(Report(assigned).code, row.code);

    }
}

// =============================================================================
// Classes that must not define
// =============================================================================

TEST_F(SalesTest, DefMacroOnNonDefiningLinesThrows) {
    auto defineOn = [](SAXParseable& object) {
        zem_string value("X1:TxnLineID");
        object.HandleAttribute(kDefMacroTag, &value);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"SalesOrderLineAdd", [&] { VDNSalesOrderLineAdd o; defineOn(o); }},
        {"SalesOrderLineGroupAdd", [&] { VDNSalesOrderLineGroupAdd o; defineOn(o); }},
        {"InvoiceLineGroupAdd", [&] { VDNInvoiceLineGroupAdd o; defineOn(o); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_THROW(row.second(), SAXParseHandlerException);
    }
    // Through the driver, the whole request is refused and nothing is defined.
    VDNSalesOrderAddRq rq;
    std::string error;
    EXPECT_FALSE(zemhost::FeedElement(
        "<SalesOrderAddRq><SalesOrderAdd><SalesOrderLineAdd defMacro=\"X1:TxnLineID\"><Desc>a</Desc>"
        "</SalesOrderLineAdd></SalesOrderAdd></SalesOrderAddRq>",
        rq, &error));
    EXPECT_TRUE(Entries(rq.GetMacroMap()).empty());
}

// =============================================================================
// Mixed lists
// =============================================================================

std::vector<std::string> IDs(const VDNInvoiceAdd& add) {
    std::vector<std::string> out;
    for (int i = 0; i < add.GetNumTxnLineBaseAdds(); ++i) {
        const char* id = add.GetTxnLineBaseAdd(i)->GetID();
        out.push_back(id ? id : "<null>");
    }
    return out;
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

class MixedListTest : public SalesTest {};

TEST_F(MixedListTest, InvoiceAddKeepsDocumentOrder) {
    VDNInvoiceAddRq rq;
    Parse("<InvoiceAddRq><InvoiceAdd>"
          "<InvoiceLineGroupAdd><Quantity>1</Quantity></InvoiceLineGroupAdd>"
          "<InvoiceLineAdd><Desc>a</Desc></InvoiceLineAdd>"
          "<InvoiceLineAdd><Desc>b</Desc></InvoiceLineAdd>"
          "<InvoiceLineGroupAdd><Quantity>2</Quantity></InvoiceLineGroupAdd>"
          "</InvoiceAdd></InvoiceAddRq>",
          rq);
    ASSERT_NE(rq.GetInvoiceAdd(), nullptr);
    const std::vector<std::string> expected = {"InvoiceLineGroupAdd", "InvoiceLineAdd", "InvoiceLineAdd",
                                               "InvoiceLineGroupAdd"};
    EXPECT_EQ(IDs(*rq.GetInvoiceAdd()), expected);

    EXPECT_THROW(rq.GetInvoiceAdd()->GetTxnLineBaseAdd(-1), std::out_of_range);
    EXPECT_THROW(rq.GetInvoiceAdd()->GetTxnLineBaseAdd(4), std::out_of_range);
}

TEST_F(MixedListTest, InvoiceAddCopiesKeepDocumentOrder) {
    VDNInvoiceAddRq rq;
    Parse("<InvoiceAddRq><InvoiceAdd>"
          "<InvoiceLineGroupAdd><Quantity>1</Quantity></InvoiceLineGroupAdd>"
          "<InvoiceLineAdd><Desc>a</Desc></InvoiceLineAdd>"
          "<InvoiceLineAdd><Desc>b</Desc></InvoiceLineAdd>"
          "<InvoiceLineGroupAdd><Quantity>2</Quantity></InvoiceLineGroupAdd>"
          "</InvoiceAdd></InvoiceAddRq>",
          rq);
    ASSERT_NE(rq.GetInvoiceAdd(), nullptr);
    const std::vector<std::string> expected = {"InvoiceLineGroupAdd", "InvoiceLineAdd", "InvoiceLineAdd",
                                               "InvoiceLineGroupAdd"};
    EXPECT_EQ(IDs(*rq.GetInvoiceAdd()), expected);
    VDNInvoiceAdd copied(*rq.GetInvoiceAdd());
    EXPECT_EQ(IDs(copied), expected);
    VDNInvoiceAdd assigned;
    assigned = *rq.GetInvoiceAdd();
    EXPECT_EQ(IDs(assigned), expected);
    VDNInvoiceAddRq rqCopy(rq);
    ASSERT_NE(rqCopy.GetInvoiceAdd(), nullptr);
    EXPECT_EQ(IDs(*rqCopy.GetInvoiceAdd()), expected);

}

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
    VDNSalesOrderAdd copied(*add);
    for (int i = 0; i < copied.GetNumTxnLineBaseAdds(); ++i) ids.push_back(copied.GetTxnLineBaseAdd(i)->GetID());
    EXPECT_EQ(ids, (std::vector<std::string>{"SalesOrderLineAdd", "SalesOrderLineGroupAdd", "SalesOrderLineAdd"}));
}

TEST_F(MixedListTest, InvoiceRetBuildsAndCopiesInOrder) {
    VDNInvoiceRet ret;
    ret.AddInvoiceLineGroupRet(VDNInvoiceLineGroupRet());
    ret.AddInvoiceLineRet(LineRet("L-1"));
    ret.AddInvoiceLineGroupRet(VDNInvoiceLineGroupRet());
    ret.AddInvoiceLineRet(LineRet("L-2"));
    const std::vector<std::string> expected = {"X", "InvoiceLineGroupRet", "InvoiceLineRet", "InvoiceLineGroupRet",
                                               "InvoiceLineRet"};
    EXPECT_EQ(BeginCalls(Built(ret)), expected);

    VDNInvoiceRet copied(ret);
    EXPECT_EQ(Built(copied), Built(ret));
    VDNInvoiceRet assigned;
    assigned = ret;
    EXPECT_EQ(Built(assigned), Built(ret));
    const std::string built = Built(ret);
    EXPECT_LT(built.find("TxnLineID=L-1"), built.find("TxnLineID=L-2"));
}

// =============================================================================
// Macro uses
// =============================================================================

std::string PaymentXml(const char* use) {
    return std::string("<ReceivePaymentAddRq><ReceivePaymentAdd><RefNumber>1</RefNumber>"
                       "<AppliedToTxnAdd><TxnID useMacro=\"") +
           use + "\">PARSED</TxnID><PaymentAmount>1.00</PaymentAmount></AppliedToTxnAdd>"
                 "</ReceivePaymentAdd></ReceivePaymentAddRq>";
}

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
    Parse(InvoiceXml(" defMacro=\"Inv1:TxnID\"", ""), invoice);
    VDNInvoiceAddRs invoiceRs(&invoice);
    FillInvoiceRet(invoiceRs, "T-100", true);
    ASSERT_TRUE(invoiceRs.AddMacroDefinitions());

    struct Row {
        const char* use;
        const char* expected;
    };
    for (const Row& row : {Row{"Inv1:TxnID", "T-100"}, Row{"Nobody:TxnID", "PARSED"}}) {
        SCOPED_TRACE(row.use);
        VDNReceivePaymentAddRq rq;
        Parse(PaymentXml(row.use), rq);
        EXPECT_EQ(AppliedTxnID(rq), "PARSED");
        VDNReceivePaymentAddRq copy(rq);

        EXPECT_TRUE(rq.ExpandAllMacros());
        EXPECT_EQ(AppliedTxnID(rq), row.expected);
        EXPECT_TRUE(rq.IsValid());

        EXPECT_TRUE(copy.ExpandAllMacros());
        EXPECT_EQ(AppliedTxnID(copy), "PARSED") << "a copy carries no uses";
    }
}

// =============================================================================
// Validation order
// =============================================================================

TEST_F(SalesTest, InvoiceAddReportsTheTextBeforeTheAmount) {
    const std::string longRef = "<RefNumber>" + std::string(Repeat('r', 12).c_str()) + "</RefNumber>";
    const std::string badAmount = "<Tax1Total>abc</Tax1Total>";
    auto parsed = [](const std::string& body) {
        std::unique_ptr<VDNInvoiceAddRq> rq(new VDNInvoiceAddRq);
        std::string error;
        EXPECT_TRUE(zemhost::FeedElement("<InvoiceAddRq><InvoiceAdd>" + body + "</InvoiceAdd></InvoiceAddRq>",
                                         *rq, &error))
            << error;
        return rq;
    };
    auto textOnly = parsed(longRef);
    auto amountOnly = parsed(badAmount);
    auto both = parsed(longRef + badAmount);
    EXPECT_FALSE(textOnly->IsValid());
    EXPECT_FALSE(amountOnly->IsValid());
    EXPECT_FALSE(both->IsValid());
    Reported text = Report(*textOnly), amount = Report(*amountOnly), combined = Report(*both);
    EXPECT_NE(text.code, 0);
    EXPECT_NE(amount.code, 0);
    EXPECT_NE(text.code, amount.code);
    EXPECT_EQ(combined.code, text.code);
    EXPECT_EQ(combined.param1, text.param1);
    EXPECT_EQ(combined.param2, text.param2);
}

}  // namespace
