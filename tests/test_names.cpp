// The names: customers, vendors, employees with their payroll information,
// and other names; their messages are in test_name_messages.cpp.

#include "capture.h"
#include "names.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/names.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

using zemtest::LogCapture;
using zemtest::Built;
using zemtest::Failure;
using zemtest::Feed;
using zemtest::Open;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {


// The longest text the element accepts, in characters, with the name that a failure is expected to
// report.
struct Limit {
    int tag;
    const char* element;
    int max;
};

// Every row's text of the maximum length passes; one character more fails
// with the element's name.
template <class T>
void ExpectLimits(std::initializer_list<Limit> rows) {
    // For a limit of 15 the row feeds 15 characters to one object and 16 to another. Both objects
    // are new for each row, so no earlier failure can stand in for the one expected. Nothing else
    // is fed, which means an aggregate holding a single element must be valid for these rows to
    // pass.
    for (const Limit& row : rows) {
        SCOPED_TRACE(row.element);
        zem_string fits = Repeat('a', row.max), over = Repeat('b', row.max + 1);
        T good, bad;
        good.HandleElement(row.tag, &fits);
        bad.HandleElement(row.tag, &over);
        EXPECT_TRUE(good.IsValid());
        EXPECT_FALSE(bad.IsValid());
        Reported r = Report(bad);
        EXPECT_EQ(r.code, 3070);
        // The refused text is reported whole, not cut to the limit.
        EXPECT_EQ(r.param1, over.c_str());
        EXPECT_EQ(r.param2, row.element);
    }
}

// One value for one element, with the code expected when it is the only thing fed. The value is
// joined into the trace text, so it must not be null; use "" for an empty element.
struct Value {
    int tag;
    const char* value;
    int code;  // 0: valid
    const char* element;
};

template <class T>
void ExpectValues(std::initializer_list<Value> rows) {
    for (const Value& row : rows) {
        SCOPED_TRACE(std::string(row.element) + "=" + row.value);
        T object;
        Feed(object, row.tag, row.value);
        Reported r = Failure(object);
        EXPECT_EQ(r.code, row.code);
        // A valid row ends at the code check, since its element name then serves only the trace.
        if (row.code != 0) {
            EXPECT_EQ(r.param1, row.value);
            EXPECT_EQ(r.param2, row.element);
        }
    }
}

// --- columns shared by every kind of name ---------------------------------------

template <class T>
class NameAggregates : public ::testing::Test {};
using AllNameAggregates =
    ::testing::Types<VDNCustomerAdd, VDNCustomerMod, VDNCustomerRet, VDNEmployeeAdd, VDNEmployeeMod, VDNEmployeeRet,
                     VDNVendorAdd, VDNVendorMod, VDNVendorRet, VDNOtherNameAdd, VDNOtherNameMod, VDNOtherNameRet>;
TYPED_TEST_SUITE(NameAggregates, AllNameAggregates);

// Name is missing from this table on purpose: its limit differs between the employee aggregates
// and the rest, so it is tested with each group.
TYPED_TEST(NameAggregates, SharedColumnsHaveTheirLimits) {
    ExpectLimits<TypeParam>({{TAG_Salutation, "Salutation", 15},
                             {TAG_FirstName, "FirstName", 25},
                             {TAG_MiddleName, "MiddleName", 5},
                             {TAG_LastName, "LastName", 25},
                             {TAG_Suffix, "Suffix", 32767},
                             {TAG_Phone, "Phone", 21},
                             {TAG_AltPhone, "AltPhone", 21},
                             {TAG_Email, "Email", 99},
                             {TAG_AccountNumber, "AccountNumber", 99}});
}

// The words are case sensitive, so "true" passes and "TRUE" fails. An empty flag fails too,
// although an empty text element passes.
TYPED_TEST(NameAggregates, IsActiveIsABoolean) {
    ExpectValues<TypeParam>({{TAG_IsActive, "true", 0, "IsActive"},
                             {TAG_IsActive, "0", 0, "IsActive"},
                             {TAG_IsActive, "", 3010, "IsActive"},
                             {TAG_IsActive, "yes", 3010, "IsActive"},
                             {TAG_IsActive, "TRUE", 3010, "IsActive"}});
}

// Feeding an empty text is no error, but the build writes no element for it, so the output is the
// bare aggregate.
TYPED_TEST(NameAggregates, PresentEmptyTextIsValidAndNotBuilt) {
    TypeParam object;
    Feed(object, TAG_Phone, "");
    Feed(object, TAG_Suffix, "");
    EXPECT_TRUE(object.IsValid());
    EXPECT_EQ(Built(object, "N"), "begin N|end N");
}

// Unknown elements and attributes are refused by throwing, unlike unknown aggregates, which give
// null.
TYPED_TEST(NameAggregates, RefusesAttributesAndUnknownElements) {
    TypeParam object;
    zem_string v("x");
    EXPECT_THROW(object.HandleAttribute(TAG_requestID, &v), SAXParseHandlerException);
    EXPECT_THROW(object.HandleElement(TAG_MaxReturned, &v), SAXParseHandlerException);
}

// The employee aggregates are left out because their Name limit is not the same across add, modify
// and result.
template <class T>
class ContactAggregates : public ::testing::Test {};
using AllContactAggregates =
    ::testing::Types<VDNCustomerAdd, VDNCustomerMod, VDNCustomerRet, VDNVendorAdd, VDNVendorMod, VDNVendorRet,
                     VDNOtherNameAdd, VDNOtherNameMod, VDNOtherNameRet>;
TYPED_TEST_SUITE(ContactAggregates, AllContactAggregates);

TYPED_TEST(ContactAggregates, SharedColumnsHaveTheirLimits) {
    ExpectLimits<TypeParam>({{TAG_Name, "Name", 41},
                             {TAG_CompanyName, "CompanyName", 41},
                             {TAG_Mobile, "Mobile", 21},
                             {TAG_Pager, "Pager", 21},
                             {TAG_Fax, "Fax", 21},
                             {TAG_Contact, "Contact", 41},
                             {TAG_AltContact, "AltContact", 41},
                             {TAG_Notes, "Notes", 4095}});
}

// The modify and result aggregates name their record first.
template <class T>
class RecordAggregates : public ::testing::Test {};
using AllRecordAggregates = ::testing::Types<VDNCustomerMod, VDNCustomerRet, VDNEmployeeMod, VDNEmployeeRet,
                                             VDNVendorMod, VDNVendorRet, VDNOtherNameMod, VDNOtherNameRet>;
TYPED_TEST_SUITE(RecordAggregates, AllRecordAggregates);

// The edit sequence stops at 16 characters, while a record identifier of 500 passes, so an
// identifier's length raises no failure here.
TYPED_TEST(RecordAggregates, EditSequenceIsLimitedAndIdentifierIsNot) {
    ExpectLimits<TypeParam>({{TAG_EditSequence, "EditSequence", 16}});
    TypeParam object;
    zem_string id = Repeat('9', 500);
    object.HandleElement(TAG_ListID, &id);
    EXPECT_TRUE(object.IsValid());
}

// Output order comes from the columns and not from the feed: the name is fed first and written
// last.
TYPED_TEST(RecordAggregates, BuildsTheIdentifierFirstWhateverTheParseOrder) {
    TypeParam object;
    Feed(object, TAG_Name, "Acme");
    Feed(object, TAG_EditSequence, "7");
    Feed(object, TAG_ListID, "80000001-1");
    EXPECT_EQ(Built(object, "R"), "begin R|elem ListID=80000001-1|elem EditSequence=7|elem Name=Acme|end R");
}

// The add and modify aggregates: what only a result holds is refused.
template <class T>
void ExpectRefusesWhatOnlyAResultHolds(const std::string& source) {
    // Refusal takes two forms. An element throws, while an aggregate returns null and logs one
    // warning that names both the class and the tag.
    LogCapture log;
    T object;
    zem_string v("2026-01-01T00:00:00");
    EXPECT_THROW(object.HandleElement(TAG_TimeCreated, &v), SAXParseHandlerException);
    EXPECT_THROW(object.HandleElement(TAG_TimeModified, &v), SAXParseHandlerException);
    EXPECT_EQ(object.HandleAggregate(TAG_DataExtRet), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].level, LogLevel::Warn);
    EXPECT_EQ(log.entries[0].source, source);
    EXPECT_EQ(log.entries[0].message, "unexpected tag 'DataExtRet'.");
    // Nothing of the refused values was kept, so the aggregate builds empty.
    EXPECT_EQ(Built(object, "I"), "begin I|end I");
}

