// The member conventions every binding class follows, shown through the
// address and the query filters.

#include "capture.h"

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


std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const SAXParseHandlerException& e) {
        return e.GetMessage().c_str();
    }
    return "<no exception>";
}




// --- initial state, setters, copies ----------------------------------------

TEST(Aggregate, NewObjectIsEmptyValidAndBuildsBareAggregate) {
    VDNAddress address;
    EXPECT_EQ(address.GetAddr1(), nullptr);
    EXPECT_TRUE(address.IsValid());
    EXPECT_FALSE(Report(address).answered);
    EXPECT_EQ(Built(address, "ShipAddress"), "begin ShipAddress|end ShipAddress");
}

TEST(Aggregate, NullSetterStoresPresentEmptyTextThatIsNotBuilt) {
    VDNAddress address;
    address.SetCity(nullptr);
    ASSERT_NE(address.GetCity(), nullptr);
    EXPECT_TRUE(address.GetCity()->empty());
    EXPECT_EQ(Built(address, "Address"), "begin Address|end Address");
}

TEST(Aggregate, SettingAValueFromItsOwnGetterKeepsIt) {
    VDNAddress address;
    zem_string city("Leeds");
    address.SetCity(&city);
    address.SetCity(address.GetCity());
    EXPECT_STREQ(address.GetCity()->c_str(), "Leeds");
}

TEST(Aggregate, RepeatedSingleValueElementKeepsTheSecond) {
    VDNAddress address;
    zem_string first("York"), second("Hull");
    address.HandleElement(TAG_City, &first);
    address.HandleElement(TAG_City, &second);
    EXPECT_STREQ(address.GetCity()->c_str(), "Hull");
    address.HandleElement(TAG_City, nullptr);
    EXPECT_STREQ(address.GetCity()->c_str(), "");
}

TEST(Aggregate, BuildsInElementOrderWhateverTheParseOrder) {
    VDNAddress address;
    zem_string country("UK"), city("Leeds"), addr1("1 Road"), county("West"), postal("LS1");
    address.HandleElement(TAG_Country, &country);
    address.HandleElement(TAG_PostalCode, &postal);
    address.HandleElement(TAG_City, &city);
    address.HandleElement(TAG_County, &county);
    address.HandleElement(TAG_Addr1, &addr1);
    EXPECT_EQ(Built(address, "BillAddress"),
              "begin BillAddress|elem Addr1=1 Road|elem City=Leeds|elem County=West|"
              "elem PostalCode=LS1|elem Country=UK|end BillAddress");
}

TEST(Aggregate, CopiesAreDeepAndStartWithoutStatus) {
    auto original = std::make_unique<VDNAddress>();
    zem_string longCity = Repeat('c', 32);
    original->SetCity(&longCity);
    ASSERT_FALSE(original->IsValid());
    VDNAddress copy(*original);
    VDNAddress assigned;
    assigned = *original;
    original.reset();
    for (VDNAddress* a : {&copy, &assigned}) {
        EXPECT_STREQ(a->GetCity()->c_str(), longCity.c_str());
        EXPECT_FALSE(Report(*a).answered);  // the copy holds no status
    }
    VDNAddress& same = copy;
    copy = same;  // self-assignment keeps everything
    EXPECT_STREQ(copy.GetCity()->c_str(), longCity.c_str());
}

TEST(Aggregate, InitDataAndCleanOnAFilledObjectReleaseAndReset) {
    VDNEntityFilter filter;
    zem_string id("80000001-1234");
    filter.AddListID(id);
    filter.SetFullNameWithChildren(&id);
    filter.InitData();
    EXPECT_EQ(filter.GetNumListIDs(), 0);
    EXPECT_EQ(filter.GetFullNameWithChildren(), nullptr);
    filter.AddListID(id);
    filter.Clean();
    EXPECT_EQ(filter.GetNumListIDs(), 0);
}

// --- repeated values ----------------------------------------------------------

