// Integration messages: the macro uses of the data extension add and the
// cleared status change, what each request accepts and checks (data
// extensions, deletes and voids, displays, subscriptions and their callback
// and menu data, the events message and its records, alerts), what the
// responses write, and the fixed order of the events response.

#include "capture.h"
#include "macro_map.h"
#include "request_outcome.h"
#include "registry.h"
#include "sax_driver.h"

#include <zemmorlax/integration.h>
#include <zemmorlax/sales.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using zemtest::Built;
using zemtest::Feed;
using zemtest::Failed;
using zemtest::LogCapture;
using zemtest::Outcome;
using zemtest::Parse;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Refused;
using zemtest::Registry;
using zemtest::Reported;
using zemtest::Skipped;

namespace {

std::string Text(const zem_string* value) { return value ? value->c_str() : "<null>"; }

std::string Chars(char c, int n) { return Repeat(c, n).c_str(); }

std::string Wrap(const std::string& name, const std::string& body, const std::string& attributes = "") {
    return "<" + name + attributes + ">" + body + "</" + name + ">";
}

void Define(const char* name, const char* identifier) {
    ASSERT_TRUE(Registry()->AddMacroDefinition(zem_string("TxnID"), zem_string(name), zem_string(identifier)))
        << name;
}

const char kGuid[] = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";

class IntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { Registry()->Clear(); }
    void TearDown() override { Registry()->Clear(); }
};

// =============================================================================
// Macro uses: the data extension add and the cleared status change
// =============================================================================

struct ValueElement {
    const char* name;
    const char* parsed;  // what the element is sent with
};

using Values = std::map<std::string, std::string>;

// A request whose top aggregate holds macro uses, with its value elements in
// element order and a reader of their values.
struct Holder {
    const char* request;
    const char* aggregate;
    std::vector<ValueElement> values;
    std::function<Values(MsgSetRequest&)> read;  // empty without a top aggregate

    const zemhost::RequestEntry& Entry() const { return *zemhost::FindRequest(request); }

    Values Parsed() const {
        Values out;
        for (const ValueElement& v : values) out[v.name] = v.parsed;
        return out;
    }

    // Every value element in order, with the attributes given by element name.
    std::string Body(const std::map<std::string, std::string>& uses) const {
        std::string body;
        for (const ValueElement& v : values) {
            auto use = uses.find(v.name);
            body += Wrap(v.name, v.parsed, use == uses.end() ? "" : " useMacro=\"" + use->second + "\"");
        }
        return body;
    }

    std::string Xml(const std::string& body, const std::string& aggregateAttributes = "") const {
        return Wrap(request, Wrap(aggregate, body, aggregateAttributes));
    }

    std::unique_ptr<MsgSetRequest> Parse(const std::string& xml) const {
        std::unique_ptr<MsgSetRequest> rq = Entry().createRequest();
        std::string error;
        EXPECT_TRUE(zemhost::FeedElement(xml, *Entry().parseable(*rq), &error)) << error << "\n" << xml;
        return rq;
    }
};

const std::vector<Holder>& Holders() {
    static const std::vector<Holder> holders = {
        {"DataExtAddRq",
         "DataExtAdd",
         {{"OwnerID", kGuid},
          {"DataExtName", "Colour"},
          {"ListDataExtType", "Customer"},
          {"TxnDataExtType", "Invoice"},
          {"TxnID", "T-parsed"},
          {"TxnLineID", "L-parsed"},
          {"OtherDataExtType", "Company"},
          {"DataExtValue", "Blue"}},
         [](MsgSetRequest& rq) {
             Values out;
             const VDNDataExtAdd* add = dynamic_cast<VDNDataExtAddRq&>(rq).GetDataExtAdd();
             if (add == nullptr) return out;
             out["OwnerID"] = Text(add->GetOwnerID());
             out["DataExtName"] = Text(add->GetDataExtName());
             out["ListDataExtType"] = Text(add->GetListDataExtType());
             out["TxnDataExtType"] = Text(add->GetTxnDataExtType());
             out["TxnID"] = Text(add->GetTxnID());
             out["TxnLineID"] = Text(add->GetTxnLineID());
             out["OtherDataExtType"] = Text(add->GetOtherDataExtType());
             out["DataExtValue"] = Text(add->GetDataExtValue());
             return out;
         }},
        {"ClearedStatusModRq",
         "ClearedStatusMod",
         {{"TxnID", "T-parsed"}, {"TxnLineID", "L-parsed"}, {"ClearedStatus", "Cleared"}},
         [](MsgSetRequest& rq) {
             Values out;
             const VDNClearedStatusMod* mod = dynamic_cast<VDNClearedStatusModRq&>(rq).GetClearedStatusMod();
             if (mod == nullptr) return out;
             out["TxnID"] = Text(mod->GetTxnID());
             out["TxnLineID"] = Text(mod->GetTxnLineID());
             out["ClearedStatus"] = Text(mod->GetClearedStatus());
             return out;
         }},
    };
    return holders;
}

// The parsed values with some replaced.
Values With(const Holder& holder, const Values& replaced) {
    Values out = holder.Parsed();
    for (const auto& r : replaced) out[r.first] = r.second;
    return out;
}

// Writer calls of the request's top aggregate.
std::string BuiltTop(const Holder& holder, MsgSetRequest& rq) {
    if (auto* add = dynamic_cast<VDNDataExtAddRq*>(&rq)) return add->GetDataExtAdd() ? Built(*add->GetDataExtAdd()) : "";
    if (auto* mod = dynamic_cast<VDNClearedStatusModRq*>(&rq))
        return mod->GetClearedStatusMod() ? Built(*mod->GetClearedStatusMod()) : "";
    ADD_FAILURE() << holder.request;
    return "";
}

class IntegrationMacroUseTest : public IntegrationTest {};

// A use on any value element replaces that element alone; a name that is
// not registered, or a text that names no macro, leaves the parsed value.
// Copies made before expansion carry no uses, and uses are never built.
TEST_F(IntegrationMacroUseTest, AUseOnAnyValueElementReplacesThatValue) {
    Define("Def1", "ID-1");
    ASSERT_TRUE(Registry()->ReserveNameForUse(zem_string("Reserved")));
    struct Row {
        const char* label;
        const char* use;
        bool expands;
    };
    const std::vector<Row> rows = {
        {"a registered name", "Def1", true},
        // Only the name is looked up: the field a use gives is not compared.
        {"a registered name with another field", "Def1:TxnLineID", true},
        {"an unknown name", "Nobody:TxnID", false},
        {"a reserved name that was never registered", "Reserved", false},
        {"a text that names nothing", ":TxnID", false},
        {"an empty text", "", false},
    };
    for (const Holder& holder : Holders()) {
        for (const ValueElement& element : holder.values) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(holder.aggregate) + " " + element.name + ": " + row.label);
                std::unique_ptr<MsgSetRequest> rq = holder.Parse(holder.Xml(holder.Body({{element.name, row.use}})));
                EXPECT_EQ(holder.read(*rq), holder.Parsed());
                std::unique_ptr<MsgSetRequest> copy = holder.Entry().copyRequest(*rq);
                std::unique_ptr<MsgSetRequest> assigned = holder.Entry().createRequest();
                ASSERT_TRUE(holder.Entry().assignRequest(*assigned, *rq));

                bool expanded = false;
                EXPECT_NO_THROW(expanded = rq->ExpandAllMacros());
                EXPECT_TRUE(expanded);
                const Values expected = row.expands ? With(holder, {{element.name, "ID-1"}}) : holder.Parsed();
                EXPECT_EQ(holder.read(*rq), expected);

                for (MsgSetRequest* other : {copy.get(), assigned.get()}) {
                    EXPECT_TRUE(other->ExpandAllMacros());
                    EXPECT_EQ(holder.read(*other), holder.Parsed()) << "a copy carries no uses";
                }
                EXPECT_EQ(BuiltTop(holder, *rq).find("useMacro"), std::string::npos);
            }
        }
    }
}