// A pointer to a template instance lets eight different types share one table, so each row runs
// the same check on its own type.
struct InputAggregate {
    const char* cls;  // without its prefix; its warnings name it
    void (*expectRefuses)(const std::string& source);
};

const InputAggregate kInputAggregates[] = {
    {"CustomerAdd", &ExpectRefusesWhatOnlyAResultHolds<VDNCustomerAdd>},
    {"CustomerMod", &ExpectRefusesWhatOnlyAResultHolds<VDNCustomerMod>},
    {"EmployeeAdd", &ExpectRefusesWhatOnlyAResultHolds<VDNEmployeeAdd>},
    {"EmployeeMod", &ExpectRefusesWhatOnlyAResultHolds<VDNEmployeeMod>},
    {"VendorAdd", &ExpectRefusesWhatOnlyAResultHolds<VDNVendorAdd>},
    {"VendorMod", &ExpectRefusesWhatOnlyAResultHolds<VDNVendorMod>},
    {"OtherNameAdd", &ExpectRefusesWhatOnlyAResultHolds<VDNOtherNameAdd>},
    {"OtherNameMod", &ExpectRefusesWhatOnlyAResultHolds<VDNOtherNameMod>},
};

// Value-parameterised rather than typed, because a row needs its class name as text as well as its
// type.
class InputAggregates : public ::testing::TestWithParam<InputAggregate> {};

TEST_P(InputAggregates, RefusesWhatOnlyAResultHolds) {
    // Rebuilds the expected source from the row: "CustomerAdd" becomes
    // "VDNCustomerAdd::HandleAggregate".
    GetParam().expectRefuses("VDN" + std::string(GetParam().cls) + "::HandleAggregate");
}

// The class name doubles as the name of the test instance, and GoogleTest requires those names to
// be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Names, InputAggregates, ::testing::ValuesIn(kInputAggregates),
                         zemtest::UniqueNames(kInputAggregates, [](const InputAggregate& a) { return a.cls; }));

// --- results and their data extensions ------------------------------------------

// Where each result builds its data extensions: after the element that
// precedes the list and before the child that follows it.
struct CustomerResult {
    using Type = VDNCustomerRet;
    // Supplies one neighbour on each side of the extension list, which lets the build test see the
    // list's place between them.
    static void Fill(Type& r) {
        Feed(r, TAG_DeliveryMethod, "Email");
        Open(r, TAG_CurrencyRef);
    }
    static constexpr const char* kBefore = "elem DeliveryMethod=Email|";
    static constexpr const char* kAfter = "begin CurrencyRef|end CurrencyRef|";
    static constexpr int kLaterChild = TAG_CurrencyRef;
};
// The payroll information comes before the list and nothing is expected after it. The value -1
// tells the failure test that there is no later child to spoil.
struct EmployeeResult {
    using Type = VDNEmployeeRet;
    static void Fill(Type& r) { Open(r, TAG_EmployeePayrollInfo); }
    static constexpr const char* kBefore = "begin EmployeePayrollInfo|end EmployeePayrollInfo|";
    static constexpr const char* kAfter = "";
    static constexpr int kLaterChild = -1;
};
struct VendorResult {
    using Type = VDNVendorRet;
    // The later neighbour is opened first, so a build that followed the feed order would not match
    // the expected text.
    static void Fill(Type& r) {
        Open(r, TAG_CurrencyRef);
        Feed(r, TAG_Balance, "10.00");
    }
    static constexpr const char* kBefore = "elem Balance=10.00|";
    static constexpr const char* kAfter = "begin CurrencyRef|end CurrencyRef|";
    static constexpr int kLaterChild = TAG_CurrencyRef;
};
struct OtherNameResult {
    using Type = VDNOtherNameRet;
    // Fed in reverse as well: the currency reference comes first here and last in the output.
    static void Fill(Type& r) {
        Open(r, TAG_CurrencyRef);
        Feed(r, TAG_Notes, "n");
    }
    static constexpr const char* kBefore = "elem Notes=n|";
    static constexpr const char* kAfter = "begin CurrencyRef|end CurrencyRef|";
    static constexpr int kLaterChild = TAG_CurrencyRef;
};

template <class T>
class Results : public ::testing::Test {};
using AllResults = ::testing::Types<CustomerResult, EmployeeResult, VendorResult, OtherNameResult>;
TYPED_TEST_SUITE(Results, AllResults);

// One extension is opened before the neighbours and one after them, yet both build side by side at
// the list's place.
TYPED_TEST(Results, DataExtensionsBuildAtTheirColumnWhateverTheParseOrder) {
    typename TypeParam::Type ret;
    // Open returns the base type. The cast relies on this tag opening a VDNDataExtRet.
    auto* first = static_cast<VDNDataExtRet*>(Open(ret, TAG_DataExtRet));
    Feed(*first, TAG_DataExtName, "Colour");
    TypeParam::Fill(ret);
    Open(ret, TAG_DataExtRet);
    ASSERT_EQ(ret.GetNumDataExtRets(), 2);
    // Adding the second extension leaves the first object where it was, so a pointer obtained
    // earlier still matches the list entry.
    EXPECT_EQ(ret.GetDataExtRet(0), first);
    EXPECT_THROW(ret.GetDataExtRet(2), std::out_of_range);
    EXPECT_EQ(Built(ret, "R"), std::string("begin R|") + TypeParam::kBefore +
                                   "begin DataExtRet|elem DataExtName=Colour|end DataExtRet|"
                                   "begin DataExtRet|end DataExtRet|" +
                                   TypeParam::kAfter + "end R");
}

// Both extensions are wrong, and so is the later child where there is one. The report must name
// the first extension's type and not the second one's 32-character name, so the list stops at its
// first failure.
TYPED_TEST(Results, FirstFailingDataExtensionIsReportedBeforeLaterChildren) {
    typename TypeParam::Type ret;
    SAXParseable* ext1 = Open(ret, TAG_DataExtRet);
    SAXParseable* ext2 = Open(ret, TAG_DataExtRet);
    Feed(*ext1, TAG_DataExtType, "STR255");
    Feed(*ext2, TAG_DataExtName, Repeat('d', 32).c_str());
    // An employee result has no child after the list, so there is nothing more to spoil.
    if (TypeParam::kLaterChild != -1) {
        zem_string tooLong = Repeat('c', 101);  // over the currency reference's limit
        Open(ret, TypeParam::kLaterChild)->HandleElement(TAG_FullName, &tooLong);
    }
    Reported r = Failure(ret);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param1, "STR255");
    EXPECT_EQ(r.param2, "DataExtType");

    // A copy holds its own data extensions and no status.
    typename TypeParam::Type copy(ret);
    EXPECT_FALSE(Report(copy).answered);
    ASSERT_EQ(copy.GetNumDataExtRets(), 2);
    EXPECT_NE(copy.GetDataExtRet(0), ret.GetDataExtRet(0));
}


// --- customers -----------------------------------------------------------------

