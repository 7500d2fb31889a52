// List references through their base, the placeholders of the polymorphic
// bases, linked transactions and data extension results.

#include "capture.h"

#include <zemmorlax/framework.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using zemtest::AssertCapture;
using zemtest::LogCapture;
using zemtest::Built;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {





// --- the thirteen kinds ---------------------------------------------------------

struct RefKind {
    const char* id;
    // The longest FullName that still passes; one character more must fail. With 3 for TaxCodeRef,
    // "fff" is valid and "ffff" is answered with 3070.
    int limit;  // -1: FullName is never checked
    std::function<std::unique_ptr<VDNListRefBase>()> make;
    // Expects an object made by the same row, because the cast from the base behind it is not
    // checked; an object of another row's kind would be undefined behavior.
    std::function<std::unique_ptr<VDNListRefBase>(const VDNListRefBase&)> copy;
};

// Binds T into two functions that capture nothing, so one test body can create and copy different
// classes while it sees them only through VDNListRefBase.
template <class T>
RefKind Kind(const char* id, int limit) {
    return RefKind{id, limit, [] { return std::unique_ptr<VDNListRefBase>(new T()); },
                   [](const VDNListRefBase& from) {
                       return std::unique_ptr<VDNListRefBase>(new T(static_cast<const T&>(from)));
                   }};
}

// Each row runs through the three parameterized tests below, so 13 rows give 39 test cases. The id
// becomes the suffix of the test name, so it must be unique and hold only letters, digits and
// underscores.
const RefKind kKinds[] = {
    Kind<VDNListObjRef>("ListObjRef", 159),
    Kind<VDNSimpleListObjRef>("SimpleListObjRef", 31),
    Kind<VDNCustomerListObjRef>("CustomerListObjRef", 209),
    Kind<VDNEntityListObjRef>("EntityListObjRef", 209),
    Kind<VDNVendorListObjRef>("VendorListObjRef", 41),
    Kind<VDNParentRef>("ParentRef", -1),
    Kind<VDNCurrencyRef>("CurrencyRef", 100),
    Kind<VDNTaxCodeRef>("TaxCodeRef", 3),
    Kind<VDNItemRef>("ItemRef", -1),
    Kind<VDNSalesRepRef>("SalesRepRef", 5),
    Kind<VDNCustomerMsgRef>("CustomerMsgRef", 101),
    Kind<VDNShipMethodRef>("ShipMethodRef", 15),
    Kind<VDNDefaultShipMethodRef>("DefaultShipMethodRef", 15),
};

// Names the row in test output (the default prints raw bytes, padding too).
void PrintTo(const RefKind& k, std::ostream* os) { *os << k.id; }

class ListRefKinds : public ::testing::TestWithParam<RefKind> {};

// Feeds a text at the limit and then one above it into the same object. The second value replaces
// the first, so the failure that is reported belongs to the longer text.
TEST_P(ListRefKinds, FullNameLimit) {
    const RefKind& k = GetParam();
    auto ref = k.make();
    if (k.limit < 0) {
        // Far above the largest limit in the table, which is 209, so a length check added to an
        // unlimited kind by mistake would show here.
        zem_string huge = Repeat('x', 5000);
        ref->SetFullName(&huge);
        EXPECT_TRUE(ref->IsValid());
        EXPECT_FALSE(Report(*ref).answered);
        return;
    }
    zem_string fits = Repeat('f', k.limit), over = Repeat('f', k.limit + 1);
    ref->HandleElement(TAG_FullName, &fits);
    EXPECT_TRUE(ref->IsValid());
    ref->HandleElement(TAG_FullName, &over);
    EXPECT_FALSE(ref->IsValid());
    // Asked after IsValid on purpose: the check is what records the failure, as the fresh copy
    // below shows by having nothing to report.
    Reported r = Report(*ref);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param1, over.c_str());
    EXPECT_EQ(r.param2, "FullName");

    // A copy starts without the failure until its own check runs.
    auto copy = k.copy(*ref);
    // These two lines must stay in this order, since IsValid on the copy would record the failure
    // and Report would then answer.
    EXPECT_FALSE(Report(*copy).answered);
    EXPECT_FALSE(copy->IsValid());
}