// Where a use sits and what happens to the holder between parsing and
// expansion, told on the holder's first and last value elements.
TEST_F(IntegrationMacroUseTest, WhatARecordedUseIsPairedWith) {
    struct Row {
        const char* label;
        std::string aggregateAttributes;
        // The body, given the holder's first and last value elements.
        std::function<std::string(const Holder&, const ValueElement&, const ValueElement&)> body;
        // Done between parsing and expanding.
        std::function<void(MsgSetRequest&)> before;
        // The values after expansion that differ from the parsed ones.
        std::function<Values(const ValueElement&, const ValueElement&)> changed;
    };
    auto all = [](const Holder& h, const ValueElement&, const ValueElement&) { return h.Body({}); };
    auto nothing = [](MsgSetRequest&) {};
    auto none = [](const ValueElement&, const ValueElement&) { return Values(); };
    const std::vector<Row> rows = {
        // Before any value there is no element to pair the name with.
        {"a use on the aggregate, before any value", " useMacro=\"Def1\"", all, nothing, none},
        // The aggregate's own attributes come before its values.
        {"a use on the aggregate and one on a value", " useMacro=\"Def2\"",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Def1"}});
         },
         nothing, [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-1"}}; }},
        {"the first use of an element stays", "",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Def1"}}) + Wrap(first.name, "again", " useMacro=\"Def2\"");
         },
         nothing, [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-1"}}; }},
        // The use belongs to the element, not to the value it was sent with.
        {"a repeated element without a use keeps the first one's use", "",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Def1"}}) + Wrap(first.name, "again");
         },
         nothing, [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-1"}}; }},
        {"a use on each of two elements", "",
         [](const Holder& h, const ValueElement& first, const ValueElement& last) {
             return h.Body({{first.name, "Def2"}, {last.name, "Def1"}});
         },
         nothing,
         [](const ValueElement& first, const ValueElement& last) {
             return Values{{first.name, "ID-2"}, {last.name, "ID-1"}};
         }},
        // The registry is asked when expanding, not when parsing.
        {"a name registered after parsing", "",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Late"}});
         },
         [](MsgSetRequest&) { Define("Late", "ID-late"); },
         [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-late"}}; }},
        // Expansion keeps the uses: a second one asks the registry again.
        {"expanding twice", "",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Def1"}});
         },
         [](MsgSetRequest& rq) {
             EXPECT_TRUE(rq.ExpandAllMacros());
             Registry()->Clear();
             Define("Def1", "ID-again");
         },
         [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-again"}}; }},
        {"the request assigned to itself keeps its uses", "",
         [](const Holder& h, const ValueElement& first, const ValueElement&) {
             return h.Body({{first.name, "Def1"}});
         },
         [](MsgSetRequest& rq) { EXPECT_TRUE(zemhost::FindRequest(rq.GetRqName().c_str())->assignRequest(rq, rq)); },
         [](const ValueElement& first, const ValueElement&) { return Values{{first.name, "ID-1"}}; }},
    };
    for (const Holder& holder : Holders()) {
        const ValueElement& first = holder.values.front();
        const ValueElement& last = holder.values.back();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(holder.aggregate) + ": " + row.label);
            Registry()->Clear();
            Define("Def1", "ID-1");
            Define("Def2", "ID-2");
            std::unique_ptr<MsgSetRequest> rq =
                holder.Parse(holder.Xml(row.body(holder, first, last), row.aggregateAttributes));
            row.before(*rq);
            bool expanded = false;
            EXPECT_NO_THROW(expanded = rq->ExpandAllMacros());
            EXPECT_TRUE(expanded);
            Values expected = holder.Parsed();
            for (const auto& c : row.changed(first, last)) expected[c.first] = c.second;
            EXPECT_EQ(holder.read(*rq), expected);
        }
    }
}

// The callbacks one by one, as a host's own parser may make them: nothing a
// use can meet makes ExpandAllMacros throw or answer false.
template <class Aggregate>
void DirectCallbacks(int valueTag, const char* holder, std::function<std::string(const Aggregate&)> value) {
    SCOPED_TRACE(holder);
    zem_string use("Def1");
    {
        Aggregate a;
        EXPECT_NO_THROW(a.HandleAttribute(TAG_useMacro, &use)) << "a use before any value";
        EXPECT_NO_THROW(a.HandleAttribute(TAG_useMacro, nullptr)) << "a use without text";
        bool expanded = false;
        EXPECT_NO_THROW(expanded = a.ExpandAllMacros());
        EXPECT_TRUE(expanded);
        EXPECT_EQ(Built(a), "begin X|end X") << "nothing was stored";
    }
    {
        // An element that is refused leaves the element handled last.
        Aggregate a;
        Feed(a, valueTag, "parsed");
        zem_string name("Sample");
        EXPECT_THROW(a.HandleElement(TAG_FullName, &name), SAXParseHandlerException);
        a.HandleAttribute(TAG_useMacro, &use);
        EXPECT_TRUE(a.ExpandAllMacros());
        EXPECT_EQ(value(a), "ID-1");
    }
    {
        // Clean forgets the uses, and a copy or an assigned holder has none.
        Aggregate a;
        Feed(a, valueTag, "parsed");
        a.HandleAttribute(TAG_useMacro, &use);
        Aggregate copy(a);
        Aggregate assigned;
        Feed(assigned, valueTag, "target");
        assigned.HandleAttribute(TAG_useMacro, &use);
        assigned = a;
        EXPECT_TRUE(copy.ExpandAllMacros());
        EXPECT_TRUE(assigned.ExpandAllMacros());
        EXPECT_EQ(value(copy), "parsed");
        EXPECT_EQ(value(assigned), "parsed");
        a.Clean();
        Feed(a, valueTag, "after clean");
        EXPECT_TRUE(a.ExpandAllMacros());
        EXPECT_EQ(value(a), "after clean");
    }
    {
        // Only the use is taken; neither definitions nor identifiers.
        Aggregate a;
        zem_string define("Own1:TxnID");
        EXPECT_THROW(a.HandleAttribute(TAG_defMacro, &define), SAXParseHandlerException);
        EXPECT_THROW(a.HandleAttribute(TAG_requestID, &use), SAXParseHandlerException);
    }
}

TEST_F(IntegrationMacroUseTest, DirectCallbacksNeverMakeExpansionFail) {
    Define("Def1", "ID-1");
    DirectCallbacks<VDNDataExtAdd>(TAG_OwnerID, "DataExtAdd",
                                   [](const VDNDataExtAdd& a) { return Text(a.GetOwnerID()); });
    DirectCallbacks<VDNClearedStatusMod>(TAG_ClearedStatus, "ClearedStatusMod",
                                         [](const VDNClearedStatusMod& a) { return Text(a.GetClearedStatus()); });

    // A request without its aggregate has nothing to expand.
    for (const Holder& holder : Holders()) {
        SCOPED_TRACE(holder.request);
        std::unique_ptr<MsgSetRequest> rq = holder.Parse(Wrap(holder.request, ""));
        EXPECT_TRUE(rq->ExpandAllMacros());
        EXPECT_TRUE(holder.read(*rq).empty());
        EXPECT_TRUE(rq->IsValid());
    }
}

// Expansion comes before validation, so the replaced values are checked as
// parsed ones would be; identifiers are never checked.
TEST_F(IntegrationMacroUseTest, ExpandedValuesAreValidated) {
    const std::string name32 = Chars('n', 32);
    Define("Long", name32.c_str());
    Define("Txn", "T-100");
    Define("Pending", "Pending");
    Define("Invoice", "Invoice");
    struct Row {
        const char* request;
        std::string xml;
        int code;
        std::string param1, param2;
    };
    auto dataExt = [](const std::string& body) { return Wrap("DataExtAddRq", Wrap("DataExtAdd", body)); };
    auto cleared = [](const std::string& body) { return Wrap("ClearedStatusModRq", Wrap("ClearedStatusMod", body)); };
    const std::vector<Row> rows = {
        {"DataExtAddRq", dataExt("<DataExtName useMacro=\"Long\">short</DataExtName>"), 3070, name32, "DataExtName"},
        {"DataExtAddRq", dataExt("<OwnerID useMacro=\"Txn\">0</OwnerID>"), 3065, "T-100", "OwnerID"},
        {"DataExtAddRq", dataExt("<TxnDataExtType useMacro=\"Invoice\">Nope</TxnDataExtType>"), 0, "", ""},
        {"DataExtAddRq", dataExt("<ListDataExtType useMacro=\"Invoice\">Customer</ListDataExtType>"), 3110, "Invoice",
         "ListDataExtType"},
        {"DataExtAddRq", dataExt("<TxnID useMacro=\"Long\">T</TxnID><TxnLineID useMacro=\"Txn\">L</TxnLineID>"), 0, "",
         ""},
        {"ClearedStatusModRq", cleared("<ClearedStatus useMacro=\"Pending\">bogus</ClearedStatus>"), 0, "", ""},
        {"ClearedStatusModRq", cleared("<ClearedStatus useMacro=\"Txn\">Cleared</ClearedStatus>"), 3110, "T-100",
         "ClearedStatus"},
        {"ClearedStatusModRq", cleared("<TxnID useMacro=\"Long\">T</TxnID><TxnLineID useMacro=\"Pending\">L</TxnLineID>"),
         0, "", ""},
        // Unexpanded, the parsed text is what is checked.
        {"ClearedStatusModRq", cleared("<ClearedStatus useMacro=\"Nobody\">bogus</ClearedStatus>"), 3110, "bogus",
         "ClearedStatus"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const zemhost::RequestEntry* entry = zemhost::FindRequest(row.request);
        ASSERT_NE(entry, nullptr);
        std::unique_ptr<MsgSetRequest> rq = entry->createRequest();
        Parse(row.xml, *entry->parseable(*rq));
        EXPECT_TRUE(rq->ExpandAllMacros());
        EXPECT_EQ(rq->IsValid(), row.code == 0);
        const Reported r = Report(*rq);
        EXPECT_EQ(r.answered, row.code != 0);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.param1, row.code ? row.param1 : "");
        EXPECT_EQ(r.param2, row.code ? row.param2 : "");
    }
}

// The whole road: an invoice add defines names for its transaction and its
// line, its response registers them, and the later requests use them. Until
// the response registers them the names are only reserved and expand nothing.
TEST_F(IntegrationMacroUseTest, NamesDefinedByAnInvoiceAdd) {
    VDNInvoiceAddRq invoice;
    Parse("<InvoiceAddRq><InvoiceAdd defMacro=\"Inv1:TxnID\"><RefNumber>7</RefNumber>"
          "<InvoiceLineAdd defMacro=\"InvLine1:TxnLineID\"><Desc>Hosting</Desc></InvoiceLineAdd>"
          "</InvoiceAdd></InvoiceAddRq>",
          invoice);
    ASSERT_TRUE(invoice.IsValid());

    const std::string dataExt =
        "<DataExtAddRq><DataExtAdd><OwnerID>0</OwnerID><DataExtName>Contract</DataExtName>"
        "<TxnDataExtType>Invoice</TxnDataExtType><TxnID useMacro=\"Inv1\">placeholder</TxnID>"
        "<TxnLineID useMacro=\"InvLine1:TxnLineID\">placeholder</TxnLineID><DataExtValue>Gold</DataExtValue>"
        "</DataExtAdd></DataExtAddRq>";
    const std::string cleared =
        "<ClearedStatusModRq><ClearedStatusMod><TxnID useMacro=\"Inv1:TxnID\">placeholder</TxnID>"
        "<TxnLineID useMacro=\"InvLine1\">placeholder</TxnLineID><ClearedStatus>Pending</ClearedStatus>"
        "</ClearedStatusMod></ClearedStatusModRq>";
    auto expand = [&](std::pair<std::string, std::string> expected) {
        VDNDataExtAddRq ext;
        Parse(dataExt, ext);
        EXPECT_TRUE(ext.ExpandAllMacros());
        EXPECT_TRUE(ext.IsValid());
        EXPECT_EQ(Text(ext.GetDataExtAdd()->GetTxnID()), expected.first);
        EXPECT_EQ(Text(ext.GetDataExtAdd()->GetTxnLineID()), expected.second);
        VDNClearedStatusModRq mod;
        Parse(cleared, mod);
        EXPECT_TRUE(mod.ExpandAllMacros());
        EXPECT_TRUE(mod.IsValid());
        EXPECT_EQ(Text(mod.GetClearedStatusMod()->GetTxnID()), expected.first);
        EXPECT_EQ(Text(mod.GetClearedStatusMod()->GetTxnLineID()), expected.second);
    };
    {
        SCOPED_TRACE("reserved by the request only");
        expand({"placeholder", "placeholder"});
    }

    VDNInvoiceAddRs rs(&invoice);
    VDNInvoiceRet* ret = rs.CreateInvoiceRet();
    zem_string txnID("T-100"), lineID("L-7");
    ret->SetTxnID(&txnID);
    VDNInvoiceLineRet line;
    line.SetTxnLineID(&lineID);
    ret->AddInvoiceLineRet(line);
    ASSERT_TRUE(rs.AddMacroDefinitions());
    {
        SCOPED_TRACE("registered by the response");
        expand({"T-100", "L-7"});
    }
}

// =============================================================================
// What each request takes and checks
// =============================================================================

const Outcome kPasses;

Outcome RunRequest(const std::string& request, const std::string& body, const std::string& attributes = "") {
    return zemtest::RunRequest(request, body, attributes, zemtest::Expansion::Macros);
}

struct RequestRow {
    RequestRow(const char* r, std::string b, Outcome e, std::string a = "")
        : request(r), body(std::move(b)), expected(std::move(e)), attributes(std::move(a)) {}
    const char* request;
    std::string body;
    Outcome expected;
    std::string attributes;  // of the request element
};

void RunRows(const std::vector<RequestRow>& rows) {
    for (const RequestRow& row : rows) {
        SCOPED_TRACE(std::string(row.request) + row.attributes + " " + row.body.substr(0, 200));
        EXPECT_EQ(RunRequest(row.request, row.body, row.attributes), row.expected);
    }
}

// --- data extension values ------------------------------------------------------

// The add, modify and delete of a value name it alike; the add and modify
// carry the value; only the add takes macro uses.
TEST(IntegrationDataExt, AddModifyAndDeleteTakeTheTargetAndCheckItInOrder) {
    const std::string everyTarget = std::string("<OwnerID>") + kGuid + "</OwnerID><DataExtName>" + Chars('n', 31) +
                                    "</DataExtName><ListDataExtType>Account</ListDataExtType>"
                                    "<ListObjRef><ListID>80-1</ListID><FullName>" + Chars('f', 159) +
                                    "</FullName></ListObjRef><TxnDataExtType>SalesTaxPaymentCheck</TxnDataExtType>"
                                    "<TxnID>any text</TxnID><TxnLineID></TxnLineID>"
                                    "<OtherDataExtType>Company</OtherDataExtType>";
    struct Row {
        const char* label;
        std::string body;
        Outcome add, mod, del;
    };
    const Outcome same = Failed(-2, "", "");  // as for the add
    const std::vector<Row> rows = {
        {"every part of the target", everyTarget, kPasses, same, same},
        {"the longest value", "<DataExtValue>" + Chars('v', 32767) + "</DataExtValue>", kPasses, same, Refused()},
        {"a value too long", "<DataExtValue>" + Chars('v', 32768) + "</DataExtValue>",
         Failed(3070, Chars('v', 32768), "DataExtValue"), same, Refused()},
        {"an empty value", "<DataExtValue/>", kPasses, same, Refused()},
        {"a name too long", "<DataExtName>" + Chars('n', 32) + "</DataExtName>",
         Failed(3070, Chars('n', 32), "DataExtName"), same, same},
        // The list kinds are the names and items and accounts, not every list.
        {"a list kind", "<ListDataExtType>ItemService</ListDataExtType>",
         Failed(3110, "ItemService", "ListDataExtType"), same, same},
        {"a transaction kind", "<TxnDataExtType>TimeTracking</TxnDataExtType>",
         Failed(3110, "TimeTracking", "TxnDataExtType"), same, same},
        {"the other kind", "<OtherDataExtType>Customer</OtherDataExtType>",
         Failed(3110, "Customer", "OtherDataExtType"), same, same},
        {"an owner", "<OwnerID>{owner}</OwnerID>", Failed(3065, "{owner}", "OwnerID"), same, same},
        {"the reference's name", "<ListObjRef><FullName>" + Chars('f', 160) + "</FullName></ListObjRef>",
         Failed(3070, Chars('f', 160), "FullName"), same, same},
        // Strings, then enumerations, then the owner, then the reference.
        {"an enumeration before the owner", "<OwnerID>x</OwnerID><OtherDataExtType>x</OtherDataExtType>",
         Failed(3110, "x", "OtherDataExtType"), same, same},
        {"the name before an enumeration", "<ListDataExtType>x</ListDataExtType><DataExtName>" + Chars('n', 32) +
         "</DataExtName>", Failed(3070, Chars('n', 32), "DataExtName"), same, same},
        {"the enumerations in element order", "<OtherDataExtType>o</OtherDataExtType><ListDataExtType>l</ListDataExtType>",
         Failed(3110, "l", "ListDataExtType"), same, same},
        {"the owner before the reference",
         "<ListObjRef><FullName>" + Chars('f', 160) + "</FullName></ListObjRef><OwnerID>x</OwnerID>",
         Failed(3065, "x", "OwnerID"), same, same},
        {"a use", "<TxnID useMacro=\"Inv1\">T</TxnID>", kPasses, Refused(), Refused()},
        {"a definition", "<TxnID defMacro=\"Inv1:TxnID\">T</TxnID>", Refused(), same, same},
        {"an element of the result", "<DataExtType>INTTYPE</DataExtType>", Refused(), same, same},
        // Told by the kind's own aggregate (below).
        {"a child of the result", "<DataExtRet><DataExtName>n</DataExtName></DataExtRet>", Skipped("DataExtAdd"), same,
         same},
    };
    for (const Row& row : rows) {
        const std::pair<const char*, Outcome> kinds[] = {
            {"DataExtAdd", row.add},
            {"DataExtMod", row.mod == same ? row.add : row.mod},
            {"DataExtDel", row.del == same ? row.add : row.del},
        };
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.first) + ": " + row.label);
            Outcome expected = kind.second;
            if (!expected.skipped.empty()) expected.skipped = Skipped(kind.first).skipped;
            EXPECT_EQ(RunRequest(std::string(kind.first) + "Rq", Wrap(kind.first, row.body)), expected);
        }
    }
    // The aggregate takes no definition either.
    EXPECT_EQ(RunRequest("DataExtAddRq", Wrap("DataExtAdd", "", " defMacro=\"Ext1:TxnID\"")), Refused());
}

