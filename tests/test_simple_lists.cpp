// The simple lists: accounts and the account query, standard and date-driven
// terms with the query of both, tax codes, currencies, sales representatives
// and the four hierarchical named lists.

#include "capture.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/lists.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using zemtest::LogCapture;
using zemtest::Built;
using zemtest::Feed;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {

std::string Chars(int n, char c = 'a') { return std::string(static_cast<std::size_t>(n), c); }




template <class T>
using Setter = void (T::*)(const zem_string*);

template <class T>
void Put(T& object, Setter<T> set, const std::string& value) {
    zem_string text(value.c_str());
    (object.*set)(&text);
}

template <class X>
struct Same {
    using type = X;
};

template <class X>
std::vector<X> Join(std::vector<X> a, const typename Same<std::vector<X>>::type& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- the value checks of every aggregate, one table per class ----------------

// One checked field: values that pass, and values that fail with the field's
// code. The first bad value is the one that the conflict rows use.
template <class T>
struct Check {
    const char* element;
    Setter<T> set;
    int code;
    std::vector<std::string> good;
    std::vector<std::string> bad;
};

template <class T>
Check<T> TextMax(const char* element, Setter<T> set, int max) {
    return {element, set, 3070, {Chars(max), ""}, {Chars(max + 1)}};
}

template <class T>
Check<T> Flag(const char* element, Setter<T> set) {
    return {element, set, 3010, {"true", "false", "1", "0"}, {"maybe", "", "True", "2", "yes"}};
}

// Integers of these lists carry no range: day counts of 0, 45 or -5 pass.
template <class T>
Check<T> Integer(const char* element, Setter<T> set) {
    return {element, set, 3085, {"30", "0", "-5", "45", ""}, {"ten", "1.5", "12345678901"}};
}

template <class T>
Check<T> Percent(const char* element, Setter<T> set) {
    return {element, set, 3050, {"2", "1.5", "-0.25", ""}, {"two", "12345678"}};
}

template <class T>
Check<T> Amount(const char* element, Setter<T> set) {
    return {element, set, 3040, {"1500.00", "-20.50", ""}, {"1500", "12.5", "abc"}};
}

template <class T>
Check<T> Enum(const char* element, Setter<T> set, std::vector<std::string> good, std::vector<std::string> bad) {
    return {element, set, 3110, std::move(good), std::move(bad)};
}

// A value that no check looks at.
template <class T>
struct Plain {
    const char* element;
    Setter<T> set;
};

// Both values fail; the winner is reported (an earlier kind, or the earlier
// element of one kind).
struct Conflict {
    const char* winner;
    const char* loser;
};

// The account enumerations, shared by both account aggregates.
const std::vector<std::string> kGoodAccountTypes = {"Bank", "NonPosting", "AccountsPayable", "CreditCard"};
const std::vector<std::string> kBadAccountTypes = {"bank", "Checking", "", "Bank|Equity", "Banks"};
const std::vector<std::string> kGoodDetailTypes = {"Checking", "AR", "CreditCard", "OtherMiscExpense"};
const std::vector<std::string> kBadDetailTypes = {"Bank", "checking", ""};

struct AccountAddT {
    using Object = VDNAccountAdd;
    using T = Object;
    static constexpr const char* kClass = "VDNAccountAdd";
    static constexpr bool kWarns = true;
    static std::vector<Check<T>> Checks() {
        return {
            TextMax<T>("Name", &T::SetName, 31),
            Flag<T>("IsActive", &T::SetIsActive),
            Enum<T>("AccountType", &T::SetAccountType, kGoodAccountTypes, kBadAccountTypes),
            Enum<T>("DetailAccountType", &T::SetDetailAccountType, kGoodDetailTypes, kBadDetailTypes),
            TextMax<T>("AccountNumber", &T::SetAccountNumber, 7),
            TextMax<T>("BankNumber", &T::SetBankNumber, 25),
            TextMax<T>("Desc", &T::SetDesc, 29),
            Amount<T>("OpenBalance", &T::SetOpenBalance),
        };
    }
    static std::vector<Plain<T>> Unchecked() { return {{"OpenBalanceDate", &T::SetOpenBalanceDate}}; }
    static std::vector<Conflict> Conflicts() {
        return {{"Name", "AccountType"},
                {"OpenBalance", "IsActive"},  // amounts before booleans, though IsActive comes first
                {"AccountType", "DetailAccountType"},
                {"Desc", "OpenBalance"},
                {"AccountNumber", "BankNumber"}};
    }
    static std::vector<int> Refused() {
        return {TAG_SpecialAccountType, TAG_Sublevel, TAG_FullName, TAG_ListID, TAG_ParentRef};
    }
};

struct AccountRetT {
    using Object = VDNAccountRet;
    using T = Object;
    static constexpr const char* kClass = "VDNAccountRet";
    static constexpr bool kWarns = true;
    static std::vector<Check<T>> Checks() {
        Check<T> lastCheck = TextMax<T>("LastCheckNumber", &T::SetLastCheckNumber, 32767);
        lastCheck.good.push_back("A-1001");  // a text, not a number
        return {
            TextMax<T>("EditSequence", &T::SetEditSequence, 16),
            TextMax<T>("Name", &T::SetName, 31),
            TextMax<T>("FullName", &T::SetFullName, 159),
            Flag<T>("IsActive", &T::SetIsActive),
            Integer<T>("Sublevel", &T::SetSublevel),
            Enum<T>("AccountType", &T::SetAccountType, kGoodAccountTypes, kBadAccountTypes),
            Enum<T>("DetailAccountType", &T::SetDetailAccountType, kGoodDetailTypes, kBadDetailTypes),
            Enum<T>("SpecialAccountType", &T::SetSpecialAccountType,
                    {"TrovaCollectables", "UndepositedFunds", "AccountsPayable", "Tax2Payable"}, {"Bank", "", "Tax3Payable"}),
            TextMax<T>("AccountNumber", &T::SetAccountNumber, 7),
            TextMax<T>("BankNumber", &T::SetBankNumber, 25),
            lastCheck,
            TextMax<T>("Desc", &T::SetDesc, 29),
            Amount<T>("Balance", &T::SetBalance),
            Amount<T>("TotalBalance", &T::SetTotalBalance),
            Enum<T>("CashFlowClassification", &T::SetCashFlowClassification,
                    {"Operating", "None", "NotApplicable"}, {"operating", "", "Financial"}),
        };
    }
    static std::vector<Plain<T>> Unchecked() {
        return {{"ListID", &T::SetListID}, {"TimeCreated", &T::SetTimeCreated}, {"TimeModified", &T::SetTimeModified}};
    }
    static std::vector<Conflict> Conflicts() {
        return {{"EditSequence", "Name"},
                {"LastCheckNumber", "Balance"},
                {"TotalBalance", "IsActive"},
                {"CashFlowClassification", "Sublevel"},  // enumerations before integers
                {"AccountType", "SpecialAccountType"},
                {"Balance", "TotalBalance"}};
    }
    static std::vector<int> Refused() { return {TAG_OpenBalance, TAG_OpenBalanceDate, TAG_TaxLineInfoRet}; }
};

struct TaxLineInfoRetT {
    using Object = VDNTaxLineInfoRet;
    using T = Object;
    static constexpr const char* kClass = "VDNTaxLineInfoRet";
    static constexpr bool kWarns = false;
    static std::vector<Check<T>> Checks() {
        return {Integer<T>("TaxLineID", &T::SetTaxLineID), TextMax<T>("TaxLineName", &T::SetTaxLineName, 256)};
    }
    static std::vector<Plain<T>> Unchecked() { return {}; }
    static std::vector<Conflict> Conflicts() { return {{"TaxLineName", "TaxLineID"}}; }
    static std::vector<int> Refused() { return {TAG_Name, TAG_ListID}; }
};

// Which column of a list a class is: the input, the modify or the result
// aggregate. The modify and result columns put the stored identity first.
enum Column { kInput, kModify, kResult };

template <class T, Column C>
std::vector<Check<T>> StoredChecks() {
    if constexpr (C == kInput) {
        return {};
    } else {
        return {TextMax<T>("EditSequence", &T::SetEditSequence, 16)};
    }
}

template <class T, Column C>
std::vector<Plain<T>> StoredValues() {
    if constexpr (C == kInput) {
        return {};
    } else if constexpr (C == kModify) {
        return {{"ListID", &T::SetListID}};
    } else {
        return {{"ListID", &T::SetListID}, {"TimeCreated", &T::SetTimeCreated}, {"TimeModified", &T::SetTimeModified}};
    }
}

// What a column refuses of the others, besides anything foreign.
template <Column C>
std::vector<int> NotInColumn() {
    if (C == kInput) return {TAG_ListID, TAG_TimeCreated, TAG_TimeModified, TAG_EditSequence, TAG_MaxReturned};
    if (C == kModify) return {TAG_TimeCreated, TAG_TimeModified, TAG_MaxReturned};
    return {TAG_MaxReturned};
}

template <Column C>
std::vector<Conflict> StoredConflicts(const char* firstValue) {
    if (C == kInput) return {};
    return {{"EditSequence", firstValue}};
}

template <class T, Column C>
struct StandardTermsT {
    using Object = T;
    static constexpr bool kWarns = false;
    static std::vector<Check<T>> Checks() {
        return Join(StoredChecks<T, C>(), {
                                              TextMax<T>("Name", &T::SetName, 31),
                                              Flag<T>("IsActive", &T::SetIsActive),
                                              Integer<T>("StdDueDays", &T::SetStdDueDays),
                                              Integer<T>("StdDiscountDays", &T::SetStdDiscountDays),
                                              Percent<T>("DiscountPct", &T::SetDiscountPct),
                                          });
    }
    static std::vector<Plain<T>> Unchecked() { return StoredValues<T, C>(); }
    static std::vector<Conflict> Conflicts() {
        return Join(StoredConflicts<C>("Name"), {{"DiscountPct", "IsActive"},  // percents before booleans
                                                 {"IsActive", "StdDueDays"},   // booleans before integers
                                                 {"StdDueDays", "StdDiscountDays"},
                                                 {"Name", "DiscountPct"}});
    }
    static std::vector<int> Refused() {
        return Join(NotInColumn<C>(), {TAG_DayOfMonthDue, TAG_DueNextMonthDays, TAG_DiscountDayOfMonth});
    }
};

template <class T, Column C>
struct DateDrivenTermsT {
    using Object = T;
    static constexpr bool kWarns = false;
    static std::vector<Check<T>> Checks() {
        return Join(StoredChecks<T, C>(), {
                                              TextMax<T>("Name", &T::SetName, 31),
                                              Flag<T>("IsActive", &T::SetIsActive),
                                              Integer<T>("DayOfMonthDue", &T::SetDayOfMonthDue),
                                              Integer<T>("DueNextMonthDays", &T::SetDueNextMonthDays),
                                              Integer<T>("DiscountDayOfMonth", &T::SetDiscountDayOfMonth),
                                              Percent<T>("DiscountPct", &T::SetDiscountPct),
                                          });
    }
    static std::vector<Plain<T>> Unchecked() { return StoredValues<T, C>(); }
    static std::vector<Conflict> Conflicts() {
        return Join(StoredConflicts<C>("Name"), {{"DiscountPct", "IsActive"},
                                                 {"IsActive", "DayOfMonthDue"},
                                                 {"DueNextMonthDays", "DiscountDayOfMonth"}});
    }
    static std::vector<int> Refused() { return Join(NotInColumn<C>(), {TAG_StdDueDays, TAG_StdDiscountDays}); }
};

template <class T, Column C>
struct TaxCodeT {
    using Object = T;
    static constexpr bool kWarns = false;
    static std::vector<Check<T>> Checks() {
        return Join(StoredChecks<T, C>(),
                    {
                        TextMax<T>("Name", &T::SetName, 3),
                        Flag<T>("IsActive", &T::SetIsActive),
                        TextMax<T>("Desc", &T::SetDesc, 31),
                        Flag<T>("IsTax1Exempt", &T::SetIsTax1Exempt),
                        Flag<T>("IsTax2Exempt", &T::SetIsTax2Exempt),
                        Flag<T>("IsPiggybackRate", &T::SetIsPiggybackRate),
                        Flag<T>("IsECVatCode", &T::SetIsECVatCode),
                        Enum<T>("TaxType", &T::SetTaxType, {"0", "3", "4", "5"}, {"1", "2", "6", "00", "3 ", "", "0|3"}),
                    });
    }
    // The rates are carried as sent: letters pass and are written back.
    static std::vector<Plain<T>> Unchecked() {
        return Join(StoredValues<T, C>(), {{"Tax1Rate", &T::SetTax1Rate}, {"Tax2Rate", &T::SetTax2Rate}});
    }
    static std::vector<Conflict> Conflicts() {
        return Join(StoredConflicts<C>("Name"), {{"Name", "IsActive"},
                                                 {"IsActive", "IsECVatCode"},
                                                 {"IsECVatCode", "TaxType"},
                                                 {"Desc", "TaxType"}});
    }
    static std::vector<int> Refused() { return Join(NotInColumn<C>(), {TAG_Initial, TAG_Code}); }
};

template <class T, Column C>
struct CurrencyT {
    using Object = T;
    static constexpr bool kWarns = false;
    static std::vector<Check<T>> Checks() {
        return Join(StoredChecks<T, C>(), {
                                              TextMax<T>("Name", &T::SetName, 100),
                                              Flag<T>("IsActive", &T::SetIsActive),
                                              TextMax<T>("Symbol", &T::SetSymbol, 4),
                                              TextMax<T>("Code", &T::SetCode, 3),
                                              Flag<T>("IsEmu", &T::SetIsEmu),
                                              TextMax<T>("Country", &T::SetCountry, 100),
                                              TextMax<T>("CurrencyHotKey", &T::SetCurrencyHotKey, 1),
                                              Integer<T>("SymbolPos", &T::SetSymbolPos),
                                              TextMax<T>("DecimalSep", &T::SetDecimalSep, 1),
                                              Integer<T>("DecimalPlaces", &T::SetDecimalPlaces),
                                              TextMax<T>("ThousandSep", &T::SetThousandSep, 1),
                                          });
    }
    static std::vector<Plain<T>> Unchecked() {
        return Join(StoredValues<T, C>(), {{"ExchangeRate", &T::SetExchangeRate}, {"EMURate", &T::SetEMURate}});
    }
    static std::vector<Conflict> Conflicts() {
        return Join(StoredConflicts<C>("Name"), {{"Symbol", "IsEmu"},
                                                 {"IsEmu", "SymbolPos"},
                                                 {"SymbolPos", "DecimalPlaces"},
                                                 {"Name", "Country"},
                                                 {"ThousandSep", "IsActive"}});
    }
    static std::vector<int> Refused() { return Join(NotInColumn<C>(), {TAG_Desc, TAG_TaxType}); }
};

template <class T, Column C>
struct SalesRepT {
    using Object = T;
    static constexpr bool kWarns = true;
    static std::vector<Check<T>> Checks() {
        return Join(StoredChecks<T, C>(), {TextMax<T>("Initial", &T::SetInitial, 5), Flag<T>("IsActive", &T::SetIsActive)});
    }
    static std::vector<Plain<T>> Unchecked() { return StoredValues<T, C>(); }
    static std::vector<Conflict> Conflicts() { return Join(StoredConflicts<C>("Initial"), {{"Initial", "IsActive"}}); }
    static std::vector<int> Refused() { return Join(NotInColumn<C>(), {TAG_SalesRepEntityRef, TAG_Name}); }
};

template <class T>
struct HierarchicalAddT {
    using Object = T;
    static constexpr bool kWarns = true;
    static std::vector<Check<T>> Checks() {
        return {TextMax<T>("Name", &T::SetName, 31), Flag<T>("IsActive", &T::SetIsActive)};
    }
    static std::vector<Plain<T>> Unchecked() { return {}; }
    static std::vector<Conflict> Conflicts() { return {{"Name", "IsActive"}}; }
    static std::vector<int> Refused() { return {TAG_FullName, TAG_Sublevel, TAG_ParentRef, TAG_ListID}; }
};

template <class T>
struct HierarchicalRetT {
    using Object = T;
    static constexpr bool kWarns = true;
    static std::vector<Check<T>> Checks() {
        return {TextMax<T>("EditSequence", &T::SetEditSequence, 16), TextMax<T>("Name", &T::SetName, 31),
                TextMax<T>("FullName", &T::SetFullName, 159), Flag<T>("IsActive", &T::SetIsActive),
                Integer<T>("Sublevel", &T::SetSublevel)};
    }
    static std::vector<Plain<T>> Unchecked() { return StoredValues<T, kResult>(); }
    static std::vector<Conflict> Conflicts() {
        return {{"EditSequence", "FullName"}, {"Name", "FullName"}, {"FullName", "IsActive"}, {"IsActive", "Sublevel"}};
    }
    static std::vector<int> Refused() { return {TAG_ParentRef, TAG_MaxReturned, TAG_OpenBalance}; }
};

// The class name is the source of the warning for an unexpected child.
#define ZT_AGGREGATE(Traits, Class, ...)              \
    struct Traits : __VA_ARGS__ {                     \
        static constexpr const char* kClass = #Class; \
    }

ZT_AGGREGATE(StandardTermsAddT, VDNStandardTermsAdd, StandardTermsT<VDNStandardTermsAdd, kInput>);
ZT_AGGREGATE(StandardTermsRetT, VDNStandardTermsRet, StandardTermsT<VDNStandardTermsRet, kResult>);
ZT_AGGREGATE(DateDrivenTermsAddT, VDNDateDrivenTermsAdd, DateDrivenTermsT<VDNDateDrivenTermsAdd, kInput>);
ZT_AGGREGATE(DateDrivenTermsRetT, VDNDateDrivenTermsRet, DateDrivenTermsT<VDNDateDrivenTermsRet, kResult>);
ZT_AGGREGATE(TaxCodeAddT, VDNTaxCodeAdd, TaxCodeT<VDNTaxCodeAdd, kInput>);
ZT_AGGREGATE(TaxCodeModT, VDNTaxCodeMod, TaxCodeT<VDNTaxCodeMod, kModify>);
ZT_AGGREGATE(TaxCodeRetT, VDNTaxCodeRet, TaxCodeT<VDNTaxCodeRet, kResult>);
ZT_AGGREGATE(CurrencyAddT, VDNCurrencyAdd, CurrencyT<VDNCurrencyAdd, kInput>);
ZT_AGGREGATE(CurrencyModT, VDNCurrencyMod, CurrencyT<VDNCurrencyMod, kModify>);
ZT_AGGREGATE(CurrencyRetT, VDNCurrencyRet, CurrencyT<VDNCurrencyRet, kResult>);
ZT_AGGREGATE(SalesRepAddT, VDNSalesRepAdd, SalesRepT<VDNSalesRepAdd, kInput>);
ZT_AGGREGATE(SalesRepModT, VDNSalesRepMod, SalesRepT<VDNSalesRepMod, kModify>);
ZT_AGGREGATE(SalesRepRetT, VDNSalesRepRet, SalesRepT<VDNSalesRepRet, kResult>);
ZT_AGGREGATE(ClassAddT, VDNClassAdd, HierarchicalAddT<VDNClassAdd>);
ZT_AGGREGATE(ClassRetT, VDNClassRet, HierarchicalRetT<VDNClassRet>);
ZT_AGGREGATE(CustomerTypeAddT, VDNCustomerTypeAdd, HierarchicalAddT<VDNCustomerTypeAdd>);
ZT_AGGREGATE(CustomerTypeRetT, VDNCustomerTypeRet, HierarchicalRetT<VDNCustomerTypeRet>);
ZT_AGGREGATE(JobTypeAddT, VDNJobTypeAdd, HierarchicalAddT<VDNJobTypeAdd>);
ZT_AGGREGATE(JobTypeRetT, VDNJobTypeRet, HierarchicalRetT<VDNJobTypeRet>);
ZT_AGGREGATE(VendorTypeAddT, VDNVendorTypeAdd, HierarchicalAddT<VDNVendorTypeAdd>);
ZT_AGGREGATE(VendorTypeRetT, VDNVendorTypeRet, HierarchicalRetT<VDNVendorTypeRet>);

template <class A>
class ListAggregates : public ::testing::Test {};

using AllListAggregates =
    ::testing::Types<AccountAddT, AccountRetT, TaxLineInfoRetT, StandardTermsAddT, StandardTermsRetT,
                     DateDrivenTermsAddT, DateDrivenTermsRetT, TaxCodeAddT, TaxCodeModT, TaxCodeRetT, CurrencyAddT,
                     CurrencyModT, CurrencyRetT, SalesRepAddT, SalesRepModT, SalesRepRetT, ClassAddT, ClassRetT,
                     CustomerTypeAddT, CustomerTypeRetT, JobTypeAddT, JobTypeRetT, VendorTypeAddT, VendorTypeRetT>;
TYPED_TEST_SUITE(ListAggregates, AllListAggregates);

TYPED_TEST(ListAggregates, EveryCheckPassesItsGoodValuesAndFailsItsBadOnesWithItsCode) {
    using T = typename TypeParam::Object;
    for (const Check<T>& c : TypeParam::Checks()) {
        for (const std::string& good : c.good) {
            T object;
            Put(object, c.set, good);
            EXPECT_TRUE(object.IsValid()) << c.element << "=" << good;
            EXPECT_FALSE(Report(object).answered) << c.element;
            if (good.empty()) {
                EXPECT_EQ(Built(object), "begin X|end X") << c.element;  // present but empty: not written
            }
        }
        for (const std::string& bad : c.bad) {
            T object;
            Put(object, c.set, bad);
            EXPECT_FALSE(object.IsValid()) << c.element << "=" << bad;
            Reported r = Report(object);
            EXPECT_TRUE(r.answered);
            EXPECT_EQ(r.code, c.code) << c.element << "=" << bad;
            EXPECT_EQ(r.param1, bad);
            EXPECT_EQ(r.param2, c.element);
            // Once corrected, the object is valid again and reports nothing.
            Put(object, c.set, c.good.front());
            EXPECT_TRUE(object.IsValid()) << c.element;
            EXPECT_FALSE(Report(object).answered) << c.element;
        }
    }
}

TYPED_TEST(ListAggregates, EarlierKindOrEarlierElementIsReported) {
    using T = typename TypeParam::Object;
    const std::vector<Check<T>> checks = TypeParam::Checks();
    auto find = [&](const char* element) -> const Check<T>& {
        for (const Check<T>& c : checks)
            if (std::string(c.element) == element) return c;
        ADD_FAILURE() << "no check for " << element;
        return checks.front();
    };
    for (const Conflict& conflict : TypeParam::Conflicts()) {
        const Check<T>& winner = find(conflict.winner);
        const Check<T>& loser = find(conflict.loser);
        T object;
        Put(object, loser.set, loser.bad.front());
        Put(object, winner.set, winner.bad.front());
        EXPECT_FALSE(object.IsValid());
        Reported r = Report(object);
        EXPECT_EQ(r.code, winner.code) << conflict.winner << " over " << conflict.loser;
        EXPECT_EQ(r.param2, conflict.winner) << conflict.winner << " over " << conflict.loser;
        EXPECT_EQ(r.param1, winner.bad.front());
    }
}

TYPED_TEST(ListAggregates, UncheckedValuesAreKeptAndWrittenAsGiven) {
    using T = typename TypeParam::Object;
    for (const Plain<T>& p : TypeParam::Unchecked()) {
        T object;
        Put(object, p.set, "any text, 1.2.3");
        EXPECT_TRUE(object.IsValid()) << p.element;
        EXPECT_EQ(Built(object), std::string("begin X|elem ") + p.element + "=any text, 1.2.3|end X");
    }
}

TYPED_TEST(ListAggregates, RefusesElementsChildrenAndAttributesItDoesNotHold) {
    using T = typename TypeParam::Object;
    LogCapture log;
    T object;
    zem_string value("x");
    for (int tag : TypeParam::Refused())
        EXPECT_THROW(object.HandleElement(tag, &value), SAXParseHandlerException) << tag;
    EXPECT_THROW(object.HandleAttribute(TAG_requestID, &value), SAXParseHandlerException);
    EXPECT_EQ(object.HandleAggregate(TAG_NameFilter), nullptr);
    if (TypeParam::kWarns) {
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].level, LogLevel::Warn);
        EXPECT_EQ(log.entries[0].source, std::string(TypeParam::kClass) + "::HandleAggregate");
    } else {
        EXPECT_TRUE(log.entries.empty());
    }
    EXPECT_EQ(Built(object), "begin X|end X");
}

