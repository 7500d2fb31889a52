// The add, modify and query messages of the names, the total balance filter
// and the entity query.

#include "capture.h"

#include <zemmorlax/names.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using zemtest::Built;
using zemtest::Failure;
using zemtest::Feed;
using zemtest::LogCapture;
using zemtest::Open;
using zemtest::Report;
using zemtest::Reported;

namespace {

// --- add and modify messages ---------------------------------------------------------

template <class RqT, class RsT, class TopT, class RetT>
struct Message {
    using Rq = RqT;
    using Rs = RsT;
    using Top = TopT;
    using Ret = RetT;
};

// One line of arguments binds a whole message by token pasting. With Customer and Add, the struct
// derives its types from VDNCustomerAddRq, VDNCustomerAddRs, VDNCustomerAdd and VDNCustomerRet,
// its accessors call rq.GetCustomerAdd() and rs.CreateCustomerRet(), and kRq becomes
// "CustomerAddRq". The result type depends on Kind alone, so the add and the modify message of one
// kind share it. The last brace has no semicolon because the line that uses the macro supplies it.
#define ZEMTEST_MESSAGE(Traits, Kind, Verb, TopTag, OtherTopTag)                                  \
    struct Traits : Message<VDN##Kind##Verb##Rq, VDN##Kind##Verb##Rs, VDN##Kind##Verb, VDN##Kind##Ret> { \
        static constexpr const char* kRq = #Kind #Verb "Rq";                                       \
        static constexpr const char* kRs = #Kind #Verb "Rs";                                       \
        static constexpr const char* kRet = #Kind "Ret";                                           \
        static constexpr const char* kSource = "VDN" #Kind #Verb "Rq::HandleAggregate";            \
        static constexpr int kTopTag = TopTag;                                                      \
        static constexpr int kOtherTopTag = OtherTopTag;                                            \
        static Top* Get(const Rq& rq) { return rq.Get##Kind##Verb(); }                              \
        static Top* Create(Rq& rq) { return rq.Create##Kind##Verb(); }                              \
        static void Set(Rq& rq, const Top* top) { rq.Set##Kind##Verb(top); }                        \
        static Ret* CreateRet(Rs& rs) { return rs.Create##Kind##Ret(); }                            \
        static Ret* GetRet(const Rs& rs) { return rs.Get##Kind##Ret(); }                            \
    }

// The last argument is the tag of the sibling message, so the refusal test offers a near miss: a
// customer add request is given the customer modify tag, and the other way round.
ZEMTEST_MESSAGE(CustomerAdd, Customer, Add, TAG_CustomerAdd, TAG_CustomerMod);
ZEMTEST_MESSAGE(CustomerMod, Customer, Mod, TAG_CustomerMod, TAG_CustomerAdd);
ZEMTEST_MESSAGE(EmployeeAdd, Employee, Add, TAG_EmployeeAdd, TAG_EmployeeMod);
ZEMTEST_MESSAGE(EmployeeMod, Employee, Mod, TAG_EmployeeMod, TAG_EmployeeAdd);
ZEMTEST_MESSAGE(VendorAdd, Vendor, Add, TAG_VendorAdd, TAG_VendorMod);
ZEMTEST_MESSAGE(VendorMod, Vendor, Mod, TAG_VendorMod, TAG_VendorAdd);
ZEMTEST_MESSAGE(OtherNameAdd, OtherName, Add, TAG_OtherNameAdd, TAG_OtherNameMod);
ZEMTEST_MESSAGE(OtherNameMod, OtherName, Mod, TAG_OtherNameMod, TAG_OtherNameAdd);
#undef ZEMTEST_MESSAGE

template <class T>
class Messages : public ::testing::Test {};
using AllMessages = ::testing::Types<CustomerAdd, CustomerMod, EmployeeAdd, EmployeeMod, VendorAdd, VendorMod,
                                     OtherNameAdd, OtherNameMod>;
TYPED_TEST_SUITE(Messages, AllMessages);

// The steps run on one request and build on each other: refuse a foreign input, replace the input,
// fail, copy, then clear. Moving the copy below the clearing call would leave it with no input to
// check.
TYPED_TEST(Messages, RequestHoldsOneInputAndForwardsItsStatus) {
    using M = TypeParam;
    // Must exist before the refused tag is offered, or the warning would not be among its entries.
    LogCapture log;
    typename M::Rq rq;
    EXPECT_STREQ(rq.GetRqName().c_str(), M::kRq);
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);

    // A refused aggregate gives null and exactly one warning, whose source is the request's own
    // class.
    EXPECT_EQ(rq.HandleAggregate(M::kOtherTopTag), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, M::kSource);

    // A repeated input tag opens a new input in place of the held one. After the second call the
    // request no longer hands out the first pointer, so the test does not use it again.
    SAXParseable* first = rq.HandleAggregate(M::kTopTag);
    Feed(*first, TAG_Name, "First");
    SAXParseable* second = rq.HandleAggregate(M::kTopTag);
    EXPECT_EQ(static_cast<SAXParseable*>(M::Get(rq)), second);
    // Create returns the input already held, whereas HandleAggregate with the same tag starts a
    // new one.
    EXPECT_EQ(M::Create(rq), M::Get(rq));
    EXPECT_EQ(M::Get(rq)->GetName(), nullptr);  // the second replaced the first

    // "2" is no boolean. The failure arises in the input, yet it is read from the request: code
    // 3010 with the element's name as the second parameter.
    Feed(*second, TAG_IsActive, "2");
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.param2, "IsActive");

    // The copy's input is a copy of an aggregate: it holds the value but no
    // status until it is validated again.
    typename M::Rq copy(rq);
    // A request without its input passes, and the earlier failure no longer counts. Clearing the
    // original after the copy was made also shows that the copy does not share its input.
    M::Set(rq, nullptr);
    EXPECT_TRUE(rq.IsValid());
    ASSERT_NE(M::Get(copy), nullptr);
    EXPECT_FALSE(Report(copy).answered);
    EXPECT_FALSE(copy.IsValid());

    // Name belongs to the input, so the request itself refuses it by throwing. The request ID
    // arrives as an attribute and is kept.
    zem_string v("x");
    EXPECT_THROW(rq.HandleElement(TAG_Name, &v), SAXParseHandlerException);
    rq.HandleAttribute(TAG_requestID, &v);
    ASSERT_NE(rq.GetRequestID(), nullptr);
    EXPECT_STREQ(rq.GetRequestID()->c_str(), "x");
}

// A response without a result builds nothing. Create is repeatable and gives the same result back,
// and a copied response owns a separate result that builds the same text.
TYPED_TEST(Messages, ResponseBuildsItsResultOnlyWhenHeld) {
    using M = TypeParam;
    typename M::Rq rq;
    typename M::Rs rs(&rq);
    EXPECT_STREQ(rs.GetRsName().c_str(), M::kRs);
    EXPECT_EQ(Built(rs), "");
    typename M::Ret* ret = M::CreateRet(rs);
    EXPECT_EQ(M::CreateRet(rs), ret);
    Feed(*ret, TAG_Name, "Acme");
    const std::string name = M::kRet;
    // The name passed to the build does not appear in the output: the result is written under its
    // own element name, for example CustomerRet.
    EXPECT_EQ(Built(rs, "ignored"), "begin " + name + "|elem Name=Acme|end " + name);
    typename M::Rs copy(rs);
    EXPECT_NE(M::GetRet(copy), M::GetRet(rs));
    EXPECT_EQ(Built(copy), Built(rs));
}

// --- name queries --------------------------------------------------------------------

template <class RqT, class RsT, class RetT>
struct NameQuery {
    using Rq = RqT;
    using Rs = RsT;
    using Ret = RetT;
};

// Works as the message macro does, but a query response holds a list, so results are added,
// counted and fetched by index. Balance says whether the request takes the total balance filter,
// and kSource is the source expected on the warning when it does not.
#define ZEMTEST_QUERY(Traits, Kind, Balance)                                                   \
    struct Traits : NameQuery<VDN##Kind##QueryRq, VDN##Kind##QueryRs, VDN##Kind##Ret> {        \
        static constexpr const char* kRq = #Kind "QueryRq";                                     \
        static constexpr const char* kRet = #Kind "Ret";                                        \
        static constexpr const char* kSource = "VDN" #Kind "QueryRq::HandleAggregate";          \
        static constexpr bool kBalance = Balance;                                               \
        static Ret* CreateRet(Rs& rs) { return rs.Create##Kind##Ret(); }                        \
        static void AddRet(Rs& rs, const Ret& r) { rs.Add##Kind##Ret(r); }                      \
        static int NumRets(const Rs& rs) { return rs.GetNum##Kind##Rets(); }                    \
        static Ret* GetRet(const Rs& rs, int i) { return rs.Get##Kind##Ret(i); }                \
    }

ZEMTEST_QUERY(CustomerQuery, Customer, true);
ZEMTEST_QUERY(VendorQuery, Vendor, true);
ZEMTEST_QUERY(EmployeeQuery, Employee, false);
ZEMTEST_QUERY(OtherNameQuery, OtherName, false);
#undef ZEMTEST_QUERY

// The two texts have the same digits and differ only in the braces. The first is accepted as an
// owner, the second is refused.
const char* const kGuid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
const char* const kBareGuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

template <class T>
class NameQueries : public ::testing::Test {};
using AllNameQueries = ::testing::Types<CustomerQuery, VendorQuery, EmployeeQuery, OtherNameQuery>;
TYPED_TEST_SUITE(NameQueries, AllNameQueries);

// Feeding a list element again appends to its list. An empty full name still counts, which makes
// three, while a null owner adds nothing: "0" and the braced value give two, with the braced one
// at index 1.
TYPED_TEST(NameQueries, StoresTheThreeListsInDocumentOrder) {
    typename TypeParam::Rq rq;
    EXPECT_STREQ(rq.GetRqName().c_str(), TypeParam::kRq);
    for (const char* id : {"1", "2"}) Feed(rq, TAG_ListID, id);
    for (const char* name : {"A", "B", ""}) Feed(rq, TAG_FullName, name);
    Feed(rq, TAG_OwnerID, "0");
    rq.HandleElement(TAG_OwnerID, nullptr);
    Feed(rq, TAG_OwnerID, kGuid);
    EXPECT_EQ(rq.GetNumListIDs(), 2);
    EXPECT_EQ(rq.GetNumFullNames(), 3);
    ASSERT_EQ(rq.GetNumOwnerIDs(), 2);
    EXPECT_STREQ(rq.GetOwnerID(1)->c_str(), kGuid);
    // The index equal to the count and a negative index both throw.
    EXPECT_THROW(rq.GetOwnerID(2), std::out_of_range);
    EXPECT_THROW(rq.GetOwnerID(-1), std::out_of_range);
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);
}

// The text in reported is compared only when valid is false. The array behind an initializer_list
// is a temporary whose life is extended as if bound to a reference, so initialising the local
// table in place keeps the owners readable for the whole test.
struct OwnerCase {
    std::initializer_list<const char*> owners;
    bool valid;
    const char* reported;
};

// Checking goes on after a failure, and a later failure overwrites an earlier one. For "first", a
// good value and "third", the report names "third"; for "bad" and "0", the passing "0" leaves
// "bad" in place. An empty owner passes.
TYPED_TEST(NameQueries, EveryOwnerIsTriedAndTheLastFailureReported) {
    const OwnerCase cases[] = {
        {{"0", "", kGuid}, true, ""},
        {{kBareGuid}, false, kBareGuid},
        {{"first", kGuid, "third"}, false, "third"},
        {{"bad", "0"}, false, "bad"},
    };
    // A new request for each row keeps the status of one row out of the next.
    for (const OwnerCase& c : cases) {
        typename TypeParam::Rq rq;
        for (const char* owner : c.owners) rq.AddOwnerID(zem_string(owner));
        EXPECT_EQ(rq.IsValid(), c.valid);
        Reported r = Report(rq);
        EXPECT_EQ(r.answered, !c.valid);
        if (!c.valid) {
            EXPECT_EQ(r.code, 3065);
            EXPECT_EQ(r.param1, c.reported);
            EXPECT_EQ(r.param2, "OwnerID");
        }
    }
}

// Four values are wrong at once, and each repair uncovers the next: ActiveStatus with 3110,
// MaxReturned with 3085, then the owner with 3065. The name filter's bad "Like" does not show
// while the owner fails.
TYPED_TEST(NameQueries, OwnersAreCheckedAfterTheOtherValuesAndBeforeTheFilters) {
    typename TypeParam::Rq rq;
    Feed(*Open(rq, TAG_NameFilter), TAG_MatchCriterion, "Like");
    Feed(rq, TAG_OwnerID, "nobody");
    Feed(rq, TAG_MaxReturned, "0");
    Feed(rq, TAG_ActiveStatus, "Active");
    Reported r = Failure(rq);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param2, "ActiveStatus");
    Feed(rq, TAG_ActiveStatus, "All");
    EXPECT_EQ(Failure(rq).code, 3085);
    Feed(rq, TAG_MaxReturned, "10");
    r = Failure(rq);
    EXPECT_EQ(r.code, 3065);
    EXPECT_EQ(r.param1, "nobody");
    // With the filter gone, only the owners can still fail, so the code that follows is surely
    // theirs.
    rq.SetNameFilter(nullptr);
    rq.AddOwnerID(zem_string("0"));
    EXPECT_EQ(Failure(rq).code, 3065);  // an entry that passes does not hide an earlier failure
}

// One body covers both outcomes: a filter and an empty log where kBalance is true, null and one
// warning where it is false.
TYPED_TEST(NameQueries, TakesTheTotalBalanceFilterOnlyForCustomersAndVendors) {
    LogCapture log;
    typename TypeParam::Rq rq;
    SAXParseable* filter = rq.HandleAggregate(TAG_TotalBalanceFilter);
    EXPECT_EQ(filter != nullptr, TypeParam::kBalance);
    EXPECT_EQ(log.entries.size(), TypeParam::kBalance ? 0u : 1u);
    // The entry is read only where there is one; indexing an empty list would be undefined.
    if (!log.entries.empty()) {
        EXPECT_EQ(log.entries[0].source, TypeParam::kSource);
        EXPECT_EQ(log.entries[0].message, "unexpected tag 'TotalBalanceFilter'.");
    }
    // The filter's tag is refused as a plain element even by the queries that accept it as an
    // aggregate, and an owner is refused as an attribute.
    zem_string v("x");
    EXPECT_THROW(rq.HandleElement(TAG_TotalBalanceFilter, &v), SAXParseHandlerException);
    EXPECT_THROW(rq.HandleAttribute(TAG_OwnerID, &v), SAXParseHandlerException);
}

// The original is validated before the copy and destroyed before the copy is read. The status
// therefore travels with a request's copy, which reports "nobody" without being validated again.
TYPED_TEST(NameQueries, CopiesKeepTheirListsAndStatus) {
    auto rq = std::make_unique<typename TypeParam::Rq>();
    rq->AddOwnerID(zem_string("nobody"));
    Feed(*rq, TAG_FullName, "Acme");
    ASSERT_FALSE(rq->IsValid());
    typename TypeParam::Rq copy(*rq);
    rq.reset();
    EXPECT_EQ(copy.GetNumOwnerIDs(), 1);
    EXPECT_STREQ(copy.GetFullName(0)->c_str(), "Acme");
    EXPECT_EQ(Report(copy).param1, "nobody");
}

// The first result is created inside the response and filled there, the second is filled outside
// and added. Both land in one list, and the build follows that order.
TYPED_TEST(NameQueries, ResponseBuildsResultsInOrder) {
    using Q = TypeParam;
    typename Q::Rq rq;
    typename Q::Rs rs(&rq);
    EXPECT_EQ(Built(rs), "");
    Feed(*Q::CreateRet(rs), TAG_Name, "A");
    typename Q::Ret second;
    Feed(second, TAG_Name, "B");
    Q::AddRet(rs, second);
    EXPECT_EQ(Q::NumRets(rs), 2);
    EXPECT_THROW(Q::GetRet(rs, 2), std::out_of_range);
    const std::string n = Q::kRet;
    EXPECT_EQ(Built(rs), "begin " + n + "|elem Name=A|end " + n + "|begin " + n + "|elem Name=B|end " + n);
}

template <class T>
class BalanceQueries : public ::testing::Test {};
using AllBalanceQueries = ::testing::Types<VDNCustomerQueryRq, VDNVendorQueryRq>;
TYPED_TEST_SUITE(BalanceQueries, AllBalanceQueries);

// The balance filter is opened and spoiled first, yet the name filter's failure is reported first.
// Once that filter is cleared, the amount "ten" comes out with 3040, and the empty range filter
// raises nothing.
TYPED_TEST(BalanceQueries, FilterIsAskedAfterTheNameFilters) {
    TypeParam rq;
    SAXParseable* balance = Open(rq, TAG_TotalBalanceFilter);
    Feed(*balance, TAG_Amount, "ten");
    EXPECT_EQ(rq.CreateTotalBalanceFilter(), rq.GetTotalBalanceFilter());
    Feed(*Open(rq, TAG_NameFilter), TAG_MatchCriterion, "Like");
    Open(rq, TAG_NameRangeFilter);
    Reported r = Failure(rq);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param2, "MatchCriterion");
    rq.SetNameFilter(nullptr);
    r = Failure(rq);
    EXPECT_EQ(r.code, 3040);
    EXPECT_EQ(r.param2, "Amount");

    // A second filter element replaces the first.
    Open(rq, TAG_TotalBalanceFilter);
    // The new filter is empty, so the bad amount went away with the old one.
    EXPECT_TRUE(rq.IsValid());
    VDNTotalBalanceFilter held(*rq.GetTotalBalanceFilter());
    rq.SetTotalBalanceFilter(nullptr);
    EXPECT_EQ(rq.GetTotalBalanceFilter(), nullptr);
    // The request keeps its own copy of the filter it is given, so the local object is not what it
    // returns.
    rq.SetTotalBalanceFilter(&held);
    EXPECT_NE(rq.GetTotalBalanceFilter(), &held);
}

// --- the total balance filter ----------------------------------------------------------

TEST(TotalBalanceFilter, ReportsItsAmountBeforeItsOperator) {
    // A null pointer leaves the element out, while an empty text feeds it as present but empty.
    // Code 0 stands for a valid filter.
    struct Case {
        const char* op;  // null: absent
        const char* amount;
        int code;
        const char* param2;
    };
    // Absent and empty differ by value: an empty amount passes and an empty operator fails. "100"
    // fails where "100.00" passes, and two names joined by a bar do not count as either one.
    const Case cases[] = {
        {"GreaterThanEqual", "100.00", 0, ""},
        {"LessThan", "", 0, ""},
        {"GreaterOrEqual", "100.00", 3110, "Operator"},
        {"", nullptr, 3110, "Operator"},
        {"Equal|GreaterThan", nullptr, 3110, "Operator"},
        {"Equal", "100", 3040, "Amount"},
        {"GreaterOrEqual", "100", 3040, "Amount"},  // amounts before enumerations
    };
    for (const Case& c : cases) {
        // A null is shown as "-", since building a std::string from a null pointer is undefined.
        SCOPED_TRACE(std::string(c.op ? c.op : "-") + "/" + (c.amount ? c.amount : "-"));
        VDNTotalBalanceFilter filter;
        if (c.op) Feed(filter, TAG_Operator, c.op);
        if (c.amount) Feed(filter, TAG_Amount, c.amount);
        Reported r = Failure(filter);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param2, c.param2);
    }
}

// The amount is fed first but built second. The filter refuses a child with null and without a
// warning, unlike the requests above, which log one.
TEST(TotalBalanceFilter, BuildsOperatorThenAmountAndTakesNoChild) {
    LogCapture log;
    VDNTotalBalanceFilter filter;
    Feed(filter, TAG_Amount, "5.00");
    Feed(filter, TAG_Operator, "LessThanEqual");
    EXPECT_EQ(filter.HandleAggregate(TAG_NameFilter), nullptr);
    EXPECT_TRUE(log.entries.empty());
    zem_string v("1");
    EXPECT_THROW(filter.HandleElement(TAG_Name, &v), SAXParseHandlerException);
    EXPECT_EQ(Built(filter, "TotalBalanceFilter"),
              "begin TotalBalanceFilter|elem Operator=LessThanEqual|elem Amount=5.00|end TotalBalanceFilter");
}

// --- the entity query ------------------------------------------------------------------

TEST(EntityQuery, RequestIsThePlainListQuery) {
    LogCapture log;
    VDNEntityQueryRq rq;
    EXPECT_STREQ(rq.GetRqName().c_str(), "EntityQueryRq");
    zem_string owner("0");
    EXPECT_THROW(rq.HandleElement(TAG_OwnerID, &owner), SAXParseHandlerException);
    EXPECT_EQ(rq.HandleAggregate(TAG_TotalBalanceFilter), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, "VDNEntityQueryRq::HandleAggregate");

    Feed(rq, TAG_ActiveStatus, "All");
    EXPECT_TRUE(rq.IsValid());
    Feed(rq, TAG_MaxReturned, "0");
    Reported r = Failure(rq);
    EXPECT_EQ(r.code, 3085);
    EXPECT_EQ(r.param2, "MaxReturned");
}

// Results go in as V, C1, E, C2, O and come out as C1, C2, E, O, V: grouped by kind, and within
// the customers in the order they were added.
TEST(EntityQuery, ResponseBuildsKindByKindWhateverTheInsertionOrder) {
    VDNEntityQueryRq rq;
    VDNEntityQueryRs rs(&rq);
    EXPECT_STREQ(rs.GetRsName().c_str(), "EntityQueryRs");
    EXPECT_EQ(Built(rs), "");

    VDNVendorRet vendor;
    Feed(vendor, TAG_Name, "V");
    rs.AddVendorRet(vendor);
    Feed(*rs.CreateCustomerRet(), TAG_Name, "C1");
    VDNEmployeeRet employee;
    Feed(employee, TAG_Name, "E");
    rs.AddEmployeeRet(employee);
    Feed(*rs.CreateCustomerRet(), TAG_Name, "C2");
    Feed(*rs.CreateOtherNameRet(), TAG_Name, "O");

    EXPECT_EQ(rs.GetNumCustomerRets(), 2);
    EXPECT_EQ(rs.GetNumEmployeeRets(), 1);
    EXPECT_EQ(rs.GetNumOtherNameRets(), 1);
    EXPECT_EQ(rs.GetNumVendorRets(), 1);
    const std::string expected =
        "begin CustomerRet|elem Name=C1|end CustomerRet|begin CustomerRet|elem Name=C2|end CustomerRet|"
        "begin EmployeeRet|elem Name=E|end EmployeeRet|begin OtherNameRet|elem Name=O|end OtherNameRet|"
        "begin VendorRet|elem Name=V|end VendorRet";
    EXPECT_EQ(Built(rs, "ignored"), expected);

    // A copy holds separate copies of the same results in the same order.
    auto copy = std::make_unique<VDNEntityQueryRs>(rs);
    // The copy points at the same request, while its results are its own. Emptying the original
    // with InitData therefore leaves the copy's output unchanged.
    EXPECT_EQ(copy->GetRequest(), &rq);
    EXPECT_NE(copy->GetCustomerRet(1), rs.GetCustomerRet(1));
    rs.InitData();
    EXPECT_EQ(Built(rs), "");
    EXPECT_EQ(Built(*copy), expected);
}

// Indexes count within one kind. Three results are held, but employee index 1 throws because there
// is one employee, and index 0 throws for a kind that has none.
TEST(EntityQuery, EachKindCountsAndIndexesOnlyItsOwnResults) {
    VDNEntityQueryRq rq;
    VDNEntityQueryRs rs(&rq);
    rs.CreateCustomerRet();
    rs.CreateCustomerRet();
    rs.AddEmployeeRet(VDNEmployeeRet());
    EXPECT_EQ(rs.GetNumEmployeeRets(), 1);
    EXPECT_EQ(rs.GetNumCustomerRets(), 2);
    EXPECT_EQ(rs.GetNumVendorRets(), 0);
    EXPECT_THROW(rs.GetVendorRet(0), std::out_of_range);
    EXPECT_THROW(rs.GetOtherNameRet(0), std::out_of_range);
    EXPECT_THROW(rs.GetEmployeeRet(1), std::out_of_range);
    EXPECT_NE(rs.GetCustomerRet(0), rs.GetCustomerRet(1));
}

}  // namespace