// ListID has no length check, shown with 300 characters, and an empty FullName counts as valid for
// limited and unlimited kinds alike.
TEST_P(ListRefKinds, AnyListIDAndAnEmptyFullNamePass) {
    const RefKind& k = GetParam();
    auto ref = k.make();
    zem_string id = Repeat('9', 300), empty("");
    ref->SetListID(&id);
    ref->HandleElement(TAG_FullName, &empty);
    EXPECT_TRUE(ref->IsValid());
    // The empty FullName was set but has no "elem" entry: Build leaves an empty value out instead
    // of writing an empty element.
    EXPECT_EQ(Built(*ref, "Ref"), "begin Ref|elem ListID=" + std::string(id.c_str()) + "|end Ref");
}

// One object walks through its whole life here: empty, filled by the parser callbacks, refused
// callbacks, then copied and destroyed. Later steps rely on the values set by earlier ones.
TEST_P(ListRefKinds, IdentityBuildAndParseRules) {
    const RefKind& k = GetParam();
    auto ref = k.make();
    EXPECT_STREQ(ref->GetID(), k.id);
    EXPECT_FALSE(ref->AddToMacroMap(nullptr, nullptr, nullptr, nullptr));
    // The aggregate name comes from Build's argument and not from GetID, which is why a reference
    // of any kind can be written as CustomerRef or ParentRef.
    EXPECT_EQ(Built(*ref, "CustomerRef"), "begin CustomerRef|end CustomerRef");

    zem_string name("Acme"), id("80000001-1");
    // FullName is handed over before ListID, yet the expected text has ListID first: Build writes
    // in its own fixed order and not in the order of arrival.
    ref->HandleElement(TAG_FullName, &name);
    ref->HandleElement(TAG_ListID, &id);
    EXPECT_STREQ(ref->GetListID()->c_str(), "80000001-1");
    EXPECT_EQ(Built(*ref, "ParentRef"), "begin ParentRef|elem ListID=80000001-1|elem FullName=Acme|end ParentRef");

    LogCapture log;
    // A nested aggregate is declined with null and without a log entry. VDNLinkedTxn differs:
    // further down it logs an error source for an aggregate it does not take.
    EXPECT_EQ(ref->HandleAggregate(TAG_NameFilter), nullptr);
    EXPECT_TRUE(log.entries.empty());
    // Unknown elements and attributes are answered with an exception, unlike the unknown aggregate
    // above.
    EXPECT_THROW(ref->HandleElement(TAG_Name, &name), SAXParseHandlerException);
    EXPECT_THROW(ref->HandleAttribute(TAG_requestID, &name), SAXParseHandlerException);
    // HandleEnd must not disturb what was parsed, so FullName is read back right after it.
    ref->HandleEnd(TAG_ListID);
    EXPECT_STREQ(ref->GetFullName()->c_str(), "Acme");

    auto copy = k.copy(*ref);
    // The source goes before the copy is read, so a copy that shared its texts with the source
    // would be caught reading freed memory.
    ref.reset();
    EXPECT_STREQ(copy->GetFullName()->c_str(), "Acme");
    EXPECT_STREQ(copy->GetID(), k.id);
}

// The name generator replaces the default numeric suffixes with the row's id, so a failing kind
// can be found and filtered by name.
INSTANTIATE_TEST_SUITE_P(All, ListRefKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RefKind>& info) { return std::string(info.param.id); });

// --- placeholders of the bases ------------------------------------------------------

// Each row is one operation on a bare base: it must assert "false" and then
// answer its null value.
struct Placeholder {
    const char* name;
    // Rows for operations without a result return true outright; for those the captured assertion
    // is the actual check.
    std::function<bool()> answersNull;  // runs the operation, true when the answer is the null value
};