template <class T>
class CustomerAggregates : public ::testing::Test {};
using AllCustomerAggregates = ::testing::Types<VDNCustomerAdd, VDNCustomerMod, VDNCustomerRet>;
TYPED_TEST_SUITE(CustomerAggregates, AllCustomerAggregates);

// These limits hold alike for the add, modify and result aggregates of a customer.
TYPED_TEST(CustomerAggregates, CustomerColumnsHaveTheirLimits) {
    ExpectLimits<TypeParam>({{TAG_PrintAs, "PrintAs", 41},
                             {TAG_ResaleNumber, "ResaleNumber", 15},
                             {TAG_JobDesc, "JobDesc", 99},
                             {TAG_BusinessNumber, "BusinessNumber", 20}});
}

// Amounts, flags and enumerations treat an empty text differently: the credit limit accepts it,
// the job status does not. "1500" fails where "1500.00" passes. Dates are not checked, so "soon"
// is a valid start date.
TYPED_TEST(CustomerAggregates, CustomerValuesAreChecked) {
    ExpectValues<TypeParam>({{TAG_CreditLimit, "1500.00", 0, "CreditLimit"},
                             {TAG_CreditLimit, "", 0, "CreditLimit"},
                             {TAG_CreditLimit, "1500", 3040, "CreditLimit"},
                             {TAG_JobStatus, "InProgress", 0, "JobStatus"},
                             {TAG_JobStatus, "NotAwarded", 0, "JobStatus"},
                             {TAG_JobStatus, "Cancelled", 3110, "JobStatus"},
                             {TAG_JobStatus, "", 3110, "JobStatus"},
                             {TAG_JobStatus, "Pending|Awarded", 3110, "JobStatus"},
                             {TAG_DeliveryMethod, "Email", 0, "DeliveryMethod"},
                             {TAG_DeliveryMethod, "Mail", 3110, "DeliveryMethod"},
                             {TAG_IsStatementWithParent, "1", 0, "IsStatementWithParent"},
                             {TAG_IsUsingCustomerTaxCode, "false", 0, "IsUsingCustomerTaxCode"},
                             {TAG_IsUsingCustomerTaxCode, "no", 3010, "IsUsingCustomerTaxCode"},
                             {TAG_JobStartDate, "soon", 0, "JobStartDate"}});
}

// Six own values and two children are wrong together. The order expected is texts, amounts, flags,
// enumerations, then children, and within one kind the order of the columns. IsActive thus
// precedes IsUsingCustomerTaxCode, and JobStatus precedes DeliveryMethod, though both pairs are
// fed the other way round.
TYPED_TEST(CustomerAggregates, ChecksRunKindByKindThenChildrenInColumnOrder) {
    TypeParam c;
    zem_string longName = Repeat('n', 42);
    c.HandleElement(TAG_Name, &longName);
    Feed(c, TAG_DeliveryMethod, "Mail");
    Feed(c, TAG_JobStatus, "Cancelled");
    Feed(c, TAG_IsUsingCustomerTaxCode, "no");
    Feed(c, TAG_IsActive, "maybe");
    Feed(c, TAG_CreditLimit, "12");
    zem_string tooLong = Repeat('f', 101);
    Open(c, TAG_CurrencyRef)->HandleElement(TAG_FullName, &tooLong);
    zem_string line = Repeat('a', 42);  // the postal address, not the employee's
    Open(c, TAG_BillAddress)->HandleElement(TAG_Addr4, &line);

    struct Step {
        const char* reported;
        int tag;
        const char* fix;
    };
    // The rows stand in the expected reporting order. Reordering them would break the test,
    // because each one assumes that all rows above it are already repaired.
    const Step steps[] = {{"Name", TAG_Name, ""},
                          {"CreditLimit", TAG_CreditLimit, "12.00"},
                          {"IsActive", TAG_IsActive, "true"},
                          {"IsUsingCustomerTaxCode", TAG_IsUsingCustomerTaxCode, "false"},
                          {"JobStatus", TAG_JobStatus, "Closed"},
                          {"DeliveryMethod", TAG_DeliveryMethod, "Fax"}};
    // The failure is read first and repaired second, so the next pass shows the next fault. An
    // empty text is enough to repair the name, since empty texts pass.
    for (const Step& step : steps) {
        EXPECT_EQ(Failure(c).param2, step.reported);
        Feed(c, step.tag, step.fix);
    }
    // With its own values valid, the customer reports its children in column order.
    EXPECT_EQ(Failure(c).param2, "Addr4");
    // Clearing the one bad line repairs the address, and the currency reference comes next
    // although it was opened first.
    c.GetBillAddress()->SetAddr4(nullptr);
    EXPECT_EQ(Failure(c).param2, "FullName");
    c.GetCurrencyRef()->SetFullName(nullptr);
    EXPECT_TRUE(c.IsValid());
}

// Both faults are lengths and share the code 3070, so the element name is what tells them apart.
// The card's 26-character number appears once the payment method reference is removed.
TYPED_TEST(CustomerAggregates, CreditCardIsAskedOnlyAfterTheReferencesBeforeIt) {
    TypeParam c;
    zem_string payment = Repeat('p', 32);  // over the simple reference limit
    Open(c, TAG_PreferredPaymentMethodRef)->HandleElement(TAG_FullName, &payment);
    zem_string number = Repeat('4', 26);
    Open(c, TAG_CreditCardInfo)->HandleElement(TAG_CreditCardNumber, &number);
    EXPECT_EQ(Failure(c).param2, "FullName");
    c.SetPreferredPaymentMethodRef(nullptr);
    Reported r = Failure(c);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param2, "CreditCardNumber");
}

// The same kind of mistake is handled in two ways. The card returns null silently, while the
// customer returns null and logs a warning.
TYPED_TEST(CustomerAggregates, NestedElementsWarnInTheCustomerButNotInTheCard) {
    LogCapture log;
    TypeParam c;
    SAXParseable* card = Open(c, TAG_CreditCardInfo);
    EXPECT_EQ(card->HandleAggregate(TAG_BillAddress), nullptr);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(c.HandleAggregate(TAG_CreditCardNumber), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "unexpected tag 'CreditCardNumber'.");
}

// The second address replaces the first completely and is not merged with it. Create then returns
// the held address and opens no third one.
TYPED_TEST(CustomerAggregates, RepeatedChildKeepsTheSecond) {
    TypeParam c;
    SAXParseable* first = Open(c, TAG_BillAddress);
    Feed(*first, TAG_City, "York");
    SAXParseable* second = Open(c, TAG_BillAddress);
    Feed(*second, TAG_City, "Hull");
    EXPECT_EQ(static_cast<SAXParseable*>(c.GetBillAddress()), second);
    EXPECT_EQ(c.CreateBillAddress(), c.GetBillAddress());
    EXPECT_EQ(Built(c, "C"), "begin C|begin BillAddress|elem City=Hull|end BillAddress|end C");
}

// The feed value is the same for every row, so a refusal depends on the tag and the aggregate.
// Opening balances belong to the add, appended notes to the modify, and the full name, sublevel
// and balances to the result.
TEST(Customers, EachAggregateRefusesTheColumnsOfTheOthers) {
    struct Row {
        const char* what;
        SAXParseable* object;
        int tag;
    };
    VDNCustomerAdd add;
    VDNCustomerMod mod;
    VDNCustomerRet ret;
    const Row rows[] = {
        {"Add ListID", &add, TAG_ListID},        {"Add EditSequence", &add, TAG_EditSequence},
        {"Add FullName", &add, TAG_FullName},    {"Add Sublevel", &add, TAG_Sublevel},
        {"Add Balance", &add, TAG_Balance},      {"Add TotalBalance", &add, TAG_TotalBalance},
        {"Add AppendNotes", &add, TAG_AppendNotes}, {"Mod FullName", &mod, TAG_FullName},
        {"Mod Sublevel", &mod, TAG_Sublevel},    {"Mod OpenBalance", &mod, TAG_OpenBalance},
        {"Mod OpenBalanceDate", &mod, TAG_OpenBalanceDate}, {"Mod Balance", &mod, TAG_Balance},
        {"Ret OpenBalance", &ret, TAG_OpenBalance}, {"Ret AppendNotes", &ret, TAG_AppendNotes},
    };
    zem_string v("1");
    // The row's label is printed on a failure, since the tag number alone would not say which
    // aggregate was at fault.
    for (const Row& row : rows) EXPECT_THROW(row.object->HandleElement(row.tag, &v), SAXParseHandlerException) << row.what;
}