TYPED_TEST(ListAggregates, CopyKeepsTheValuesButNotTheStatus) {
    using T = typename TypeParam::Object;
    const Check<T> c = TypeParam::Checks().front();
    T object;
    Put(object, c.set, c.bad.front());
    ASSERT_FALSE(object.IsValid());
    T copy(object);
    T assigned;
    assigned = object;
    for (T* x : {&copy, &assigned}) {
        EXPECT_FALSE(Report(*x).answered);
        EXPECT_EQ(Built(*x), Built(object));
        EXPECT_FALSE(x->IsValid());
        EXPECT_EQ(Report(*x).param2, c.element);
    }
}

// --- add and modify messages -------------------------------------------------

#define ZT_TOP_MESSAGE(Traits, List, Verb, TopTag, OtherTag)                  \
    struct Traits {                                                           \
        using Rq = VDN##List##Verb##Rq;                                       \
        using Rs = VDN##List##Verb##Rs;                                       \
        using Top = VDN##List##Verb;                                          \
        using Ret = VDN##List##Ret;                                           \
        static constexpr const char* kTop = #List #Verb;                      \
        static constexpr const char* kRet = #List "Ret";                      \
        static constexpr int kTopTag = TopTag;                                \
        static constexpr int kOtherTag = OtherTag;                            \
        static Top* Get(const Rq& rq) { return rq.Get##List##Verb(); }        \
        static Top* Create(Rq& rq) { return rq.Create##List##Verb(); }        \
        static void Set(Rq& rq, const Top* top) { rq.Set##List##Verb(top); } \
        static Ret* GetRet(const Rs& rs) { return rs.Get##List##Ret(); }      \
        static Ret* CreateRet(Rs& rs) { return rs.Create##List##Ret(); }      \
        static void SetRet(Rs& rs, const Ret* r) { rs.Set##List##Ret(r); }    \
    }

// The other tag is a neighbour's top element, which this request must not take.
ZT_TOP_MESSAGE(AccountAddMsg, Account, Add, 2, TAG_TaxLineInfoRet);
ZT_TOP_MESSAGE(StandardTermsAddMsg, StandardTerms, Add, 912, TAG_DateDrivenTermsAdd);
ZT_TOP_MESSAGE(DateDrivenTermsAddMsg, DateDrivenTerms, Add, 291, TAG_StandardTermsAdd);
ZT_TOP_MESSAGE(TaxCodeAddMsg, TaxCode, Add, 950, TAG_TaxCodeMod);
ZT_TOP_MESSAGE(TaxCodeModMsg, TaxCode, Mod, 955, TAG_TaxCodeAdd);
ZT_TOP_MESSAGE(CurrencyAddMsg, Currency, Add, 207, TAG_CurrencyMod);
ZT_TOP_MESSAGE(CurrencyModMsg, Currency, Mod, 211, TAG_CurrencyAdd);
ZT_TOP_MESSAGE(SalesRepAddMsg, SalesRep, Add, 874, TAG_SalesRepMod);
ZT_TOP_MESSAGE(SalesRepModMsg, SalesRep, Mod, 878, TAG_SalesRepAdd);
ZT_TOP_MESSAGE(ClassAddMsg, Class, Add, 126, TAG_CustomerTypeAdd);
ZT_TOP_MESSAGE(CustomerTypeAddMsg, CustomerType, Add, 243, TAG_JobTypeAdd);
ZT_TOP_MESSAGE(JobTypeAddMsg, JobType, Add, 620, TAG_VendorTypeAdd);
ZT_TOP_MESSAGE(VendorTypeAddMsg, VendorType, Add, 1083, TAG_ClassAdd);

template <class M>
class TopMessages : public ::testing::Test {};

using AllTopMessages =
    ::testing::Types<AccountAddMsg, StandardTermsAddMsg, DateDrivenTermsAddMsg, TaxCodeAddMsg, TaxCodeModMsg,
                     CurrencyAddMsg, CurrencyModMsg, SalesRepAddMsg, SalesRepModMsg, ClassAddMsg, CustomerTypeAddMsg,
                     JobTypeAddMsg, VendorTypeAddMsg>;
TYPED_TEST_SUITE(TopMessages, AllTopMessages);

TYPED_TEST(TopMessages, RequestHoldsOneTopAndForwardsItsStatus) {
    using M = TypeParam;
    typename M::Rq rq;
    EXPECT_EQ(std::string(rq.GetRqName().c_str()), std::string(M::kTop) + "Rq");
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);

    SAXParseable* first = rq.HandleAggregate(M::kTopTag);
    SAXParseable* second = rq.HandleAggregate(M::kTopTag);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<SAXParseable*>(M::Get(rq)), second);  // the second replaced the first
    EXPECT_EQ(M::Create(rq), M::Get(rq));

    Feed(*second, TAG_IsActive, "maybe");
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.param1, "maybe");
    EXPECT_EQ(r.param2, "IsActive");

    // The failure is the top's, and a copied top starts without a status:
    // the copy holds the value and reports it once validated itself.
    typename M::Rq copy(rq);
    ASSERT_NE(M::Get(copy), nullptr);
    EXPECT_NE(M::Get(copy), M::Get(rq));
    EXPECT_FALSE(Report(copy).answered);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(Report(copy).code, 3010);

    M::Set(rq, nullptr);
    EXPECT_EQ(M::Get(rq), nullptr);
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);
}

TYPED_TEST(TopMessages, RequestRefusesOtherChildrenWithAWarningAndEveryElement) {
    using M = TypeParam;
    LogCapture log;
    typename M::Rq rq;
    EXPECT_EQ(rq.HandleAggregate(M::kOtherTag), nullptr);
    EXPECT_EQ(M::Get(rq), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, std::string("VDN") + M::kTop + "Rq::HandleAggregate");
    zem_string value("x");
    EXPECT_THROW(rq.HandleElement(TAG_Name, &value), SAXParseHandlerException);
    EXPECT_THROW(rq.HandleElement(TAG_IsActive, &value), SAXParseHandlerException);

    zem_string id("17");
    rq.HandleAttribute(TAG_requestID, &id);
    ASSERT_NE(rq.GetRequestID(), nullptr);
    EXPECT_STREQ(rq.GetRequestID()->c_str(), "17");
    EXPECT_THROW(rq.HandleAttribute(TAG_defMacro, &id), SAXParseHandlerException);
}

TYPED_TEST(TopMessages, ResponseBuildsItsOneResultUnderTheResultName) {
    using M = TypeParam;
    typename M::Rq rq;
    typename M::Rs rs(&rq);
    EXPECT_EQ(std::string(rs.GetRsName().c_str()), std::string(M::kTop) + "Rs");
    EXPECT_EQ(Built(rs), "");
    typename M::Ret* ret = M::CreateRet(rs);
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(M::CreateRet(rs), ret);
    EXPECT_EQ(M::GetRet(rs), ret);
    zem_string active("true");
    ret->SetIsActive(&active);
    const std::string name = M::kRet;
    EXPECT_EQ(Built(rs, "ignored"), "begin " + name + "|elem IsActive=true|end " + name);

    typename M::Rs copy(rs);
    EXPECT_NE(M::GetRet(copy), ret);
    EXPECT_EQ(Built(copy), Built(rs));
    M::SetRet(rs, nullptr);
    EXPECT_EQ(Built(rs), "");
    EXPECT_NE(Built(copy), "");
}

// --- list queries ---------------------------------------------------------------

#define ZT_LIST_QUERY(Traits, List)                                                     \
    struct Traits {                                                                     \
        using Rq = VDN##List##QueryRq;                                                  \
        using Rs = VDN##List##QueryRs;                                                  \
        using Ret = VDN##List##Ret;                                                     \
        static constexpr const char* kList = #List;                                     \
        static Ret* CreateRet(Rs& rs) { return rs.Create##List##Ret(); }                \
        static void AddRet(Rs& rs, const Ret& r) { rs.Add##List##Ret(r); }              \
        static int NumRets(const Rs& rs) { return rs.GetNum##List##Rets(); }            \
        static Ret* GetRet(const Rs& rs, int index) { return rs.Get##List##Ret(index); } \
    }

ZT_LIST_QUERY(ClassQuery, Class);
ZT_LIST_QUERY(CustomerTypeQuery, CustomerType);
ZT_LIST_QUERY(JobTypeQuery, JobType);
ZT_LIST_QUERY(VendorTypeQuery, VendorType);
ZT_LIST_QUERY(StandardTermsQuery, StandardTerms);
ZT_LIST_QUERY(DateDrivenTermsQuery, DateDrivenTerms);
ZT_LIST_QUERY(TaxCodeQuery, TaxCode);
ZT_LIST_QUERY(CurrencyQuery, Currency);
ZT_LIST_QUERY(SalesRepQuery, SalesRep);
ZT_LIST_QUERY(AccountQuery, Account);

// The query of both kinds of terms has the request shape, but two result lists.
struct TermsQuery {
    using Rq = VDNTermsQueryRq;
    static constexpr const char* kList = "Terms";
};

template <class Q>
class QueryRequests : public ::testing::Test {};

using AllQueryRequests =
    ::testing::Types<ClassQuery, CustomerTypeQuery, JobTypeQuery, VendorTypeQuery, StandardTermsQuery,
                     DateDrivenTermsQuery, TermsQuery, TaxCodeQuery, CurrencyQuery, SalesRepQuery, AccountQuery>;
TYPED_TEST_SUITE(QueryRequests, AllQueryRequests);

struct QueryCase {
    const char* maxReturned;  // null: absent
    const char* activeStatus;
    int code;
    const char* param1;
    const char* param2;
};

TYPED_TEST(QueryRequests, ChecksMaxReturnedAndActiveStatus) {
    const QueryCase cases[] = {
        {"25", "All", 0, "", ""},
        {"", nullptr, 0, "", ""},
        {"1", "InactiveOnly", 0, "", ""},
        {nullptr, "ActiveOnly", 0, "", ""},
        {"0", nullptr, 3085, "0", "MaxReturned"},
        {"-3", "All", 3085, "-3", "MaxReturned"},
        {"9999999999", nullptr, 3085, "9999999999", "MaxReturned"},
        {nullptr, "Active", 3110, "Active", "ActiveStatus"},
        {nullptr, "", 3110, "", "ActiveStatus"},
        {"0", "Active", 3110, "Active", "ActiveStatus"},  // enumerations before integers
    };
    for (const QueryCase& c : cases) {
        typename TypeParam::Rq rq;
        if (c.maxReturned) Feed(rq, TAG_MaxReturned, c.maxReturned);
        if (c.activeStatus) Feed(rq, TAG_ActiveStatus, c.activeStatus);
        const bool valid = c.code == 0;
        EXPECT_EQ(rq.IsValid(), valid) << c.maxReturned << "/" << c.activeStatus;
        Reported r = Report(rq);
        EXPECT_EQ(r.answered, !valid);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param1, c.param1);
        EXPECT_EQ(r.param2, c.param2);
    }
}

TYPED_TEST(QueryRequests, ReportsItsFiltersAfterItsOwnValues) {
    LogCapture log;
    typename TypeParam::Rq rq;
    EXPECT_EQ(std::string(rq.GetRqName().c_str()), std::string(TypeParam::kList) + "QueryRq");
    rq.HandleAggregate(TAG_NameRangeFilter);
    SAXParseable* filter = rq.HandleAggregate(TAG_NameFilter);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(rq.CreateNameFilter(), filter);
    Feed(*filter, TAG_MatchCriterion, "Like");
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_EQ(r.code, 3110);
    EXPECT_EQ(r.param1, "Like");
    EXPECT_EQ(r.param2, "MatchCriterion");

    Feed(rq, TAG_MaxReturned, "0");
    EXPECT_FALSE(rq.IsValid());
    EXPECT_EQ(Report(rq).param2, "MaxReturned");

    EXPECT_EQ(rq.HandleAggregate(TAG_ParentRef), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].source, std::string("VDN") + TypeParam::kList + "QueryRq::HandleAggregate");
    EXPECT_THROW(Feed(rq, TAG_NameFilter, "x"), SAXParseHandlerException);
}

TYPED_TEST(QueryRequests, SelectionListsKeepDocumentOrderAndAreNeverChecked) {
    typename TypeParam::Rq rq;
    for (const char* id : {"80000001-1", "anything at all", ""}) Feed(rq, TAG_ListID, id);
    rq.HandleElement(TAG_ListID, nullptr);
    const std::string longName = Chars(500, 'f');
    Feed(rq, TAG_FullName, longName.c_str());
    Feed(rq, TAG_FullName, "Bank");
    Feed(rq, TAG_FromModifiedDate, "yesterday");
    EXPECT_EQ(rq.GetNumListIDs(), 3);
    EXPECT_STREQ(rq.GetListID(1)->c_str(), "anything at all");
    EXPECT_STREQ(rq.GetListID(2)->c_str(), "");
    EXPECT_EQ(rq.GetNumFullNames(), 2);
    EXPECT_STREQ(rq.GetFullName(1)->c_str(), "Bank");
    EXPECT_THROW(rq.GetFullName(2), std::out_of_range);
    EXPECT_THROW(rq.GetListID(-1), std::out_of_range);
    EXPECT_TRUE(rq.IsValid());
    EXPECT_FALSE(Report(rq).answered);
}

template <class Q>
class OneListQueries : public ::testing::Test {};

using AllOneListQueries =
    ::testing::Types<ClassQuery, CustomerTypeQuery, JobTypeQuery, VendorTypeQuery, StandardTermsQuery,
                     DateDrivenTermsQuery, TaxCodeQuery, CurrencyQuery, SalesRepQuery, AccountQuery>;
TYPED_TEST_SUITE(OneListQueries, AllOneListQueries);

TYPED_TEST(OneListQueries, ResponseBuildsEveryResultUnderTheResultNameInOrder) {
    using Q = TypeParam;
    typename Q::Rq rq;
    typename Q::Rs rs(&rq);
    EXPECT_EQ(std::string(rs.GetRsName().c_str()), std::string(Q::kList) + "QueryRs");
    EXPECT_EQ(Built(rs), "");
    zem_string first("1"), second("0");
    Q::CreateRet(rs)->SetIsActive(&first);
    typename Q::Ret added;
    added.SetIsActive(&second);
    Q::AddRet(rs, added);
    added.SetIsActive(&first);  // the response holds a copy
    ASSERT_EQ(Q::NumRets(rs), 2);
    EXPECT_STREQ(Q::GetRet(rs, 1)->GetIsActive()->c_str(), "0");
    EXPECT_THROW(Q::GetRet(rs, 2), std::out_of_range);
    const std::string n = std::string(Q::kList) + "Ret";
    const std::string expected =
        "begin " + n + "|elem IsActive=1|end " + n + "|begin " + n + "|elem IsActive=0|end " + n;
    EXPECT_EQ(Built(rs, "ignored"), expected);
    typename Q::Rs copy(rs);
    Q::CreateRet(rs);
    EXPECT_EQ(Built(copy), expected);
}

// --- the account query -------------------------------------------------------------

struct AccountQueryCase {
    const char* label;
    const char* activeStatus;  // null: absent
    const char* maxReturned;
    std::vector<const char*> accountTypes;
    std::vector<const char*> ownerIDs;
    const char* matchCriterion;  // null: no name filter
    int code;
    const char* param1;
    const char* param2;
};

TEST(AccountQuery, ReportsExactlyOneFailureInKindOrder) {
    const char* guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    const AccountQueryCase cases[] = {
        {"nothing at all", nullptr, nullptr, {}, {}, nullptr, 0, "", ""},
        {"every value valid", "All", "10", {"Bank", "Income", "NonPosting"}, {"0", "", guid}, "StartsWith", 0, "", ""},
        {"lower-case GUID digits", nullptr, nullptr, {}, {"{6b29fc40-ca47-1067-b31d-00dd010662da}"}, nullptr, 0, "", ""},
        {"a failing ActiveStatus hides the account types", "Inactive", nullptr, {"Banks"}, {}, nullptr, 3110,
         "Inactive", "ActiveStatus"},
        {"the last failing account type", nullptr, nullptr, {"Bank", "Banks", "Income", "Equities"}, {}, nullptr, 3110,
         "Equities", "AccountType"},
        {"an empty account type entry", nullptr, nullptr, {"Bank", ""}, {}, nullptr, 3110, "", "AccountType"},
        {"two entries in one text", nullptr, nullptr, {"Bank|Equity"}, {}, nullptr, 3110, "Bank|Equity",
         "AccountType"},
        {"enumerations before integers", nullptr, "0", {"Banks"}, {}, nullptr, 3110, "Banks", "AccountType"},
        {"integers before GUIDs", nullptr, "0", {"Bank"}, {"nope"}, nullptr, 3085, "0", "MaxReturned"},
        {"GUIDs before the filters", nullptr, nullptr, {}, {"nope"}, "Like", 3065, "nope", "OwnerID"},
        {"the last failing owner", nullptr, nullptr, {}, {"first", "0", "second"}, nullptr, 3065, "second",
         "OwnerID"},
        {"a GUID without braces", nullptr, nullptr, {}, {"6B29FC40-CA47-1067-B31D-00DD010662DA"}, nullptr, 3065,
         "6B29FC40-CA47-1067-B31D-00DD010662DA", "OwnerID"},
        {"the name filter last", "ActiveOnly", "5", {"Equity"}, {guid}, "Like", 3110, "Like", "MatchCriterion"},
    };
    for (const AccountQueryCase& c : cases) {
        VDNAccountQueryRq rq;
        if (c.activeStatus) Feed(rq, TAG_ActiveStatus, c.activeStatus);
        if (c.maxReturned) Feed(rq, TAG_MaxReturned, c.maxReturned);
        for (const char* type : c.accountTypes) Feed(rq, TAG_AccountType, type);
        for (const char* owner : c.ownerIDs) Feed(rq, TAG_OwnerID, owner);
        if (c.matchCriterion) Feed(*rq.HandleAggregate(TAG_NameFilter), TAG_MatchCriterion, c.matchCriterion);
        EXPECT_EQ(rq.IsValid(), c.code == 0) << c.label;
        Reported r = Report(rq);
        EXPECT_EQ(r.answered, c.code != 0) << c.label;
        EXPECT_EQ(r.code, c.code) << c.label;
        EXPECT_EQ(r.param1, c.param1) << c.label;
        EXPECT_EQ(r.param2, c.param2) << c.label;
    }
}

TEST(AccountQuery, RepeatedSelectionsKeepDocumentOrder) {
    VDNAccountQueryRq rq;
    Feed(rq, TAG_AccountType, "Bank");
    rq.HandleElement(TAG_AccountType, nullptr);  // no value: no entry
    Feed(rq, TAG_OwnerID, "0");
    Feed(rq, TAG_AccountType, "");
    Feed(rq, TAG_AccountType, "Income");
    Feed(rq, TAG_OwnerID, "");
    ASSERT_EQ(rq.GetNumAccountTypes(), 3);
    EXPECT_STREQ(rq.GetAccountType(0)->c_str(), "Bank");
    EXPECT_STREQ(rq.GetAccountType(1)->c_str(), "");
    EXPECT_STREQ(rq.GetAccountType(2)->c_str(), "Income");
    EXPECT_THROW(rq.GetAccountType(3), std::out_of_range);
    EXPECT_EQ(rq.GetNumOwnerIDs(), 2);
    zem_string more("Equity");
    rq.AddAccountType(more);
    EXPECT_EQ(rq.GetNumAccountTypes(), 4);

    VDNAccountQueryRq copy(rq);
    rq.AddOwnerID(more);
    EXPECT_EQ(copy.GetNumOwnerIDs(), 2);
    EXPECT_EQ(copy.GetNumAccountTypes(), 4);
}

// --- accounts -------------------------------------------------------------------

struct AccountAddCase {
    const char* label;
    std::function<void(VDNAccountAdd&)> fill;
    int code;
    const char* param1;
    const char* param2;
};

TEST(AccountAdd, ChildStatusReachesTheRequestAfterTheOwnValues) {
    const std::string currency101 = Chars(101, 'c'), name32 = Chars(32);
    const AccountAddCase cases[] = {
        {"tax code reference of four characters",
         [](VDNAccountAdd& a) { Feed(*a.HandleAggregate(TAG_TaxCodeRef), TAG_FullName, "ABCD"); }, 3070, "ABCD",
         "FullName"},
        {"tax code reference of three characters",
         [](VDNAccountAdd& a) { Feed(*a.HandleAggregate(TAG_TaxCodeRef), TAG_FullName, "ABC"); }, 0, "", ""},
        {"currency reference of 101 characters",
         [&](VDNAccountAdd& a) { Feed(*a.HandleAggregate(TAG_CurrencyRef), TAG_FullName, currency101.c_str()); },
         3070, currency101.c_str(), "FullName"},
        {"a parent reference never fails",
         [](VDNAccountAdd& a) { Feed(*a.CreateParentRef(), TAG_FullName, Chars(500).c_str()); }, 0, "", ""},
        {"own values before children",
         [](VDNAccountAdd& a) {
             Feed(a, TAG_Name, Chars(32).c_str());
             Feed(*a.CreateTaxCodeRef(), TAG_FullName, "ABCD");
         },
         3070, name32.c_str(), "Name"},
        {"children in element order",
         [&](VDNAccountAdd& a) {
             Feed(*a.CreateTaxCodeRef(), TAG_FullName, "ABCD");
             Feed(*a.CreateCurrencyRef(), TAG_FullName, currency101.c_str());
         },
         3070, currency101.c_str(), "FullName"},
    };
    for (const AccountAddCase& c : cases) {
        VDNAccountAddRq rq;
        c.fill(*rq.CreateAccountAdd());
        EXPECT_EQ(rq.IsValid(), c.code == 0) << c.label;
        EXPECT_EQ(rq.GetAccountAdd()->IsValid(), c.code == 0) << c.label;
        Reported r = Report(rq);
        EXPECT_EQ(r.code, c.code) << c.label;
        EXPECT_EQ(r.param1, c.param1) << c.label;
        EXPECT_EQ(r.param2, c.param2) << c.label;
    }
}

TEST(AccountAdd, BuildsValuesAndReferencesInElementOrder) {
    VDNAccountAdd add;
    Feed(*add.HandleAggregate(TAG_TaxCodeRef), TAG_FullName, "S");
    Feed(add, TAG_OpenBalanceDate, "2026-01-31");
    Feed(add, TAG_AccountType, "Bank");
    Feed(*add.HandleAggregate(TAG_ParentRef), TAG_ListID, "80000001-1");
    Feed(add, TAG_Name, "Checking");
    EXPECT_EQ(Built(add, "AccountAdd"),
              "begin AccountAdd|elem Name=Checking|begin ParentRef|elem ListID=80000001-1|end ParentRef|"
              "elem AccountType=Bank|elem OpenBalanceDate=2026-01-31|begin TaxCodeRef|elem FullName=S|"
              "end TaxCodeRef|end AccountAdd");
}

TEST(AccountRet, BuildsInElementOrderWithTheDataExtensionsLast) {
    VDNAccountRet ret;
    Feed(ret, TAG_CashFlowClassification, "Operating");
    Feed(*ret.HandleAggregate(TAG_DataExtRet), TAG_DataExtName, "first");
    Feed(*ret.HandleAggregate(TAG_TaxLineInfoRet), TAG_TaxLineID, "-3");
    ret.CreateTaxCodeRef();
    Feed(*ret.HandleAggregate(TAG_DataExtRet), TAG_DataExtName, "second");
    Feed(ret, TAG_Sublevel, "1");
    Feed(ret, TAG_Name, "Savings");
    EXPECT_EQ(ret.GetNumDataExtRets(), 2);
    EXPECT_TRUE(ret.IsValid());
    EXPECT_EQ(Built(ret, "AccountRet"),
              "begin AccountRet|elem Name=Savings|elem Sublevel=1|begin TaxLineInfoRet|elem TaxLineID=-3|"
              "end TaxLineInfoRet|elem CashFlowClassification=Operating|begin TaxCodeRef|end TaxCodeRef|"
              "begin DataExtRet|elem DataExtName=first|end DataExtRet|begin DataExtRet|elem DataExtName=second|"
              "end DataExtRet|end AccountRet");
    EXPECT_THROW(ret.GetDataExtRet(2), std::out_of_range);

    VDNAccountRet copy(ret);
    ret.CreateDataExtRet();
    EXPECT_EQ(copy.GetNumDataExtRets(), 2);
    EXPECT_STREQ(copy.GetDataExtRet(1)->GetDataExtName()->c_str(), "second");
}

struct AccountRetCase {
    const char* label;
    const char* sublevel;      // null: absent
    const char* taxLineName;   // null: no tax line
    const char* secondExtType; // of the second of two data extensions
    int code;
    const char* param2;
};

TEST(AccountRet, ReportsOwnValuesThenChildrenInElementOrder) {
    const std::string longLine = Chars(257, 't');
    const AccountRetCase cases[] = {
        {"all valid", "2", "Schedule C", "STR255TYPE", 0, ""},
        {"tax line before data extension", nullptr, longLine.c_str(), "STR255", 3070, "TaxLineName"},
        {"data extension with a valid tax line", nullptr, "Schedule C", "STR255", 3110, "DataExtType"},
        {"own values before children", "x", longLine.c_str(), "STR255", 3085, "Sublevel"},
    };
    for (const AccountRetCase& c : cases) {
        VDNAccountRet ret;
        if (c.sublevel) Feed(ret, TAG_Sublevel, c.sublevel);
        if (c.taxLineName) Feed(*ret.CreateTaxLineInfoRet(), TAG_TaxLineName, c.taxLineName);
        Feed(*ret.CreateDataExtRet(), TAG_DataExtType, "INTTYPE");
        Feed(*ret.CreateDataExtRet(), TAG_DataExtType, c.secondExtType);
        EXPECT_EQ(ret.IsValid(), c.code == 0) << c.label;
        Reported r = Report(ret);
        EXPECT_EQ(r.code, c.code) << c.label;
        EXPECT_EQ(r.param2, c.param2) << c.label;
    }
}

// --- terms ----------------------------------------------------------------------

struct TermsOrder {
    // S and D create a standard or a date-driven result, s and d add a copy of
    // one; each result is named after its position in the sequence.
    const char* sequence;
    const char* built;  // the result names in the order that Build writes them
};

std::string Names(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& call : calls) {
        if (call.rfind("elem Name=", 0) != 0) continue;
        if (!out.empty()) out += " ";
        out += call.substr(10);
    }
    return out;
}

TEST(TermsQuery, ResponseBuildsStandardTermsFirstWhateverTheInsertionOrder) {
    const TermsOrder cases[] = {
        {"", ""},
        {"D", "D0"},
        {"DSD", "S1 D0 D2"},
        {"SDSD", "S0 S2 D1 D3"},
        {"ddss", "s2 s3 d0 d1"},
        {"dSsD", "S1 s2 d0 D3"},
    };
    for (const TermsOrder& c : cases) {
        VDNTermsQueryRq rq;
        VDNTermsQueryRs rs(&rq);
        int standards = 0, dated = 0;
        const std::string sequence = c.sequence;
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const zem_string name((std::string(1, sequence[i]) + std::to_string(i)).c_str());
            switch (sequence[i]) {
                case 'S': rs.CreateStandardTermsRet()->SetName(&name); ++standards; break;
                case 'D': rs.CreateDateDrivenTermsRet()->SetName(&name); ++dated; break;
                case 's': {
                    VDNStandardTermsRet r;
                    r.SetName(&name);
                    rs.AddStandardTermsRet(r);
                    ++standards;
                    break;
                }
                default: {
                    VDNDateDrivenTermsRet r;
                    r.SetName(&name);
                    rs.AddDateDrivenTermsRet(r);
                    ++dated;
                }
            }
        }
        EXPECT_EQ(rs.GetNumStandardTermsRets(), standards) << c.sequence;
        EXPECT_EQ(rs.GetNumDateDrivenTermsRets(), dated) << c.sequence;
        RecordingWriter writer;
        rs.Build(zem_string("ignored"), writer);
        EXPECT_EQ(Names(writer.calls), c.built) << c.sequence;
        VDNTermsQueryRs copy(rs);
        RecordingWriter copied;
        copy.Build(zem_string("ignored"), copied);
        EXPECT_EQ(copied.calls, writer.calls) << c.sequence;
    }
}

TEST(TermsQuery, ResponseWritesEachResultWholeUnderItsKind) {
    VDNTermsQueryRq rq;
    VDNTermsQueryRs rs(&rq);
    EXPECT_STREQ(rs.GetRsName().c_str(), "TermsQueryRs");
    Feed(*rs.CreateDateDrivenTermsRet(), TAG_DayOfMonthDue, "15");
    Feed(*rs.CreateStandardTermsRet(), TAG_StdDueDays, "30");
    EXPECT_EQ(Built(rs),
              "begin StandardTermsRet|elem StdDueDays=30|end StandardTermsRet|"
              "begin DateDrivenTermsRet|elem DayOfMonthDue=15|end DateDrivenTermsRet");
    EXPECT_THROW(rs.GetStandardTermsRet(1), std::out_of_range);
    EXPECT_THROW(rs.GetDateDrivenTermsRet(-1), std::out_of_range);
}

// --- the modify aggregates -------------------------------------------------------

template <class T>
void ExpectColumnOrder(int valueTag, const char* valueName) {
    T mod;
    Feed(mod, valueTag, "V");
    Feed(mod, TAG_EditSequence, "E");
    Feed(mod, TAG_ListID, "L");
    EXPECT_EQ(Built(mod, "Mod"),
              std::string("begin Mod|elem ListID=L|elem EditSequence=E|elem ") + valueName + "=V|end Mod");
}

TEST(ModifyAggregates, BuildInColumnOrderWhateverTheParseOrder) {
    ExpectColumnOrder<VDNTaxCodeMod>(TAG_Name, "Name");
    ExpectColumnOrder<VDNCurrencyMod>(TAG_Name, "Name");
    ExpectColumnOrder<VDNSalesRepMod>(TAG_Initial, "Initial");
}

// --- sales representatives and their entity reference ------------------------------

template <class T>
class SalesRepAggregates : public ::testing::Test {};

using AllSalesRepAggregates = ::testing::Types<VDNSalesRepAdd, VDNSalesRepMod, VDNSalesRepRet>;
TYPED_TEST_SUITE(SalesRepAggregates, AllSalesRepAggregates);

struct SalesRepCase {
    const char* initial;     // null: absent
    const char* entityName;  // null: no entity reference
    int code;
    const char* param2;
};

TYPED_TEST(SalesRepAggregates, EntityReferenceIsCheckedAfterTheOwnValues) {
    const std::string fits = Chars(41, 'e'), over = Chars(42, 'e');
    const SalesRepCase cases[] = {
        {"JD", nullptr, 0, ""},
        {"ABCDE", fits.c_str(), 0, ""},
        {nullptr, over.c_str(), 3070, "FullName"},
        {"ABCDEF", over.c_str(), 3070, "Initial"},
    };
    for (const SalesRepCase& c : cases) {
        TypeParam rep;
        if (c.initial) Feed(rep, TAG_Initial, c.initial);
        if (c.entityName) Feed(*rep.HandleAggregate(TAG_SalesRepEntityRef), TAG_FullName, c.entityName);
        EXPECT_EQ(rep.IsValid(), c.code == 0) << c.initial;
        Reported r = Report(rep);
        EXPECT_EQ(r.answered, c.code != 0);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param2, c.param2);
    }
}

TYPED_TEST(SalesRepAggregates, BuildsTheEntityReferenceAfterTheValues) {
    TypeParam rep;
    Feed(*rep.HandleAggregate(TAG_SalesRepEntityRef), TAG_FullName, "replaced");
    Feed(*rep.HandleAggregate(TAG_SalesRepEntityRef), TAG_ListID, "80000005-1");
    Feed(rep, TAG_IsActive, "true");
    Feed(rep, TAG_Initial, "JD");
    EXPECT_EQ(Built(rep),
              "begin X|elem Initial=JD|elem IsActive=true|begin SalesRepEntityRef|elem ListID=80000005-1|"
              "end SalesRepEntityRef|end X");
    TypeParam bare;
    bare.CreateSalesRepEntityRef();
    EXPECT_EQ(Built(bare), "begin X|begin SalesRepEntityRef|end SalesRepEntityRef|end X");
}

TYPED_TEST(SalesRepAggregates, CopyIsDeepAndCarriesNoStatusInItsChild) {
    TypeParam rep;
    Feed(*rep.CreateSalesRepEntityRef(), TAG_FullName, Chars(42).c_str());
    ASSERT_FALSE(rep.IsValid());
    TypeParam copy(rep);
    EXPECT_FALSE(Report(copy).answered);
    EXPECT_FALSE(Report(*copy.GetSalesRepEntityRef()).answered);
    zem_string shorter("Pat");
    copy.GetSalesRepEntityRef()->SetFullName(&shorter);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(std::string(rep.GetSalesRepEntityRef()->GetFullName()->c_str()), Chars(42));
    rep.SetSalesRepEntityRef(nullptr);
    EXPECT_EQ(rep.GetSalesRepEntityRef(), nullptr);
    EXPECT_TRUE(rep.IsValid());
}

TEST(SalesRepMod, EntityReferenceStatusReachesTheRequest) {
    VDNSalesRepModRq rq;
    SAXParseable* mod = rq.HandleAggregate(TAG_SalesRepMod);
    ASSERT_NE(mod, nullptr);
    Feed(*mod->HandleAggregate(TAG_SalesRepEntityRef), TAG_FullName, Chars(42).c_str());
    EXPECT_FALSE(rq.IsValid());
    Reported r = Report(rq);
    EXPECT_EQ(r.code, 3070);
    EXPECT_EQ(r.param1, Chars(42));
    EXPECT_EQ(r.param2, "FullName");
}

// --- the hierarchical named lists -------------------------------------------------------

template <class AddT, class RetT>
struct Hierarchy {
    using Add = AddT;
    using Ret = RetT;
};

template <class H>
class HierarchicalLists : public ::testing::Test {};

using AllHierarchicalLists =
    ::testing::Types<Hierarchy<VDNClassAdd, VDNClassRet>, Hierarchy<VDNCustomerTypeAdd, VDNCustomerTypeRet>,
                     Hierarchy<VDNJobTypeAdd, VDNJobTypeRet>, Hierarchy<VDNVendorTypeAdd, VDNVendorTypeRet>>;
TYPED_TEST_SUITE(HierarchicalLists, AllHierarchicalLists);

TYPED_TEST(HierarchicalLists, InputBuildsItsParentAfterItsValuesAndThatParentNeverFails) {
    typename TypeParam::Add add;
    EXPECT_EQ(Built(add), "begin X|end X");
    Feed(*add.HandleAggregate(TAG_ParentRef), TAG_ListID, "replaced");
    Feed(*add.HandleAggregate(TAG_ParentRef), TAG_FullName, Chars(500, 'p').c_str());
    Feed(add, TAG_IsActive, "1");
    Feed(add, TAG_Name, "Retail");
    EXPECT_TRUE(add.IsValid());
    EXPECT_FALSE(Report(add).answered);
    EXPECT_EQ(Built(add), "begin X|elem Name=Retail|elem IsActive=1|begin ParentRef|elem FullName=" +
                              Chars(500, 'p') + "|end ParentRef|end X");
    add.SetParentRef(nullptr);
    EXPECT_EQ(Built(add), "begin X|elem Name=Retail|elem IsActive=1|end X");
}

TYPED_TEST(HierarchicalLists, ResultBuildsSublevelAfterItsParent) {
    typename TypeParam::Ret ret;
    Feed(ret, TAG_Sublevel, "2");
    Feed(*ret.HandleAggregate(TAG_ParentRef), TAG_FullName, "Retail");
    Feed(ret, TAG_IsActive, "true");
    Feed(ret, TAG_FullName, "Retail:Online");
    Feed(ret, TAG_Name, "Online");
    EXPECT_TRUE(ret.IsValid());
    EXPECT_EQ(Built(ret), "begin X|elem Name=Online|elem FullName=Retail:Online|elem IsActive=true|"
                          "begin ParentRef|elem FullName=Retail|end ParentRef|elem Sublevel=2|end X");
}

}  // namespace