// Runs each row under its own AssertCapture, so the count of expressions starts at zero for every
// operation and one row cannot hide a missing assertion in another.
void ExpectPlaceholders(const std::vector<Placeholder>& rows) {
    for (const Placeholder& row : rows) {
        AssertCapture asserts;
        EXPECT_TRUE(row.answersNull()) << row.name;
        // Fatal because the next line reads element 0. ASSERT leaves only this helper: the
        // remaining rows are skipped, while the calling test goes on.
        ASSERT_EQ(asserts.expressions.size(), 1u) << row.name;
        EXPECT_EQ(asserts.expressions[0], "false") << row.name;
    }
}

TEST(Placeholders, BareListRefBase) {
    VDNListRefBase base;
    zem_string v("x");
    RecordingWriter writer;
    ExpectPlaceholders({
        {"GetListID", [&] { return base.GetListID() == nullptr; }},
        {"SetListID", [&] { base.SetListID(&v); return true; }},
        {"GetFullName", [&] { return base.GetFullName() == nullptr; }},
        {"SetFullName", [&] { base.SetFullName(&v); return true; }},
        {"GetID", [&] { return base.GetID() == nullptr; }},
        {"AddToMacroMap", [&] { return !base.AddToMacroMap(&v, &v, &v, &v); }},
        {"SetSequenceNumber", [&] { base.SetSequenceNumber(&v); return true; }},
        {"IsValid", [&] { return !base.IsValid(); }},
        {"SetStatus", [&] {
             // Report goes through the base's SetStatus, which must leave the status untouched:
             // not answered and code 0.
             const Reported r = Report(base);
             return !r.answered && r.code == 0;
         }},
        {"HandleAggregate", [&] { return base.HandleAggregate(TAG_ListID) == nullptr; }},
        {"HandleElement", [&] { base.HandleElement(TAG_ListID, &v); return true; }},
        {"HandleAttribute", [&] { base.HandleAttribute(TAG_ListID, &v); return true; }},
        {"HandleEnd", [&] { base.HandleEnd(TAG_ListID); return true; }},
        {"Build", [&] { base.Build(zem_string("X"), writer); return writer.calls.empty(); }},
    });
    VDNListRefBase copy(base);  // bases copy nothing and stay usable
    copy = base;
}

// The same contract for the transaction bases, checked on a selection of operations: pointers
// answer null, counts zero, predicates false, and setters and Build do nothing.
TEST(Placeholders, TransactionBasesAnswerNullZeroFalseOrNothing) {
    VDNTxnBaseMod txn;
    VDNTxnLineBaseMod lineMod;
    VDNTxnLineBaseRet lineRet;
    zem_string v("x");
    RecordingWriter writer;
    ExpectPlaceholders({
        {"TxnBaseMod::GetCustomerRef", [&] { return txn.GetCustomerRef() == nullptr; }},
        {"TxnBaseMod::CreateInvoiceLineMod", [&] { return txn.CreateInvoiceLineMod() == nullptr; }},
        {"TxnBaseMod::GetNumExpenseLineMods", [&] { return txn.GetNumExpenseLineMods() == 0; }},
        {"TxnBaseMod::GetTxnLineBaseMod", [&] { return txn.GetTxnLineBaseMod(0) == nullptr; }},
        {"TxnBaseMod::SetCreateChangeOrder", [&] { txn.SetCreateChangeOrder(&v); return true; }},
        {"TxnBaseMod::SetBillAddress", [&] { txn.SetBillAddress(nullptr); return true; }},
        {"TxnBaseMod::GetID", [&] { return txn.GetID() == nullptr; }},
        {"TxnBaseMod::IsValid", [&] { return !txn.IsValid(); }},
        {"TxnBaseMod::Build", [&] { txn.Build(zem_string("X"), writer); return writer.calls.empty(); }},
        {"TxnLineBaseMod::GetNumTxnLineBaseMods", [&] { return lineMod.GetNumTxnLineBaseMods() == 0; }},
        {"TxnLineBaseMod::GetTaxCodeRef", [&] { return lineMod.GetTaxCodeRef() == nullptr; }},
        {"TxnLineBaseMod::SetStatus", [&] { return !Report(lineMod).answered; }},
        {"TxnLineBaseRet::GetID", [&] { return lineRet.GetID() == nullptr; }},
        {"TxnLineBaseRet::GetNumDataExtRets", [&] { return lineRet.GetNumDataExtRets() == 0; }},
        {"TxnLineBaseRet::CreateDataExtRet", [&] { return lineRet.CreateDataExtRet() == nullptr; }},
        {"TxnLineBaseRet::AddToMacroMap", [&] { return !lineRet.AddToMacroMap(&v, &v, &v, &v); }},
        {"TxnLineBaseRet::HandleAggregate", [&] { return lineRet.HandleAggregate(TAG_DataExtName) == nullptr; }},
    });
}