// --- data extension definitions -------------------------------------------------

TEST(IntegrationDataExtDef, DefinitionsCheckTheirNamesKindsAndOwners) {
    auto add = [](const std::string& body) { return Wrap("DataExtDefAdd", body); };
    auto mod = [](const std::string& body) { return Wrap("DataExtDefMod", body); };
    const std::string name32 = Chars('n', 32);
    const std::vector<RequestRow> rows = {
        {"DataExtDefAddRq",
         add(std::string("<OwnerID>") + kGuid + "</OwnerID><DataExtName>" + Chars('n', 31) +
             "</DataExtName><DataExtType>DATETIMETYPE</DataExtType><AssignToObject>Company</AssignToObject>"
             "<AssignToObject>VendorCredit</AssignToObject><AssignToObject>Item</AssignToObject>"),
         kPasses},
        {"DataExtDefAddRq", add("<DataExtName>" + name32 + "</DataExtName>"), Failed(3070, name32, "DataExtName")},
        {"DataExtDefAddRq", add("<DataExtType>STR2048TYPE</DataExtType>"), Failed(3110, "STR2048TYPE", "DataExtType")},
        // A definition cannot be assigned to sales tax payments or time.
        {"DataExtDefAddRq",
         add("<AssignToObject>SalesTaxPaymentCheck</AssignToObject><AssignToObject>Bill</AssignToObject>"
             "<AssignToObject>TimeTracking</AssignToObject>"),
         Failed(3110, "TimeTracking", "AssignToObject")},
        {"DataExtDefAddRq", add("<AssignToObject>Bill</AssignToObject><DataExtType>x</DataExtType>"),
         Failed(3110, "x", "DataExtType")},
        {"DataExtDefAddRq", add("<OwnerID>1</OwnerID><DataExtType>x</DataExtType><DataExtName>" + name32 + "</DataExtName>"),
         Failed(3070, name32, "DataExtName")},
        {"DataExtDefAddRq", add("<DataExtNewName>n</DataExtNewName>"), Refused()},
        {"DataExtDefAddRq", add("<AssignToObject>Bill</AssignToObject>") + add("<OwnerID>1</OwnerID>"),
         Failed(3065, "1", "OwnerID")},
        // Renaming: the new name is checked like the old; removals only once
        // every addition has passed.
        {"DataExtDefModRq",
         mod("<OwnerID>0</OwnerID><DataExtName>old</DataExtName><DataExtNewName>" + Chars('n', 31) +
             "</DataExtNewName><AssignToObject>Check</AssignToObject><RemoveFromObject>Check</RemoveFromObject>"),
         kPasses},
        {"DataExtDefModRq", mod("<DataExtNewName>" + name32 + "</DataExtNewName>"),
         Failed(3070, name32, "DataExtNewName")},
        {"DataExtDefModRq", mod("<RemoveFromObject>Nothing</RemoveFromObject><AssignToObject>Anything</AssignToObject>"),
         Failed(3110, "Anything", "AssignToObject")},
        {"DataExtDefModRq", mod("<RemoveFromObject>Nothing</RemoveFromObject><AssignToObject>Bill</AssignToObject>"),
         Failed(3110, "Nothing", "RemoveFromObject")},
        {"DataExtDefModRq", mod("<DataExtType>INTTYPE</DataExtType>"), Refused()},
        // The delete names the definition by the request itself.
        {"DataExtDefDelRq", std::string("<OwnerID>") + kGuid + "</OwnerID><DataExtName>old</DataExtName>", kPasses},
        {"DataExtDefDelRq", "<OwnerID>owner</OwnerID><DataExtName>" + name32 + "</DataExtName>",
         Failed(3070, name32, "DataExtName")},
        {"DataExtDefDelRq", "<OwnerID>owner</OwnerID>", Failed(3065, "owner", "OwnerID")},
        {"DataExtDefDelRq", "<AssignToObject>Bill</AssignToObject>", Refused()},
        {"DataExtDefDelRq", add("<OwnerID>owner</OwnerID>"), kPasses},
        // The query: kinds before owners, the last failing entry of each.
        {"DataExtDefQueryRq",
         std::string("<OwnerID>0</OwnerID><OwnerID>") + kGuid + "</OwnerID><AssignToObject>Company</AssignToObject>",
         kPasses},
        {"DataExtDefQueryRq", "<OwnerID>a</OwnerID><OwnerID>0</OwnerID><OwnerID>b</OwnerID>",
         Failed(3065, "b", "OwnerID")},
        {"DataExtDefQueryRq", "<OwnerID>a</OwnerID><AssignToObject>Payroll</AssignToObject>",
         Failed(3110, "Payroll", "AssignToObject")},
        {"DataExtDefQueryRq", "<DataExtName>n</DataExtName>", Refused()},
        {"DataExtDefQueryRq", Wrap("NameFilter", "<Name>n</Name>"), kPasses},
    };
    RunRows(rows);
}

