// The flat named lists (payment methods, ship methods, customer messages):
// their aggregates, add messages and the list query shape they share.

#include "capture.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/lists.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using zemtest::LogCapture;
using zemtest::Built;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {





// One row per list: its classes, names, input tag and Name limit.
template <class AddT, class RetT, class AddRqT, class AddRsT, class QueryRqT, class QueryRsT>
struct FlatList {
    using Add = AddT;
    using Ret = RetT;
    using AddRq = AddRqT;
    using AddRs = AddRsT;
    using QueryRq = QueryRqT;
    using QueryRs = QueryRsT;
};

// Each traits struct gives the typed tests one spelling for calls whose real names contain the
// list's name: L::CreateRet(rs) becomes CreatePaymentMethodRet here and CreateShipMethodRet in the
// next struct. The two CreateRet overloads are told apart by the response class. A further list
// needs a struct with the same static members and an entry in AllFlatLists.
struct PaymentMethod
    : FlatList<VDNPaymentMethodAdd, VDNPaymentMethodRet, VDNPaymentMethodAddRq, VDNPaymentMethodAddRs,
               VDNPaymentMethodQueryRq, VDNPaymentMethodQueryRs> {
    static constexpr const char* kName = "PaymentMethod";
    // Must be the tag for which the add request's HandleAggregate makes its Add object, since a
    // test compares the object it answers with the one from Top.
    static constexpr int kAddTag = 722;
    // Longest Name accepted. The limit test derives both sides from it: 31 characters pass and 32
    // are refused.
    static constexpr int kNameMax = 31;
    static VDNPaymentMethodAdd* Top(AddRq& rq) { return rq.GetPaymentMethodAdd(); }
    static VDNPaymentMethodAdd* CreateTop(AddRq& rq) { return rq.CreatePaymentMethodAdd(); }
    static Ret* CreateRet(AddRs& rs) { return rs.CreatePaymentMethodRet(); }
    static Ret* CreateRet(QueryRs& rs) { return rs.CreatePaymentMethodRet(); }
    static void AddRet(QueryRs& rs, const Ret& r) { rs.AddPaymentMethodRet(r); }
    static int NumRets(const QueryRs& rs) { return rs.GetNumPaymentMethodRets(); }
    static Ret* GetRet(const QueryRs& rs, int i) { return rs.GetPaymentMethodRet(i); }
};

struct ShipMethod : FlatList<VDNShipMethodAdd, VDNShipMethodRet, VDNShipMethodAddRq, VDNShipMethodAddRs,
                             VDNShipMethodQueryRq, VDNShipMethodQueryRs> {
    static constexpr const char* kName = "ShipMethod";
    static constexpr int kAddTag = 894;
    // The tightest of the three limits. A literal name that a typed test expects to be valid for
    // each list therefore has to fit in 15 characters.
    static constexpr int kNameMax = 15;
    static VDNShipMethodAdd* Top(AddRq& rq) { return rq.GetShipMethodAdd(); }
    static VDNShipMethodAdd* CreateTop(AddRq& rq) { return rq.CreateShipMethodAdd(); }
    static Ret* CreateRet(AddRs& rs) { return rs.CreateShipMethodRet(); }
    static Ret* CreateRet(QueryRs& rs) { return rs.CreateShipMethodRet(); }
    static void AddRet(QueryRs& rs, const Ret& r) { rs.AddShipMethodRet(r); }
    static int NumRets(const QueryRs& rs) { return rs.GetNumShipMethodRets(); }
    static Ret* GetRet(const QueryRs& rs, int i) { return rs.GetShipMethodRet(i); }
};

struct CustomerMsg : FlatList<VDNCustomerMsgAdd, VDNCustomerMsgRet, VDNCustomerMsgAddRq, VDNCustomerMsgAddRs,
                              VDNCustomerMsgQueryRq, VDNCustomerMsgQueryRs> {
    static constexpr const char* kName = "CustomerMsg";
    static constexpr int kAddTag = 231;
    static constexpr int kNameMax = 101;
    static VDNCustomerMsgAdd* Top(AddRq& rq) { return rq.GetCustomerMsgAdd(); }
    static VDNCustomerMsgAdd* CreateTop(AddRq& rq) { return rq.CreateCustomerMsgAdd(); }
    static Ret* CreateRet(AddRs& rs) { return rs.CreateCustomerMsgRet(); }
    static Ret* CreateRet(QueryRs& rs) { return rs.CreateCustomerMsgRet(); }
    static void AddRet(QueryRs& rs, const Ret& r) { rs.AddCustomerMsgRet(r); }
    static int NumRets(const QueryRs& rs) { return rs.GetNumCustomerMsgRets(); }
    static Ret* GetRet(const QueryRs& rs, int i) { return rs.GetCustomerMsgRet(i); }
};

// Holds no state: the tests build their own objects, so none depends on what another left behind.
template <class L>
class FlatLists : public ::testing::Test {};

using AllFlatLists = ::testing::Types<PaymentMethod, ShipMethod, CustomerMsg>;
// gtest needs this line before the first TYPED_TEST. Each test body is then compiled once per
// traits struct, so a member missing from one struct breaks the build and not just a run.
TYPED_TEST_SUITE(FlatLists, AllFlatLists);

// Taking the left side as std::string makes the plus sign legal for two literals such as "VDN" and
// kName, which as bare char pointers could not be added.
std::string Str(const std::string& a, const char* b) { return a + b; }

TYPED_TEST(FlatLists, NameLimitHoldsInInputAndResult) {
    using L = TypeParam;
    // For ShipMethod these are 15 and 16 characters, one at the limit and one just past it.
    zem_string fits = Repeat('n', L::kNameMax), over = Repeat('n', L::kNameMax + 1);
    typename L::Add add;
    typename L::Ret ret;
    add.SetName(&fits);
    ret.SetName(&fits);
    EXPECT_TRUE(add.IsValid());
    EXPECT_TRUE(ret.IsValid());
    // The objects that have just passed are given the longer name, so IsValid must judge the
    // current value and not keep its earlier answer.
    add.SetName(&over);
    ret.SetName(&over);
    EXPECT_FALSE(add.IsValid());
    EXPECT_FALSE(ret.IsValid());
    // Input and result class must report alike. Parameter 1 is the whole offending name, not one
    // cut to the limit, and parameter 2 is the element's name.
    for (const Reported& r : {Report(add), Report(ret)}) {
        EXPECT_EQ(r.code, 3070);
        EXPECT_EQ(r.param1, over.c_str());
        EXPECT_EQ(r.param2, "Name");
    }
}

TYPED_TEST(FlatLists, IsActiveMustBeABoolean) {
    using L = TypeParam;
    for (const char* good : {"true", "false", "1", "0"}) {
        // A new object per value keeps the outcome of one value from hiding that of the next.
        typename L::Add add;
        zem_string v(good);
        add.SetIsActive(&v);
        EXPECT_TRUE(add.IsValid()) << good;
    }
    // An empty text counts as a value that is present and wrong. "True" is refused as well, so the
    // comparison minds case.
    for (const char* bad : {"2", "", "True", "yes"}) {
        typename L::Ret ret;
        zem_string v(bad);
        ret.SetIsActive(&v);
        EXPECT_FALSE(ret.IsValid()) << bad;
        Reported r = Report(ret);
        EXPECT_EQ(r.code, 3010);
        EXPECT_EQ(r.param1, bad);
        EXPECT_EQ(r.param2, "IsActive");
    }
}

TYPED_TEST(FlatLists, StringsAreCheckedBeforeBooleansAndInElementOrder) {
    using L = TypeParam;
    typename L::Ret ret;
    // Each of the three values breaks a check of its own: 17 characters are too many for
    // EditSequence, the name is one over its limit, and "maybe" is no boolean.
    zem_string edit = Repeat('e', 17), name = Repeat('n', L::kNameMax + 1), active("maybe");
    ret.SetName(&name);
    ret.SetIsActive(&active);
    EXPECT_FALSE(ret.IsValid());
    EXPECT_EQ(Report(ret).param2, "Name");
    // EditSequence is set last but reported first. The order of the checks comes from the class,
    // not from the order of the setter calls, and just the first fault found is reported.
    ret.SetEditSequence(&edit);
    EXPECT_FALSE(ret.IsValid());
    EXPECT_EQ(Report(ret).param2, "EditSequence");
}

TYPED_TEST(FlatLists, ResultBuildsItsValuesInElementOrder) {
    using L = TypeParam;
    typename L::Ret ret;
    // The setters below run in an order unlike the expected output, so a class that built its
    // values in the order of setting would fail.
    zem_string active("true"), name("Cash"), edit("17"), created("2026-01-01T00:00:00"), id("80000001-1");
    ret.SetIsActive(&active);
    ret.SetName(&name);
    ret.SetEditSequence(&edit);
    ret.SetTimeCreated(&created);
    ret.SetListID(&id);
    zem_string empty("");
    // An empty time leaves no element: the expected text goes from TimeCreated straight to
    // EditSequence.
    ret.SetTimeModified(&empty);
    EXPECT_EQ(Built(ret, "R"),
              "begin R|elem ListID=80000001-1|elem TimeCreated=2026-01-01T00:00:00|elem EditSequence=17|"
              "elem Name=Cash|elem IsActive=true|end R");
}

TYPED_TEST(FlatLists, AddRequestHoldsOneInputAndForwardsItsStatus) {
    using L = TypeParam;
    // Has to exist before the refused call further down, whose warning it collects.
    LogCapture log;
    typename L::AddRq rq;
    EXPECT_STREQ(rq.GetRqName().c_str(), Str(L::kName, "AddRq").c_str());
    // A request without its input object counts as valid and has nothing to report.
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);

    // Offers the same aggregate twice, as a document with a repeated element would. From here on
    // just the second object is used, because the first has been replaced.
    SAXParseable* first = rq.HandleAggregate(L::kAddTag);
    SAXParseable* second = rq.HandleAggregate(L::kAddTag);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(static_cast<SAXParseable*>(L::Top(rq)), second);  // the second replaced the first
    // With an object already held, the create call answers that one and makes no new one.
    EXPECT_EQ(L::CreateTop(rq), L::Top(rq));

    // The fault is put into the input object, and the request is asked. Its IsValid and Report
    // have to pass on what the child found, here 3010.
    zem_string bad("2");
    second->HandleElement(TAG_IsActive, &bad);
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3010);

    // A list reference is no child of the request: refused with a warning.
    EXPECT_EQ(rq.HandleAggregate(TAG_NameFilter), nullptr);
    // Exactly one entry also shows that the two accepted aggregates above logged nothing.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, Str("VDN", L::kName) + "AddRq::HandleAggregate");
    // An unexpected aggregate is answered with null and a warning, but an unexpected value element
    // throws. Callers have to handle both forms of refusal.
    EXPECT_THROW(rq.HandleElement(TAG_Name, &bad), SAXParseHandlerException);
}