// --- linked transactions and line details -----------------------------------------

struct ValueCase {
    int tag;
    // Serves as the input and, for failing rows, as the text expected back in the first status
    // parameter.
    const char* value;
    int code;  // 0: valid
};

TEST(LinkedTxn, ChecksEachValue) {
    // The rows sit on the edges: 20 characters pass for RefNumber and 21 fail. An amount needs two
    // decimals, so "12.5" and "12" fail, and nine digits before the point are too many. The two
    // type fields accept listed words, and the date is not looked at.
    const ValueCase cases[] = {
        {TAG_RefNumber, "12345678901234567890", 0},
        {TAG_RefNumber, "123456789012345678901", 3070},
        {TAG_Amount, "12.50", 0},
        {TAG_Amount, "-3.00", 0},
        {TAG_Amount, "12.5", 3040},
        {TAG_Amount, "12", 3040},
        {TAG_Amount, "123456789.00", 3040},
        {TAG_TxnType, "LiabilityAdjustment", 0},
        {TAG_TxnType, "Transfer", 0},
        {TAG_TxnType, "Payment", 3110},
        {TAG_LinkType, "QUANTYPE", 0},
        {TAG_LinkType, "PERCENTTYPE", 3110},
        {TAG_TxnDate, "not checked", 0},
    };
    for (const ValueCase& c : cases) {
        // A new object per row, so that a value left over from an earlier row cannot cause or mask
        // a failure.
        VDNLinkedTxn txn;
        zem_string value(c.value);
        txn.HandleElement(c.tag, &value);
        EXPECT_EQ(txn.IsValid(), c.code == 0) << c.value;
        Reported r = Report(txn);
        EXPECT_EQ(r.code, c.code) << c.value;
        if (c.code) {
            zem_string name;
            // Lookup writes the tag's name into its second argument. The expected element name
            // thus follows from the row's tag and need not be spelled out in the table.
            TagDefs::Lookup(static_cast<ETagID>(c.tag), name);
            EXPECT_EQ(r.param1, c.value);
            EXPECT_EQ(r.param2, name.c_str());
        }
    }
}

// When several values are wrong, only one is reported, and the order of the checks decides which.
// This pins that order down.
TEST(LinkedTxn, ReportsStringsBeforeEnumerationsAndItsOwnValuesBeforeLineDetails) {
    VDNLinkedTxn txn;
    zem_string ref = Repeat('r', 21), type("Payment"), amount("1.5"), link("NOPE");
    txn.SetTxnType(&type);
    txn.SetLinkType(&link);
    // RefNumber is set last and still reported first, which shows that the order of the setters
    // has no influence.
    txn.SetRefNumber(&ref);
    EXPECT_FALSE(txn.IsValid());
    EXPECT_EQ(Report(txn).param2, "RefNumber");
    // A null takes the value away. With RefNumber gone the next failure surfaces, TxnType,
    // although LinkType is wrong as well.
    txn.SetRefNumber(nullptr);
    EXPECT_FALSE(txn.IsValid());
    EXPECT_EQ(Report(txn).param2, "TxnType");

    VDNLinkedTxn good;
    // This first detail stays empty and valid, so the failure below must come from walking on to
    // the second one and passing its report up through the parent.
    good.CreateTxnLineDetail();
    auto* second = static_cast<VDNTxnLineDetail*>(good.HandleAggregate(TAG_TxnLineDetail));
    second->HandleElement(TAG_Amount, &amount);
    EXPECT_FALSE(good.IsValid());
    Reported r = Report(good);
    EXPECT_EQ(r.code, 3040);
    EXPECT_EQ(r.param1, "1.5");
    EXPECT_EQ(r.param2, "Amount");
}

