// The member conventions every binding class follows: first shown in detail
// through the address and the query filters, then checked on every class of
// the generator's list of classes, so a new class is covered without a list
// kept by hand.

#include "capture.h"
#include "every_class.h"
#include "names.h"

#include <zemmorlax/zemmorlax.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using zemtest::AssertCapture;
using zemtest::LogCapture;
using zemtest::Built;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Object;
using zemtest::ObjectCase;
using zemtest::ObjectCases;
using zemtest::Reported;
using zemtest::RequestCase;
using zemtest::RequestCases;
using zemtest::Shape;

// The rows come from the test_every_class_*.cpp units.
std::vector<ObjectCase>& zemtest::ObjectCases() {
    // The table is a local static, so it is built on the first call. Another unit may then add
    // rows while its own statics are being set up, whichever unit is initialised first. GoogleTest
    // reads the table when it registers the parameterised tests, after static initialisation.
    static std::vector<ObjectCase> rows;
    return rows;
}

std::vector<RequestCase>& zemtest::RequestCases() {
    // Same construction as the object table, for the same reason. One row serves a request and the
    // response that answers it.
    static std::vector<RequestCase> rows;
    return rows;
}

namespace {


// Runs the action and hands back the text of the parse exception it raised. An action that raises
// nothing yields a marker text, so a comparison with an expected message fails instead of passing
// unnoticed. Exceptions of other types go through to GoogleTest.
std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const SAXParseHandlerException& e) {
        // The text is copied into the returned string before the exception object is gone.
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
    // The caller supplies the element name, so one class can be built as ShipAddress, BillAddress
    // or Address.
    EXPECT_EQ(Built(address, "ShipAddress"), "begin ShipAddress|end ShipAddress");
}

// A getter answers null for a value that was not set, and an empty text for one set to null. The
// two states build alike for a single value: no element is written.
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
    // The argument points at the text the object itself holds. A setter that released or cleared
    // its old value before reading the argument would lose "Leeds" here.
    address.SetCity(address.GetCity());
    EXPECT_STREQ(address.GetCity()->c_str(), "Leeds");
}

TEST(Aggregate, RepeatedSingleValueElementKeepsTheSecond) {
    VDNAddress address;
    zem_string first("York"), second("Hull");
    address.HandleElement(TAG_City, &first);
    address.HandleElement(TAG_City, &second);
    EXPECT_STREQ(address.GetCity()->c_str(), "Hull");
    // A null value replaces the earlier one with an empty text. It does not leave "Hull" in place.
    address.HandleElement(TAG_City, nullptr);
    EXPECT_STREQ(address.GetCity()->c_str(), "");
}

TEST(Aggregate, BuildsInElementOrderWhateverTheParseOrder) {
    VDNAddress address;
    zem_string country("UK"), city("Leeds"), addr1("1 Road"), county("West"), postal("LS1");
    // The elements arrive as Country, PostalCode, City, County, Addr1 and must come out as Addr1,
    // City, County, PostalCode, Country.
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
    // One character over the City limit of 31, so the original fails validation.
    zem_string longCity = Repeat('c', 32);
    original->SetCity(&longCity);
    // This call also leaves a failed status in the original. Without it the check that copies
    // start without status would have nothing to tell apart.
    ASSERT_FALSE(original->IsValid());
    VDNAddress copy(*original);
    VDNAddress assigned;
    assigned = *original;
    // The source is destroyed before the copies are read, so text shared with it would show up
    // here.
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
    // InitData has already emptied the filter, so it is filled again. Otherwise the check after
    // Clean would pass without Clean doing anything.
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
    // An empty text is an entry of its own in a repeated value and builds as "elem FullName=". A
    // null adds no entry, and a single value that is empty is not built at all.
    filter.AddFullName(empty);
    EXPECT_EQ(filter.GetNumListIDs(), 2);
    EXPECT_EQ(filter.GetNumFullNames(), 2);
    // Document order holds within one element name. Across names the element order rules, so B,
    // which arrived after X, is still written before it.
    EXPECT_EQ(Built(filter, "EntityFilter"),
              "begin EntityFilter|elem ListID=A|elem ListID=B|elem FullName=X|elem FullName=|end EntityFilter");
}

