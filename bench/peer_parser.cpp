/*
 * Reads a message document as a stream and counts its requests and those holding a refused value.
 * Generated parser skeletons call the classes here: value parsers check text, aggregate parsers
 * fill records from it, and request parsers take the finished record, count it and destroy it. A
 * shared Tally links them: a request clears its verdict on starting, value parsers may set it, and
 * the request reads it on ending. A refused value is therefore counted, while an error thrown by
 * the parser ends the whole call. Without the generated parser, only stubs are compiled.
 */
#include "peer_parser.h"

#if defined(ZEMBENCH_PEER_PARSER)

#include "peer_parser-pskel.hxx"

#include <cstring>
#include <utility>

namespace zembench {

namespace {

using zempeer::Address;
using zempeer::Customer;
using zempeer::Group;
using zempeer::Invoice;
using zempeer::ItemInventory;
using zempeer::ItemSales;
using zempeer::Line;
using zempeer::ListQuery;
using zempeer::NameFilter;
using zempeer::NameRange;
using zempeer::Ref;
using zempeer::SalesOrPurchase;
using zempeer::SimpleAdd;

// --- the checks the schema's facets state ----------------------------------------

// Skips at least min and at most max digits; false when there are fewer.
bool Digits(const char*& p, const char* end, std::size_t min, std::size_t max) {
    // The caller's pointer itself moves, so the caller sees where the digits stopped. Reaching max
    // also stops it, even with more digits to come, so a caller that wants the whole text matched
    // must compare p with end afterwards.
    std::size_t n = 0;
    while (p != end && n < max && *p >= '0' && *p <= '9') ++p, ++n;
    return n >= min;
}

// Accepts an optional minus, at least one digit, then optionally a point and a bounded fraction.
// With bounds 2 and 2, "-12.50" passes, "12.5" fails for too few digits and "12.505" fails because
// a digit is left over. A plus sign, an empty text and ".5" are refused.
bool Decimal(const std::string& v, std::size_t minFraction, std::size_t maxFraction) {
    const char* p = v.data();
    const char* end = p + v.size();
    if (p != end && *p == '-') ++p;
    // The text's own length as the maximum means that the integer part has no limit.
    if (!Digits(p, end, 1, v.size())) return false;
    // No point at all is fine only when no fraction is required: "12" is a price but not an
    // amount.
    if (p == end) return minFraction == 0;
    if (*p++ != '.') return false;
    return Digits(p, end, minFraction, maxFraction) && p == end;
}

bool IsAmount(const std::string& v) { return Decimal(v, 2, 2); }
// With a minimum of 0, Decimal lets "12." through, so the trailing point is refused here. back()
// is reached only after Decimal has succeeded, which rules out an empty text.
bool IsPrice(const std::string& v) { return Decimal(v, 0, 5) && v.back() != '.'; }
// One to ten digits without a leading zero, so "0" and "007" are refused. Given eleven digits,
// Digits stops after ten and the final comparison fails. That comparison has to stay last, since
// Digits is what moves p.
bool IsCount(const std::string& v) {
    const char* p = v.data();
    return !v.empty() && v[0] != '0' && Digits(p, p + v.size(), 1, 10) && p == v.data() + v.size();
}

// The accepted spellings are kept as they came: "1" and "true" are not brought to one form.
bool IsBool(const std::string& v) { return v == "true" || v == "false" || v == "1" || v == "0"; }

bool IsActiveStatus(const std::string& v) { return v == "ActiveOnly" || v == "InactiveOnly" || v == "All"; }
bool IsMatchCriterion(const std::string& v) { return v == "StartsWith" || v == "Contains" || v == "EndsWith"; }

// Whether the request being read holds a value its checks refused.
struct Verdict {
    // One flag serves all value parsers. They only ever set it, so a good value after a bad one
    // cannot clear it; Tally::Start does that for the next request.
    bool invalid = false;
};

// A value type: the text as the generated string parser gathers it, checked.
#define ZEMPEER_VALUE(Type, check)                                                   \
    class Type##_pimpl : public virtual Type##_pskel, public ::zemxsp::string_pimpl { \
    public:                                                                          \
        explicit Type##_pimpl(Verdict& verdict) : verdict_(verdict) {}               \
        ::std::string post_##Type() override {                                       \
            ::std::string value = post_string();                                     \
            if (!(check)) verdict_.invalid = true;                                   \
            return value;                                                            \
        }                                                                            \
                                                                                     \
    private:                                                                         \
        Verdict& verdict_;                                                           \
    };