// Covers columns that only one of the three aggregates is tested for. A thousands separator makes
// an amount fail, a leading minus does not, and the opening balance date is as free as the other
// dates.
TEST(Customers, OnlyTheColumnsOfOneAggregateCarryItsChecks) {
    ExpectLimits<VDNCustomerMod>({{TAG_AppendNotes, "AppendNotes", 4095}});
    ExpectLimits<VDNCustomerRet>({{TAG_FullName, "FullName", 209}});
    ExpectValues<VDNCustomerAdd>({{TAG_OpenBalance, "1,000.00", 3040, "OpenBalance"},
                                  {TAG_OpenBalanceDate, "yesterday", 0, "OpenBalanceDate"}});
    ExpectValues<VDNCustomerRet>({{TAG_Sublevel, "2", 0, "Sublevel"},
                                  {TAG_Sublevel, "two", 3085, "Sublevel"},
                                  {TAG_Balance, "5", 3040, "Balance"},
                                  {TAG_TotalBalance, "-5.00", 0, "TotalBalance"}});
}

// Values are fed out of order on purpose. The reference to the parent is an aggregate, yet it is
// written between two plain elements, so elements and children share one column order.
TEST(Customers, ResultBuildsInColumnOrder) {
    VDNCustomerRet ret;
    Feed(ret, TAG_IsUsingCustomerTaxCode, "true");
    Feed(ret, TAG_TotalBalance, "2.00");
    Feed(ret, TAG_Sublevel, "1");
    Feed(ret, TAG_FullName, "Acme:Job");
    Open(ret, TAG_ParentRef);
    Feed(ret, TAG_Name, "Job");
    Feed(ret, TAG_Balance, "1.00");
    Feed(ret, TAG_TimeCreated, "t");
    EXPECT_EQ(Built(ret, "CustomerRet"),
              "begin CustomerRet|elem TimeCreated=t|elem Name=Job|elem FullName=Acme:Job|"
              "begin ParentRef|end ParentRef|elem Sublevel=1|elem Balance=1.00|elem TotalBalance=2.00|"
              "elem IsUsingCustomerTaxCode=true|end CustomerRet");
}

// --- credit card information ---------------------------------------------------------

TEST(CreditCardInfo, LimitsAndIntegers) {
    ExpectLimits<VDNCreditCardInfo>({{TAG_CreditCardNumber, "CreditCardNumber", 25},
                                     {TAG_NameOnCard, "NameOnCard", 41},
                                     {TAG_CreditCardAddress, "CreditCardAddress", 41},
                                     {TAG_CreditCardPostalCode, "CreditCardPostalCode", 41}});
    // Only the form of an integer matters here: month 13 and year 0 pass, while "next" and "1.5"
    // fail with 3085.
    ExpectValues<VDNCreditCardInfo>({{TAG_ExpirationMonth, "13", 0, "ExpirationMonth"},
                                     {TAG_ExpirationYear, "0", 0, "ExpirationYear"},
                                     {TAG_ExpirationYear, "next", 3085, "ExpirationYear"},
                                     {TAG_ExpirationMonth, "1.5", 3085, "ExpirationMonth"}});
}

// The month is reported before the year though it is fed second. A name of 42 characters then goes
// ahead of both, because texts are checked first.
TEST(CreditCardInfo, TextsAreCheckedBeforeTheExpiry) {
    VDNCreditCardInfo card;
    Feed(card, TAG_ExpirationYear, "next");
    Feed(card, TAG_ExpirationMonth, "soon");
    EXPECT_EQ(Failure(card).param2, "ExpirationMonth");
    zem_string name = Repeat('n', 42);
    card.SetNameOnCard(&name);
    EXPECT_EQ(Failure(card).param2, "NameOnCard");
}

// The month comes back as "07" and the number keeps its spaces, so the card holds the received
// texts and not converted values. The output is taken from a copy, which shows that a copy carries
// them too.
TEST(CreditCardInfo, IsKeptAsReceivedAndBuiltBack) {
    VDNCreditCardInfo card;
    Feed(card, TAG_CreditCardPostalCode, "LS1 4AP");
    Feed(card, TAG_CreditCardNumber, "4111 1111 1111 1111");
    Feed(card, TAG_ExpirationMonth, "07");
    VDNCreditCardInfo copy(card);
    EXPECT_EQ(Built(copy, "CreditCardInfo"),
              "begin CreditCardInfo|elem CreditCardNumber=4111 1111 1111 1111|elem ExpirationMonth=07|"
              "elem CreditCardPostalCode=LS1 4AP|end CreditCardInfo");
}