TEST(RepeatedValues, IndexOutsideTheListRaisesOutOfRange) {
    VDNAccountFilter filter;
    filter.AddListID(zem_string("A"));
    EXPECT_STREQ(filter.GetListID(0)->c_str(), "A");
    EXPECT_THROW(filter.GetListID(1), std::out_of_range);
    // A negative index must be refused as well as one past the end. With one entry, 0 is the sole
    // valid index.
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
    // A null value is still reported, with a placeholder where its text would stand. A tag that
    // has no name gets a placeholder in the same way.
    EXPECT_EQ(Message([&] { address.HandleElement(TAG_FullName, nullptr); }),
              "unexpected tag 'FullName' with value '>>>value unknown<<<'.");
    EXPECT_EQ(Message([&] { address.HandleElement(99999, &x); }),
              "unexpected tag '>>>unknown tag<<<' with value 'X'.");
    EXPECT_EQ(Message([&] { address.HandleAttribute(TAG_requestID, &x); }),
              "unexpected tag 'requestID' with value 'X'.");
    // The refused calls left the object as it was.
    EXPECT_EQ(address.GetAddr1(), nullptr);
}

TEST(UnexpectedInput, ChildOfAClassWithoutChildrenIsRefusedSilently) {
    LogCapture log;
    VDNAddress address;
    // A refused child is answered with null, where a refused value or attribute throws. A caller
    // has to test the returned pointer.
    EXPECT_EQ(address.HandleAggregate(TAG_NameFilter), nullptr);
    EXPECT_EQ(address.HandleAggregate(-5), nullptr);
    EXPECT_TRUE(log.entries.empty());
}

TEST(UnexpectedInput, ChildOfAClassWithChildrenIsLoggedAsWarning) {
    LogCapture log;
    // Unlike the address, this class does take children, so a tag it cannot place leaves a warning
    // as well as the null answer.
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
    // Used three ways: as the name of the test case, as the text printed for the parameter, and as
    // the second parameter expected in the report.
    const char* element;
    int tag;
    // The greatest length that is still valid. One character more must fail.
    int limit;
};

// GoogleTest finds this overload through the parameter's namespace and prints the element name.
// Without it a failing case would show the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.element; }

class AddressLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AddressLimits, AcceptTheLimitAndRefuseOneMore) {
    const LimitCase& c = GetParam();
    VDNAddress address;
    // For City, with a limit of 31, fits has 31 characters and over has 32.
    zem_string fits = Repeat('a', c.limit), over = Repeat('a', c.limit + 1);
    address.HandleElement(c.tag, &fits);
    EXPECT_TRUE(address.IsValid());
    // The setter takes the overlong text without complaint. The length is judged when IsValid is
    // called, which also leaves the status that Report then reads.
    address.HandleElement(c.tag, &over);
    EXPECT_FALSE(address.IsValid());
    Reported r = Report(address);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3070);
    // The whole overlong text is reported, not a version cut to the limit.
    EXPECT_EQ(r.param1, over.c_str());
    EXPECT_EQ(r.param2, c.element);
    address.HandleElement(c.tag, &fits);  // corrected: valid again, nothing to report
    EXPECT_TRUE(address.IsValid());
    EXPECT_FALSE(Report(address).answered);
}

const LimitCase kAddressLimits[] = {
    {"Addr1", TAG_Addr1, 41},           {"Addr2", TAG_Addr2, 41},   {"Addr3", TAG_Addr3, 41},
    {"Addr4", TAG_Addr4, 41},           {"City", TAG_City, 31},     {"County", TAG_County, 21},
    {"PostalCode", TAG_PostalCode, 13}, {"Country", TAG_Country, 31},
};

INSTANTIATE_TEST_SUITE_P(Address, AddressLimits, ::testing::ValuesIn(kAddressLimits),
                         zemtest::UniqueNames(kAddressLimits, [](const LimitCase& c) { return c.element; }));