// The check is pasted into the post method, where value is the gathered text. A failed check does
// not throw: the text is still returned and stored, and only the verdict changes. Size counts
// bytes, so 11 pass here and 12 mark the request invalid, and a character encoded in several bytes
// uses up several.
ZEMPEER_VALUE(Text11Type, value.size() <= 11)
ZEMPEER_VALUE(Text13Type, value.size() <= 13)
ZEMPEER_VALUE(Text15Type, value.size() <= 15)
ZEMPEER_VALUE(Text21Type, value.size() <= 21)
ZEMPEER_VALUE(Text25Type, value.size() <= 25)
ZEMPEER_VALUE(Text31Type, value.size() <= 31)
ZEMPEER_VALUE(Text41Type, value.size() <= 41)
ZEMPEER_VALUE(Text99Type, value.size() <= 99)
ZEMPEER_VALUE(Text101Type, value.size() <= 101)
ZEMPEER_VALUE(Text209Type, value.size() <= 209)
ZEMPEER_VALUE(Text4095Type, value.size() <= 4095)
ZEMPEER_VALUE(IdType, true)
ZEMPEER_VALUE(BoolType, IsBool(value))
ZEMPEER_VALUE(AmountType, IsAmount(value))
ZEMPEER_VALUE(PriceType, IsPrice(value))
ZEMPEER_VALUE(QuantityType, IsPrice(value))
ZEMPEER_VALUE(CountType, IsCount(value))
// The protocol holds dates unchecked, so the peer does not check them either.
ZEMPEER_VALUE(DateType, true)
ZEMPEER_VALUE(DateTimeType, true)
ZEMPEER_VALUE(ActiveStatusType, IsActiveStatus(value))
ZEMPEER_VALUE(MatchCriterionType, IsMatchCriterion(value))

#undef ZEMPEER_VALUE

// --- aggregates: each fills its record and hands it to its parent --------------------

#define ZEMPEER_KEEP(Field, Member) \
    void Field(::std::string v) override { record_.Member = std::move(v); }
#define ZEMPEER_KEEP_RECORD(Field, Record, Member) \
    void Field(Record v) override { record_.Member = std::move(v); }

class RefType_pimpl : public virtual RefType_pskel {
public:
    // The same parser object serves one element after another, so each starts from an empty
    // record. Without this, an optional child that is absent could show what an earlier element
    // left behind.
    void pre() override { record_ = Ref(); }
    // These callbacks receive text that its value parser has already checked, and move it into the
    // record.
    ZEMPEER_KEEP(ListID, ListID)
    ZEMPEER_KEEP(FullName, FullName)
    Ref post_RefType() override { return std::move(record_); }

private:
    // Holds the element being read, and is moved out to the parent's callback when the element
    // ends.
    Ref record_;
};

// One instance serves both the billing and the shipping address of a customer. That works because
// the first is handed over before the second begins.
class AddressType_pimpl : public virtual AddressType_pskel {
public:
    void pre() override { record_ = Address(); }
    ZEMPEER_KEEP(Addr1, Addr1)
    ZEMPEER_KEEP(Addr2, Addr2)
    ZEMPEER_KEEP(City, City)
    ZEMPEER_KEEP(County, County)
    ZEMPEER_KEEP(PostalCode, PostalCode)
    ZEMPEER_KEEP(Country, Country)
    Address post_AddressType() override { return std::move(record_); }

private:
    Address record_;
};