// --- deletes, voids and deleted queries -----------------------------------------

TEST(IntegrationDeletion, DeletesVoidsAndDeletedQueriesCheckTheirKindsOnly) {
    const std::string longID = Chars('i', 300);
    const std::vector<RequestRow> rows = {
        // Identifiers are not checked; the kinds are.
        {"ListDelRq", "<ListDelType>Account</ListDelType><ListID>" + longID + "</ListID>", kPasses},
        {"ListDelRq", "<ListDelType>TaxCode</ListDelType>", kPasses},
        {"ListDelRq", "<ListDelType>ItemGroup</ListDelType><ListID/>", kPasses},
        {"ListDelRq", "<ListDelType>Item</ListDelType>", Failed(3110, "Item", "ListDelType")},
        {"ListDelRq", "<ListDelType>customer</ListDelType>", Failed(3110, "customer", "ListDelType")},
        {"ListDelRq", "<TxnID>1</TxnID>", Refused()},
        {"ListDelRq", "<ListDelType>Customer</ListDelType><ListDelType>Vendor</ListDelType>", kPasses},
        {"ListDelRq", Wrap("DeletedDateRangeFilter", "<FromDeletedDate>x</FromDeletedDate>"), kPasses},
        {"TxnDelRq", "<TxnDelType>TimeTracking</TxnDelType><TxnID>" + longID + "</TxnID>", kPasses},
        {"TxnDelRq", "<TxnDelType>SalesTaxPaymentCheck</TxnDelType>",
         Failed(3110, "SalesTaxPaymentCheck", "TxnDelType")},
        {"TxnDelRq", "<TxnDelType>Transfer</TxnDelType>", Failed(3110, "Transfer", "TxnDelType")},
        {"TxnDelRq", "<ListID>1</ListID>", Refused()},
        // Fewer kinds can be voided than deleted.
        {"TxnVoidRq", "<TxnVoidType>JournalEntry</TxnVoidType><TxnID>T</TxnID>", kPasses},
        {"TxnVoidRq", "<TxnVoidType>VendorCredit</TxnVoidType>", kPasses},
        {"TxnVoidRq", "<TxnVoidType>Estimate</TxnVoidType>", Failed(3110, "Estimate", "TxnVoidType")},
        {"TxnVoidRq", "<TxnVoidType>TimeTracking</TxnVoidType>", Failed(3110, "TimeTracking", "TxnVoidType")},
        {"TxnVoidRq", "<TxnDelType>Bill</TxnDelType>", Refused()},
        // Queries: any number of kinds, the last failing one told; the dates
        // of the range are not checked; an unexpected child is warned of.
        {"ListDeletedQueryRq",
         "<ListDelType>Currency</ListDelType><ListDelType>ToDo</ListDelType>" +
             Wrap("DeletedDateRangeFilter", "<FromDeletedDate>soon</FromDeletedDate><ToDeletedDate/>"),
         kPasses},
        {"ListDeletedQueryRq", "<ListDelType>A</ListDelType><ListDelType>Class</ListDelType><ListDelType>B</ListDelType>",
         Failed(3110, "B", "ListDelType")},
        {"ListDeletedQueryRq", Wrap("TxnDateRangeFilter", "<FromTxnDate>x</FromTxnDate>"),
         Skipped("ListDeletedQueryRq")},
        {"ListDeletedQueryRq", "<ListID>1</ListID>", Refused()},
        {"TxnDeletedQueryRq", "<TxnDelType>Deposit</TxnDelType>" + Wrap("DeletedDateRangeFilter", ""), kPasses},
        {"TxnDeletedQueryRq", "<TxnDelType>Check</TxnDelType><TxnDelType>Cheque</TxnDelType>",
         Failed(3110, "Cheque", "TxnDelType")},
        {"TxnDeletedQueryRq", "<ListDelType>Account</ListDelType>", Refused()},
        {"TxnDeletedQueryRq", Wrap("DeletedDateRangeFilter", "<FromDeletedDate>x</FromDeletedDate><TxnID>1</TxnID>"),
         Refused()},
    };
    RunRows(rows);
}

// --- display requests -----------------------------------------------------------

TEST(IntegrationDisplay, DisplaysNameAKindAndForModifyingAnIdentifier) {
    const std::vector<RequestRow> rows = {
        {"ListDisplayAddRq", "<ListDisplayAddType>OtherName</ListDisplayAddType>", kPasses},
        {"ListDisplayAddRq", "<ListDisplayAddType>Item</ListDisplayAddType>",
         Failed(3110, "Item", "ListDisplayAddType")},
        {"ListDisplayAddRq", "<ListDisplayAddType>Employee</ListDisplayAddType><ListID>1</ListID>", Refused()},
        {"ListDisplayModRq", "<ListDisplayModType>Customer</ListDisplayModType><ListID>anything</ListID>", kPasses},
        {"ListDisplayModRq", "<ListDisplayModType>Account</ListDisplayModType>",
         Failed(3110, "Account", "ListDisplayModType")},
        {"ListDisplayModRq", "<FullName>Sample</FullName>", Refused()},
        // Adding knows one kind of bill payment, modifying the two.
        {"TxnDisplayAddRq", "<TxnDisplayAddType>BillPayment</TxnDisplayAddType>", kPasses},
        {"TxnDisplayAddRq", "<TxnDisplayAddType>BillPaymentCheck</TxnDisplayAddType>",
         Failed(3110, "BillPaymentCheck", "TxnDisplayAddType")},
        {"TxnDisplayAddRq", "<TxnDisplayAddType>Bill</TxnDisplayAddType><TxnID>1</TxnID>", Refused()},
        {"TxnDisplayModRq", "<TxnDisplayModType>BillPaymentCreditCard</TxnDisplayModType><TxnID>T</TxnID>", kPasses},
        {"TxnDisplayModRq", "<TxnDisplayModType>SalesTaxPaymentCheck</TxnDisplayModType>", kPasses},
        {"TxnDisplayModRq", "<TxnDisplayModType>BillPayment</TxnDisplayModType>",
         Failed(3110, "BillPayment", "TxnDisplayModType")},
        {"TxnDisplayModRq", "<TxnDisplayModType>TimeTracking</TxnDisplayModType>",
         Failed(3110, "TimeTracking", "TxnDisplayModType")},
        // Without children of their own, they drop one without a word.
        {"TxnDisplayModRq", Wrap("ListObjRef", "<FullName>x</FullName>"), kPasses},
    };
    RunRows(rows);
}