TEST(RepeatedValues, KeepDocumentOrderAndBuildEveryEntry) {
    VDNEntityFilter filter;
    zem_string a("A"), b("B"), x("X"), empty("");
    filter.HandleElement(TAG_ListID, &a);
    filter.HandleElement(TAG_FullName, &x);
    filter.HandleElement(TAG_ListID, nullptr);  // adds nothing
    filter.HandleElement(TAG_ListID, &b);
    filter.AddFullName(empty);
    EXPECT_EQ(filter.GetNumListIDs(), 2);
    EXPECT_EQ(filter.GetNumFullNames(), 2);
    EXPECT_EQ(Built(filter, "EntityFilter"),
              "begin EntityFilter|elem ListID=A|elem ListID=B|elem FullName=X|elem FullName=|end EntityFilter");
}

TEST(RepeatedValues, IndexOutsideTheListRaisesOutOfRange) {
    VDNAccountFilter filter;
    filter.AddListID(zem_string("A"));
    EXPECT_STREQ(filter.GetListID(0)->c_str(), "A");
    EXPECT_THROW(filter.GetListID(1), std::out_of_range);
    EXPECT_THROW(filter.GetListID(-1), std::out_of_range);
    EXPECT_EQ(filter.GetNumListIDs(), 1);
}

TEST(RepeatedValues, EmptyFilterBuildsAsEmptyAggregate) {
    VDNAccountFilter filter;
    EXPECT_TRUE(filter.IsValid());
    EXPECT_EQ(Built(filter, "AccountFilter"), "begin AccountFilter|end AccountFilter");
}

// --- unexpected input -----------------------------------------------------------

TEST(UnexpectedInput, ValueElementOrAttributeThrowsWithTheNameAndValue) {
    VDNAddress address;
    zem_string x("X");
    EXPECT_EQ(Message([&] { address.HandleElement(TAG_FullName, &x); }),
              "unexpected tag 'FullName' with value 'X'.");
    EXPECT_EQ(Message([&] { address.HandleElement(TAG_FullName, nullptr); }),
              "unexpected tag 'FullName' with value '>>>value unknown<<<'.");
    EXPECT_EQ(Message([&] { address.HandleElement(99999, &x); }),
              "unexpected tag '>>>unknown tag<<<' with value 'X'.");
    EXPECT_EQ(Message([&] { address.HandleAttribute(TAG_requestID, &x); }),
              "unexpected tag 'requestID' with value 'X'.");
    EXPECT_EQ(address.GetAddr1(), nullptr);
}

TEST(UnexpectedInput, ChildOfAClassWithoutChildrenIsRefusedSilently) {
    LogCapture log;
    VDNAddress address;
    EXPECT_EQ(address.HandleAggregate(TAG_NameFilter), nullptr);
    EXPECT_EQ(address.HandleAggregate(-5), nullptr);
    EXPECT_TRUE(log.entries.empty());
}

TEST(UnexpectedInput, ChildOfAClassWithChildrenIsLoggedAsWarning) {
    LogCapture log;
    VDNPaymentMethodQueryRq request;
    EXPECT_EQ(request.HandleAggregate(TAG_FullName), nullptr);
    EXPECT_EQ(request.HandleAggregate(-5), nullptr);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].level, LogLevel::Warn);
    EXPECT_EQ(log.entries[0].source, "VDNPaymentMethodQueryRq::HandleAggregate");
    EXPECT_EQ(log.entries[0].message, "unexpected tag 'FullName'.");
    EXPECT_EQ(log.entries[1].message, "unexpected tag '>>>unknown tag<<<'.");
}

// --- validation -----------------------------------------------------------------

struct LimitCase {
    const char* element;
    int tag;
    int limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.element; }

class AddressLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AddressLimits, AcceptTheLimitAndRefuseOneMore) {
    const LimitCase& c = GetParam();
    VDNAddress address;
    zem_string fits = Repeat('a', c.limit), over = Repeat('a', c.limit + 1);
    address.HandleElement(c.tag, &fits);
    EXPECT_TRUE(address.IsValid());
    address.HandleElement(c.tag, &over);
    EXPECT_FALSE(address.IsValid());
    Reported r = Report(address);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param1, over.c_str());
    EXPECT_EQ(r.param2, c.element);
    address.HandleElement(c.tag, &fits);  // corrected: valid again, nothing to report
    EXPECT_TRUE(address.IsValid());
    EXPECT_FALSE(Report(address).answered);
}