// The card number and the national insurance number go back to the product
// but never into the log, whatever path they take through the library.
TEST(SensitiveValues, NeverReachTheLog) {
    // The texts are longer than their elements accept, so validation fails and the reporting path
    // is exercised as well.
    const char* number = "4111111111111111111111111999";
    const char* ni = "QQ123456CQQ123456C";
    LogCapture log;
    {
        VDNCustomerAddRq rq;
        SAXParseable* add = Open(rq, TAG_CustomerAdd);
        SAXParseable* card = Open(*add, TAG_CreditCardInfo);
        Feed(*card, TAG_CreditCardNumber, number);
        // The same digits go in as a month, which sends them through the integer check too.
        Feed(*card, TAG_ExpirationMonth, number);
        // The refused call passes only a tag.
        card->HandleAggregate(TAG_CreditCardNumber);
        EXPECT_FALSE(rq.IsValid());
        EXPECT_EQ(Report(rq).param2, "CreditCardNumber");
        VDNCustomerAddRs rs(&rq);
        // Moves the card from the request into a result and builds it, which adds the writing path
        // to those already taken.
        rs.CreateCustomerRet()->SetCreditCardInfo(rq.GetCustomerAdd()->GetCreditCardInfo());
        Built(rs);
    }
    {
        VDNEmployeeAddRq rq;
        SAXParseable* add = Open(rq, TAG_EmployeeAdd);
        Feed(*add, TAG_NiNumber, ni);
        // The employee aggregate logs a refused child, so this call gives the log an entry whose
        // tag is that of the sensitive element.
        add->HandleAggregate(TAG_NiNumber);
        EXPECT_FALSE(rq.IsValid());
        EXPECT_EQ(Report(rq).param2, "NiNumber");
    }
    {
        VDNCreditCardInfo card;
        Feed(card, TAG_ExpirationYear, number);  // a number too long for an integer logs its reason
        EXPECT_FALSE(card.IsValid());
    }
    // Without this check the loop below would pass on an empty log and prove nothing.
    EXPECT_FALSE(log.entries.empty());  // the warnings and number-format reasons were written
    // The search uses the opening characters of each value, so a message that printed only the
    // beginning would be caught as well.
    for (const LogCapture::Entry& e : log.entries) {
        EXPECT_EQ(e.message.find("4111"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("QQ123456"), std::string::npos) << e.message;
        EXPECT_EQ(e.source.find("4111"), std::string::npos);
    }
}

// --- employees -----------------------------------------------------------------

// The product takes a longer Name on input than it reports in a result.
struct EmployeeAddColumns {
    using Type = VDNEmployeeAdd;
    static constexpr int kNameMax = 32767;
};
// The types are wrapped in traits because the name limit is the one number that varies among the
// three employee aggregates.
struct EmployeeModColumns {
    using Type = VDNEmployeeMod;
    static constexpr int kNameMax = 32767;
};
struct EmployeeRetColumns {
    using Type = VDNEmployeeRet;
    static constexpr int kNameMax = 41;
};

template <class T>
class EmployeeAggregates : public ::testing::Test {};
using AllEmployeeAggregates = ::testing::Types<EmployeeAddColumns, EmployeeModColumns, EmployeeRetColumns>;
TYPED_TEST_SUITE(EmployeeAggregates, AllEmployeeAggregates);

TYPED_TEST(EmployeeAggregates, EmployeeColumnsHaveTheirLimits) {
    using T = typename TypeParam::Type;
    ExpectLimits<T>({{TAG_Name, "Name", TypeParam::kNameMax},
                     {TAG_PrintAs, "PrintAs", 41},
                     {TAG_NiNumber, "NiNumber", 15}});
    T employee;
    // A name of 42 characters falls between the two limits: it fits where the maximum is 32767 and
    // fails where it is 41.
    zem_string longer = Repeat('n', 42);
    employee.SetName(&longer);
    EXPECT_EQ(employee.IsValid(), TypeParam::kNameMax > 41);
}

// Enumerations want the full word, so "Female" passes and "F" fails. Birth and hire dates take
// whatever text arrives, even an empty one.
TYPED_TEST(EmployeeAggregates, EnumerationsAndDates) {
    using T = typename TypeParam::Type;
    ExpectValues<T>({{TAG_MaritalStatus, "Widowed", 0, "MaritalStatus"},
                     {TAG_MaritalStatus, "", 3110, "MaritalStatus"},
                     {TAG_EmployeeType, "Statutory", 0, "EmployeeType"},
                     {TAG_EmployeeType, "Married", 3110, "EmployeeType"},
                     {TAG_Sex, "Female", 0, "Sex"},
                     {TAG_Sex, "F", 3110, "Sex"},
                     {TAG_BirthDate, "the spring of 1970", 0, "BirthDate"},
                     {TAG_HiredDate, "", 0, "HiredDate"}});
}

// Each fault is cleared in turn to uncover the next: the 26-character last name, the empty flag,
// the marital status, then the sex. The two enumerations are fed in reverse, so their order cannot
// come from the feed.
TYPED_TEST(EmployeeAggregates, TextsThenFlagsThenEnumerationsInColumnOrder) {
    typename TypeParam::Type e;
    Feed(e, TAG_Sex, "X");
    Feed(e, TAG_MaritalStatus, "Engaged");
    Feed(e, TAG_IsActive, "");
    zem_string last = Repeat('l', 26);
    e.SetLastName(&last);
    EXPECT_EQ(Failure(e).param2, "LastName");
    e.SetLastName(nullptr);
    EXPECT_EQ(Failure(e).param2, "IsActive");
    Feed(e, TAG_IsActive, "1");
    EXPECT_EQ(Failure(e).param2, "MaritalStatus");
    Feed(e, TAG_MaritalStatus, "Single");
    EXPECT_EQ(Failure(e).param2, "Sex");
}

// The date is one that does not exist, and it is built back unchanged. The address sits between
// two plain elements at its own column.
TYPED_TEST(EmployeeAggregates, BuildsInColumnOrderWhateverTheParseOrder) {
    typename TypeParam::Type e;
    Feed(e, TAG_AccountNumber, "A-1");
    Feed(e, TAG_Sex, "Male");
    Feed(e, TAG_BirthDate, "1970-02-30");
    Feed(e, TAG_PrintAs, "Jo");
    Feed(*Open(e, TAG_EmployeeAddress), TAG_Addr1, "1 Road");
    Feed(e, TAG_Suffix, "Jr");
    Feed(e, TAG_Name, "Jo Bloggs");
    EXPECT_EQ(Built(e, "E"),
              "begin E|elem Name=Jo Bloggs|elem Suffix=Jr|begin EmployeeAddress|elem Addr1=1 Road|end EmployeeAddress|"
              "elem PrintAs=Jo|elem Sex=Male|elem BirthDate=1970-02-30|elem AccountNumber=A-1|end E");
}

// The limits prove which address type is held: 100 characters in the third line pass here, while
// the postal address fails with 42. The county is refused as well.
TYPED_TEST(EmployeeAggregates, HoldsAnEmployeeAddressNotThePostalOne) {
    typename TypeParam::Type e;
    SAXParseable* address = Open(e, TAG_EmployeeAddress);
    zem_string line = Repeat('a', 100), county("West");
    address->HandleElement(TAG_Addr3, &line);
    EXPECT_TRUE(e.IsValid());
    EXPECT_THROW(address->HandleElement(TAG_County, &county), SAXParseHandlerException);
    // Create must return the address already open; a new one would hold no third line.
    EXPECT_EQ(e.CreateEmployeeAddress()->GetAddr3()->length(), 100);
}

// The country is over its limit of 32767 and is reported while nothing else is wrong. Spoiling the
// sex afterwards moves the report to the employee's own value, although the address still fails.
TYPED_TEST(EmployeeAggregates, AddressReportsAfterTheEmployeesOwnValues) {
    typename TypeParam::Type e;
    zem_string country = Repeat('c', 40000);
    Open(e, TAG_EmployeeAddress)->HandleElement(TAG_Country, &country);
    Reported r = Failure(e);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param2, "Country");
    Feed(e, TAG_Sex, "Unknown");
    EXPECT_EQ(Failure(e).param2, "Sex");
}

// --- the employee address ----------------------------------------------------------

TEST(EmployeeAddress, HasItsOwnLimitsAndNoCounty) {
    // Lines three and four accept far more text than lines one and two.
    ExpectLimits<VDNEmployeeAddress>({{TAG_Addr1, "Addr1", 41},
                                      {TAG_Addr2, "Addr2", 41},
                                      {TAG_Addr3, "Addr3", 32767},
                                      {TAG_Addr4, "Addr4", 32767},
                                      {TAG_City, "City", 31},
                                      {TAG_PostalCode, "PostalCode", 13},
                                      {TAG_Country, "Country", 32767}});
    // The shared postal address keeps its short lines.
    VDNAddress postal;
    // Both address types receive the same 100-character line, so the different outcome comes from
    // the type alone.
    VDNEmployeeAddress employee;
    zem_string line = Repeat('a', 100);
    postal.SetAddr3(&line);
    employee.SetAddr3(&line);
    EXPECT_FALSE(postal.IsValid());
    EXPECT_TRUE(employee.IsValid());

    zem_string county("West");
    EXPECT_THROW(employee.HandleElement(TAG_County, &county), SAXParseHandlerException);
    // Created only now, so it covers the refused child: the address returns null and writes no
    // warning.
    LogCapture log;
    EXPECT_EQ(employee.HandleAggregate(TAG_EmployeeAddress), nullptr);
    EXPECT_TRUE(log.entries.empty());
}

// City and postal code are each one character too long, and the code is set first, yet the city is
// reported. The build still writes both, so output does not depend on the values being valid.
TEST(EmployeeAddress, ReportsTheFirstFailingLineInOrder) {
    VDNEmployeeAddress address;
    zem_string city = Repeat('c', 32), postal = Repeat('p', 14);
    address.SetPostalCode(&postal);
    address.SetCity(&city);
    EXPECT_EQ(Failure(address).param2, "City");
    EXPECT_EQ(Built(address, "EmployeeAddress"),
              std::string("begin EmployeeAddress|elem City=") + city.c_str() + "|elem PostalCode=" + postal.c_str() +
                  "|end EmployeeAddress");
}