TYPED_TEST(FlatLists, AddResponseBuildsItsResultOnlyWhenHeld) {
    using L = TypeParam;
    typename L::AddRq rq;
    typename L::AddRs rs(&rq);
    EXPECT_STREQ(rs.GetRsName().c_str(), Str(L::kName, "AddRs").c_str());
    // Without a result the response writes nothing at all, not even an empty element.
    EXPECT_EQ(Built(rs), "");
    typename L::Ret* ret = L::CreateRet(rs);
    // An add response holds a single result, so a second create call answers the same object. The
    // query response further down adds a new one per call.
    EXPECT_EQ(L::CreateRet(rs), ret);
    zem_string name("Visa");
    ret->SetName(&name);
    std::string ret_name = Str(L::kName, "Ret");
    // The name given to Build does not reach the output: the result is written under its own
    // element name.
    EXPECT_EQ(Built(rs, "ignored"), "begin " + ret_name + "|elem Name=Visa|end " + ret_name);

    // The copy refers to the same request object, by address, and builds the same result text.
    typename L::AddRs copy(rs);
    EXPECT_EQ(copy.GetRequest(), &rq);
    EXPECT_EQ(Built(copy), Built(rs));
}

// --- the list query shape ----------------------------------------------------------

TYPED_TEST(FlatLists, QueryRequestStoresValuesAndLists) {
    using L = TypeParam;
    typename L::QueryRq rq;
    EXPECT_STREQ(rq.GetRqName().c_str(), Str(L::kName, "QueryRq").c_str());
    // The empty third identifier is stored and counted like the others. The null passed after the
    // loop adds no entry, so four calls leave three identifiers.
    zem_string ids[] = {zem_string("1"), zem_string("2"), zem_string("")};
    for (const zem_string& id : ids) rq.HandleElement(TAG_ListID, &id);
    rq.HandleElement(TAG_ListID, nullptr);
    zem_string longName = Repeat('f', 5000);
    rq.HandleElement(TAG_FullName, &longName);
    rq.HandleElement(TAG_FullName, &ids[0]);
    zem_string five("5"), ten("10");
    // MaxReturned holds one value, so the later "10" replaces "5", while the repeatable ListID and
    // FullName collect theirs.
    rq.HandleElement(TAG_MaxReturned, &five);
    rq.HandleElement(TAG_MaxReturned, &ten);
    EXPECT_EQ(rq.GetNumListIDs(), 3);
    EXPECT_STREQ(rq.GetListID(2)->c_str(), "");
    EXPECT_EQ(rq.GetNumFullNames(), 2);
    EXPECT_STREQ(rq.GetMaxReturned()->c_str(), "10");
    // Two names are held, at indexes 0 and 1. Index 2 throws and does not answer null.
    EXPECT_THROW(rq.GetFullName(2), std::out_of_range);
    EXPECT_TRUE(rq.IsValid());  // no length limit on FullName
    EXPECT_THROW(rq.HandleElement(TAG_NameFilter, &five), SAXParseHandlerException);
}