INSTANTIATE_TEST_SUITE_P(Address, AddressLimits,
                         ::testing::Values(LimitCase{"Addr1", TAG_Addr1, 41}, LimitCase{"Addr2", TAG_Addr2, 41},
                                           LimitCase{"Addr3", TAG_Addr3, 41}, LimitCase{"Addr4", TAG_Addr4, 41},
                                           LimitCase{"City", TAG_City, 31}, LimitCase{"County", TAG_County, 21},
                                           LimitCase{"PostalCode", TAG_PostalCode, 13},
                                           LimitCase{"Country", TAG_Country, 31}));

TEST(Validation, FirstFailingFieldInElementOrderIsReported) {
    VDNAddress address;
    zem_string postal = Repeat('p', 14), city = Repeat('c', 32);
    address.SetPostalCode(&postal);
    address.SetCity(&city);
    EXPECT_FALSE(address.IsValid());
    EXPECT_EQ(Report(address).param2, "City");
}

struct EnumCase {
    const char* value;
    bool valid;
};

TEST(Validation, FilterEnumerations) {
    const EnumCase matchCases[] = {{"Contains", true}, {"StartsWith", true}, {"EndsWith", true},
                                   {"contains", false}, {"", false}, {"Contains|EndsWith", false}};
    for (const EnumCase& c : matchCases) {
        for (int which = 0; which < 2; ++which) {
            VDNNameFilter name;
            VDNRefNumberFilter ref;
            zem_string value(c.value);
            bool valid;
            Reported r;
            if (which == 0) {
                name.SetMatchCriterion(&value);
                valid = name.IsValid();
                r = Report(name);
            } else {
                ref.SetMatchCriterion(&value);
                valid = ref.IsValid();
                r = Report(ref);
            }
            EXPECT_EQ(valid, c.valid) << c.value;
            if (!c.valid) {
                EXPECT_EQ(r.code, 3110);
                EXPECT_EQ(r.param1, c.value);
                EXPECT_EQ(r.param2, "MatchCriterion");
            }
        }
    }
    const EnumCase dateCases[] = {{"ThisFiscalQuarterToDate", true}, {"NextFourWeeks", true}, {"All", true},
                                  {"NextFiscalYear", true}, {"NextFourWeek", false}, {"", false}};
    for (const EnumCase& c : dateCases) {
        VDNTxnDateRangeFilter filter;
        zem_string value(c.value);
        filter.SetDateMacro(&value);
        EXPECT_EQ(filter.IsValid(), c.valid) << c.value;
        if (!c.valid) {
            EXPECT_EQ(Report(filter).param2, "DateMacro");
        }
    }
}

TEST(Validation, RangesAndDatesAreNeverCompared) {
    VDNNameRangeFilter names;
    zem_string from("Zed"), to("Abe");
    names.SetFromName(&from);
    names.SetToName(&to);
    EXPECT_TRUE(names.IsValid());

    VDNTxnDateRangeFilter dates;
    zem_string date("not a date"), macro("Today");
    dates.SetFromTxnDate(&date);
    dates.SetDateMacro(&macro);
    EXPECT_TRUE(dates.IsValid());
    EXPECT_EQ(Built(dates, "TxnDateRangeFilter"),
              "begin TxnDateRangeFilter|elem FromTxnDate=not a date|elem DateMacro=Today|end TxnDateRangeFilter");
}

TEST(Validation, UnknownStoredCodeIsAProgrammingError) {
    // No check stores such a code; the record's own reporting is what guards it.
    AssertCapture asserts;
    zemmorlax::StatusRecord record;
    record.code = 1234;
    RequestStatus status;
    EXPECT_FALSE(record.Report(status, false));
    EXPECT_EQ(status.GetStatus(), 1234);
    ASSERT_EQ(asserts.expressions.size(), 1u);
    EXPECT_EQ(asserts.expressions[0], "retVal == true");
}

}  // namespace