class NameFilterType_pimpl : public virtual NameFilterType_pskel {
public:
    void pre() override { record_ = NameFilter(); }
    // The criterion's spelling is judged by its own value parser, so a refused one still lands in
    // the record.
    ZEMPEER_KEEP(MatchCriterion, MatchCriterion)
    ZEMPEER_KEEP(Name, Name)
    NameFilter post_NameFilterType() override { return std::move(record_); }

private:
    NameFilter record_;
};

// Either bound may stay empty; nothing here compares the two or requires both.
class NameRangeFilterType_pimpl : public virtual NameRangeFilterType_pskel {
public:
    void pre() override { record_ = NameRange(); }
    ZEMPEER_KEEP(FromName, FromName)
    ZEMPEER_KEEP(ToName, ToName)
    NameRange post_NameRangeFilterType() override { return std::move(record_); }

private:
    NameRange record_;
};

// The three simple list adds share a record.
#define ZEMPEER_SIMPLE_ADD(Type)                                             \
    class Type##_pimpl : public virtual Type##_pskel {                       \
    public:                                                                  \
        void pre() override { record_ = SimpleAdd(); }                       \
        ZEMPEER_KEEP(Name, Name)                                             \
        ZEMPEER_KEEP(IsActive, IsActive)                                     \
        SimpleAdd post_##Type() override { return std::move(record_); }     \
                                                                             \
    private:                                                                 \
        SimpleAdd record_;                                                   \
    };
// Each use makes a class of its own because the skeletons differ by type, while the limit on the
// name is set later, when Parsers wires in a text parser.
ZEMPEER_SIMPLE_ADD(PaymentMethodAddType)
ZEMPEER_SIMPLE_ADD(ShipMethodAddType)
ZEMPEER_SIMPLE_ADD(CustomerMsgAddType)
#undef ZEMPEER_SIMPLE_ADD

class CustomerAddType_pimpl : public virtual CustomerAddType_pskel {
public:
    // Clears the nested addresses and the terms reference along with the plain values.
    void pre() override { record_ = Customer(); }
    ZEMPEER_KEEP(Name, Name)
    ZEMPEER_KEEP(IsActive, IsActive)
    ZEMPEER_KEEP(CompanyName, CompanyName)
    ZEMPEER_KEEP(FirstName, FirstName)
    ZEMPEER_KEEP(LastName, LastName)
    ZEMPEER_KEEP_RECORD(BillAddress, Address, BillAddress)
    ZEMPEER_KEEP_RECORD(ShipAddress, Address, ShipAddress)
    ZEMPEER_KEEP(Phone, Phone)
    ZEMPEER_KEEP_RECORD(TermsRef, Ref, TermsRef)
    ZEMPEER_KEEP(OpenBalance, OpenBalance)
    ZEMPEER_KEEP(OpenBalanceDate, OpenBalanceDate)
    ZEMPEER_KEEP(AccountNumber, AccountNumber)
    ZEMPEER_KEEP(CreditLimit, CreditLimit)
    Customer post_CustomerAddType() override { return std::move(record_); }

private:
    Customer record_;
};

// The account reference arrives as a finished record from the reference parser, after its own post
// method has run.
class SalesOrPurchaseType_pimpl : public virtual SalesOrPurchaseType_pskel {
public:
    void pre() override { record_ = SalesOrPurchase(); }
    ZEMPEER_KEEP(Desc, Desc)
    ZEMPEER_KEEP(Price, Price)
    ZEMPEER_KEEP_RECORD(AccountRef, Ref, AccountRef)
    SalesOrPurchase post_SalesOrPurchaseType() override { return std::move(record_); }

private:
    SalesOrPurchase record_;
};