TEST(Validation, FirstFailingFieldInElementOrderIsReported) {
    VDNAddress address;
    // Both values are one character too long: 14 against 13 for PostalCode and 32 against 31 for
    // City.
    zem_string postal = Repeat('p', 14), city = Repeat('c', 32);
    // PostalCode is set first on purpose for the check: City must still be the one reported,
    // because it comes earlier in the element order.
    address.SetPostalCode(&postal);
    address.SetCity(&city);
    EXPECT_FALSE(address.IsValid());
    EXPECT_EQ(Report(address).param2, "City");
}

struct EnumCase {
    // The text given to the setter. It is also the first parameter expected in the report when the
    // value is refused.
    const char* value;
    bool valid;
};

TEST(Validation, FilterEnumerations) {
    // Values are matched whole and by case: "contains" fails, and so do two valid names joined by
    // a bar. An empty text counts as a value that was set, so it fails too, although a filter with
    // nothing set is valid.
    const EnumCase matchCases[] = {{"Contains", true}, {"StartsWith", true}, {"EndsWith", true},
                                   {"contains", false}, {"", false}, {"Contains|EndsWith", false}};
    for (const EnumCase& c : matchCases) {
        // Both filters carry a MatchCriterion with the same rules. Pass 0 checks the name filter
        // and pass 1 the reference number filter, with new objects in each pass so no status
        // carries over.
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
    // "NextFourWeek" differs from a valid name by its last letter alone, so a match on the
    // beginning of a name would be caught.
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
    // The range runs backwards, from Zed to Abe, and is still valid.
    zem_string from("Zed"), to("Abe");
    names.SetFromName(&from);
    names.SetToName(&to);
    EXPECT_TRUE(names.IsValid());

    VDNTxnDateRangeFilter dates;
    // The date text is not parsed, and a date may stand beside a macro. Both are accepted and
    // written out as given.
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
    // The record is filled by hand, since validation does not produce this code.
    zemmorlax::StatusRecord record;
    record.code = 1234;
    RequestStatus status;
    // The report answers false, yet the code still reaches the status and the assertion is raised
    // once. All three effects are part of what is checked.
    EXPECT_FALSE(record.Report(status, false));
    EXPECT_EQ(status.GetStatus(), 1234);
    ASSERT_EQ(asserts.expressions.size(), 1u);
    EXPECT_EQ(asserts.expressions[0], "retVal == true");
}

// --- every class ----------------------------------------------------------------
// The tables below come from the generator's list of classes: every
// aggregate and kind, every request and the response of each.

struct ClassRow {
    // Taken as text from the bare word in the class list. The tests compare it with "aggregate",
    // "kind", "request" and "response", so a renamed category there must be renamed here too, or
    // its classes are skipped.
    const char* category;
    const char* className;
    // The element name comes from the list as a string already, so the macro does not turn it into
    // text as it does the other two.
    const char* element;
};

const std::vector<ClassRow>& AllClasses() {
    // The list is included with the macro defined to give one table row per class. The macro is
    // undefined afterwards so the same list can be included again with another macro.
    static const std::vector<ClassRow> rows = {
#define ZEMGEN_CLASS(category, Class, Element, subsystem) {#category, #Class, Element},
#include <zemgen/classes.def>
#undef ZEMGEN_CLASS
    };
    return rows;
}

// The pointer refers into the static table and stays valid for the whole run. An unknown name
// gives null, which callers check before using the row.
const ClassRow* FindClass(const std::string& className) {
    for (const ClassRow& row : AllClasses()) {
        if (className == row.className) return &row;
    }
    return nullptr;
}

// The tags a class's parse callbacks take.
std::vector<int> TagsOf(const char* className) {
    struct Row {
        const char* className;
        int tag;
    };
    // A class has one row here for each tag it takes, so the same class name can occur many times.
    static const Row rows[] = {
#define ZEMGEN_CLASS_TAG(Class, tag) {#Class, tag},
#include <zemgen/classes.def>
#undef ZEMGEN_CLASS_TAG
    };
    std::vector<int> tags;
    for (const Row& row : rows) {
        // The names are compared by content, since equal texts from different units may have
        // different addresses. A class without rows gets an empty list.
        if (std::strcmp(row.className, className) == 0) tags.push_back(row.tag);
    }
    return tags;
}

// A tag the dictionary does not have.
constexpr int kUnknownTag = 99999;


// The text expected for an aggregate with nothing in it: for "ShipAddress" it is "begin
// ShipAddress|end ShipAddress".
std::string Bare(const char* element) { return std::string("begin ") + element + "|end " + element; }

// Offers tag to the object as a child, else as a value, else as an
// attribute; answers whether one of them took it. A child taken is ended at
// once, as an empty element of the document would be.
bool Offer(SAXParseable& object, int tag, const zem_string& value) {
    // The child is tried first because its refusal is a null answer. The value and attribute
    // callbacks refuse by throwing, and each such refusal moves on to the next attempt.
    if (SAXParseable* child = object.HandleAggregate(tag)) {
        child->HandleEnd(tag);
        return true;
    }
    try {
        object.HandleElement(tag, &value);
        return true;
    } catch (const SAXParseHandlerException&) {
    }
    try {
        object.HandleAttribute(tag, &value);
        return true;
    } catch (const SAXParseHandlerException&) {
    }
    return false;
}

class EveryObject : public ::testing::TestWithParam<ObjectCase> {
protected:
    // The macro manager is reached through a static call and outlives a single test. Clearing it
    // after each case keeps one class's parse from affecting the next, even when a check has
    // failed.
    void TearDown() override { MacroManager::GetMacroManager()->Clear(); }
};

TEST_P(EveryObject, NewObjectIsValidReportsNothingAndBuildsBare) {
    const ObjectCase& c = GetParam();
    std::unique_ptr<Object> object = c.make();
    EXPECT_TRUE(object->IsValid());
    EXPECT_FALSE(object->Report().answered);
    // Classes of another shape have no output to compare, so for them the test ends with the
    // validity and status checks.
    if (c.shape != Shape::Builds) return;
    EXPECT_EQ(object->Built(c.element), Bare(c.element));
    EXPECT_EQ(object->Copy()->Built(c.element), Bare(c.element));
    EXPECT_EQ(object->Assigned()->Built(c.element), Bare(c.element));
}

TEST_P(EveryObject, TakesEachOfItsTagsAndCopiesAndCleansWhatItTook) {
    const ObjectCase& c = GetParam();
    // Offering a value tag first as a child can log a warning in a class that has children. The
    // capture takes in those expected entries.
    LogCapture log;
    std::unique_ptr<Object> object = c.make();
    // One text serves all tags, whatever kind of value they hold, so some objects become invalid:
    // "1" is no MatchCriterion, for example.
    const zem_string value("1");
    const std::vector<int> tags = TagsOf(c.className);
    for (int tag : tags) {
        EXPECT_TRUE(Offer(object->Parse(), tag, value)) << "tag " << tag;
    }
    const bool builds = c.shape == Shape::Builds;
    const std::string filled = builds ? object->Built(c.element) : "";
    // An object that has taken a tag must show it in its output. A class without tags has nothing
    // to show and stays bare.
    if (builds && !tags.empty()) {
        EXPECT_NE(filled, Bare(c.element));
    }
    // Neither outcome is demanded, since it depends on the class. The call must come before
    // Report, which answers from the status that validation leaves.
    const bool valid = object->IsValid();
    EXPECT_EQ(object->Report().answered, !valid);

    // The copies are made before the original is cleaned and examined after it, so anything they
    // shared with it would be missing from their output.
    std::unique_ptr<Object> copy = object->Copy(), assigned = object->Assigned();
    object->Clean();
    EXPECT_TRUE(object->IsValid());
    EXPECT_FALSE(object->Report().answered) << "Clean forgets the status";
    if (builds) {
        EXPECT_EQ(object->Built(c.element), Bare(c.element));
    }
    for (Object* same : {copy.get(), assigned.get()}) {
        // The copies start without a status, so this validates their own content and must reach
        // the same result as the original.
        EXPECT_EQ(same->IsValid(), valid);
        if (builds) {
            EXPECT_EQ(same->Built(c.element), filled) << "a copy holds all the original took";
        }
    }
}

TEST_P(EveryObject, RefusesAnUnknownTag) {
    const ObjectCase& c = GetParam();
    LogCapture log;
    std::unique_ptr<Object> object = c.make();
    zem_string name;
    // Guards the premise of the test: if the dictionary came to hold this number, the refusals
    // below would no longer mean anything.
    ASSERT_FALSE(TagDefs::Lookup(static_cast<ETagID>(kUnknownTag), name)) << "the tag is known after all";
    const zem_string value("1");
    // As with a known but unexpected tag, the child callback answers null and the other two throw.
    // None of the three may change the object.
    EXPECT_EQ(object->Parse().HandleAggregate(kUnknownTag), nullptr);
    EXPECT_THROW(object->Parse().HandleElement(kUnknownTag, &value), SAXParseHandlerException);
    EXPECT_THROW(object->Parse().HandleAttribute(kUnknownTag, &value), SAXParseHandlerException);
    EXPECT_TRUE(object->IsValid());
    if (c.shape == Shape::Builds) {
        EXPECT_EQ(object->Built(c.element), Bare(c.element));
    }
}

// GoogleTest requires the names within one instantiation to be unique and made of letters, digits
// and underscores, so a class may have one row in the object table and no more.
std::string CaseName(const ::testing::TestParamInfo<ObjectCase>& info) { return info.param.className; }

INSTANTIATE_TEST_SUITE_P(Classes, EveryObject, ::testing::ValuesIn(ObjectCases()), CaseName);

// Picks the rows of one shape into a new vector. GoogleTest copies the values it is given, so
// passing the temporary result to ValuesIn is fine.
std::vector<ObjectCase> ObjectsShaped(Shape shape) {
    std::vector<ObjectCase> out;
    std::copy_if(ObjectCases().begin(), ObjectCases().end(), std::back_inserter(out),
                 [&](const ObjectCase& c) { return c.shape == shape; });
    return out;
}

class KeptBaseBuild : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(KeptBaseBuild, AssertsAndWritesNothing) {
    const ObjectCase& c = GetParam();
    AssertCapture asserts;
    // The build must come back with no text at all, not even the begin and end of a bare element.
    EXPECT_EQ(c.make()->Built(c.element), "");
    EXPECT_EQ(asserts.expressions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Classes, KeptBaseBuild, ::testing::ValuesIn(ObjectsShaped(Shape::KeepsBaseBuild)),
                         CaseName);
// The schema need not have such a class.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptBaseBuild);


class EveryRequest : public ::testing::TestWithParam<RequestCase> {};

// The name must agree in three places: the row of the test table, the class list and the request
// object itself.
TEST_P(EveryRequest, IsNamedByItsElement) {
    const RequestCase& c = GetParam();
    const ClassRow* row = FindClass(c.requestClass);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->category, "request");
    EXPECT_STREQ(row->element, c.element);
    EXPECT_STREQ(c.make()->GetRqName().c_str(), c.element);
}

// The requests that take every callback and keep nothing (sign-on).
bool Ignores(const char* requestClass) {
    // Built once from the class list. It holds std::string, so the lookup compares the text of the
    // name and not its address.
    static const std::set<std::string> ignoring = {
#define ZEMGEN_CLASS_IGNORES(Class) #Class,
#include <zemgen/classes.def>
#undef ZEMGEN_CLASS_IGNORES
    };
    return ignoring.count(requestClass) != 0;
}

TEST_P(EveryRequest, TakesRequestIDAndRefusesAnUnknownAttribute) {
    const RequestCase& c = GetParam();
    std::unique_ptr<MsgSetRequest> request = c.make();
    // The callbacks go in through the parsing interface, and their effect is read back from the
    // request.
    SAXParseable* parse = c.parseable(*request);
    EXPECT_EQ(request->GetRequestID(), nullptr);
    const zem_string id("17");
    if (Ignores(c.requestClass)) {
        // The three tags are a proper attribute, a number without a name and the name of a value
        // element. An ignoring request takes all of them in both callbacks without throwing.
        for (int tag : {static_cast<int>(TAG_requestID), kUnknownTag, static_cast<int>(TAG_FullName)}) {
            parse->HandleAttribute(tag, &id);
            parse->HandleElement(tag, &id);
            EXPECT_EQ(parse->HandleAggregate(tag), nullptr);
        }
        EXPECT_EQ(request->GetRequestID(), nullptr) << "an ignoring request keeps nothing";
        EXPECT_TRUE(request->IsValid());
        return;
    }
    parse->HandleAttribute(TAG_requestID, &id);
    ASSERT_NE(request->GetRequestID(), nullptr);
    EXPECT_STREQ(request->GetRequestID()->c_str(), "17");

    // The name of a value element, or no name at all, is no attribute of a
    // request.
    for (int tag : {kUnknownTag, static_cast<int>(TAG_FullName)}) {
        // Searching backwards from position 0 can match only at the start, so the result is 0
        // exactly when the message begins this way. The marker for a missing exception does not,
        // so an accepted attribute fails the check.
        EXPECT_EQ(Message([&] { parse->HandleAttribute(tag, &id); }).rfind("unexpected tag '", 0), 0u)
            << "tag " << tag;
    }
    EXPECT_STREQ(request->GetRequestID()->c_str(), "17") << "a refused attribute changes nothing";
}

TEST_P(EveryRequest, ReportsExactlyWhenInvalid) {
    const RequestCase& c = GetParam();
    std::unique_ptr<MsgSetRequest> request = c.make();
    // A new request may be invalid, for instance when something required is not set, so the result
    // is not fixed. What must hold is that a report is given exactly when validation failed.
    const bool valid = request->IsValid();
    EXPECT_EQ(Report(*request).answered, !valid);
}

TEST_P(EveryRequest, ItsResponseAnswersItAndBuildsNothingWhenEmpty) {
    const RequestCase& c = GetParam();
    // The response refers back to this request. It is declared after the request and so is
    // destroyed before it.
    std::unique_ptr<MsgSetRequest> request = c.make();
    std::unique_ptr<MsgSetResponse> response = c.respond(*request);
    // Compares addresses: the response must point to this very request, not to an equal one.
    EXPECT_EQ(response->GetRequest(), request.get());
    const ClassRow* row = FindClass(c.responseClass);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->category, "response");
    EXPECT_STREQ(response->GetRsName().c_str(), row->element);
    RecordingWriter writer;
    response->Build(response->GetRsName(), writer);
    // An empty response writes nothing, where an empty aggregate still writes its begin and end.
    EXPECT_EQ(writer.Joined(), "");
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryRequest, ::testing::ValuesIn(RequestCases()),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             return std::string(info.param.requestClass);
                         });