// One combination of the two checked values and the report expected for it. A null means the
// setter is not called, while an empty text is set as a value, and the cases treat the two
// differently for ActiveStatus.
struct QueryCase {
    const char* maxReturned;  // null: absent
    const char* activeStatus;
    bool valid;
    int code;
    const char* param1;
    const char* param2;
};

TYPED_TEST(FlatLists, QueryRequestChecks) {
    using L = TypeParam;
    // An empty MaxReturned passes, but an empty ActiveStatus is refused. In the last case both
    // values are wrong and just the 3110 of ActiveStatus is reported.
    const QueryCase cases[] = {
        {"25", "All", true, 0, "", ""},
        {"", nullptr, true, 0, "", ""},
        {"1", "InactiveOnly", true, 0, "", ""},
        {"0", nullptr, false, 3085, "0", "MaxReturned"},
        {"-3", nullptr, false, 3085, "-3", "MaxReturned"},
        {"9999999999", nullptr, false, 3085, "9999999999", "MaxReturned"},
        {nullptr, "Active", false, 3110, "Active", "ActiveStatus"},
        {nullptr, "", false, 3110, "", "ActiveStatus"},
        {"0", "Active", false, 3110, "Active", "ActiveStatus"},  // enumerations before integers
    };
    for (const QueryCase& c : cases) {
        typename L::QueryRq rq;
        // Both strings are built even when the case has null, but they are handed to the request
        // just when the case has a value.
        zem_string max(c.maxReturned), active(c.activeStatus);
        if (c.maxReturned) rq.SetMaxReturned(&max);
        if (c.activeStatus) rq.SetActiveStatus(&active);
        EXPECT_EQ(rq.IsValid(), c.valid) << c.maxReturned << "/" << c.activeStatus;
        Reported r = Report(rq);
        EXPECT_EQ(r.answered, !c.valid);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param1, c.param1);
        EXPECT_EQ(r.param2, c.param2);
    }
}