class ItemSalesAddType_pimpl : public virtual ItemSalesAddType_pskel {
public:
    void pre() override { record_ = ItemSales(); }
    // The record type for SalesOrPurchase is written with its namespace because, inside this
    // class, the bare name means the callback. The value goes into the member Sales.
    ZEMPEER_KEEP(Name, Name)
    ZEMPEER_KEEP(IsActive, IsActive)
    ZEMPEER_KEEP_RECORD(SalesOrPurchase, zempeer::SalesOrPurchase, Sales)
    ItemSales post_ItemSalesAddType() override { return std::move(record_); }

private:
    ItemSales record_;
};

class ItemInventoryAddType_pimpl : public virtual ItemInventoryAddType_pskel {
public:
    // Three account references pass through the one reference parser in turn, so each must be
    // moved into its own member here before the next starts.
    void pre() override { record_ = ItemInventory(); }
    ZEMPEER_KEEP(Name, Name)
    ZEMPEER_KEEP(IsActive, IsActive)
    ZEMPEER_KEEP(SalesDesc, SalesDesc)
    ZEMPEER_KEEP(SalesPrice, SalesPrice)
    ZEMPEER_KEEP_RECORD(IncomeAccountRef, Ref, IncomeAccountRef)
    ZEMPEER_KEEP(PurchaseDesc, PurchaseDesc)
    ZEMPEER_KEEP(PurchaseCost, PurchaseCost)
    ZEMPEER_KEEP_RECORD(COGSAccountRef, Ref, COGSAccountRef)
    ZEMPEER_KEEP_RECORD(AssetAccountRef, Ref, AssetAccountRef)
    ZEMPEER_KEEP(ReorderPoint, ReorderPoint)
    ZEMPEER_KEEP(QuantityOnHand, QuantityOnHand)
    ItemInventory post_ItemInventoryAddType() override { return std::move(record_); }

private:
    ItemInventory record_;
};

// Collects one invoice line. The parser is reused for each line of an invoice, and the finished
// record is appended to the invoice's list.
class InvoiceLineAddType_pimpl : public virtual InvoiceLineAddType_pskel {
public:
    void pre() override { record_ = Line(); }
    ZEMPEER_KEEP_RECORD(ItemRef, Ref, ItemRef)
    ZEMPEER_KEEP(Desc, Desc)
    ZEMPEER_KEEP(Quantity, Quantity)
    ZEMPEER_KEEP(Rate, Rate)
    ZEMPEER_KEEP(Amount, Amount)
    Line post_InvoiceLineAddType() override { return std::move(record_); }

private:
    Line record_;
};

// Collects one group line, which has only an item group reference and a quantity.
class InvoiceLineGroupAddType_pimpl : public virtual InvoiceLineGroupAddType_pskel {
public:
    void pre() override { record_ = Group(); }
    ZEMPEER_KEEP_RECORD(ItemGroupRef, Ref, ItemGroupRef)
    ZEMPEER_KEEP(Quantity, Quantity)
    Group post_InvoiceLineGroupAddType() override { return std::move(record_); }

private:
    Group record_;
};

class InvoiceAddType_pimpl : public virtual InvoiceAddType_pskel {
public:
    // Also empties the two lists, so lines of the previous invoice cannot run on into this one.
    void pre() override { record_ = Invoice(); }
    // The attribute comes by const reference and is copied, unlike the element values, which come
    // by value and are moved.
    void defMacro(const ::std::string& v) override { record_.DefMacro = v; }
    ZEMPEER_KEEP_RECORD(CustomerRef, Ref, CustomerRef)
    ZEMPEER_KEEP(TxnDate, TxnDate)
    ZEMPEER_KEEP(RefNumber, RefNumber)
    ZEMPEER_KEEP(Memo, Memo)
    void InvoiceLineAdd(Line v) override { record_.Lines.push_back(std::move(v)); }
    // Lines and groups go to separate lists. Each list keeps document order, but how the two were
    // interleaved is not recorded.
    void InvoiceLineGroupAdd(Group v) override { record_.Groups.push_back(std::move(v)); }
    Invoice post_InvoiceAddType() override { return std::move(record_); }

private:
    Invoice record_;
};