// The object rows reach every aggregate and kind.
TEST(EveryClass, EachAggregateAndKindIsInTheObjectTable) {
    for (const ClassRow& row : AllClasses()) {
        // Requests and responses are covered by the other table. This test fails when a class is
        // in the generator's list but no test unit has added a row for it.
        if (std::strcmp(row.category, "aggregate") != 0 && std::strcmp(row.category, "kind") != 0) continue;
        const bool listed = std::any_of(ObjectCases().begin(), ObjectCases().end(), [&](const ObjectCase& c) {
            return std::strcmp(c.className, row.className) == 0;
        });
        EXPECT_TRUE(listed) << row.className;
    }
}

// The request table above reaches every request and every response.
TEST(EveryClass, EachRequestAndResponseIsInTheRequestTable) {
    for (const ClassRow& row : AllClasses()) {
        // A row of the request table names both classes, so this flag decides which of the two
        // names is compared.
        const bool request = std::strcmp(row.category, "request") == 0;
        if (!request && std::strcmp(row.category, "response") != 0) continue;
        const bool listed = std::any_of(RequestCases().begin(), RequestCases().end(), [&](const RequestCase& c) {
            return std::strcmp(request ? c.requestClass : c.responseClass, row.className) == 0;
        });
        EXPECT_TRUE(listed) << row.className;
    }
}

}  // namespace