TYPED_TEST(FlatLists, QueryRequestReportsItsFilterAfterItsOwnValues) {
    using L = TypeParam;
    typename L::QueryRq rq;
    // The cast relies on this tag being answered with a VDNNameFilter. The comparison below
    // confirms it, as CreateNameFilter answers the filter already held.
    auto* filter = static_cast<VDNNameFilter*>(rq.HandleAggregate(TAG_NameFilter));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(rq.CreateNameFilter(), filter);
    zem_string bad("Like");
    filter->HandleElement(TAG_MatchCriterion, &bad);
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param2, "MatchCriterion");

    // Now the request's own value and its filter are both wrong. The report changes from 3110 to
    // 3085, so the own values are checked before the filter.
    zem_string zero("0");
    rq.SetMaxReturned(&zero);
    EXPECT_FALSE(rq.IsValid());
    EXPECT_EQ(Report(rq).code, 3085);

    // Copies of a request keep its status.
    typename L::QueryRq copy(rq);
    // The copy is asked for its report without a call to IsValid, so the code must have come along
    // with the copy.
    EXPECT_EQ(Report(copy).code, 3085);
    typename L::QueryRq assigned;
    assigned = rq;
    EXPECT_EQ(Report(assigned).param1, "0");
    // Dropping the filter of the original leaves the copy's filter in place, so the two do not
    // share one object.
    rq.SetNameFilter(nullptr);
    EXPECT_EQ(rq.GetNameFilter(), nullptr);
    EXPECT_NE(copy.GetNameFilter(), nullptr);
}