// The add and the result take the plain payroll child, the modify takes its own variant. The
// warnings are compared by index, so the three refused calls must stay in the order add, modify,
// result.
TEST(Employees, EachAggregateTakesOnlyItsOwnPayrollChild) {
    LogCapture log;
    VDNEmployeeAdd add;
    VDNEmployeeMod mod;
    VDNEmployeeRet ret;
    EXPECT_EQ(add.HandleAggregate(TAG_EmployeePayrollInfoMod), nullptr);
    EXPECT_EQ(mod.HandleAggregate(TAG_EmployeePayrollInfo), nullptr);
    EXPECT_EQ(ret.HandleAggregate(TAG_EmployeePayrollInfoMod), nullptr);
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].source, "VDNEmployeeAdd::HandleAggregate");
    EXPECT_EQ(log.entries[1].source, "VDNEmployeeMod::HandleAggregate");
    EXPECT_EQ(log.entries[2].source, "VDNEmployeeRet::HandleAggregate");
    zem_string id("1");
    EXPECT_THROW(add.HandleElement(TAG_ListID, &id), SAXParseHandlerException);
    // The matching child is opened after the refusals, which shows that a refused tag does not
    // stop later ones.
    EXPECT_NE(add.HandleAggregate(TAG_EmployeePayrollInfo), nullptr);
    EXPECT_NE(mod.HandleAggregate(TAG_EmployeePayrollInfoMod), nullptr);
}

// A failure deep in the payroll information reaches the request's status.
TEST(Employees, PayrollFailureReachesTheRequestStatus) {
    // The path runs from the request through the employee, the payroll information and the second
    // earnings line to its wage item. The first earnings line is empty and passes, so the search
    // has to go on beyond it.
    VDNEmployeeAddRq rq;
    SAXParseable* add = Open(rq, TAG_EmployeeAdd);
    Feed(*add, TAG_Name, "Jo");
    SAXParseable* payroll = Open(*add, TAG_EmployeePayrollInfo);
    Feed(*payroll, TAG_PayPeriod, "Weekly");
    Open(*payroll, TAG_Earnings);
    SAXParseable* second = Open(*payroll, TAG_Earnings);
    zem_string item = Repeat('w', 32);
    Open(*second, TAG_PayrollItemWageRef)->HandleElement(TAG_FullName, &item);
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param1, item.c_str());
    EXPECT_EQ(r.param2, "FullName");

    // Two flags are wrong and would give the same code, so the value "all" and the element name
    // show that ClearEarnings was asked first.
    VDNEmployeeModRq modRq;
    SAXParseable* payrollMod = Open(*Open(modRq, TAG_EmployeeMod), TAG_EmployeePayrollInfoMod);
    Feed(*payrollMod, TAG_IsUsingTimeDataToCreatePaychecks, "on");
    Feed(*payrollMod, TAG_ClearEarnings, "all");
    EXPECT_FALSE(modRq.IsValid());
    r = Report(modRq);
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.param1, "all");
    EXPECT_EQ(r.param2, "ClearEarnings");
}

// The extension is opened before the payroll information but reported after it. Both failures have
// the code 3110, so the element name decides, and removing the payroll information uncovers the
// extension.
TEST(Employees, ResultAsksItsPayrollBeforeItsDataExtensions) {
    VDNEmployeeRet ret;
    Feed(*Open(ret, TAG_DataExtRet), TAG_DataExtType, "INT");
    Feed(*Open(*Open(ret, TAG_EmployeePayrollInfo), TAG_VacationHours), TAG_AccrualPeriod, "Monthly");
    Reported r = Failure(ret);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param2, "AccrualPeriod");
    ret.SetEmployeePayrollInfo(nullptr);
    EXPECT_EQ(Failure(ret).param2, "DataExtType");
}

// --- payroll information -------------------------------------------------------------

struct PlainPayroll {
    using Type = VDNEmployeePayrollInfo;
    // The plain variant refuses ClearEarnings and the modify variant takes it; the shared build
    // test branches on this constant.
    static constexpr bool kClears = false;
    static constexpr const char* kSource = "VDNEmployeePayrollInfo::HandleAggregate";
};
struct ModPayroll {
    using Type = VDNEmployeePayrollInfoMod;
    static constexpr bool kClears = true;
    static constexpr const char* kSource = "VDNEmployeePayrollInfoMod::HandleAggregate";
};

template <class T>
class Payroll : public ::testing::Test {};
using AllPayroll = ::testing::Types<PlainPayroll, ModPayroll>;
TYPED_TEST_SUITE(Payroll, AllPayroll);

// Two elements with similar names follow different rules. UseTimeDataToCreatePaychecks is an
// enumeration and fails with 3110, while IsUsingTimeDataToCreatePaychecks is a boolean and fails
// with 3010.
TYPED_TEST(Payroll, ValuesAreChecked) {
    ExpectValues<typename TypeParam::Type>(
        {{TAG_PayPeriod, "Semimonthly", 0, "PayPeriod"},
         {TAG_PayPeriod, "EveryPaycheck", 3110, "PayPeriod"},
         {TAG_PayPeriod, "", 3110, "PayPeriod"},
         {TAG_UseTimeDataToCreatePaychecks, "NotSet", 0, "UseTimeDataToCreatePaychecks"},
         {TAG_UseTimeDataToCreatePaychecks, "UseTimeData", 0, "UseTimeDataToCreatePaychecks"},
         {TAG_UseTimeDataToCreatePaychecks, "Daily", 3110, "UseTimeDataToCreatePaychecks"},
         {TAG_UseTimeDataToCreatePaychecks, "", 3110, "UseTimeDataToCreatePaychecks"},
         {TAG_IsUsingTimeDataToCreatePaychecks, "false", 0, "IsUsingTimeDataToCreatePaychecks"},
         {TAG_IsUsingTimeDataToCreatePaychecks, "", 3010, "IsUsingTimeDataToCreatePaychecks"}});
}

// The enumeration is fed before the flag, and the vacation hours are opened before the sick hours.
// The reports come in the opposite order both times, so the order is the aggregate's own.
TYPED_TEST(Payroll, FlagsBeforeEnumerationsThenChildrenInOrder) {
    typename TypeParam::Type p;
    Feed(p, TAG_PayPeriod, "Fortnightly");
    Feed(p, TAG_IsUsingTimeDataToCreatePaychecks, "yes");
    Feed(*Open(p, TAG_VacationHours), TAG_IsResettingHoursEachNewYear, "sometimes");
    Feed(*Open(p, TAG_SickHours), TAG_AccrualPeriod, "Weekly");
    EXPECT_EQ(Failure(p).param2, "IsUsingTimeDataToCreatePaychecks");
    Feed(p, TAG_IsUsingTimeDataToCreatePaychecks, "true");
    EXPECT_EQ(Failure(p).param2, "PayPeriod");
    Feed(p, TAG_PayPeriod, "Monthly");
    EXPECT_EQ(Failure(p).param2, "AccrualPeriod");  // sick hours before vacation hours
    p.SetSickHours(nullptr);
    Reported r = Failure(p);
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.param2, "IsResettingHoursEachNewYear");
}