// Line details and plain values arrive interleaved, and the parent writes its values first and the
// details afterwards, in the order they were opened.
TEST(LinkedTxn, BuildsLineDetailsInDocumentOrderAfterItsValues) {
    LogCapture log;
    VDNLinkedTxn txn;
    zem_string a("1"), b("2"), amount("5.00"), id("T1");
    // HandleAggregate adds a detail to the list and returns it as the receiver of the following
    // elements.
    txn.HandleAggregate(TAG_TxnLineDetail)->HandleElement(TAG_TxnLineID, &a);
    txn.HandleElement(TAG_Amount, &amount);
    txn.HandleAggregate(TAG_TxnLineDetail)->HandleElement(TAG_TxnLineID, &b);
    txn.HandleElement(TAG_TxnID, &id);
    // An aggregate that is not a line detail gives null and one log entry, and must not add to the
    // list, as the count of two below confirms.
    EXPECT_EQ(txn.HandleAggregate(TAG_Amount), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, "VDNLinkedTxn::HandleAggregate");
    EXPECT_EQ(txn.GetNumTxnLineDetails(), 2);
    EXPECT_THROW(txn.GetTxnLineDetail(2), std::out_of_range);
    // Built from the copy, so the expected text also shows that values and line details are copied
    // along.
    VDNLinkedTxn copy(txn);
    EXPECT_EQ(Built(copy, "LinkedTxn"),
              "begin LinkedTxn|elem TxnID=T1|elem Amount=5.00|begin TxnLineDetail|elem TxnLineID=1|end TxnLineDetail|"
              "begin TxnLineDetail|elem TxnLineID=2|end TxnLineDetail|end LinkedTxn");
}

// --- data extension results ------------------------------------------------------------

TEST(DataExtRet, ChecksStringsThenEnumerationThenGuid) {
    // An empty type fails as an unknown enumeration word, whereas an empty OwnerID passes. OwnerID
    // also takes "0" or a GUID in braces; the same GUID without braces gives 3065.
    const ValueCase cases[] = {
        {TAG_DataExtName, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0},
        {TAG_DataExtType, "STR255TYPE", 0},
        {TAG_DataExtType, "STR255", 3110},
        {TAG_DataExtType, "", 3110},
        {TAG_OwnerID, "0", 0},
        {TAG_OwnerID, "", 0},
        {TAG_OwnerID, "{6B29FC40-CA47-1067-B31D-00DD010662DA}", 0},
        {TAG_OwnerID, "6B29FC40-CA47-1067-B31D-00DD010662DA", 3065},
    };
    for (const ValueCase& c : cases) {
        VDNDataExtRet ext;
        zem_string value(c.value);
        ext.HandleElement(c.tag, &value);
        EXPECT_EQ(ext.IsValid(), c.code == 0) << c.value;
        EXPECT_EQ(Report(ext).code, c.code) << c.value;
    }
    VDNDataExtRet ext;
    // Both limits are met from the failing side: 31 characters is the longest name, so 32 fails,
    // and 32767 is the longest value, so 32768 fails.
    zem_string name = Repeat('n', 32), value = Repeat('v', 32767), longer = Repeat('v', 32768), type("BAD"),
               letters("abc"), intType("INTTYPE");
    ext.SetDataExtValue(&value);
    ext.SetDataExtType(&intType);
    ext.SetDataExtValue(&letters);  // the value is text whatever the type says
    EXPECT_TRUE(ext.IsValid());
    ext.SetDataExtValue(&longer);
    EXPECT_FALSE(ext.IsValid());
    EXPECT_EQ(Report(ext).param2, "DataExtValue");
    // The overlong value is still set, so three things are wrong now. DataExtName is reported,
    // ahead of DataExtValue and of the bad type.
    ext.SetDataExtName(&name);
    ext.SetDataExtType(&type);
    EXPECT_FALSE(ext.IsValid());
    EXPECT_EQ(Report(ext).param2, "DataExtName");
}

}  // namespace