#undef ZEMPEER_KEEP
#undef ZEMPEER_KEEP_RECORD

// --- requests: each starts a verdict, keeps its record until it ends, then drops it --

struct Tally {
    // Value parsers hold a reference to this verdict and request parsers to the whole tally, so
    // both see the same flag.
    Verdict verdict;
    StreamPeerCount count;

    // Leaves the counts alone, since they run over the whole document.
    void Start() { verdict.invalid = false; }
    template <class Record>
    void End(Record&& record) {
        // Taking the record into a local destroys its strings when End returns, so memory does not
        // grow with the number of requests. Callers must pass an rvalue: for an lvalue, Record
        // would deduce to a reference and nothing would be dropped.
        Record dropped(std::forward<Record>(record));
        ++count.requests;
        // Counts requests, not values: a request with three refused values adds 1 to requests and
        // 1 to invalid.
        if (verdict.invalid) ++count.invalid;
    }
};

// Pairs a request's attribute with its content, so that both live and are dropped together.
template <class Record>
struct Request {
    std::string requestID;
    Record record;
};

#define ZEMPEER_REQUEST(Type, Element, Record)                                      \
    class Type##_pimpl : public virtual Type##_pskel {                              \
    public:                                                                         \
        explicit Type##_pimpl(Tally& tally) : tally_(tally) {}                      \
        void pre() override {                                                       \
            tally_.Start();                                                         \
            request_ = Request<Record>();                                           \
        }                                                                           \
        void requestID(const ::std::string& v) override { request_.requestID = v; } \
        void Element(Record v) override { request_.record = std::move(v); }         \
        void post_##Type() override { tally_.End(std::move(request_)); }            \
                                                                                    \
    private:                                                                        \
        Tally& tally_;                                                              \
        Request<Record> request_;                                                   \
    };
// For each request, pre clears the verdict before a value is read, the callbacks store the
// attribute and the record, and post hands both to the tally. Clearing any later would lose a
// refusal already noted.
ZEMPEER_REQUEST(PaymentMethodAddRqType, PaymentMethodAdd, SimpleAdd)
ZEMPEER_REQUEST(ShipMethodAddRqType, ShipMethodAdd, SimpleAdd)
ZEMPEER_REQUEST(CustomerMsgAddRqType, CustomerMsgAdd, SimpleAdd)
ZEMPEER_REQUEST(CustomerAddRqType, CustomerAdd, Customer)
ZEMPEER_REQUEST(ItemServiceAddRqType, ItemServiceAdd, ItemSales)
ZEMPEER_REQUEST(ItemNonInventoryAddRqType, ItemNonInventoryAdd, ItemSales)
ZEMPEER_REQUEST(ItemInventoryAddRqType, ItemInventoryAdd, ItemInventory)
ZEMPEER_REQUEST(InvoiceAddRqType, InvoiceAdd, Invoice)
#undef ZEMPEER_REQUEST

class ListQueryRqType_pimpl : public virtual ListQueryRqType_pskel {
public:
    // Written out by hand because a query has many direct children, where the macro handles
    // requests with a single content element.
    explicit ListQueryRqType_pimpl(Tally& tally) : tally_(tally) {}
    void pre() override {
        tally_.Start();
        request_ = Request<ListQuery>();
    }
    void requestID(const ::std::string& v) override { request_.requestID = v; }
    // ListID and FullName may repeat, so they are appended. The single values below are assigned,
    // so a later one would replace an earlier one.
    void ListID(::std::string v) override { request_.record.ListIDs.push_back(std::move(v)); }
    void FullName(::std::string v) override { request_.record.FullNames.push_back(std::move(v)); }
    void MaxReturned(::std::string v) override { request_.record.MaxReturned = std::move(v); }
    void ActiveStatus(::std::string v) override { request_.record.ActiveStatus = std::move(v); }
    void FromModifiedDate(::std::string v) override { request_.record.FromModifiedDate = std::move(v); }
    void ToModifiedDate(::std::string v) override { request_.record.ToModifiedDate = std::move(v); }
    // The parameter type needs its namespace, as the method's own name hides the record type
    // inside the class.
    void NameFilter(zempeer::NameFilter v) override { request_.record.Filter = std::move(v); }
    void NameRangeFilter(NameRange v) override { request_.record.Range = std::move(v); }
    // Moving the request out passes its lists and strings on without copying; pre puts a fresh one
    // in place for the next query.
    void post_ListQueryRqType() override { tally_.End(std::move(request_)); }

private:
    Tally& tally_;
    Request<ListQuery> request_;
};