// --- requests that name a subscriber ---------------------------------------------

TEST(IntegrationSubscriber, RequestsThatNameOnlyTheSubscriber) {
    const char* const requests[] = {"DataEventSubscriptionQueryRq", "UIEventSubscriptionQueryRq",
                                    "UIExtensionSubscriptionQueryRq", "DataEventRecoveryInfoQueryRq",
                                    "DataEventRecoveryInfoDelRq"};
    struct Row {
        std::string body;
        Outcome expected;
    };
    const std::vector<Row> rows = {
        {std::string("<SubscriberID>") + kGuid + "</SubscriberID>", kPasses},
        {"<SubscriberID>{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}</SubscriberID>", kPasses},
        {"<SubscriberID>0</SubscriberID>", kPasses},
        {"<SubscriberID></SubscriberID>", kPasses},
        {"", kPasses},
        {"<SubscriberID>0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0</SubscriberID>",
         Failed(3065, "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0", "SubscriberID")},
        {"<SubscriberID>{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9FG}</SubscriberID>",
         Failed(3065, "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9FG}", "SubscriberID")},
        {"<SubscriberID>{0B1C2D3E-4F50-6172-8394A5B6C7D8E9F0-}</SubscriberID>",
         Failed(3065, "{0B1C2D3E-4F50-6172-8394A5B6C7D8E9F0-}", "SubscriberID")},
        {"<SubscriptionType>Data</SubscriptionType>", Refused()},
        {"<OwnerID>0</OwnerID>", Refused()},
        {Wrap("COMCallbackInfo", "<AppName>a</AppName>"), kPasses},
    };
    for (const char* request : requests)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(request) + " " + row.body);
            EXPECT_EQ(RunRequest(request, row.body), row.expected);
        }
    // The delete names the kind too, checked before the subscriber.
    RunRows({
        {"SubscriptionDelRq", std::string("<SubscriberID>") + kGuid + "</SubscriberID><SubscriptionType>UIExtension"
                              "</SubscriptionType>", kPasses},
        {"SubscriptionDelRq", "<SubscriptionType>Data</SubscriptionType><SubscriptionType>UI</SubscriptionType>",
         kPasses},
        {"SubscriptionDelRq", "<SubscriptionType>DataEvent</SubscriptionType>",
         Failed(3110, "DataEvent", "SubscriptionType")},
        {"SubscriptionDelRq", "<SubscriberID>x</SubscriberID><SubscriptionType>ui</SubscriptionType>",
         Failed(3110, "ui", "SubscriptionType")},
        {"SubscriptionDelRq", "<SubscriberID>x</SubscriberID>", Failed(3065, "x", "SubscriberID")},
    });
}

// --- subscriptions: the callback and the selections -------------------------------

std::string SubscriptionAdd(const char* stem, const std::string& body) {
    return Wrap(std::string(stem) + "SubscriptionAdd", body);
}

TEST(IntegrationSubscription, TheCallbackChecksTheFormOfItsNamesOnly) {
    const std::string name128 = Chars('a', 128), name129 = Chars('a', 129);
    auto callback = [](const std::string& body) { return Wrap("COMCallbackInfo", body); };
    struct Row {
        const char* label;
        std::string body;  // inside the add aggregate
        Outcome expected;  // a skipped child is told by the kind's add
    };
    const std::vector<Row> rows = {
        {"every part at its longest",
         std::string("<SubscriberID>") + kGuid + "</SubscriberID>" +
             callback("<AppName>" + name128 + "</AppName><ProgID>" + name128 + "</ProgID><CLSID>" + kGuid + "</CLSID>"),
         kPasses},
        // Any text of the length: which components may be called is the host's to allow.
        {"any program identifier", callback("<ProgID>..\\bin\\any program.exe /c</ProgID><CLSID>0</CLSID>"), kPasses},
        {"an empty callback", callback(""), kPasses},
        {"an application name too long", callback("<AppName>" + name129 + "</AppName>"),
         Failed(3070, name129, "AppName")},
        {"a program identifier too long", callback("<ProgID>" + name129 + "</ProgID>"), Failed(3070, name129, "ProgID")},
        {"a class identifier", callback("<CLSID>Sample.Handler</CLSID>"), Failed(3065, "Sample.Handler", "CLSID")},
        {"the names before the class identifier", callback("<CLSID>x</CLSID><ProgID>" + name129 + "</ProgID>"),
         Failed(3070, name129, "ProgID")},
        {"the application before the program", callback("<ProgID>" + name129 + "</ProgID><AppName>" +
         Chars('b', 129) + "</AppName>"), Failed(3070, Chars('b', 129), "AppName")},
        {"the subscriber before its callback", callback("<CLSID>x</CLSID>") + "<SubscriberID>y</SubscriberID>",
         Failed(3065, "y", "SubscriberID")},
        {"a second callback replaces the first", callback("<CLSID>x</CLSID>") + callback("<CLSID>0</CLSID>"), kPasses},
        {"no address for a subscription", callback("<URL>http://example.invalid/</URL>"), Refused()},
        {"no address callback either", Wrap("HTTPCallbackInfo", "<URL>u</URL>"), Skipped("<kind>SubscriptionAdd")},
    };
    for (const char* stem : {"DataEvent", "UIEvent", "UIExtension"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(stem) + ": " + row.label);
            Outcome expected = row.expected;
            if (!expected.skipped.empty()) expected.skipped = Skipped(std::string(stem) + "SubscriptionAdd").skipped;
            EXPECT_EQ(RunRequest(std::string(stem) + "SubscriptionAddRq", SubscriptionAdd(stem, row.body)), expected);
        }
    }
}

TEST(IntegrationSubscription, EachKindTakesItsOwnSelection) {
    auto data = [](const std::string& body) { return SubscriptionAdd("DataEvent", body); };
    auto ui = [](const std::string& body) { return SubscriptionAdd("UIEvent", body); };
    auto ext = [](const std::string& body) { return SubscriptionAdd("UIExtension", body); };
    auto lists = [](const std::string& body) { return Wrap("ListEventSubscription", body); };
    auto txns = [](const std::string& body) { return Wrap("TxnEventSubscription", body); };
    auto callback = Wrap("COMCallbackInfo", "<AppName>" + Chars('a', 129) + "</AppName>");
    const std::vector<RequestRow> rows = {
        {"DataEventSubscriptionAddRq",
         data("<DeliveryPolicy>DeliverAlways</DeliveryPolicy><TrackLostEvents>None</TrackLostEvents>" +
              lists("<ListEventType>Account</ListEventType><ListEventType>ItemGroup</ListEventType>"
                    "<ListEventOperation>Merge</ListEventOperation>") +
              lists("") + txns("<TxnEventType>SalesTaxPaymentCheck</TxnEventType><TxnEventType>TimeTracking"
                               "</TxnEventType><TxnEventOperation>Delete</TxnEventOperation>")),
         kPasses},
        {"DataEventSubscriptionAddRq", data("<DeliveryPolicy>DeliverSometimes</DeliveryPolicy>"),
         Failed(3110, "DeliverSometimes", "DeliveryPolicy")},
        {"DataEventSubscriptionAddRq", data("<TrackLostEvents>Some</TrackLostEvents>"),
         Failed(3110, "Some", "TrackLostEvents")},
        // The subscription's own values before its callback and its lists.
        {"DataEventSubscriptionAddRq", data(callback + "<TrackLostEvents>Some</TrackLostEvents>"),
         Failed(3110, "Some", "TrackLostEvents")},
        {"DataEventSubscriptionAddRq", data("<SubscriberID>s</SubscriberID><DeliveryPolicy>d</DeliveryPolicy>"),
         Failed(3110, "d", "DeliveryPolicy")},
        {"DataEventSubscriptionAddRq", data(lists("<ListEventType>Bill</ListEventType>") + callback),
         Failed(3070, Chars('a', 129), "AppName")},
        // In a selection every kind before any operation, the last failing
        // entry told; the first failing selection ends the check.
        {"DataEventSubscriptionAddRq",
         data(lists("<ListEventOperation>Rename</ListEventOperation><ListEventType>Bill</ListEventType>"
                    "<ListEventType>Vendor</ListEventType><ListEventType>Invoice</ListEventType>")),
         Failed(3110, "Invoice", "ListEventType")},
        {"DataEventSubscriptionAddRq", data(lists("<ListEventType>Vendor</ListEventType><ListEventOperation>Rename"
                                                  "</ListEventOperation>")),
         Failed(3110, "Rename", "ListEventOperation")},
        {"DataEventSubscriptionAddRq",
         data(lists("") + lists("<ListEventType>First</ListEventType>") + lists("<ListEventType>Second</ListEventType>")),
         Failed(3110, "First", "ListEventType")},
        {"DataEventSubscriptionAddRq", data(txns("<TxnEventOperation>Merge</TxnEventOperation>")),
         Failed(3110, "Merge", "TxnEventOperation")},
        {"DataEventSubscriptionAddRq", data(txns("<TxnEventType>Transfer</TxnEventType>") +
                                            lists("<ListEventType>Transfer</ListEventType>")),
         Failed(3110, "Transfer", "ListEventType")},
        {"DataEventSubscriptionAddRq", data(Wrap("CompanyFileEventSubscription", "")),
         Skipped("DataEventSubscriptionAdd")},
        // UI events: a policy and one selection of company file operations.
        {"UIEventSubscriptionAddRq",
         ui("<DeliveryPolicy>DeliverOnlyIfRunning</DeliveryPolicy>" +
            Wrap("CompanyFileEventSubscription", "<CompanyFileEventOperation>Close</CompanyFileEventOperation>"
                                                 "<CompanyFileEventOperation>Open</CompanyFileEventOperation>")),
         kPasses},
        {"UIEventSubscriptionAddRq",
         ui(Wrap("CompanyFileEventSubscription", "<CompanyFileEventOperation>Save</CompanyFileEventOperation>"
                                                 "<CompanyFileEventOperation>Open</CompanyFileEventOperation>")),
         Failed(3110, "Save", "CompanyFileEventOperation")},
        {"UIEventSubscriptionAddRq", ui("<TrackLostEvents>All</TrackLostEvents>"), Refused()},
        {"UIEventSubscriptionAddRq", ui(lists("")), Skipped("UIEventSubscriptionAdd")},
        // UI extensions: a menu, no policy.
        {"UIExtensionSubscriptionAddRq",
         ext(Wrap("MenuExtensionSubscription", "<AddToMenu>Banking</AddToMenu>" +
                                                   Wrap("MenuItem", "<MenuText>Sync</MenuText><EventTag>s</EventTag>"))),
         kPasses},
        {"UIExtensionSubscriptionAddRq", ext(Wrap("MenuExtensionSubscription", "<AddToMenu>Reports</AddToMenu>")),
         Failed(3110, "Reports", "AddToMenu")},
        {"UIExtensionSubscriptionAddRq", ext("<DeliveryPolicy>DeliverAlways</DeliveryPolicy>"), Refused()},
        {"UIExtensionSubscriptionAddRq", ext(lists("")), Skipped("UIExtensionSubscriptionAdd")},
        // A request carries one add, and the add of another kind is no child of it.
        {"UIEventSubscriptionAddRq", data(""), Skipped("UIEventSubscriptionAddRq")},
    };
    RunRows(rows);
}