// Three lines are added and the last two are bad. The second stops the search, so the report is
// 3050 for "ten" and the third line's rate is not mentioned.
TYPED_TEST(Payroll, OnlyTheFailingEarningsLineReports) {
    typename TypeParam::Type p;
    // Create appends a new line at each call, unlike the Create of a single child, which returns
    // the one already held.
    Feed(*p.CreateEarnings(), TAG_RatePercent, "10.0");
    VDNEarnings bad;
    Feed(bad, TAG_RatePercent, "ten");
    p.AddEarnings(bad);
    Feed(*p.CreateEarnings(), TAG_Rate, "also bad");
    ASSERT_EQ(p.GetNumEarningss(), 3);
    EXPECT_TRUE(p.GetEarnings(0)->IsValid());
    Reported r = Failure(p);
    EXPECT_EQ(r.code, 3050);
    EXPECT_EQ(r.param1, "ten");
    EXPECT_EQ(r.param2, "RatePercent");
    // The failure stays with the line that caused it; the first line passed and has nothing to
    // report.
    EXPECT_FALSE(Report(*p.GetEarnings(0)).answered);
    EXPECT_THROW(p.GetEarnings(3), std::out_of_range);
}

// The earnings arrive between other elements but build as one group, in the order in which they
// came. ClearEarnings goes directly before them in the modify variant, which is why the expected
// text has a gap filled by a variable.
TYPED_TEST(Payroll, EarningsBuildBetweenTheClassAndTheTimeData) {
    LogCapture log;
    typename TypeParam::Type p;
    Feed(p, TAG_UseTimeDataToCreatePaychecks, "DoNotUseTimeData");
    Feed(*Open(p, TAG_Earnings), TAG_Rate, "1");
    Open(p, TAG_SickHours);
    Feed(*Open(p, TAG_Earnings), TAG_Rate, "2");
    Feed(p, TAG_IsUsingTimeDataToCreatePaychecks, "0");
    Open(p, TAG_ClassRef);
    Feed(*Open(p, TAG_Earnings), TAG_Rate, "3");
    Feed(p, TAG_PayPeriod, "Yearly");
    std::string clear;
    // The flag is tested at run time but the code in both branches compiles for both types, since
    // HandleElement takes the tag as a value.
    if (TypeParam::kClears) {
        Feed(p, TAG_ClearEarnings, "1");
        clear = "elem ClearEarnings=1|";
    } else {
        zem_string v("1");
        EXPECT_THROW(p.HandleElement(TAG_ClearEarnings, &v), SAXParseHandlerException);
    }
    EXPECT_EQ(p.GetNumEarningss(), 3);
    EXPECT_EQ(Built(p, "P"), "begin P|elem PayPeriod=Yearly|begin ClassRef|end ClassRef|" + clear +
                                 "begin Earnings|elem Rate=1|end Earnings|begin Earnings|elem Rate=2|end Earnings|"
                                 "begin Earnings|elem Rate=3|end Earnings|elem IsUsingTimeDataToCreatePaychecks=0|"
                                 "elem UseTimeDataToCreatePaychecks=DoNotUseTimeData|begin SickHours|end SickHours|"
                                 "end P");
    // A wage item belongs inside an earnings line, so the payroll information refuses it. This is
    // also the single entry in the log, so none of the steps above caused a warning.
    EXPECT_EQ(p.HandleAggregate(TAG_PayrollItemWageRef), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, TypeParam::kSource);
}

// Covers copy construction and assignment separately; the second object is declared first and
// assigned afterwards so that the assignment operator runs. The source is destroyed before either
// is read, so a shared line would no longer be there.
TYPED_TEST(Payroll, CopiesOwnTheirEarnings) {
    auto p = std::make_unique<typename TypeParam::Type>();
    Feed(*p->CreateEarnings(), TAG_Rate, "12.50");
    typename TypeParam::Type copy(*p);
    typename TypeParam::Type assigned;
    assigned = *p;
    p.reset();
    for (auto* c : {&copy, &assigned}) {
        ASSERT_EQ(c->GetNumEarningss(), 1);
        EXPECT_STREQ(c->GetEarnings(0)->GetRate()->c_str(), "12.50");
    }
}

// Both flags are empty and would give the same code and value. Only the element name shows that
// ClearEarnings comes first, though it is fed second.
TEST(Payroll, ModifyReportsClearEarningsBeforeTheOtherFlag) {
    VDNEmployeePayrollInfoMod p;
    Feed(p, TAG_IsUsingTimeDataToCreatePaychecks, "");
    Feed(p, TAG_ClearEarnings, "");
    Reported r = Failure(p);
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.param1, "");
    EXPECT_EQ(r.param2, "ClearEarnings");
}

// A line may hold a rate, a percentage or both. They fail with different codes, 3045 and 3050, and
// an empty text passes for either.
TEST(Earnings, RateAndPercentAreIndependent) {
    ExpectValues<VDNEarnings>({{TAG_Rate, "", 0, "Rate"},
                               {TAG_Rate, "17.25", 0, "Rate"},
                               {TAG_Rate, "cheap", 3045, "Rate"},
                               {TAG_RatePercent, "", 0, "RatePercent"},
                               {TAG_RatePercent, "12.5", 0, "RatePercent"},
                               {TAG_RatePercent, "half", 3050, "RatePercent"}});
    VDNEarnings both;
    Feed(both, TAG_RatePercent, "5");
    Feed(both, TAG_Rate, "20.00");
    EXPECT_TRUE(both.IsValid());
    EXPECT_EQ(Built(both, "Earnings"), "begin Earnings|elem Rate=20.00|elem RatePercent=5|end Earnings");
    Feed(both, TAG_RatePercent, "x");
    Feed(both, TAG_Rate, "y");
    EXPECT_EQ(Failure(both).code, 3045);  // prices before percents
}

// The wage item's 32-character name is reported while the line's own values are fine. A bad rate
// then takes its place, although the item is still wrong.
TEST(Earnings, OwnValuesBeforeTheWageItem) {
    LogCapture log;
    VDNEarnings line;
    zem_string item = Repeat('w', 32);
    Open(line, TAG_PayrollItemWageRef)->HandleElement(TAG_FullName, &item);
    EXPECT_EQ(Failure(line).param2, "FullName");
    Feed(line, TAG_Rate, "n/a");
    EXPECT_EQ(Failure(line).param2, "Rate");
    EXPECT_EQ(line.HandleAggregate(TAG_ClassRef), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, "VDNEarnings::HandleAggregate");
}

template <class T>
class AccruedHours : public ::testing::Test {};
using AllAccruedHours = ::testing::Types<VDNSickHours, VDNVacationHours>;
TYPED_TEST_SUITE(AccruedHours, AllAccruedHours);

// Only the period and the reset flag have rules. The three hour values are free text, so "forty"
// passes. "Monthly" is a pay period but no accrual period, and it fails.
TYPED_TEST(AccruedHours, OnlyTheAccrualRulesAreChecked) {
    ExpectValues<TypeParam>({{TAG_AccrualPeriod, "EveryHourOnPaycheck", 0, "AccrualPeriod"},
                             {TAG_AccrualPeriod, "BeginningOfYear", 0, "AccrualPeriod"},
                             {TAG_AccrualPeriod, "Monthly", 3110, "AccrualPeriod"},
                             {TAG_AccrualPeriod, "", 3110, "AccrualPeriod"},
                             {TAG_IsResettingHoursEachNewYear, "", 3010, "IsResettingHoursEachNewYear"},
                             {TAG_HoursAvailable, "forty", 0, "HoursAvailable"},
                             {TAG_HoursAccrued, "PT8H", 0, "HoursAccrued"},
                             {TAG_MaximumHours, "", 0, "MaximumHours"}});
    TypeParam hours;
    // With both rules broken, the flag is reported before the enumeration.
    Feed(hours, TAG_AccrualPeriod, "Monthly");
    Feed(hours, TAG_IsResettingHoursEachNewYear, "2");
    EXPECT_EQ(Failure(hours).param2, "IsResettingHoursEachNewYear");
}