TYPED_TEST(FlatLists, QueryRequestPassesTheRequestIdentifierOn) {
    using L = TypeParam;
    typename L::QueryRq rq;
    zem_string id("42");
    rq.HandleAttribute(TAG_requestID, &id);
    ASSERT_NE(rq.GetRequestID(), nullptr);
    EXPECT_STREQ(rq.GetRequestID()->c_str(), "42");
    // A null identifier is accepted without an exception. An attribute the class does not know,
    // such as defMacro here, throws.
    rq.HandleAttribute(TAG_requestID, nullptr);
    EXPECT_THROW(rq.HandleAttribute(TAG_defMacro, &id), SAXParseHandlerException);
    typename L::QueryRq copy(rq);
    // Compares presence alone: whatever the null above left in the request, the copy must agree
    // with it.
    EXPECT_EQ(copy.GetRequestID() == nullptr, rq.GetRequestID() == nullptr);
}

TYPED_TEST(FlatLists, QueryResponseBuildsResultsInOrderWithoutWrapper) {
    using L = TypeParam;
    typename L::QueryRq rq;
    typename L::QueryRs rs(&rq);
    EXPECT_EQ(Built(rs), "");
    zem_string a("A"), b("B");
    // Results come in by two ways, made in place or handed over ready-made. Both append to one
    // list, and that list gives the output order.
    L::CreateRet(rs)->SetName(&a);
    typename L::Ret second;
    second.SetName(&b);
    L::AddRet(rs, second);
    EXPECT_EQ(L::NumRets(rs), 2);
    EXPECT_THROW(L::GetRet(rs, 2), std::out_of_range);
    std::string n = Str(L::kName, "Ret");
    // The two results stand side by side with no element of the response around them.
    EXPECT_EQ(Built(rs), "begin " + n + "|elem Name=A|end " + n + "|begin " + n + "|elem Name=B|end " + n);
}

}  // namespace