// Menus: an item, a submenu of items, or both, shown under conditions on the
// company. Submenus do not nest.
TEST(IntegrationSubscription, MenusAndTheirConditions) {
    auto ext = [](const std::string& menu) {
        return SubscriptionAdd("UIExtension", Wrap("MenuExtensionSubscription", menu));
    };
    auto item = [](const std::string& body) { return Wrap("MenuItem", body); };
    auto condition = [](const std::string& body) { return Wrap("DisplayCondition", body); };
    const std::string text51 = Chars('t', 51);
    const std::vector<RequestRow> rows = {
        {"UIExtensionSubscriptionAddRq",
         ext("<AddToMenu>File</AddToMenu>" + item("<MenuText>" + Chars('t', 50) + "</MenuText><EventTag>" +
                                                  Chars('e', 50) + "</EventTag>") +
             Wrap("Submenu", condition("<VisibleIf>HasVendors</VisibleIf>") + item("") + item(""))),
         kPasses},
        {"UIExtensionSubscriptionAddRq", ext(item("<MenuText>" + text51 + "</MenuText>")),
         Failed(3070, text51, "MenuText")},
        {"UIExtensionSubscriptionAddRq", ext(item("<EventTag>" + text51 + "</EventTag>")),
         Failed(3070, text51, "EventTag")},
        // The item's own text before its condition.
        {"UIExtensionSubscriptionAddRq",
         ext(item(condition("<EnabledIf>Never</EnabledIf>") + "<MenuText>" + text51 + "</MenuText>")),
         Failed(3070, text51, "MenuText")},
        // The submenu before the single item; in the submenu its condition
        // before its items, and the first failing item.
        {"UIExtensionSubscriptionAddRq",
         ext(item("<EventTag>" + text51 + "</EventTag>") +
             Wrap("Submenu", item("<MenuText>ok</MenuText>") + item("<MenuText>first</MenuText>" +
                                                                     condition("<VisibleIf>A</VisibleIf>")) +
                                 item(condition("<VisibleIf>B</VisibleIf>")))),
         Failed(3110, "A", "VisibleIf")},
        {"UIExtensionSubscriptionAddRq",
         ext(Wrap("Submenu", item(condition("<VisibleIf>B</VisibleIf>")) + condition("<EnabledIfNot>C</EnabledIfNot>"))),
         Failed(3110, "C", "EnabledIfNot")},
        // A nested submenu is dropped, whatever it holds.
        {"UIExtensionSubscriptionAddRq",
         ext(Wrap("Submenu", item("<MenuText>outer</MenuText>") +
                                 Wrap("Submenu", item("<MenuText>" + text51 + "</MenuText>")))),
         Skipped("Submenu")},
        // Each condition list reports its last failing entry, in the order
        // visible, not visible, enabled, not enabled; an empty entry fails.
        {"UIExtensionSubscriptionAddRq",
         ext(item(condition("<EnabledIfNot>D</EnabledIfNot><VisibleIfNot>B1</VisibleIfNot><VisibleIfNot>"
                            "SalesTaxEnabled</VisibleIfNot><VisibleIfNot>B2</VisibleIfNot><EnabledIf>C</EnabledIf>"))),
         Failed(3110, "B2", "VisibleIfNot")},
        {"UIExtensionSubscriptionAddRq",
         ext(item(condition("<EnabledIf>PayrollEnabled</EnabledIf><EnabledIf></EnabledIf>"))),
         Failed(3110, "", "EnabledIf")},
        {"UIExtensionSubscriptionAddRq",
         ext(item(condition("<VisibleIf>MultiUserMode</VisibleIf><VisibleIfNot>AccountantCopyExists</VisibleIfNot>"
                            "<EnabledIf>AssemblyItemsEnabled</EnabledIf><EnabledIfNot>IsAccountantCopy</EnabledIfNot>"))),
         kPasses},
        {"UIExtensionSubscriptionAddRq", ext(item("<AddToMenu>File</AddToMenu>")), Refused()},
    };
    RunRows(rows);

    // Every condition entry is written, empty ones too; both the submenu and
    // the item are written.
    LogCapture log;
    VDNMenuExtensionSubscription menu;
    Parse(Wrap("MenuExtensionSubscription",
               "<AddToMenu>Vendors</AddToMenu>" + item("<MenuText>Sync</MenuText>") +
                   Wrap("Submenu", condition("<EnabledIf/><VisibleIf>HasVendors</VisibleIf><EnabledIf>X</EnabledIf>") +
                                       item("") + Wrap("Submenu", item("<MenuText>nested</MenuText>")))),
          menu);
    EXPECT_EQ(Built(menu, "M"),
              "begin M|elem AddToMenu=Vendors|begin Submenu|begin DisplayCondition|elem VisibleIf=HasVendors|"
              "elem EnabledIf=|elem EnabledIf=X|end DisplayCondition|begin MenuItem|end MenuItem|end Submenu|"
              "begin MenuItem|elem MenuText=Sync|end MenuItem|end M");
}

// --- the events message and its records ---------------------------------------------

TEST(IntegrationEvents, TheRequestCarriesNothingButItsIdentifier) {
    RunRows({
        {"VDXMLEventsRq", "", kPasses},
        {"VDXMLEventsRq", "", kPasses, " requestID=\"9\""},
        {"VDXMLEventsRq", "<CompanyFilePath>c</CompanyFilePath>", Refused()},
        {"VDXMLEventsRq", "", Refused(), " iterator=\"Start\""},
        {"VDXMLEventsRq", Wrap("DataEvent", "<CompanyFilePath>c</CompanyFilePath>"), kPasses},
    });
    VDNVDXMLEventsRq rq;
    Parse("<VDXMLEventsRq requestID=\"9\"/>", rq);
    EXPECT_EQ(Text(rq.GetRequestID()), "9");
    EXPECT_FALSE(Report(rq).answered);
    EXPECT_TRUE(rq.ExpandAllMacros());
}