// The hours are written back exactly as they came, and the empty maximum is left out. A refused
// child gives null without a warning.
TYPED_TEST(AccruedHours, BuildsTheHoursAsReceived) {
    LogCapture log;
    TypeParam hours;
    Feed(hours, TAG_IsResettingHoursEachNewYear, "true");
    Feed(hours, TAG_MaximumHours, "");
    Feed(hours, TAG_HoursAccrued, "1:30");
    Feed(hours, TAG_HoursAvailable, "forty");
    EXPECT_EQ(hours.HandleAggregate(TAG_ClassRef), nullptr);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(Built(hours, "H"),
              "begin H|elem HoursAvailable=forty|elem HoursAccrued=1:30|elem IsResettingHoursEachNewYear=true|end H");
}

// --- vendors -------------------------------------------------------------------

template <class T>
class VendorAggregates : public ::testing::Test {};
using AllVendorAggregates = ::testing::Types<VDNVendorAdd, VDNVendorMod, VDNVendorRet>;
TYPED_TEST_SUITE(VendorAggregates, AllVendorAggregates);

// The tax identifier and the business number have separate limits, and an amount needs more than
// one decimal: "2.5" fails, while "100.00" passes in the next test.
TYPED_TEST(VendorAggregates, VendorColumnsHaveTheirLimits) {
    ExpectLimits<TypeParam>({{TAG_NameOnCheck, "NameOnCheck", 41},
                             {TAG_VendorTaxIdent, "VendorTaxIdent", 15},
                             {TAG_BusinessNumber, "BusinessNumber", 20}});
    ExpectValues<TypeParam>({{TAG_CreditLimit, "", 0, "CreditLimit"},
                             {TAG_CreditLimit, "2.5", 3040, "CreditLimit"},
                             {TAG_IsVendorEligibleForT4A, "true", 0, "IsVendorEligibleForT4A"},
                             {TAG_IsVendorEligibleForT4A, "Y", 3010, "IsVendorEligibleForT4A"}});
}

// Five faults are uncovered one at a time: name, credit limit, eligibility flag, address, currency
// reference. The currency reference is opened before the address, so the last two show the column
// order of the children.
TYPED_TEST(VendorAggregates, TextsThenAmountsThenFlagsThenChildren) {
    TypeParam v;
    zem_string tooLong = Repeat('x', 101);
    Open(v, TAG_CurrencyRef)->HandleElement(TAG_FullName, &tooLong);
    zem_string line = Repeat('a', 42);  // the postal address, not the employee's
    Open(v, TAG_VendorAddress)->HandleElement(TAG_Addr3, &line);
    Feed(v, TAG_IsVendorEligibleForT4A, "Y");
    Feed(v, TAG_CreditLimit, "lots");
    zem_string name = Repeat('n', 42);
    v.SetName(&name);
    EXPECT_EQ(Failure(v).param2, "Name");
    v.SetName(nullptr);
    EXPECT_EQ(Failure(v).param2, "CreditLimit");
    Feed(v, TAG_CreditLimit, "100.00");
    EXPECT_EQ(Failure(v).param2, "IsVendorEligibleForT4A");
    Feed(v, TAG_IsVendorEligibleForT4A, "false");
    // The third line has 42 characters, which the postal address refuses.
    EXPECT_EQ(Failure(v).param2, "Addr3");
    v.SetVendorAddress(nullptr);
    EXPECT_EQ(Failure(v).param2, "FullName");
}

TEST(Vendors, EachAggregateHoldsItsOwnBalanceColumns) {
    ExpectLimits<VDNVendorMod>({{TAG_AppendNotes, "AppendNotes", 4095}});
    ExpectValues<VDNVendorAdd>({{TAG_OpenBalance, "0.001", 3040, "OpenBalance"}});
    ExpectValues<VDNVendorRet>({{TAG_Balance, "-", 3040, "Balance"}});
    VDNVendorAdd add;
    // The flag is wrong as well and is fed first, but amounts are checked before flags.
    Feed(add, TAG_IsVendorEligibleForT4A, "no");
    Feed(add, TAG_OpenBalance, "x");
    EXPECT_EQ(Failure(add).param2, "OpenBalance");

    // The value would be valid for the balance columns, so these refusals come from the tags: an
    // opening balance exists on the add, appended notes on the modify and a balance on the result.
    zem_string v("1.00");
    VDNVendorMod mod;
    VDNVendorRet ret;
    EXPECT_THROW(add.HandleElement(TAG_AppendNotes, &v), SAXParseHandlerException);
    EXPECT_THROW(add.HandleElement(TAG_Balance, &v), SAXParseHandlerException);
    EXPECT_THROW(mod.HandleElement(TAG_OpenBalance, &v), SAXParseHandlerException);
    EXPECT_THROW(mod.HandleElement(TAG_Balance, &v), SAXParseHandlerException);
    EXPECT_THROW(ret.HandleElement(TAG_AppendNotes, &v), SAXParseHandlerException);
    EXPECT_THROW(ret.HandleElement(TAG_OpenBalanceDate, &v), SAXParseHandlerException);
}

// The feed order is mixed, with the identifier last. The build puts the identifier first and the
// business number after the account number.
TEST(Vendors, ModifyBuildsInColumnOrder) {
    VDNVendorMod mod;
    Feed(mod, TAG_BusinessNumber, "BN");
    Feed(mod, TAG_AccountNumber, "42");
    Feed(mod, TAG_AppendNotes, "more");
    Feed(mod, TAG_NameOnCheck, "Acme Ltd");
    Feed(mod, TAG_ListID, "1");
    EXPECT_EQ(Built(mod, "VendorMod"),
              "begin VendorMod|elem ListID=1|elem NameOnCheck=Acme Ltd|elem AppendNotes=more|"
              "elem AccountNumber=42|elem BusinessNumber=BN|end VendorMod");
}

// --- other names ----------------------------------------------------------------

template <class T>
class OtherNameAggregates : public ::testing::Test {};
using AllOtherNameAggregates = ::testing::Types<VDNOtherNameAdd, VDNOtherNameMod, VDNOtherNameRet>;
TYPED_TEST_SUITE(OtherNameAggregates, AllOtherNameAggregates);

// Tags that vendors or customers accept are refused here, so this kind holds no amounts. Its own
// checks shrink to texts first and then the active flag.
TYPED_TEST(OtherNameAggregates, CarryNoAmountsOrChecks) {
    TypeParam o;
    zem_string v("1.00");
    for (int tag : {TAG_AppendNotes, TAG_NameOnCheck, TAG_CreditLimit, TAG_Balance, TAG_OpenBalance})
        EXPECT_THROW(o.HandleElement(tag, &v), SAXParseHandlerException) << tag;
    Feed(o, TAG_IsActive, "on");
    zem_string name = Repeat('n', 42);
    o.SetName(&name);
    EXPECT_EQ(Failure(o).param2, "Name");
    o.SetName(nullptr);
    EXPECT_EQ(Failure(o).param2, "IsActive");
}

// The currency reference is opened first and the flag is spoiled last, yet the reports come as
// flag, address, currency reference. Dropping the whole address clears its failure and leaves the
// reference's 101-character name.
TYPED_TEST(OtherNameAggregates, AddressBeforeCurrencyAfterOwnValues) {
    TypeParam o;
    zem_string tooLong = Repeat('x', 101);
    Open(o, TAG_CurrencyRef)->HandleElement(TAG_FullName, &tooLong);
    zem_string line = Repeat('a', 42);  // the postal address, not the employee's
    Open(o, TAG_OtherNameAddress)->HandleElement(TAG_Addr3, &line);
    Feed(o, TAG_IsActive, "on");
    EXPECT_EQ(Failure(o).param2, "IsActive");
    Feed(o, TAG_IsActive, "false");
    EXPECT_EQ(Failure(o).param2, "Addr3");
    o.SetOtherNameAddress(nullptr);
    EXPECT_EQ(Failure(o).param2, "FullName");
}

}  // namespace