// Adds nothing to the skeleton: the requests report to the tally themselves, so the root has no
// result to gather.
class MsgsRqType_pimpl : public virtual MsgsRqType_pskel {};

// The whole parser, wired once and reused for every document, as a host
// reading message set after message set would.
struct Parsers {
    // Declared first, so that it is constructed before and destroyed after the parsers that refer
    // to it. Those references also tie the parsers to this very object.
    Tally tally;
    // One parser per length limit is enough for all elements with that limit, since a value is
    // passed on as soon as its element ends.
    Text11Type_pimpl text11{tally.verdict};
    Text13Type_pimpl text13{tally.verdict};
    Text15Type_pimpl text15{tally.verdict};
    Text21Type_pimpl text21{tally.verdict};
    Text25Type_pimpl text25{tally.verdict};
    Text31Type_pimpl text31{tally.verdict};
    Text41Type_pimpl text41{tally.verdict};
    Text99Type_pimpl text99{tally.verdict};
    Text101Type_pimpl text101{tally.verdict};
    Text209Type_pimpl text209{tally.verdict};
    Text4095Type_pimpl text4095{tally.verdict};
    // Identifiers have no check, so they cannot make a request invalid.
    IdType_pimpl id{tally.verdict};
    BoolType_pimpl boolean{tally.verdict};
    AmountType_pimpl amount{tally.verdict};
    PriceType_pimpl price{tally.verdict};
    QuantityType_pimpl quantity{tally.verdict};
    CountType_pimpl count{tally.verdict};
    DateType_pimpl date{tally.verdict};
    DateTimeType_pimpl dateTime{tally.verdict};
    ActiveStatusType_pimpl activeStatus{tally.verdict};
    MatchCriterionType_pimpl matchCriterion{tally.verdict};
    ::zemxsp::string_pimpl attribute;

    // The aggregate parsers take no verdict, because their values were judged before reaching
    // them.
    RefType_pimpl ref;
    AddressType_pimpl address;
    NameFilterType_pimpl nameFilter;
    NameRangeFilterType_pimpl nameRange;
    PaymentMethodAddType_pimpl paymentMethodAdd;
    ShipMethodAddType_pimpl shipMethodAdd;
    CustomerMsgAddType_pimpl customerMsgAdd;
    CustomerAddType_pimpl customerAdd;
    SalesOrPurchaseType_pimpl salesOrPurchase;
    ItemSalesAddType_pimpl itemSalesAdd;
    ItemInventoryAddType_pimpl itemInventoryAdd;
    InvoiceLineAddType_pimpl line;
    InvoiceLineGroupAddType_pimpl group;
    InvoiceAddType_pimpl invoiceAdd;

    // The request parsers need the whole tally, as they clear the verdict and add to the counts.
    PaymentMethodAddRqType_pimpl paymentMethodAddRq{tally};
    ShipMethodAddRqType_pimpl shipMethodAddRq{tally};
    CustomerMsgAddRqType_pimpl customerMsgAddRq{tally};
    ListQueryRqType_pimpl listQueryRq{tally};
    CustomerAddRqType_pimpl customerAddRq{tally};
    ItemServiceAddRqType_pimpl itemServiceAddRq{tally};
    ItemNonInventoryAddRqType_pimpl itemNonInventoryAddRq{tally};
    ItemInventoryAddRqType_pimpl itemInventoryAddRq{tally};
    InvoiceAddRqType_pimpl invoiceAddRq{tally};
    MsgsRqType_pimpl root;