// The records are filled by the host, but parse and validate too.
TEST(IntegrationEvents, RecordsCheckTheirValues) {
    struct Row {
        const char* label;
        std::function<Reported(const std::string&)> run;
        std::string body;
        int code;
        std::string param1, param2;
    };
    auto data = [](const std::string& body) {
        VDNDataEvent e;
        Parse(Wrap("DataEvent", body), e);
        e.IsValid();
        return Report(e);
    };
    auto ui = [](const std::string& body) {
        VDNUIEvent e;
        Parse(Wrap("UIEvent", body), e);
        e.IsValid();
        return Report(e);
    };
    auto ext = [](const std::string& body) {
        VDNUIExtensionEvent e;
        Parse(Wrap("UIExtensionEvent", body), e);
        e.IsValid();
        return Report(e);
    };
    const std::string path260 = Chars('p', 260), path261 = Chars('p', 261);
    const std::vector<Row> rows = {
        {"a data event", data,
         "<CompanyFilePath>" + path260 + "</CompanyFilePath>" +
             Wrap("HostInfo", "<ProductName>P</ProductName><MajorVersion>33</MajorVersion><Country>US</Country>") +
             Wrap("ListEvent", "<ListEventType>ItemPayment</ListEventType><ListEventOperation>Merge</ListEventOperation>"
                               "<ListID>1</ListID><AfterMergeListID>2</AfterMergeListID>") +
             Wrap("TxnEvent", "<TxnEventType>TimeTracking</TxnEventType><TxnEventOperation>Add</TxnEventOperation>"
                              "<RefNumber>" + Chars('r', 20) + "</RefNumber>") +
             "<LastRestoreTime>never</LastRestoreTime><DataEventRecoveryTime>x</DataEventRecoveryTime>",
         0, "", ""},
        {"a path too long", data, "<CompanyFilePath>" + path261 + "</CompanyFilePath>", 3070, path261,
         "CompanyFilePath"},
        {"the host's country", data, Wrap("HostInfo", "<Country>USA</Country>"), 3070, "USA", "Country"},
        {"the path before the host", data,
         Wrap("HostInfo", "<Country>USA</Country>") + "<CompanyFilePath>" + path261 + "</CompanyFilePath>", 3070,
         path261, "CompanyFilePath"},
        {"the list event before the transaction event", data,
         Wrap("TxnEvent", "<TxnEventType>Transfer</TxnEventType>") +
             Wrap("ListEvent", "<ListEventOperation>Rename</ListEventOperation>"),
         3110, "Rename", "ListEventOperation"},
        {"a list event's kind", data, Wrap("ListEvent", "<ListEventType>Bill</ListEventType>"), 3110, "Bill",
         "ListEventType"},
        // Transaction events check the reference before the enumerations.
        {"a reference too long", data,
         Wrap("TxnEvent", "<TxnEventOperation>Merge</TxnEventOperation><RefNumber>" + Chars('r', 21) + "</RefNumber>"),
         3070, Chars('r', 21), "RefNumber"},
        {"a transaction operation", data, Wrap("TxnEvent", "<TxnEventOperation>Merge</TxnEventOperation>"), 3110,
         "Merge", "TxnEventOperation"},
        {"a UI event", ui,
         "<CompanyFilePath>c</CompanyFilePath>" +
             Wrap("CompanyFileEvent", "<CompanyFileEventOperation>Open</CompanyFileEventOperation>"
                                      "<IsNewCompany>true</IsNewCompany><IsAutomaticLogin>0</IsAutomaticLogin>"),
         0, "", ""},
        // Company file events check the flags before the operation.
        {"the flags before the operation", ui,
         Wrap("CompanyFileEvent", "<CompanyFileEventOperation>Save</CompanyFileEventOperation>"
                                  "<IsAutomaticLogin>yes</IsAutomaticLogin><IsNewCompany>no</IsNewCompany>"),
         3010, "no", "IsNewCompany"},
        {"a UI event's operation", ui, Wrap("CompanyFileEvent", "<CompanyFileEventOperation>Save</CompanyFileEventOperation>"),
         3110, "Save", "CompanyFileEventOperation"},
        {"an extension event", ext, "<CompanyFilePath>c</CompanyFilePath><EventTag>" + Chars('e', 50) + "</EventTag>",
         0, "", ""},
        {"an event tag too long", ext, "<EventTag>" + Chars('e', 51) + "</EventTag>", 3070, Chars('e', 51),
         "EventTag"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Reported r = row.run(row.body);
        EXPECT_EQ(r.answered, row.code != 0);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.param1, row.param1);
        EXPECT_EQ(r.param2, row.param2);
    }
}

VDNDataEvent DataEvent(const char* listID) {
    VDNDataEvent e;
    zem_string id(listID), path("c.vdx");
    e.SetCompanyFilePath(&path);
    e.CreateListEvent()->SetListID(&id);
    return e;
}

// The response writes every data event, then the UI event, then the extension
// event, with no element of its own around them, however the host filled it.
TEST(IntegrationEvents, TheResponseWritesItsRecordsInAFixedOrder) {
    const std::string d1 = "begin DataEvent|elem CompanyFilePath=c.vdx|begin ListEvent|elem ListID=D1|end ListEvent|"
                           "end DataEvent";
    const std::string d2 = "begin DataEvent|elem CompanyFilePath=c.vdx|begin ListEvent|elem ListID=D2|end ListEvent|"
                           "end DataEvent";
    const std::string ui = "begin UIEvent|begin CompanyFileEvent|elem CompanyFileEventOperation=Open|"
                           "end CompanyFileEvent|end UIEvent";
    const std::string ext = "begin UIExtensionEvent|elem EventTag=sync|end UIExtensionEvent";
    using Fill = std::function<void(VDNVDXMLEventsRs&)>;
    auto addData = [](const char* id) { return [id](VDNVDXMLEventsRs& rs) { rs.AddDataEvent(DataEvent(id)); }; };
    auto createData = [](const char* id) {
        return [id](VDNVDXMLEventsRs& rs) { *rs.CreateDataEvent() = DataEvent(id); };
    };
    Fill createUI = [](VDNVDXMLEventsRs& rs) {
        zem_string open("Open");
        rs.CreateUIEvent()->CreateCompanyFileEvent()->SetCompanyFileEventOperation(&open);
    };
    Fill setUI = [](VDNVDXMLEventsRs& rs) {
        VDNUIEvent e;
        zem_string open("Open");
        e.CreateCompanyFileEvent()->SetCompanyFileEventOperation(&open);
        rs.SetUIEvent(&e);
    };
    Fill createExt = [](VDNVDXMLEventsRs& rs) {
        zem_string tag("sync");
        rs.CreateUIExtensionEvent()->SetEventTag(&tag);
    };
    auto setExtWith = [](const char* text) {
        return [text](VDNVDXMLEventsRs& rs) {
            VDNUIExtensionEvent e;
            zem_string tag(text);
            e.SetEventTag(&tag);
            rs.SetUIExtensionEvent(&e);
        };
    };
    Fill setExt = setExtWith("sync");
    struct Row {
        const char* label;
        std::vector<Fill> fills;
        std::string written;
    };
    const std::vector<Row> rows = {
        {"nothing", {}, ""},
        {"in the written order", {addData("D1"), addData("D2"), createUI, createExt}, d1 + "|" + d2 + "|" + ui + "|" + ext},
        {"in the reverse order", {setExt, setUI, createData("D1"), createData("D2")},
         d1 + "|" + d2 + "|" + ui + "|" + ext},
        {"data events around the others", {addData("D1"), createExt, setUI, createData("D2")},
         d1 + "|" + d2 + "|" + ui + "|" + ext},
        {"singles only", {createExt, createUI}, ui + "|" + ext},
        {"a single set twice keeps the second", {setExtWith("first"), createUI, setExt, addData("D2")},
         d2 + "|" + ui + "|" + ext},
        {"a single created after it was set is the one set", {setExtWith("first"), createExt}, ext},
    };
    VDNVDXMLEventsRq rq;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        VDNVDXMLEventsRs rs(&rq);
        for (const Fill& fill : row.fills) fill(rs);
        EXPECT_EQ(Built(rs, "VDXMLEventsRs"), row.written);
        VDNVDXMLEventsRs copy(rs);
        EXPECT_EQ(Built(copy, "VDXMLEventsRs"), row.written);
        VDNVDXMLEventsRs assigned(&rq);
        addData("D9")(assigned);
        assigned = rs;
        EXPECT_EQ(Built(assigned, "VDXMLEventsRs"), row.written);
    }
}

// --- alerts ---------------------------------------------------------------------------