    // Connects each element to the parser for its content. The connections refer to members of
    // this same object, so they last as long as it does. The limit on an element is decided here,
    // by which value parser it is given.
    Parsers() {
        ref.ListID_parser(id);
        ref.FullName_parser(text209);
        address.Addr1_parser(text41);
        address.Addr2_parser(text41);
        address.City_parser(text31);
        address.County_parser(text21);
        address.PostalCode_parser(text13);
        address.Country_parser(text31);
        nameFilter.MatchCriterion_parser(matchCriterion);
        nameFilter.Name_parser(text209);
        nameRange.FromName_parser(text209);
        nameRange.ToName_parser(text209);
        // The arguments are the parsers for the name and for the active flag, in that order. The
        // name limit is what differs: 31 for payment methods, 15 for shipping methods and 101 for
        // customer messages.
        paymentMethodAdd.parsers(text31, boolean);
        shipMethodAdd.parsers(text15, boolean);
        customerMsgAdd.parsers(text101, boolean);

        customerAdd.Name_parser(text41);
        customerAdd.IsActive_parser(boolean);
        customerAdd.CompanyName_parser(text41);
        customerAdd.FirstName_parser(text25);
        customerAdd.LastName_parser(text25);
        // Both addresses share one parser, and so the same limits.
        customerAdd.BillAddress_parser(address);
        customerAdd.ShipAddress_parser(address);
        customerAdd.Phone_parser(text21);
        customerAdd.TermsRef_parser(ref);
        // Amounts need exactly two decimals: "100.00" is accepted, while "100" marks the
        // customer's request invalid.
        customerAdd.OpenBalance_parser(amount);
        customerAdd.OpenBalanceDate_parser(date);
        customerAdd.AccountNumber_parser(text99);
        customerAdd.CreditLimit_parser(amount);

        salesOrPurchase.Desc_parser(text4095);
        salesOrPurchase.Price_parser(price);
        salesOrPurchase.AccountRef_parser(ref);
        itemSalesAdd.Name_parser(text31);
        itemSalesAdd.IsActive_parser(boolean);
        // Nests three deep: the reference ends first, then the sales record that holds it, then
        // the item.
        itemSalesAdd.SalesOrPurchase_parser(salesOrPurchase);
        itemInventoryAdd.Name_parser(text31);
        itemInventoryAdd.IsActive_parser(boolean);
        itemInventoryAdd.SalesDesc_parser(text4095);
        itemInventoryAdd.SalesPrice_parser(price);
        itemInventoryAdd.IncomeAccountRef_parser(ref);
        itemInventoryAdd.PurchaseDesc_parser(text4095);
        itemInventoryAdd.PurchaseCost_parser(price);
        itemInventoryAdd.COGSAccountRef_parser(ref);
        itemInventoryAdd.AssetAccountRef_parser(ref);
        // Quantities follow the price rule, so "-3" and "2.5" pass and a fraction may have up to
        // five digits.
        itemInventoryAdd.ReorderPoint_parser(quantity);
        itemInventoryAdd.QuantityOnHand_parser(quantity);

        line.ItemRef_parser(ref);
        line.Desc_parser(text4095);
        line.Quantity_parser(quantity);
        // Rate and amount differ in precision: "1.23456" is accepted as a rate but refused as an
        // amount, which wants "1.23".
        line.Rate_parser(price);
        line.Amount_parser(amount);
        group.ItemGroupRef_parser(ref);
        group.Quantity_parser(quantity);
        invoiceAdd.CustomerRef_parser(ref);
        invoiceAdd.TxnDate_parser(date);
        invoiceAdd.RefNumber_parser(text11);
        invoiceAdd.Memo_parser(text4095);
        // A single line parser handles any number of lines, since each is moved into the invoice's
        // list as it ends.
        invoiceAdd.InvoiceLineAdd_parser(line);
        invoiceAdd.InvoiceLineGroupAdd_parser(group);
        // The attribute parser is the plain string parser without a verdict, so neither this
        // attribute nor a requestID can make a request invalid.
        invoiceAdd.defMacro_parser(attribute);

        // Content parser first, attribute parser second, as for the other requests below.
        paymentMethodAddRq.parsers(paymentMethodAdd, attribute);
        shipMethodAddRq.parsers(shipMethodAdd, attribute);
        customerMsgAddRq.parsers(customerMsgAdd, attribute);
        customerAddRq.parsers(customerAdd, attribute);
        // Service and non-inventory items share one content parser and differ only in the request
        // around it.
        itemServiceAddRq.parsers(itemSalesAdd, attribute);
        itemNonInventoryAddRq.parsers(itemSalesAdd, attribute);
        itemInventoryAddRq.parsers(itemInventoryAdd, attribute);
        invoiceAddRq.parsers(invoiceAdd, attribute);

        listQueryRq.ListID_parser(id);
        listQueryRq.FullName_parser(text209);
        // The only element given the count check, so "0" here marks the query invalid.
        listQueryRq.MaxReturned_parser(count);
        listQueryRq.ActiveStatus_parser(activeStatus);
        // Both modification dates are kept as text without a check.
        listQueryRq.FromModifiedDate_parser(dateTime);
        listQueryRq.ToModifiedDate_parser(dateTime);
        listQueryRq.NameFilter_parser(nameFilter);
        listQueryRq.NameRangeFilter_parser(nameRange);
        listQueryRq.requestID_parser(attribute);

        root.PaymentMethodAddRq_parser(paymentMethodAddRq);
        root.ShipMethodAddRq_parser(shipMethodAddRq);
        root.CustomerMsgAddRq_parser(customerMsgAddRq);
        // All three query elements lead to the same parser. The record does not note which kind it
        // was, and the tally counts them alike.
        root.PaymentMethodQueryRq_parser(listQueryRq);
        root.ShipMethodQueryRq_parser(listQueryRq);
        root.CustomerMsgQueryRq_parser(listQueryRq);
        root.CustomerAddRq_parser(customerAddRq);
        root.ItemServiceAddRq_parser(itemServiceAddRq);
        root.ItemNonInventoryAddRq_parser(itemNonInventoryAddRq);
        root.ItemInventoryAddRq_parser(itemInventoryAddRq);
        root.InvoiceAddRq_parser(invoiceAddRq);
    }
};

}  // namespace

bool StreamPeerAvailable() { return true; }

StreamPeerCount StreamPeer(const std::string& xml) {
    // Built and wired on the first call, which bears that cost, and kept until the program ends.
    // Since all calls share it, one must finish before another begins.
    static Parsers parsers;
    // The tally outlives the call, so without this a document of 10 requests read twice would
    // answer 10 and then 20.
    parsers.tally.count = StreamPeerCount();
    ::zemxsp::document document(parsers.root, "VDXMLMsgsRq");
    // The document object drives only what lies inside the root, so the root's own pre and post
    // are called by hand around the parse.
    parsers.root.pre();
    // The text is passed as one block, and true marks it as the last, so an unfinished document is
    // reported as an error.
    document.parse(xml.data(), xml.size(), true);
    parsers.root.post_MsgsRqType();
    return parsers.tally.count;
}

}  // namespace zembench

#else

#include <stdexcept>

namespace zembench {

bool StreamPeerAvailable() { return false; }
// Throwing keeps a caller who skipped the availability check from taking a zero count for a
// result.
StreamPeerCount StreamPeer(const std::string&) { throw std::logic_error("the streaming peer was not built"); }

}  // namespace zembench

#endif