TEST(IntegrationAlert, AlertsCheckTextsKindsOwnerThenPermissionAndCallbacks) {
    auto add = [](const std::string& body) { return Wrap("AlertAdd", body); };
    auto permission = [](const std::string& body) { return Wrap("AlertPermission", body); };
    auto http = [](const std::string& url) { return Wrap("HTTPCallbackInfo", url); };
    const std::string tag129 = Chars('t', 129);
    const std::vector<RequestRow> rows = {
        {"AlertAddRq",
         add(std::string("<OwnerID>") + kGuid + "</OwnerID><AlertTag>" + Chars('t', 128) + "</AlertTag><MessageText>" +
             Chars('m', 60) + "</MessageText><Desc>" + Chars('d', 500) + "</Desc><HelpText>" + Chars('h', 32767) +
             "</HelpText><ActivationDate>soon</ActivationDate><ExpirationDate>later</ExpirationDate>"
             "<UIContext>AlertsManager</UIContext><UIContext>CompanyNavigator</UIContext>" +
             permission("<PermissionNeeded>All</PermissionNeeded><PermissionLevel>Inventory</PermissionLevel>"
                        "<PermissionLevel>TimeTracking</PermissionLevel>") +
             Wrap("COMCallbackInfo", "<AppName>a</AppName>") + http("<URL>https://example.invalid/alert</URL>")),
         kPasses},
        {"AlertAddRq", add("<AlertTag>" + tag129 + "</AlertTag>"), Failed(3070, tag129, "AlertTag")},
        {"AlertAddRq", add("<MessageText>" + Chars('m', 61) + "</MessageText>"),
         Failed(3070, Chars('m', 61), "MessageText")},
        {"AlertAddRq", add("<Desc>" + Chars('d', 501) + "</Desc>"), Failed(3070, Chars('d', 501), "Desc")},
        {"AlertAddRq", add("<HelpText>" + Chars('h', 32768) + "</HelpText>"), Failed(3070, Chars('h', 32768), "HelpText")},
        {"AlertAddRq", add("<UIContext>Desktop</UIContext><UIContext>AlertsManager</UIContext>"),
         Failed(3110, "Desktop", "UIContext")},
        {"AlertAddRq", add("<OwnerID>me</OwnerID><UIContext>Desktop</UIContext>"), Failed(3110, "Desktop", "UIContext")},
        {"AlertAddRq", add("<UIContext>Desktop</UIContext><Desc>" + Chars('d', 501) + "</Desc>"),
         Failed(3070, Chars('d', 501), "Desc")},
        {"AlertAddRq", add(permission("<PermissionNeeded>All</PermissionNeeded>") + "<OwnerID>me</OwnerID>"),
         Failed(3065, "me", "OwnerID")},
        // The levels only once the choice of all or any has passed.
        {"AlertAddRq", add(permission("<PermissionLevel>Payroll</PermissionLevel><PermissionNeeded>Most"
                                      "</PermissionNeeded>")),
         Failed(3110, "Most", "PermissionNeeded")},
        {"AlertAddRq", add(permission("<PermissionLevel>Payroll</PermissionLevel><PermissionLevel>Banking"
                                      "</PermissionLevel>")),
         Failed(3110, "Payroll", "PermissionLevel")},
        // The permission, then the component, then the address.
        {"AlertAddRq", add(Wrap("COMCallbackInfo", "<CLSID>x</CLSID>") +
                           permission("<PermissionNeeded>Most</PermissionNeeded>")),
         Failed(3110, "Most", "PermissionNeeded")},
        {"AlertAddRq", add(Wrap("COMCallbackInfo", "<ProgID>" + Chars('p', 129) + "</ProgID>")),
         Failed(3070, Chars('p', 129), "ProgID")},
        // The address is taken as sent: which endpoints may be called is the host's to allow.
        {"AlertAddRq", add(http("<URL/>")), kPasses},
        {"AlertAddRq", add(http("<URL>" + Chars('u', 40000) + "</URL>")), kPasses},
        {"AlertAddRq", add(http("<URL>file:///etc/passwd</URL>")), kPasses},
        {"AlertAddRq", add(http("<URL>not an address at all</URL>")), kPasses},
        {"AlertAddRq", add(http("<AppName>a</AppName>")), Refused()},
        // Alerts take no part in macros.
        {"AlertAddRq", Wrap("AlertAdd", "<AlertTag>t</AlertTag>", " defMacro=\"Alert1:TxnID\""), Refused()},
        {"AlertAddRq", add("<AlertTag useMacro=\"Inv1\">t</AlertTag>"), Refused()},
        {"AlertAddRq", add(Wrap("ListObjRef", "<FullName>x</FullName>")), Skipped("AlertAdd")},
        {"AlertDelRq", std::string("<OwnerID>") + kGuid + "</OwnerID><AlertTag>" + Chars('t', 128) + "</AlertTag>",
         kPasses},
        {"AlertDelRq", "<OwnerID>me</OwnerID><AlertTag>" + tag129 + "</AlertTag>", Failed(3070, tag129, "AlertTag")},
        {"AlertDelRq", "<OwnerID>me</OwnerID>", Failed(3065, "me", "OwnerID")},
        {"AlertDelRq", "<MessageText>m</MessageText>", Refused()},
        {"AlertQueryRq", std::string("<OwnerID>0</OwnerID><OwnerID>") + kGuid + "</OwnerID>", kPasses},
        {"AlertQueryRq", "<OwnerID>a</OwnerID><OwnerID>0</OwnerID><OwnerID>b</OwnerID><OwnerID>0</OwnerID>",
         Failed(3065, "b", "OwnerID")},
        {"AlertQueryRq", "<AlertTag>t</AlertTag>", Refused()},
    };
    RunRows(rows);
}

// --- cleared status -------------------------------------------------------------------

TEST(IntegrationClearedStatus, TheStatusIsCheckedTheIdentifiersAreNot) {
    auto mod = [](const std::string& body, const std::string& attributes = "") {
        return Wrap("ClearedStatusMod", body, attributes);
    };
    RunRows({
        {"ClearedStatusModRq",
         mod("<TxnID>" + Chars('i', 300) + "</TxnID><TxnLineID></TxnLineID><ClearedStatus>NotCleared</ClearedStatus>"),
         kPasses},
        {"ClearedStatusModRq", mod("<ClearedStatus>Reconciled</ClearedStatus>"),
         Failed(3110, "Reconciled", "ClearedStatus")},
        {"ClearedStatusModRq", mod("<ClearedStatus/>"), Failed(3110, "", "ClearedStatus")},
        {"ClearedStatusModRq", mod("<RefNumber>1</RefNumber>"), Refused()},
        {"ClearedStatusModRq", mod("", " defMacro=\"Clr1:TxnID\""), Refused()},
        // It holds no children, so one is dropped without a word.
        {"ClearedStatusModRq", mod(Wrap("ListObjRef", "<FullName>x</FullName>") + "<ClearedStatus>Cleared</ClearedStatus>"),
         kPasses},
        {"ClearedStatusModRq", Wrap("DataExtAdd", ""), Skipped("ClearedStatusModRq")},
        {"ClearedStatusModRq", mod("<ClearedStatus>Bogus</ClearedStatus>") + mod("<ClearedStatus>Cleared</ClearedStatus>"),
         kPasses},
    });
}

// =============================================================================
// What the responses write
// =============================================================================

TEST(IntegrationResponses, PlainValuesWithoutAWrapperAndEmptyAnswers) {
    zem_string kind("Customer"), id("80-1"), time("2024-05-01T08:00:00"), name("Sample"), empty("");
    VDNListDelRq listRq;
    VDNListDelRs list(&listRq);
    EXPECT_EQ(Built(list, "ListDelRs"), "");
    list.SetFullName(&name);
    list.SetTimeDeleted(&time);
    list.SetListID(&empty);
    list.SetListDelType(&kind);
    EXPECT_EQ(Built(list, "ListDelRs"), "elem ListDelType=Customer|elem TimeDeleted=2024-05-01T08:00:00|elem FullName=Sample");

    zem_string voidKind("Deposit"), ref("R-1");
    VDNTxnVoidRq voidRq;
    VDNTxnVoidRs voided(&voidRq);
    voided.SetRefNumber(&ref);
    voided.SetTimeModified(&time);
    voided.SetTxnID(&id);
    voided.SetTxnVoidType(&voidKind);
    voided.SetTimeCreated(&time);
    EXPECT_EQ(Built(voided, "TxnVoidRs"),
              "elem TxnVoidType=Deposit|elem TxnID=80-1|elem TimeCreated=2024-05-01T08:00:00|"
              "elem TimeModified=2024-05-01T08:00:00|elem RefNumber=R-1");
    VDNTxnVoidRs copied(voided);
    EXPECT_EQ(Built(copied, "TxnVoidRs"), Built(voided, "TxnVoidRs"));

    // The results of a subscription: the times after the subscriber, then the
    // input's parts.
    VDNDataEventSubscriptionRet ret;
    Parse("<DataEventSubscriptionRet><ListEventSubscription><ListEventOperation>Add</ListEventOperation>"
          "<ListEventType></ListEventType></ListEventSubscription><TrackLostEvents>All</TrackLostEvents>"
          "<COMCallbackInfo><CLSID>0</CLSID></COMCallbackInfo><TimeLastProcessed>t2</TimeLastProcessed>"
          "<TimeCreated>t1</TimeCreated><SubscriberID>0</SubscriberID></DataEventSubscriptionRet>",
          ret);
    VDNDataEventSubscriptionQueryRq queryRq;
    VDNDataEventSubscriptionQueryRs query(&queryRq);
    query.SetDataEventSubscriptionRet(&ret);
    EXPECT_EQ(Built(query, "Rs"),
              "begin DataEventSubscriptionRet|elem SubscriberID=0|elem TimeCreated=t1|elem TimeLastProcessed=t2|"
              "begin COMCallbackInfo|elem CLSID=0|end COMCallbackInfo|elem TrackLostEvents=All|"
              "begin ListEventSubscription|elem ListEventType=|elem ListEventOperation=Add|end ListEventSubscription|"
              "end DataEventSubscriptionRet");

    // The answers that are only a status write nothing.
    VDNSubscriptionDelRq subscriptionRq;
    VDNDataEventRecoveryInfoDelRq recoveryRq;
    VDNAlertDelRq alertRq;
    VDNClearedStatusModRq clearedRq;
    VDNListDisplayAddRq listDisplayRq;
    VDNTxnDisplayModRq txnDisplayRq;
    VDNSubscriptionDelRs subscription(&subscriptionRq);
    VDNDataEventRecoveryInfoDelRs recovery(&recoveryRq);
    VDNAlertDelRs alert(&alertRq);
    VDNClearedStatusModRs cleared(&clearedRq);
    VDNListDisplayAddRs listDisplay(&listDisplayRq);
    VDNTxnDisplayModRs txnDisplay(&txnDisplayRq);
    XMLBuildable* const empties[] = {&subscription, &recovery, &alert, &cleared, &listDisplay, &txnDisplay};
    for (XMLBuildable* rs : empties) EXPECT_EQ(Built(*rs, "Rs"), "");
}

}  // namespace
