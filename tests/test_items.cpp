// The item kinds: their two bases, the add, modify and query messages, the
// details and lines they hold, the item query across all kinds and the
// payroll items.

#include "capture.h"

#include <zemmorlax/framework.h>
#include <zemmorlax/items.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using zemtest::AssertCapture;
using zemtest::LogCapture;
using zemtest::Built;
using zemtest::RecordingWriter;
using zemtest::Repeat;
using zemtest::Report;
using zemtest::Reported;

namespace {

// Repeats one character n times, which is how the tables below land exactly on a length limit and
// one past it: Text('n', 31) passes a Name check and Text('n', 32) fails it. The cast turns the
// int into the unsigned length the string constructor takes, so n must not be negative; a negative
// count would become an enormous length and throw.
std::string Text(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }




// Every entry recorded by an AssertCapture is the placeholders' "false".
bool OnlyPlaceholderAsserts(const AssertCapture& asserts) {
    // One entry with other text is enough to answer false, so an unrelated assert that fires
    // beside a placeholder's is not excused.
    for (const std::string& e : asserts.expressions)
        if (e != "false") return false;
    // With nothing recorded the loop above passes without comparing anything, so the empty case is
    // turned into false here. Without it a slot that quietly does nothing would count as one that
    // asserted.
    return !asserts.expressions.empty();
}

// =============================================================================
// The bases, through base pointers
// =============================================================================

enum : unsigned {
    // Each kind owns one bit, so a set of kinds is the OR of their bits and membership is a single
    // AND. The values run from 1 for this one to 512 for kGroup.
    kService = 1u << 0,
    kNonInventory = 1u << 1,
    kOtherCharge = 1u << 2,
    kInventory = 1u << 3,
    kAssembly = 1u << 4,
    kFixedAsset = 1u << 5,
    kSubtotal = 1u << 6,
    kDiscount = 1u << 7,
    kPayment = 1u << 8,
    kGroup = 1u << 9,
    // Ten kinds use bits 0 to 9, and 1024 - 1 = 1023 sets exactly those. An eleventh kind would
    // take bit 10 and need this shift raised to 11; otherwise the kAll rows would expect it to
    // assert on Name and IsActive.
    kAll = (1u << 10) - 1,
    // 1 + 2 + 4 = 7: the three kinds whose price details sit in the SalesOrPurchase and
    // SalesAndPurchase children rather than in fields of their own.
    kSalesKinds = kService | kNonInventory | kOtherCharge,
    // 8 + 16 = 24: the two kinds that carry quantities on hand and the COGS, asset and vendor
    // references directly.
    kStocked = kInventory | kAssembly,
};

// Makes a default item of class T and hands it out as its base B. The result is deleted through B,
// so B needs a virtual destructor. Each instantiation is an ordinary function, which lets a table
// row store its address.
template <class T, class B>
std::unique_ptr<B> New() {
    // The conversion from T* to B* happens here, so a class listed with the wrong base does not
    // compile.
    return std::unique_ptr<B>(new T);
}

// One item kind as the base tests see it: the text its message names are made of, its bit in the
// slot masks, and a factory for each of its two forms. It holds factories and not objects because
// every check needs an empty item that no earlier check has filled.
struct ItemKind {
    // The part between "Item" and "Add" or "Mod": "Service" stands for ItemServiceAdd and
    // ItemServiceMod. It has to match what GetID answers, since a test below joins the pieces and
    // compares.
    const char* stem;
    unsigned bit;
    // Both factories have the same shape apart from the base, so a caller can choose the form by
    // passing a pointer to this member or to the next, as CheckSlots is given.
    std::unique_ptr<VDNItemBaseAdd> (*add)();
    std::unique_ptr<VDNItemBaseMod> (*mod)();
};

// Fills a row from a pair of classes, so the add and modify classes of a kind are named side by
// side. The stem is written out by hand and kept as a pointer, so it has to be a literal or other
// text that lives as long as the row.
template <class Add, class Mod>
ItemKind Kind(const char* stem, unsigned bit) {
    return ItemKind{stem, bit, &New<Add, VDNItemBaseAdd>, &New<Mod, VDNItemBaseMod>};
}

// Built on the first call and shared by the base tests afterwards. A kind left out of this list is
// skipped by every loop over it, and no test would notice.
const std::vector<ItemKind>& Kinds() {
    // Each row ties a class pair to its own bit. Two rows with the same bit would make one kind be
    // judged by the other's masks. The order of the rows affects only the order of failure
    // messages.
    static const std::vector<ItemKind> kinds = {
        Kind<VDNItemServiceAdd, VDNItemServiceMod>("Service", kService),
        Kind<VDNItemNonInventoryAdd, VDNItemNonInventoryMod>("NonInventory", kNonInventory),
        Kind<VDNItemOtherChargeAdd, VDNItemOtherChargeMod>("OtherCharge", kOtherCharge),
        Kind<VDNItemInventoryAdd, VDNItemInventoryMod>("Inventory", kInventory),
        Kind<VDNItemInventoryAssemblyAdd, VDNItemInventoryAssemblyMod>("InventoryAssembly", kAssembly),
        Kind<VDNItemFixedAssetAdd, VDNItemFixedAssetMod>("FixedAsset", kFixedAsset),
        Kind<VDNItemSubtotalAdd, VDNItemSubtotalMod>("Subtotal", kSubtotal),
        Kind<VDNItemDiscountAdd, VDNItemDiscountMod>("Discount", kDiscount),
        Kind<VDNItemPaymentAdd, VDNItemPaymentMod>("Payment", kPayment),
        Kind<VDNItemGroupAdd, VDNItemGroupMod>("Group", kGroup),
    };
    return kinds;
}

// One virtual accessor of a base, the kinds that implement it, and a use of
// it that answers whether the accessor did its work.
template <class B>
struct SlotRow {
    // Text for failure messages only. The suffixes "(single)" and "list" tell apart accessors that
    // share a name but differ in shape.
    const char* slot;
    // The OR of the bits of the kinds that implement the slot. A kind outside the mask is not
    // ignored: it is required to assert and to answer the placeholder.
    unsigned kinds;
    // Hides whether the accessor deals in a text, a child or a list, so that all of them fit in
    // one vector. It answers true only when the value really arrived, which a placeholder must
    // never achieve.
    std::function<bool(B&)> use;
};

// Turns a getter and setter pair for a text into a slot check. The member pointers name the base's
// functions, but a call through them still dispatches virtually, so the kind's override runs where
// there is one and the base's placeholder otherwise.
template <class B>
std::function<bool(B&)> TextSlot(zem_string* (B::*get)() const, void (B::*set)(const zem_string*)) {
    // The member pointers are captured by value because the lambda lives in a static table long
    // after this function has returned.
    return [get, set](B& item) {
        // The same text goes into every text slot, flags and dates included. That works because
        // storing does not validate, and CheckSlots never asks IsValid.
        zem_string value("7");
        (item.*set)(&value);
        zem_string* got = (item.*get)();
        // Three things must hold. A null is the placeholder's answer; the address of value would
        // mean that the item kept the caller's pointer, which dangles as soon as this lambda
        // returns; and the text must have survived the copy.
        return got != nullptr && got != &value && std::string(got->c_str()) == "7";
    };
}

// The same idea as TextSlot for a child aggregate. The child is default constructed and has no
// content to compare, so the proof is a child that exists and is a different object from the one
// handed in.
template <class B, class C>
std::function<bool(B&)> ChildSlot(C* (B::*get)() const, void (B::*set)(const C*)) {
    return [get, set](B& item) {
        // This child dies at the end of the lambda while the item lives on, so the item has to
        // hold a copy of its own.
        C child;
        (item.*set)(&child);
        C* got = (item.*get)();
        return got != nullptr && got != &child;
    };
}

// For the Create accessors a non-null answer is the whole check. The pointer is not deleted here,
// because the item keeps what it creates: the tax code test below gets the same pointer back from
// the getters.
template <class B, class C>
std::function<bool(B&)> CreateSlot(C* (B::*create)()) {
    return [create](B& item) { return (item.*create)() != nullptr; };
}

// Adds one entry to a list and reads it back by index. It expects the count to be exactly 1
// afterwards, so it is only meaningful on an item whose list was empty, which is why every check
// gets a new item.
template <class B, class C>
std::function<bool(B&)> ListSlot(int (B::*count)() const, C* (B::*at)(int) const, void (B::*add)(const C&)) {
    return [count, at, add](B& item) {
        // Passed by reference and destroyed with the lambda, so entry 0 must be a copy at another
        // address.
        C entry;
        (item.*add)(entry);
        // The count is asked first on purpose. In a kind without the list the placeholder answers
        // 0, the comparison fails, and the && stops before index 0 is asked for.
        return (item.*count)() == 1 && (item.*at)(0) != nullptr && (item.*at)(0) != &entry;
    };
}

using A = VDNItemBaseAdd;
using M = VDNItemBaseMod;

// The add base's slots and the kinds that implement them.
const std::vector<SlotRow<A>>& AddSlots() {
    // CreateTaxCodeRef is implemented by six kinds, but the getter and setter for a single tax
    // code only by the discount. The other five keep a list of tax codes, and the add base has no
    // slots for that list, so their entries are read through the item's own class. A new virtual
    // accessor on the base needs a row here, with every kind that overrides it in the mask.
    static const std::vector<SlotRow<A>> rows = {
        {"CreateParentRef", kSalesKinds | kStocked | kDiscount, CreateSlot(&A::CreateParentRef)},
        {"CreateTaxCodeRef", kSalesKinds | kStocked | kDiscount, CreateSlot(&A::CreateTaxCodeRef)},
        {"CreateAccountRef", kDiscount, CreateSlot(&A::CreateAccountRef)},
        {"CreateTaxCodeForPurchaseRef", kSalesKinds | kStocked, CreateSlot(&A::CreateTaxCodeForPurchaseRef)},
        {"CreateTaxCodeForSaleRef", kSalesKinds | kStocked, CreateSlot(&A::CreateTaxCodeForSaleRef)},
        {"CreateIncomeAccountRef", kStocked, CreateSlot(&A::CreateIncomeAccountRef)},
        {"CreateCOGSAccountRef", kStocked, CreateSlot(&A::CreateCOGSAccountRef)},
        {"CreatePrefVendorRef", kStocked, CreateSlot(&A::CreatePrefVendorRef)},
        {"CreateAssetAccountRef", kStocked | kFixedAsset, CreateSlot(&A::CreateAssetAccountRef)},
        {"CreateItemInventoryAssemblyLine", kAssembly, CreateSlot(&A::CreateItemInventoryAssemblyLine)},
        {"CreateSalesOrPurchase", kSalesKinds, CreateSlot(&A::CreateSalesOrPurchase)},
        {"CreateSalesAndPurchase", kSalesKinds, CreateSlot(&A::CreateSalesAndPurchase)},
        {"CreateDepositToAccountRef", kPayment, CreateSlot(&A::CreateDepositToAccountRef)},
        {"CreatePaymentMethodRef", kPayment, CreateSlot(&A::CreatePaymentMethodRef)},
        {"CreateFixedAssetSalesInfo", kFixedAsset, CreateSlot(&A::CreateFixedAssetSalesInfo)},
        {"CreateItemGroupLine", kGroup, CreateSlot(&A::CreateItemGroupLine)},
        {"Name", kAll, TextSlot(&A::GetName, &A::SetName)},
        {"IsActive", kAll, TextSlot(&A::GetIsActive, &A::SetIsActive)},
        {"ParentRef", kSalesKinds | kStocked | kDiscount, ChildSlot(&A::GetParentRef, &A::SetParentRef)},
        {"ItemDesc", kSubtotal | kDiscount | kPayment | kGroup, TextSlot(&A::GetItemDesc, &A::SetItemDesc)},
        {"TaxCodeRef (single)", kDiscount, ChildSlot(&A::GetTaxCodeRef, &A::SetTaxCodeRef)},
        {"DiscountRate", kDiscount, TextSlot(&A::GetDiscountRate, &A::SetDiscountRate)},
        {"DiscountRatePercent", kDiscount, TextSlot(&A::GetDiscountRatePercent, &A::SetDiscountRatePercent)},
        {"ForeignPrice", kSalesKinds | kStocked | kDiscount, TextSlot(&A::GetForeignPrice, &A::SetForeignPrice)},
        {"AmountIncludesVAT", kSalesKinds | kStocked | kDiscount,
         TextSlot(&A::GetAmountIncludesVAT, &A::SetAmountIncludesVAT)},
        {"AccountRef", kDiscount, ChildSlot(&A::GetAccountRef, &A::SetAccountRef)},
        {"TaxCodeForPurchaseRef", kSalesKinds | kStocked,
         ChildSlot(&A::GetTaxCodeForPurchaseRef, &A::SetTaxCodeForPurchaseRef)},
        {"TaxCodeForSaleRef", kSalesKinds | kStocked, ChildSlot(&A::GetTaxCodeForSaleRef, &A::SetTaxCodeForSaleRef)},
        {"SalesDesc", kStocked, TextSlot(&A::GetSalesDesc, &A::SetSalesDesc)},
        {"SalesPrice", kStocked, TextSlot(&A::GetSalesPrice, &A::SetSalesPrice)},
        {"IncomeAccountRef", kStocked, ChildSlot(&A::GetIncomeAccountRef, &A::SetIncomeAccountRef)},
        {"PurchaseDesc", kStocked | kFixedAsset, TextSlot(&A::GetPurchaseDesc, &A::SetPurchaseDesc)},
        {"PurchaseCost", kStocked | kFixedAsset, TextSlot(&A::GetPurchaseCost, &A::SetPurchaseCost)},
        {"COGSAccountRef", kStocked, ChildSlot(&A::GetCOGSAccountRef, &A::SetCOGSAccountRef)},
        {"PrefVendorRef", kStocked, ChildSlot(&A::GetPrefVendorRef, &A::SetPrefVendorRef)},
        {"AssetAccountRef", kStocked | kFixedAsset, ChildSlot(&A::GetAssetAccountRef, &A::SetAssetAccountRef)},
        {"BuildPoint", kAssembly, TextSlot(&A::GetBuildPoint, &A::SetBuildPoint)},
        {"QuantityOnHand", kStocked, TextSlot(&A::GetQuantityOnHand, &A::SetQuantityOnHand)},
        {"TotalValue", kStocked, TextSlot(&A::GetTotalValue, &A::SetTotalValue)},
        {"InventoryDate", kStocked, TextSlot(&A::GetInventoryDate, &A::SetInventoryDate)},
        {"ItemInventoryAssemblyLine list", kAssembly,
         ListSlot(&A::GetNumItemInventoryAssemblyLines, &A::GetItemInventoryAssemblyLine,
                  &A::AddItemInventoryAssemblyLine)},
        {"SalesOrPurchase", kSalesKinds, ChildSlot(&A::GetSalesOrPurchase, &A::SetSalesOrPurchase)},
        {"SalesAndPurchase", kSalesKinds, ChildSlot(&A::GetSalesAndPurchase, &A::SetSalesAndPurchase)},
        {"DepositToAccountRef", kPayment, ChildSlot(&A::GetDepositToAccountRef, &A::SetDepositToAccountRef)},
        {"PaymentMethodRef", kPayment, ChildSlot(&A::GetPaymentMethodRef, &A::SetPaymentMethodRef)},
        {"ReorderPoint", kInventory, TextSlot(&A::GetReorderPoint, &A::SetReorderPoint)},
        {"AcquiredAs", kFixedAsset, TextSlot(&A::GetAcquiredAs, &A::SetAcquiredAs)},
        {"PurchaseDate", kFixedAsset, TextSlot(&A::GetPurchaseDate, &A::SetPurchaseDate)},
        {"VendorOrPayeeName", kFixedAsset, TextSlot(&A::GetVendorOrPayeeName, &A::SetVendorOrPayeeName)},
        {"FixedAssetSalesInfo", kFixedAsset, ChildSlot(&A::GetFixedAssetSalesInfo, &A::SetFixedAssetSalesInfo)},
        {"AssetDesc", kFixedAsset, TextSlot(&A::GetAssetDesc, &A::SetAssetDesc)},
        {"Location", kFixedAsset, TextSlot(&A::GetLocation, &A::SetLocation)},
        {"PONumber", kFixedAsset, TextSlot(&A::GetPONumber, &A::SetPONumber)},
        {"SerialNumber", kFixedAsset, TextSlot(&A::GetSerialNumber, &A::SetSerialNumber)},
        {"WarrantyExpDate", kFixedAsset, TextSlot(&A::GetWarrantyExpDate, &A::SetWarrantyExpDate)},
        {"Notes", kFixedAsset, TextSlot(&A::GetNotes, &A::SetNotes)},
        {"AssetNumber", kFixedAsset, TextSlot(&A::GetAssetNumber, &A::SetAssetNumber)},
        {"CostBasis", kFixedAsset, TextSlot(&A::GetCostBasis, &A::SetCostBasis)},
        {"YearEndAccumulatedDepreciation", kFixedAsset,
         TextSlot(&A::GetYearEndAccumulatedDepreciation, &A::SetYearEndAccumulatedDepreciation)},
        {"YearEndBookValue", kFixedAsset, TextSlot(&A::GetYearEndBookValue, &A::SetYearEndBookValue)},
        {"IsPrintItemsInGroup", kGroup, TextSlot(&A::GetIsPrintItemsInGroup, &A::SetIsPrintItemsInGroup)},
        {"ItemGroupLine list", kGroup, ListSlot(&A::GetNumItemGroupLines, &A::GetItemGroupLine, &A::AddItemGroupLine)},
    };
    return rows;
}

// The modify base's slots and the kinds that implement them.
const std::vector<SlotRow<M>>& ModSlots() {
    // Unlike the add base, this one has list slots for tax codes, and the discount is left out of
    // them although it implements CreateTaxCodeRef. ListID and EditSequence appear only here, as
    // do the details whose names end in Mod. ClearItemsInGroup belongs to two kinds, the assembly
    // and the group.
    static const std::vector<SlotRow<M>> rows = {
        {"CreateDepositToAccountRef", kPayment, CreateSlot(&M::CreateDepositToAccountRef)},
        {"CreatePaymentMethodRef", kPayment, CreateSlot(&M::CreatePaymentMethodRef)},
        {"CreateParentRef", kSalesKinds | kStocked | kDiscount, CreateSlot(&M::CreateParentRef)},
        {"CreateTaxCodeRef", kSalesKinds | kStocked | kDiscount, CreateSlot(&M::CreateTaxCodeRef)},
        {"CreateTaxCodeForPurchaseRef", kSalesKinds | kStocked, CreateSlot(&M::CreateTaxCodeForPurchaseRef)},
        {"CreateTaxCodeForSaleRef", kSalesKinds | kStocked, CreateSlot(&M::CreateTaxCodeForSaleRef)},
        {"CreateCOGSAccountRef", kStocked, CreateSlot(&M::CreateCOGSAccountRef)},
        {"CreatePrefVendorRef", kStocked, CreateSlot(&M::CreatePrefVendorRef)},
        {"CreateAssetAccountRef", kStocked | kFixedAsset, CreateSlot(&M::CreateAssetAccountRef)},
        {"CreateSalesOrPurchaseMod", kSalesKinds, CreateSlot(&M::CreateSalesOrPurchaseMod)},
        {"CreateSalesAndPurchaseMod", kSalesKinds, CreateSlot(&M::CreateSalesAndPurchaseMod)},
        {"CreateFixedAssetSalesInfoMod", kFixedAsset, CreateSlot(&M::CreateFixedAssetSalesInfoMod)},
        {"CreateItemGroupLine", kGroup, CreateSlot(&M::CreateItemGroupLine)},
        {"CreateItemInventoryAssemblyLine", kAssembly, CreateSlot(&M::CreateItemInventoryAssemblyLine)},
        {"ListID", kAll, TextSlot(&M::GetListID, &M::SetListID)},
        {"EditSequence", kAll, TextSlot(&M::GetEditSequence, &M::SetEditSequence)},
        {"Name", kAll, TextSlot(&M::GetName, &M::SetName)},
        {"IsActive", kAll, TextSlot(&M::GetIsActive, &M::SetIsActive)},
        {"ItemDesc", kSubtotal | kDiscount | kPayment | kGroup, TextSlot(&M::GetItemDesc, &M::SetItemDesc)},
        {"DepositToAccountRef", kPayment, ChildSlot(&M::GetDepositToAccountRef, &M::SetDepositToAccountRef)},
        {"PaymentMethodRef", kPayment, ChildSlot(&M::GetPaymentMethodRef, &M::SetPaymentMethodRef)},
        {"ParentRef", kSalesKinds | kStocked | kDiscount, ChildSlot(&M::GetParentRef, &M::SetParentRef)},
        {"TaxCodeRef list", kSalesKinds | kStocked,
         ListSlot(&M::GetNumTaxCodeRefs, &M::GetTaxCodeRef, &M::AddTaxCodeRef)},
        {"TaxCodeForPurchaseRef", kSalesKinds | kStocked,
         ChildSlot(&M::GetTaxCodeForPurchaseRef, &M::SetTaxCodeForPurchaseRef)},
        {"TaxCodeForSaleRef", kSalesKinds | kStocked, ChildSlot(&M::GetTaxCodeForSaleRef, &M::SetTaxCodeForSaleRef)},
        {"SalesDesc", kStocked, TextSlot(&M::GetSalesDesc, &M::SetSalesDesc)},
        {"SalesPrice", kStocked, TextSlot(&M::GetSalesPrice, &M::SetSalesPrice)},
        {"PurchaseDesc", kStocked | kFixedAsset, TextSlot(&M::GetPurchaseDesc, &M::SetPurchaseDesc)},
        {"PurchaseCost", kStocked | kFixedAsset, TextSlot(&M::GetPurchaseCost, &M::SetPurchaseCost)},
        {"COGSAccountRef", kStocked, ChildSlot(&M::GetCOGSAccountRef, &M::SetCOGSAccountRef)},
        {"PrefVendorRef", kStocked, ChildSlot(&M::GetPrefVendorRef, &M::SetPrefVendorRef)},
        {"AssetAccountRef", kStocked | kFixedAsset, ChildSlot(&M::GetAssetAccountRef, &M::SetAssetAccountRef)},
        {"ReorderPoint", kInventory, TextSlot(&M::GetReorderPoint, &M::SetReorderPoint)},
        {"ForeignPrice", kSalesKinds | kStocked | kDiscount, TextSlot(&M::GetForeignPrice, &M::SetForeignPrice)},
        {"AmountIncludesVAT", kSalesKinds | kStocked | kDiscount,
         TextSlot(&M::GetAmountIncludesVAT, &M::SetAmountIncludesVAT)},
        {"SalesOrPurchaseMod", kSalesKinds, ChildSlot(&M::GetSalesOrPurchaseMod, &M::SetSalesOrPurchaseMod)},
        {"SalesAndPurchaseMod", kSalesKinds, ChildSlot(&M::GetSalesAndPurchaseMod, &M::SetSalesAndPurchaseMod)},
        {"AcquiredAs", kFixedAsset, TextSlot(&M::GetAcquiredAs, &M::SetAcquiredAs)},
        {"PurchaseDate", kFixedAsset, TextSlot(&M::GetPurchaseDate, &M::SetPurchaseDate)},
        {"VendorOrPayeeName", kFixedAsset, TextSlot(&M::GetVendorOrPayeeName, &M::SetVendorOrPayeeName)},
        {"FixedAssetSalesInfoMod", kFixedAsset,
         ChildSlot(&M::GetFixedAssetSalesInfoMod, &M::SetFixedAssetSalesInfoMod)},
        {"AssetDesc", kFixedAsset, TextSlot(&M::GetAssetDesc, &M::SetAssetDesc)},
        {"Location", kFixedAsset, TextSlot(&M::GetLocation, &M::SetLocation)},
        {"PONumber", kFixedAsset, TextSlot(&M::GetPONumber, &M::SetPONumber)},
        {"SerialNumber", kFixedAsset, TextSlot(&M::GetSerialNumber, &M::SetSerialNumber)},
        {"WarrantyExpDate", kFixedAsset, TextSlot(&M::GetWarrantyExpDate, &M::SetWarrantyExpDate)},
        {"Notes", kFixedAsset, TextSlot(&M::GetNotes, &M::SetNotes)},
        {"AssetNumber", kFixedAsset, TextSlot(&M::GetAssetNumber, &M::SetAssetNumber)},
        {"CostBasis", kFixedAsset, TextSlot(&M::GetCostBasis, &M::SetCostBasis)},
        {"YearEndAccumulatedDepreciation", kFixedAsset,
         TextSlot(&M::GetYearEndAccumulatedDepreciation, &M::SetYearEndAccumulatedDepreciation)},
        {"YearEndBookValue", kFixedAsset, TextSlot(&M::GetYearEndBookValue, &M::SetYearEndBookValue)},
        {"IsPrintItemsInGroup", kGroup, TextSlot(&M::GetIsPrintItemsInGroup, &M::SetIsPrintItemsInGroup)},
        {"ClearItemsInGroup", kAssembly | kGroup, TextSlot(&M::GetClearItemsInGroup, &M::SetClearItemsInGroup)},
        {"ItemGroupLine list", kGroup, ListSlot(&M::GetNumItemGroupLines, &M::GetItemGroupLine, &M::AddItemGroupLine)},
        {"DiscountRate", kDiscount, TextSlot(&M::GetDiscountRate, &M::SetDiscountRate)},
        {"DiscountRatePercent", kDiscount, TextSlot(&M::GetDiscountRatePercent, &M::SetDiscountRatePercent)},
        {"BuildPoint", kAssembly, TextSlot(&M::GetBuildPoint, &M::SetBuildPoint)},
        {"ItemInventoryAssemblyLine list", kAssembly,
         ListSlot(&M::GetNumItemInventoryAssemblyLines, &M::GetItemInventoryAssemblyLine,
                  &M::AddItemInventoryAssemblyLine)},
    };
    return rows;
}

// An implemented slot works silently; any other asserts "false", answers its
// placeholder and leaves the item as it was.
template <class B>
void CheckSlots(const std::vector<SlotRow<B>>& rows, std::unique_ptr<B> (*ItemKind::*make)()) {
    // Every row is tried on all ten kinds, so a row checks the kinds that lack the slot as
    // strictly as those that have it. The argument make selects the factory member, and its base
    // type has to agree with that of the rows.
    for (const SlotRow<B>& row : rows) {
        for (const ItemKind& kind : Kinds()) {
            // A new item for each pair of row and kind. Reusing one would leave earlier values in
            // it, and a list slot would count 2 where it expects 1.
            std::unique_ptr<B> item = (kind.*make)();
            // The written form serves as a snapshot of the content, compared again below to show
            // that a placeholder changed nothing.
            std::string before = Built(*item);
            // Opened after the item has been made and built once, so that it records only what the
            // slot itself sets off.
            AssertCapture asserts;
            bool worked = row.use(*item);
            // For a row masked kStocked (24), the inventory kind gives 24 & 8 = 8 and must work,
            // while the service kind gives 24 & 1 = 0 and must assert.
            if (row.kinds & kind.bit) {
                EXPECT_TRUE(worked) << kind.stem << " " << row.slot;
                // A working value is not enough: an override that also fell through to the base
                // would store correctly and still leave a "false" here.
                EXPECT_TRUE(asserts.expressions.empty()) << kind.stem << " " << row.slot;
            } else {
                EXPECT_FALSE(worked) << kind.stem << " " << row.slot;
                EXPECT_TRUE(OnlyPlaceholderAsserts(asserts)) << kind.stem << " " << row.slot;
                // An accessor that asserts must not store anything on the way, so the item has to
                // build exactly as it did before the call.
                EXPECT_EQ(Built(*item), before) << kind.stem << " " << row.slot;
            }
        }
    }
}

// Both arguments settle the same base type: the rows are for the add base, and &ItemKind::add is
// the member that holds the add factories.
TEST(ItemBases, AddSlotsAnswerInTheirKindsAndAssertInTheOthers) { CheckSlots(AddSlots(), &ItemKind::add); }

// The same cross check for the modify forms. The "TaxCodeRef list" row, for one, has to work in
// five kinds and assert in the other five.
TEST(ItemBases, ModSlotsAnswerInTheirKindsAndAssertInTheOthers) { CheckSlots(ModSlots(), &ItemKind::mod); }

// Covers the operations that every kind must override, called only through base pointers. A kind
// that forgot one would inherit the base's placeholder, which in several cases gives the same
// answer as the kind should, so the capture of asserts is what tells them apart.
TEST(ItemBases, EveryKindAnswersTheCommonSlotsThroughItsBase) {
    for (const ItemKind& kind : Kinds()) {
        std::unique_ptr<VDNItemBaseAdd> add = kind.add();
        std::unique_ptr<VDNItemBaseMod> mod = kind.mod();
        // Stays open until the end of the loop body, so one check on the last line covers every
        // call made for this kind.
        AssertCapture asserts;
        // The names are made from the stem: "Inventory" must answer "ItemInventoryAdd" here and
        // "ItemInventoryMod" below.
        EXPECT_EQ(std::string(add->GetID()), std::string("Item") + kind.stem + "Add");
        EXPECT_EQ(std::string(mod->GetID()), std::string("Item") + kind.stem + "Mod");
        zem_string field("TxnID"), element("x"), sequence("0"), name("m");
        // False is the right answer for an item, but the bare base answers false as well. Only the
        // absence of an assert shows that the kind's own version ran.
        EXPECT_FALSE(add->AddToMacroMap(&field, &element, &sequence, &name));
        EXPECT_FALSE(mod->AddToMacroMap(&field, &element, &sequence, &name));
        add->SetSequenceNumber(&sequence);
        // One form gets a value and the other a null, and both must be accepted without an assert.
        // The number is not part of what the add form writes, as the built text below shows.
        mod->SetSequenceNumber(nullptr);

        // Parsing, checking, reporting and building all reach the kind.
        zem_string itemName("Widget"), bad("maybe");
        // Parsing stores the text as it stands. The unusable "maybe" is taken without complaint
        // and found only when IsValid runs.
        add->HandleElement(TAG_Name, &itemName);
        add->HandleElement(TAG_IsActive, &bad);
        mod->HandleElement(TAG_IsActive, &bad);
        add->HandleEnd(TAG_Name);
        // Has to come before Report, because validation is what stores the failure that Report
        // then reads back.
        EXPECT_FALSE(add->IsValid());
        EXPECT_FALSE(mod->IsValid());
        const Reported r = Report(*add);
        EXPECT_TRUE(r.answered);
        // 3010 is the code that the field table below expects for every flag that is not an
        // accepted boolean.
        EXPECT_EQ(r.code, 3010);
        // Building does not depend on validity: the rejected "maybe" is still written, after the
        // name. The outer element takes the name passed by the caller, here "I".
        EXPECT_EQ(Built(*add, "I"), "begin I|elem Name=Widget|elem IsActive=maybe|end I") << kind.stem;
        // An attribute an item does not take is refused with an exception and not with an assert,
        // so the capture must still be empty on the line after these two.
        EXPECT_THROW(add->HandleAttribute(TAG_defMacro, &itemName), SAXParseHandlerException);
        EXPECT_THROW(mod->HandleAttribute(TAG_requestID, &itemName), SAXParseHandlerException);
        EXPECT_TRUE(asserts.expressions.empty()) << kind.stem;
    }
}

// The same Create call has two meanings. Where a kind holds a list of tax codes each call appends
// an entry; where it holds a single one, the first call creates it and later calls return it.
TEST(ItemBases, TaxCodeCreateAppendsToAListButCreatesTheDiscountChildOnce) {
    VDNItemInventoryAdd inventory;
    // The calls go through the base while the results are read from the concrete object, because
    // the add base offers no access to the list.
    VDNItemBaseAdd& inventoryBase = inventory;
    VDNTaxCodeRef* first = inventoryBase.CreateTaxCodeRef();
    VDNTaxCodeRef* second = inventoryBase.CreateTaxCodeRef();
    EXPECT_NE(first, second);
    // A fatal check, since the two lines below index into the list.
    ASSERT_EQ(inventory.GetNumTaxCodeRefs(), 2);
    EXPECT_EQ(inventory.GetTaxCodeRef(0), first);
    EXPECT_EQ(inventory.GetTaxCodeRef(1), second);

    VDNItemDiscountAdd discount;
    VDNItemBaseAdd& discountBase = discount;
    VDNTaxCodeRef* only = discountBase.CreateTaxCodeRef();
    // The second call must hand back the existing child. A new object here would throw away
    // whatever the caller had already put into the first.
    EXPECT_EQ(discountBase.CreateTaxCodeRef(), only);
    EXPECT_EQ(discountBase.GetTaxCodeRef(), only);

    VDNItemServiceMod service;
    VDNItemBaseMod& serviceBase = service;
    // The order in which the two calls run is not specified, which does no harm: both append, and
    // only the fact that they differ is compared.
    EXPECT_NE(serviceBase.CreateTaxCodeRef(), serviceBase.CreateTaxCodeRef());
    EXPECT_EQ(serviceBase.GetNumTaxCodeRefs(), 2);

    // The discount modify form keeps its single child out of the base's list slots.
    VDNItemDiscountMod discountMod;
    VDNItemBaseMod& discountModBase = discountMod;
    // Creating goes through the base and does work for this form; only the list readers of the
    // base do not.
    VDNTaxCodeRef* child = discountModBase.CreateTaxCodeRef();
    EXPECT_EQ(discountModBase.CreateTaxCodeRef(), child);
    // The item's own getter takes no index, whereas the base's getter of the same name takes one.
    // The call through discountMod therefore reaches the single child, and the call through the
    // base reaches the list slot.
    EXPECT_EQ(discountMod.GetTaxCodeRef(), child);
    // Opened after the child has been created, so that it holds only the asserts of the two list
    // calls.
    AssertCapture asserts;
    EXPECT_EQ(discountModBase.GetNumTaxCodeRefs(), 0);
    EXPECT_EQ(discountModBase.GetTaxCodeRef(0), nullptr);
    EXPECT_TRUE(OnlyPlaceholderAsserts(asserts));
    // The placeholders must not have disturbed the child: it is still the same object after both
    // calls.
    EXPECT_EQ(discountMod.GetTaxCodeRef(), child);
}

// The two bases can be instantiated, and each of their operations is then a placeholder that
// asserts "false" and answers null, false or zero. Copying is the exception: it has to stay
// silent, because every derived item copies its base part.
TEST(ItemBases, ABareBaseCopiesSilentlyAndAssertsInEveryOperation) {
    VDNItemBaseAdd bareAdd;
    VDNItemBaseMod bareMod;
    // Opened before the copies are made, as their silence is the first thing checked.
    AssertCapture asserts;
    VDNItemBaseAdd addCopy(bareAdd);
    VDNItemBaseMod modCopy(bareMod);
    addCopy = bareAdd;
    modCopy = bareMod;
    EXPECT_TRUE(asserts.expressions.empty());

    // One text serves for every argument. The placeholders are expected to do nothing with it.
    zem_string v("1");
    RecordingWriter writer;
    EXPECT_EQ(addCopy.GetID(), nullptr);
    EXPECT_FALSE(addCopy.AddToMacroMap(&v, &v, &v, &v));
    EXPECT_FALSE(addCopy.IsValid());
    // Kept in a constant, so that the base is asked only once and the code can be looked at after
    // the asserts have been counted.
    const Reported addReport = Report(addCopy);
    EXPECT_FALSE(addReport.answered);
    EXPECT_EQ(addCopy.HandleAggregate(TAG_ParentRef), nullptr);
    addCopy.HandleElement(TAG_Name, &v);
    addCopy.HandleAttribute(TAG_requestID, &v);
    addCopy.HandleEnd(TAG_Name);
    addCopy.SetSequenceNumber(&v);
    // Building must leave the writer untouched, not even opening an element "X"; the list of
    // recorded calls is checked at the end.
    addCopy.Build(zem_string("X"), writer);
    EXPECT_EQ(addCopy.GetName(), nullptr);
    EXPECT_EQ(addCopy.GetNumItemGroupLines(), 0);
    EXPECT_EQ(modCopy.GetID(), nullptr);
    EXPECT_FALSE(modCopy.IsValid());
    const Reported modReport = Report(modCopy);
    EXPECT_FALSE(modReport.answered);
    modCopy.Build(zem_string("X"), writer);
    EXPECT_EQ(modCopy.GetNumTaxCodeRefs(), 0);
    EXPECT_EQ(modCopy.CreateItemInventoryAssemblyLine(), nullptr);
    // Twelve calls on the add copy and six on the modify copy make 18, with one assert each. A
    // call added to or removed from this test has to change the number with it.
    EXPECT_EQ(asserts.expressions.size(), 18u);  // one per operation
    EXPECT_TRUE(OnlyPlaceholderAsserts(asserts));
    EXPECT_TRUE(writer.calls.empty());
    // An unanswered report leaves the code at zero, so a caller that looks at the code alone reads
    // no failure.
    EXPECT_EQ(addReport.code, 0);
    EXPECT_EQ(modReport.code, 0);
}

// Ownership of list entries, shown on a group: a copy and an assigned item must stay usable once
// the original has been deleted through a base pointer.
TEST(ItemBases, AnItemIsDestroyedAndCopiedThroughItsOwnClass) {
    auto original = std::make_unique<VDNItemGroupAdd>();
    zem_string name("Kit"), quantity("2");
    original->SetName(&name);
    // The returned line belongs to the group, so setting its quantity changes what the group
    // writes.
    original->CreateItemGroupLine()->SetQuantity(&quantity);
    VDNItemGroupAdd copy(*original);
    VDNItemGroupAdd assigned;
    // Copy construction and assignment are separate code paths in the item, so each gets an object
    // of its own.
    assigned = *original;
    // Taken while the original still exists, as it is gone by the time the comparisons run.
    std::string expected = Built(*original);
    // From here on the base pointer is the only owner and original is empty, so original must not
    // be used again.
    std::unique_ptr<VDNItemBaseAdd> asBase(original.release());
    asBase.reset();  // the virtual destructor frees the lines
    // If a copy shared its lines with the original, this would read memory that the reset above
    // has already freed.
    EXPECT_EQ(Built(copy), expected);
    EXPECT_EQ(Built(assigned), expected);
    // The two survivors must not share a line with each other either, or the second destructor
    // would free it again.
    EXPECT_NE(copy.GetItemGroupLine(0), assigned.GetItemGroupLine(0));
}

// =============================================================================
// Objects of any item class, filled through their parse callbacks
// =============================================================================

struct Subject {
    // Keeps the object alive with its type forgotten; a shared_ptr<void> still runs the right
    // destructor. All the pointers and functions below refer to this object without owning it, so
    // they are valid only while some owner remains. Copying a Subject shares the object and does
    // not clone it.
    std::shared_ptr<void> owner;
    // The same object seen as a parse target, which is how Feed fills it without knowing its
    // class.
    SAXParseable* parse = nullptr;
    XMLBuildable* build = nullptr;  // null for requests
    // This and the report are bound to the concrete class when the Subject is made, so a table can
    // treat aggregates and requests alike.
    std::function<bool()> isValid;
    std::function<Reported()> report;  // what SetStatus hands on
    std::function<Subject()> copy;  // aggregates: an assignment of a copy
};

// Forgets the class of an object but keeps the operations the tests need. The build side is passed
// separately, because a request has none and gives null there.
template <class T>
Subject Wrap(std::shared_ptr<T> object, XMLBuildable* build) {
    // The lambdas take this plain pointer and rely on owner for its lifetime. Calling them after
    // the last owner has gone would reach a destroyed object.
    T* raw = object.get();
    Subject s;
    s.owner = object;
    s.parse = raw;
    s.build = build;
    s.isValid = [raw] { return raw->IsValid(); };
    s.report = [raw] { return Report(*raw); };
    return s;
}

// Makes a default object of an aggregate class, with its build side and a way to copy it. Its
// address has the signature of Make, which is what the tables store.
template <class T>
Subject Aggregate() {
    auto object = std::make_shared<T>();
    Subject s = Wrap<T>(object, object.get());
    // Works on the live object, so it copies whatever Feed has put in by the time of the call, and
    // it must be called while the source still exists.
    s.copy = [raw = object.get()] {
        // One comparison later covers both operations: this object is copy constructed from the
        // source, and the next is assigned from it. This intermediate is destroyed on return, so
        // an assignment that shared anything with it would show.
        auto copied = std::make_shared<T>(*raw);
        auto assigned = std::make_shared<T>();
        *assigned = *copied;
        // The result comes from Wrap, so it has no copy function of its own and cannot be copied a
        // second time.
        return Wrap<T>(assigned, assigned.get());
    };
    return s;
}

// The counterpart for request classes. They have no build side and get no copy function, so tests
// have to look for a null build before using it.
template <class T>
Subject Request() {
    return Wrap<T>(std::make_shared<T>(), nullptr);
}

using Make = Subject (*)();

// A step of a parse: descend into the child aggregates of the path (the
// second occurrence of a path reuses its child; Entry makes another list
// entry), then hand one value element, unless the tag is 0.
struct Node {
    Node(int t) : tag(t) {}  // implicit, so that a row can name a tag alone
    Node(int t, int e) : tag(t), entry(e) {}
    int tag;
    // A label and not a list index. Steps with the same tag and number mean the same child; a new
    // number makes Feed ask for another child. A tag named alone has entry 0, which is therefore a
    // different child from Entry(tag, 1).
    int entry = 0;
};
// Keeps the two meanings of a pair apart in a row: {TAG_A, TAG_B} descends two levels, while
// {Entry(TAG_A, 2)} descends one level into the child labelled 2.
Node Entry(int tag, int entry) { return Node(tag, entry); }

// One step in document order. An empty path addresses the object itself. {{TAG_ParentRef},
// TAG_ListID, "1"} puts a ListID into the parent reference, and {{TAG_ParentRef}, 0, ""} creates
// the reference and leaves it empty.
struct Value {
    std::vector<Node> path;
    int tag;
    std::string text;
};

// Plays the part of the parser: it walks each path from the root, creating children as they are
// first named, and hands the text to the last one. It returns void because the fatal check inside
// requires that.
void Feed(Subject& subject, const std::vector<Value>& values) {
    // Remembers every child by its full path from the root, as (tag, entry) pairs, so equal tags
    // under different parents stay separate. The pointers are not owned; the children belong to
    // the subject.
    std::map<std::vector<std::pair<int, int>>, SAXParseable*> children;
    for (const Value& v : values) {
        SAXParseable* target = subject.parse;
        std::vector<std::pair<int, int>> key;
        for (const Node& node : v.path) {
            // The key grows by one pair per level, so each prefix of the path is looked up as a
            // child in its own right.
            key.emplace_back(node.tag, node.entry);
            auto found = children.find(key);
            // HandleAggregate runs only the first time a prefix is met, since each call would
            // start a new list entry or replace a single child. With {line, ItemRef} followed by
            // {line}, the second step finds the line made by the first and adds its quantity
            // there.
            if (found == children.end()) found = children.emplace(key, target->HandleAggregate(node.tag)).first;
            target = found->second;
            // A null means that the class refused the aggregate, and going on would call through
            // it. The return leaves only Feed, so the caller still receives a subject filled up to
            // this point.
            ASSERT_NE(target, nullptr) << "no child for tag " << node.tag;
        }
        // Tag 0 stops after the descent, which is how a row asks for an empty child.
        if (v.tag != 0) {
            // An empty text reaches the object as an empty string and not as a null, so the rows
            // can tell "given but empty" from "not given".
            zem_string text(v.text.c_str());
            target->HandleElement(v.tag, &text);
        }
    }
}

// Kept apart from Feed because a function with a fatal check cannot return a value.
Subject Filled(Make make, const std::vector<Value>& values) {
    Subject s = make();
    Feed(s, values);
    return s;
}

// --- single-field checks: limits and kinds -----------------------------------------

struct FieldCheck {
    // Used in messages only. Several rows share the same text, so the test adds the tag number to
    // it.
    const char* where;
    Make make;
    // Empty when the field belongs to the object itself, otherwise the way down to the child that
    // holds it.
    std::vector<Node> path;
    int tag;
    // Sits at the edge of the rule where there is one, such as 31 characters for a limit of 31.
    // Just past that edge lies the bad value.
    std::string good;
    std::string bad;  // empty: the field is never validated
    // Zero together with an empty bad text means that there is no failing value to try. With any
    // other code an empty bad text is itself the value that must fail, as for IsActive and
    // AcquiredAs.
    int code;
    const char* element;
};

// Each row pins one rule from both sides: a value that passes and one that fails with the given
// code and element name. The rows on child aggregates also show that a parent passes on what its
// child reports.
const std::vector<FieldCheck>& FieldChecks() {
    // The groups differ in more than their codes. Amounts (3040) need two decimals, so "1000" and
    // "5000.0" fail, while prices (3045) accept "1" and "12.5". Over-long texts give 3070,
    // quantities 3060, percents 3050, whole numbers 3085, flags 3010, enumerations 3110 and owner
    // ids 3065. Enumerations and flags are compared with case: "New" passes and "new" fails,
    // "true" passes and "True" fails. A subtotal result allows 32767 characters in its
    // description, where the other item descriptions here stop at 4095.
    static const std::vector<FieldCheck> rows = {
        // Names, edit sequences and full names.
        {"InventoryAdd", &Aggregate<VDNItemInventoryAdd>, {}, TAG_Name, Text('n', 31), Text('n', 32), 3070, "Name"},
        {"InventoryAdd empty", &Aggregate<VDNItemInventoryAdd>, {}, TAG_Name, "", "", 0, ""},
        {"ServiceMod", &Aggregate<VDNItemServiceMod>, {}, TAG_EditSequence, Text('e', 16), Text('e', 17), 3070,
         "EditSequence"},
        {"OtherChargeRet", &Aggregate<VDNItemOtherChargeRet>, {}, TAG_EditSequence, Text('e', 16), Text('e', 17),
         3070, "EditSequence"},
        {"ServiceRet", &Aggregate<VDNItemServiceRet>, {}, TAG_FullName, Text('f', 159), Text('f', 160), 3070,
         "FullName"},
        {"InventoryRet", &Aggregate<VDNItemInventoryRet>, {}, TAG_FullName, Text('f', 159), Text('f', 160), 3070,
         "FullName"},
        {"AssemblyRet", &Aggregate<VDNItemInventoryAssemblyRet>, {}, TAG_FullName, Text('f', 159), Text('f', 160),
         3070, "FullName"},
        {"DiscountRet", &Aggregate<VDNItemDiscountRet>, {}, TAG_FullName, Text('f', 159), Text('f', 160), 3070,
         "FullName"},
        {"PayrollItemWageAdd", &Aggregate<VDNPayrollItemWageAdd>, {}, TAG_Name, Text('n', 31), Text('n', 32), 3070,
         "Name"},
        {"PayrollItemNonWageRet", &Aggregate<VDNPayrollItemNonWageRet>, {}, TAG_EditSequence, Text('e', 16),
         Text('e', 17), 3070, "EditSequence"},
        // Descriptions.
        {"InventoryMod", &Aggregate<VDNItemInventoryMod>, {}, TAG_SalesDesc, Text('d', 4095), Text('d', 4096), 3070,
         "SalesDesc"},
        {"AssemblyAdd", &Aggregate<VDNItemInventoryAssemblyAdd>, {}, TAG_PurchaseDesc, Text('d', 4095),
         Text('d', 4096), 3070, "PurchaseDesc"},
        {"SalesOrPurchase", &Aggregate<VDNSalesOrPurchase>, {}, TAG_Desc, Text('d', 4095), Text('d', 4096), 3070,
         "Desc"},
        {"SalesOrPurchaseMod", &Aggregate<VDNSalesOrPurchaseMod>, {}, TAG_Desc, Text('d', 4095), Text('d', 4096),
         3070, "Desc"},
        {"SalesAndPurchase", &Aggregate<VDNSalesAndPurchase>, {}, TAG_SalesDesc, Text('d', 4095), Text('d', 4096),
         3070, "SalesDesc"},
        {"SalesAndPurchaseMod", &Aggregate<VDNSalesAndPurchaseMod>, {}, TAG_PurchaseDesc, Text('d', 4095),
         Text('d', 4096), 3070, "PurchaseDesc"},
        {"SubtotalAdd", &Aggregate<VDNItemSubtotalAdd>, {}, TAG_ItemDesc, Text('d', 4095), Text('d', 4096), 3070,
         "ItemDesc"},
        {"SubtotalMod", &Aggregate<VDNItemSubtotalMod>, {}, TAG_ItemDesc, Text('d', 4095), Text('d', 4096), 3070,
         "ItemDesc"},
        {"SubtotalRet", &Aggregate<VDNItemSubtotalRet>, {}, TAG_ItemDesc, Text('d', 32767), Text('d', 32768), 3070,
         "ItemDesc"},
        {"DiscountMod", &Aggregate<VDNItemDiscountMod>, {}, TAG_ItemDesc, Text('d', 4095), Text('d', 4096), 3070,
         "ItemDesc"},
        {"PaymentRet", &Aggregate<VDNItemPaymentRet>, {}, TAG_ItemDesc, Text('d', 4095), Text('d', 4096), 3070,
         "ItemDesc"},
        {"GroupRet", &Aggregate<VDNItemGroupRet>, {}, TAG_ItemDesc, Text('d', 4095), Text('d', 4096), 3070,
         "ItemDesc"},
        // The fixed asset's own limits, in the add form and through the shared modify and result fields.
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_PurchaseDesc, Text('d', 50), Text('d', 51), 3070,
         "PurchaseDesc"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_VendorOrPayeeName, Text('v', 50), Text('v', 51),
         3070, "VendorOrPayeeName"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_AssetDesc, Text('a', 50), Text('a', 51), 3070,
         "AssetDesc"},
        {"FixedAssetMod", &Aggregate<VDNItemFixedAssetMod>, {}, TAG_Location, Text('l', 50), Text('l', 51), 3070,
         "Location"},
        {"FixedAssetMod", &Aggregate<VDNItemFixedAssetMod>, {}, TAG_PONumber, Text('p', 30), Text('p', 31), 3070,
         "PONumber"},
        {"FixedAssetRet", &Aggregate<VDNItemFixedAssetRet>, {}, TAG_SerialNumber, Text('s', 30), Text('s', 31), 3070,
         "SerialNumber"},
        {"FixedAssetRet", &Aggregate<VDNItemFixedAssetRet>, {}, TAG_Notes, Text('o', 4095), Text('o', 4096), 3070,
         "Notes"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_AssetNumber, Text('9', 10), Text('9', 11), 3070,
         "AssetNumber"},
        {"FixedAssetMod", &Aggregate<VDNItemFixedAssetMod>, {}, TAG_EditSequence, Text('e', 16), Text('e', 17), 3070,
         "EditSequence"},
        {"FixedAssetSalesInfo", &Aggregate<VDNFixedAssetSalesInfo>, {}, TAG_SalesDesc, Text('d', 50), Text('d', 51),
         3070, "SalesDesc"},
        {"FixedAssetSalesInfoMod", &Aggregate<VDNFixedAssetSalesInfoMod>, {}, TAG_SalesDesc, Text('d', 50),
         Text('d', 51), 3070, "SalesDesc"},
        // Numbers.
        {"InventoryAdd", &Aggregate<VDNItemInventoryAdd>, {}, TAG_TotalValue, "1000.00", "1000", 3040, "TotalValue"},
        {"InventoryAdd", &Aggregate<VDNItemInventoryAdd>, {}, TAG_SalesPrice, "12.5", "12.5.0", 3045, "SalesPrice"},
        {"InventoryMod", &Aggregate<VDNItemInventoryMod>, {}, TAG_ReorderPoint, "250", "lots", 3060, "ReorderPoint"},
        {"InventoryRet", &Aggregate<VDNItemInventoryRet>, {}, TAG_AverageCost, "3.25", "3,25", 3045, "AverageCost"},
        {"InventoryRet", &Aggregate<VDNItemInventoryRet>, {}, TAG_QuantityOnSalesOrder, "4", "four", 3060,
         "QuantityOnSalesOrder"},
        {"AssemblyAdd", &Aggregate<VDNItemInventoryAssemblyAdd>, {}, TAG_BuildPoint, "10", "ten", 3060, "BuildPoint"},
        {"AssemblyRet", &Aggregate<VDNItemInventoryAssemblyRet>, {}, TAG_QuantityOnOrder, "1.5", "x", 3060,
         "QuantityOnOrder"},
        {"ServiceAdd", &Aggregate<VDNItemServiceAdd>, {}, TAG_ForeignPrice, "-2.50", "2,50", 3045, "ForeignPrice"},
        {"SalesOrPurchase", &Aggregate<VDNSalesOrPurchase>, {}, TAG_PricePercent, "12.5", "12.5%", 3050,
         "PricePercent"},
        {"SalesOrPurchaseMod", &Aggregate<VDNSalesOrPurchaseMod>, {}, TAG_Price, "9.99", "9.9x", 3045, "Price"},
        {"SalesAndPurchaseMod", &Aggregate<VDNSalesAndPurchaseMod>, {}, TAG_PurchaseCost, "1", "one", 3045,
         "PurchaseCost"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_CostBasis, "5000.00", "5000.0", 3040,
         "CostBasis"},
        {"FixedAssetRet", &Aggregate<VDNItemFixedAssetRet>, {}, TAG_YearEndBookValue, "1.00", "1", 3040,
         "YearEndBookValue"},
        {"FixedAssetSalesInfo", &Aggregate<VDNFixedAssetSalesInfo>, {}, TAG_SalesExpense, "20", "twenty", 3045,
         "SalesExpense"},
        {"DiscountAdd", &Aggregate<VDNItemDiscountAdd>, {}, TAG_DiscountRate, "5.00", "5%", 3045, "DiscountRate"},
        {"DiscountRet", &Aggregate<VDNItemDiscountRet>, {}, TAG_DiscountRatePercent, "10", "10%", 3050,
         "DiscountRatePercent"},
        {"ServiceRet", &Aggregate<VDNItemServiceRet>, {}, TAG_Sublevel, "-5", "abc", 3085, "Sublevel"},
        {"InventoryRet", &Aggregate<VDNItemInventoryRet>, {}, TAG_Sublevel, "-3", "1.5", 3085, "Sublevel"},
        {"DiscountRet", &Aggregate<VDNItemDiscountRet>, {}, TAG_Sublevel, "12", "abc", 3085, "Sublevel"},
        // Flags and enumerations.
        {"NonInventoryMod", &Aggregate<VDNItemNonInventoryMod>, {}, TAG_AmountIncludesVAT, "false", "no", 3010,
         "AmountIncludesVAT"},
        {"AssemblyMod", &Aggregate<VDNItemInventoryAssemblyMod>, {}, TAG_ClearItemsInGroup, "1", "2", 3010,
         "ClearItemsInGroup"},
        {"GroupRet", &Aggregate<VDNItemGroupRet>, {}, TAG_IsPrintItemsInGroup, "true", "True", 3010,
         "IsPrintItemsInGroup"},
        {"PaymentMod", &Aggregate<VDNItemPaymentMod>, {}, TAG_IsActive, "0", "", 3010, "IsActive"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_AcquiredAs, "New", "", 3110, "AcquiredAs"},
        {"FixedAssetMod", &Aggregate<VDNItemFixedAssetMod>, {}, TAG_AcquiredAs, "Old", "new", 3110, "AcquiredAs"},
        {"FixedAssetRet", &Aggregate<VDNItemFixedAssetRet>, {}, TAG_AcquiredAs, "Old", "Used", 3110, "AcquiredAs"},
        {"PayrollItemWageAdd", &Aggregate<VDNPayrollItemWageAdd>, {}, TAG_WageType, "SalaryVacation", "Salary", 3110,
         "WageType"},
        {"PayrollItemWageRet", &Aggregate<VDNPayrollItemWageRet>, {}, TAG_WageType, "HourlySick", "Tax", 3110,
         "WageType"},
        {"PayrollItemNonWageRet", &Aggregate<VDNPayrollItemNonWageRet>, {}, TAG_NonWageType, "Tax", "Salary", 3110,
         "NonWageType"},
        // Children report their own limits.
        {"InventoryAdd TaxCodeRef", &Aggregate<VDNItemInventoryAdd>, {TAG_TaxCodeRef}, TAG_FullName, "VAT", "VATS",
         3070, "FullName"},
        {"DiscountAdd TaxCodeRef", &Aggregate<VDNItemDiscountAdd>, {TAG_TaxCodeRef}, TAG_FullName, "Tax", "Taxe", 3070,
         "FullName"},
        {"InventoryMod PrefVendorRef", &Aggregate<VDNItemInventoryMod>, {TAG_PrefVendorRef}, TAG_FullName,
         Text('v', 41), Text('v', 42), 3070, "FullName"},
        {"AssemblyRet IncomeAccountRef", &Aggregate<VDNItemInventoryAssemblyRet>, {TAG_IncomeAccountRef},
         TAG_FullName, Text('a', 159), Text('a', 160), 3070, "FullName"},
        {"PaymentAdd PaymentMethodRef", &Aggregate<VDNItemPaymentAdd>, {TAG_PaymentMethodRef}, TAG_FullName,
         Text('m', 31), Text('m', 32), 3070, "FullName"},
        {"PaymentAdd DepositToAccountRef", &Aggregate<VDNItemPaymentAdd>, {TAG_DepositToAccountRef}, TAG_FullName,
         Text('m', 159), Text('m', 160), 3070, "FullName"},
        {"PayrollItemWageAdd ExpenseAccountRef", &Aggregate<VDNPayrollItemWageAdd>, {TAG_ExpenseAccountRef},
         TAG_FullName, Text('x', 159), Text('x', 160), 3070, "FullName"},
        {"SalesAndPurchase ExpenseAccountRef", &Aggregate<VDNSalesAndPurchase>, {TAG_ExpenseAccountRef},
         TAG_FullName, Text('x', 159), Text('x', 160), 3070, "FullName"},
        {"ServiceMod SalesOrPurchaseMod", &Aggregate<VDNItemServiceMod>, {TAG_SalesOrPurchaseMod}, TAG_Price, "1",
         "one", 3045, "Price"},
        {"OtherChargeRet SalesAndPurchase", &Aggregate<VDNItemOtherChargeRet>, {TAG_SalesAndPurchase},
         TAG_PurchaseDesc, Text('d', 4095), Text('d', 4096), 3070, "PurchaseDesc"},
        {"FixedAssetMod FixedAssetSalesInfoMod", &Aggregate<VDNItemFixedAssetMod>, {TAG_FixedAssetSalesInfoMod},
         TAG_SalesPrice, "100", "a lot", 3045, "SalesPrice"},
        {"AssemblyAdd line", &Aggregate<VDNItemInventoryAssemblyAdd>, {TAG_ItemInventoryAssemblyLine}, TAG_Quantity,
         "2", "two", 3060, "Quantity"},
        {"AssemblyMod line ItemInventoryRef", &Aggregate<VDNItemInventoryAssemblyMod>,
         {TAG_ItemInventoryAssemblyLine, TAG_ItemInventoryRef}, TAG_FullName, Text('i', 159), Text('i', 160), 3070,
         "FullName"},
        {"GroupMod line", &Aggregate<VDNItemGroupMod>, {TAG_ItemGroupLine}, TAG_Quantity, "1", "1.2.3", 3060,
         "Quantity"},
        {"SubtotalRet DataExtRet", &Aggregate<VDNItemSubtotalRet>, {TAG_DataExtRet}, TAG_OwnerID, "0", "owner", 3065,
         "OwnerID"},
        // Never validated.
        {"ServiceMod ListID", &Aggregate<VDNItemServiceMod>, {}, TAG_ListID, Text('l', 5000), "", 0, ""},
        {"InventoryAdd InventoryDate", &Aggregate<VDNItemInventoryAdd>, {}, TAG_InventoryDate, "not a date", "", 0,
         ""},
        {"FixedAssetAdd dates", &Aggregate<VDNItemFixedAssetAdd>, {}, TAG_WarrantyExpDate, "someday", "", 0, ""},
        {"FixedAssetSalesInfo SalesDate", &Aggregate<VDNFixedAssetSalesInfo>, {}, TAG_SalesDate, "?", "", 0, ""},
        {"GroupRet TimeCreated", &Aggregate<VDNItemGroupRet>, {}, TAG_TimeCreated, "yesterday", "", 0, ""},
        {"InventoryAdd ParentRef", &Aggregate<VDNItemInventoryAdd>, {TAG_ParentRef}, TAG_FullName, Text('p', 500),
         "", 0, ""},
        {"GroupAdd line ItemRef", &Aggregate<VDNItemGroupAdd>, {TAG_ItemGroupLine, TAG_ItemRef}, TAG_FullName,
         Text('r', 500), "", 0, ""},
    };
    return rows;
}

TEST(ItemChecks, EachFieldPassesWithinItsRuleAndFailsBeyondIt) {
    LogCapture log;  // the number checks log their reasons
    for (const FieldCheck& row : FieldChecks()) {
        // The tag number is added because the element name is empty in the rows that never fail.
        std::string what = std::string(row.where) + " " + std::to_string(row.tag);
        Subject good = Filled(row.make, {{row.path, row.tag, row.good}});
        EXPECT_TRUE(good.isValid()) << what;
        // A valid object must also stay silent when asked for its status, not merely answer true.
        EXPECT_FALSE(good.report().answered) << what;
        // Both parts are needed. The row for an empty Name has an empty bad text and code 0 and
        // ends here; the one for IsActive has an empty bad text and code 3010 and goes on, because
        // there the empty text is what must be refused.
        if (row.bad.empty() && row.code == 0) continue;
        // A second object and not the first one filled again, so nothing from the good run can
        // influence the result.
        Subject bad = Filled(row.make, {{row.path, row.tag, row.bad}});
        EXPECT_FALSE(bad.isValid()) << what;
        Reported r = bad.report();
        EXPECT_TRUE(r.answered) << what;
        EXPECT_EQ(r.code, row.code) << what;
        // The report carries the rejected text first and the element name second: a Name of 32
        // letters comes back whole, followed by "Name".
        EXPECT_EQ(r.param1, row.bad) << what;
        EXPECT_EQ(r.param2, row.element) << what;
    }
}

// Validation has to judge the present value each time and drop what it stored before. If the old
// status stayed, the item would be valid and still report the failure.
TEST(ItemChecks, AFailureClearsOnceTheValueIsCorrected) {
    VDNItemFixedAssetAdd asset;
    zem_string bad("Leased"), good("New");
    asset.SetAcquiredAs(&bad);
    EXPECT_FALSE(asset.IsValid());
    asset.SetAcquiredAs(&good);
    EXPECT_TRUE(asset.IsValid());
    // The corrected value must have cleared the stored failure as well as the answer of IsValid.
    EXPECT_FALSE(Report(asset).answered);
}

// --- which failure is reported when several fail ------------------------------------

struct OrderCase {
    const char* what;
    Make make;
    // In document order. Many rows hand over the failure that must win last, so a class that
    // simply reported the first bad value it was given would not pass.
    std::vector<Value> values;
    int code;
    const char* element;
    // The offending text expected in the report. Where the competing failures share code and
    // element it is the only thing that tells them apart, as with the quantities "second" and
    // "third".
    std::string value;
};

const std::vector<OrderCase>& OrderCases() {
    // Read together, the rows fix a sequence within one object: strings, amounts, prices,
    // percents, flags, enumerations. The object's own fields go before its children, tax codes
    // before details and assembly lines, and data extensions come last. Within a list the earliest
    // failing entry wins, whatever follows it. Reordering the checks in a class changes which
    // failure a user is told about and shows up here.
    static const std::vector<OrderCase> rows = {
        {"strings before prices", &Aggregate<VDNItemInventoryAdd>,
         {{{}, TAG_SalesPrice, "cheap"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"own checks before the data extensions", &Aggregate<VDNItemInventoryRet>,
         {{{TAG_DataExtRet}, TAG_OwnerID, "nobody"}, {{}, TAG_AverageCost, "x"}}, 3045, "AverageCost", "x"},
        {"strings before prices in a detail", &Aggregate<VDNSalesAndPurchase>,
         {{{}, TAG_SalesPrice, "x"}, {{}, TAG_PurchaseDesc, Text('d', 4096)}}, 3070, "PurchaseDesc", Text('d', 4096)},
        {"both descriptions too long: the first in element order", &Aggregate<VDNSalesAndPurchaseMod>,
         {{{}, TAG_PurchaseDesc, Text('p', 4096)}, {{}, TAG_SalesDesc, Text('s', 4096)}}, 3070, "SalesDesc",
         Text('s', 4096)},
        {"a valid price and a bad percent", &Aggregate<VDNSalesOrPurchase>,
         {{{}, TAG_Price, "1.00"}, {{}, TAG_PricePercent, "x"}}, 3050, "PricePercent", "x"},
        {"prices before percents", &Aggregate<VDNSalesOrPurchase>,
         {{{}, TAG_PricePercent, "x"}, {{}, TAG_Price, "y"}}, 3045, "Price", "y"},
        {"a detail's own check before its account", &Aggregate<VDNSalesOrPurchase>,
         {{{TAG_AccountRef}, TAG_FullName, Text('a', 160)}, {{}, TAG_Desc, Text('d', 4096)}}, 3070, "Desc",
         Text('d', 4096)},
        {"the item's own checks before its details", &Aggregate<VDNItemServiceAdd>,
         {{{TAG_SalesOrPurchase}, TAG_Price, "x"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"SalesOrPurchase is asked before SalesAndPurchase", &Aggregate<VDNItemNonInventoryAdd>,
         {{{TAG_SalesAndPurchase}, TAG_SalesPrice, "sap"}, {{TAG_SalesOrPurchase}, TAG_Price, "sop"}}, 3045, "Price",
         "sop"},
        {"a failing tax code before a failing detail", &Aggregate<VDNItemOtherChargeMod>,
         {{{TAG_SalesOrPurchaseMod}, TAG_Price, "x"}, {{Entry(TAG_TaxCodeRef, 2)}, TAG_FullName, "LONG"}}, 3070,
         "FullName", "LONG"},
        {"the assembly's build point before its lines", &Aggregate<VDNItemInventoryAssemblyAdd>,
         {{{Entry(TAG_ItemInventoryAssemblyLine, 1)}, TAG_Quantity, "1"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 2)}, TAG_Quantity, "many"},
          {{}, TAG_BuildPoint, "some"}},
         3060, "BuildPoint", "some"},
        {"the tax code list before the lines", &Aggregate<VDNItemInventoryAssemblyAdd>,
         {{{TAG_ItemInventoryAssemblyLine}, TAG_Quantity, "many"}, {{TAG_TaxCodeRef}, TAG_FullName, "LONG"}}, 3070,
         "FullName", "LONG"},
        {"the first failing of four lines", &Aggregate<VDNItemInventoryAssemblyMod>,
         {{{Entry(TAG_ItemInventoryAssemblyLine, 1)}, TAG_Quantity, "1"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 2)}, TAG_Quantity, "second"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 3)}, TAG_Quantity, "third"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 4)}, TAG_Quantity, "4"}},
         3060, "Quantity", "second"},
        {"a line's quantity before its reference", &Aggregate<VDNItemInventoryAssemblyLine>,
         {{{TAG_ItemInventoryRef}, TAG_FullName, Text('i', 160)}, {{}, TAG_Quantity, "x"}}, 3060, "Quantity", "x"},
        {"a line's reference when its quantity passes", &Aggregate<VDNItemInventoryAssemblyLine>,
         {{{TAG_ItemInventoryRef}, TAG_FullName, Text('i', 160)}, {{}, TAG_Quantity, "3"}}, 3070, "FullName",
         Text('i', 160)},
        {"strings before booleans in a group", &Aggregate<VDNItemGroupAdd>,
         {{{}, TAG_IsPrintItemsInGroup, "yes"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"the print flag before the clear flag", &Aggregate<VDNItemGroupMod>,
         {{{}, TAG_ClearItemsInGroup, "c"}, {{}, TAG_IsPrintItemsInGroup, "p"}}, 3010, "IsPrintItemsInGroup", "p"},
        {"the active flag before both", &Aggregate<VDNItemGroupMod>,
         {{{}, TAG_ClearItemsInGroup, "c"}, {{}, TAG_IsPrintItemsInGroup, "p"}, {{}, TAG_IsActive, "a"}}, 3010,
         "IsActive", "a"},
        {"the first failing group line", &Aggregate<VDNItemGroupAdd>,
         {{{Entry(TAG_ItemGroupLine, 1)}, TAG_Quantity, "first"},
          {{Entry(TAG_ItemGroupLine, 2)}, TAG_Quantity, "2"},
          {{Entry(TAG_ItemGroupLine, 3)}, TAG_Quantity, "third"}},
         3060, "Quantity", "first"},
        {"the second data extension when the lines pass", &Aggregate<VDNItemGroupRet>,
         {{{TAG_ItemGroupLine}, TAG_Quantity, "1"},
          {{Entry(TAG_DataExtRet, 1)}, TAG_OwnerID, "0"},
          {{Entry(TAG_DataExtRet, 2)}, TAG_OwnerID, "someone"}},
         3065, "OwnerID", "someone"},
        {"strings before amounts", &Aggregate<VDNItemFixedAssetAdd>,
         {{{}, TAG_CostBasis, "x"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"amounts before prices", &Aggregate<VDNItemFixedAssetAdd>,
         {{{}, TAG_PurchaseCost, "p"}, {{}, TAG_CostBasis, "c"}}, 3040, "CostBasis", "c"},
        {"prices before booleans", &Aggregate<VDNItemFixedAssetMod>,
         {{{}, TAG_IsActive, "a"}, {{}, TAG_PurchaseCost, "p"}}, 3045, "PurchaseCost", "p"},
        {"booleans before enumerations", &Aggregate<VDNItemFixedAssetRet>,
         {{{}, TAG_AcquiredAs, "Used"}, {{}, TAG_IsActive, "a"}}, 3010, "IsActive", "a"},
        {"the sales information of a valid asset", &Aggregate<VDNItemFixedAssetAdd>,
         {{{}, TAG_Name, "Van"}, {{TAG_FixedAssetSalesInfo}, TAG_SalesExpense, "x"}}, 3045, "SalesExpense", "x"},
        {"the asset account before the sales information", &Aggregate<VDNItemFixedAssetRet>,
         {{{TAG_FixedAssetSalesInfo}, TAG_SalesPrice, "x"}, {{TAG_AssetAccountRef}, TAG_FullName, Text('a', 160)}},
         3070, "FullName", Text('a', 160)},
        {"prices before percents in a discount", &Aggregate<VDNItemDiscountAdd>,
         {{{}, TAG_DiscountRatePercent, "p"}, {{}, TAG_DiscountRate, "r"}}, 3045, "DiscountRate", "r"},
        {"percents before booleans", &Aggregate<VDNItemDiscountAdd>,
         {{{}, TAG_IsActive, "a"}, {{}, TAG_DiscountRatePercent, "p"}}, 3050, "DiscountRatePercent", "p"},
        {"both booleans: the active flag", &Aggregate<VDNItemDiscountMod>,
         {{{}, TAG_AmountIncludesVAT, "v"}, {{}, TAG_IsActive, "a"}}, 3010, "IsActive", "a"},
        {"strings before the discount rate", &Aggregate<VDNItemDiscountAdd>,
         {{{}, TAG_DiscountRate, "r"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"the tax code before the account", &Aggregate<VDNItemDiscountRet>,
         {{{TAG_AccountRef}, TAG_FullName, Text('a', 160)}, {{TAG_TaxCodeRef}, TAG_FullName, "LONG"}}, 3070,
         "FullName", "LONG"},
        {"the second data extension of a discount", &Aggregate<VDNItemDiscountRet>,
         {{{Entry(TAG_DataExtRet, 1)}, TAG_DataExtName, "ok"},
          {{Entry(TAG_DataExtRet, 2)}, TAG_DataExtName, Text('x', 32)}},
         3070, "DataExtName", Text('x', 32)},
        {"a subtotal's name before its description", &Aggregate<VDNItemSubtotalAdd>,
         {{{}, TAG_ItemDesc, Text('d', 4096)}, {{}, TAG_IsActive, "a"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name",
         Text('n', 32)},
        {"the deposit account before the payment method", &Aggregate<VDNItemPaymentAdd>,
         {{{TAG_PaymentMethodRef}, TAG_FullName, Text('m', 32)}, {{TAG_DepositToAccountRef}, TAG_FullName,
                                                                   Text('d', 160)}},
         3070, "FullName", Text('d', 160)},
        {"a payment's name before its references", &Aggregate<VDNItemPaymentMod>,
         {{{TAG_DepositToAccountRef}, TAG_FullName, Text('d', 160)}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name",
         Text('n', 32)},
        {"strings before the wage type", &Aggregate<VDNPayrollItemWageAdd>,
         {{{}, TAG_WageType, "Salary"}, {{}, TAG_Name, Text('n', 32)}}, 3070, "Name", Text('n', 32)},
        {"the expense account before the liability account", &Aggregate<VDNPayrollItemNonWageRet>,
         {{{TAG_LiabilityAccountRef}, TAG_FullName, Text('l', 160)}, {{TAG_ExpenseAccountRef}, TAG_FullName,
                                                                       Text('e', 160)}},
         3070, "FullName", Text('e', 160)},
    };
    return rows;
}

TEST(ItemChecks, TheFirstFailureInCheckOrderIsReported) {
    // Many of these values fail number checks, which log their reasons; the capture takes those
    // entries and nothing here examines them.
    LogCapture log;
    for (const OrderCase& row : OrderCases()) {
        Subject s = Filled(row.make, row.values);
        EXPECT_FALSE(s.isValid()) << row.what;
        Reported r = s.report();
        EXPECT_TRUE(r.answered) << row.what;
        EXPECT_EQ(r.code, row.code) << row.what;
        // Code, element and text are all compared, because several rows put two failures of the
        // same code against each other.
        EXPECT_EQ(r.param2, row.element) << row.what;
        EXPECT_EQ(r.param1, row.value) << row.what;
    }
}

// Separates the order of validation from the order of reporting. Both references hold a stored
// failure, and the detail must hand on the one it asks first.
TEST(ItemChecks, ADetailReportsItsFirstFailingReferenceWhenSeveralHoldOne) {
    VDNSalesAndPurchase detail;
    // One past the limit in each case: 159 characters for an account's full name and 41 for a
    // vendor's.
    zem_string income(Text('i', 160).c_str()), vendor(Text('v', 42).c_str());
    detail.CreateIncomeAccountRef()->SetFullName(&income);
    detail.CreatePrefVendorRef()->SetFullName(&vendor);
    // The children are validated directly and the vendor goes first, so the failure stored
    // earliest is not the one expected below.
    EXPECT_FALSE(detail.GetPrefVendorRef()->IsValid());
    EXPECT_FALSE(detail.GetIncomeAccountRef()->IsValid());
    // The detail itself has not been validated here. The answer can only come from the status its
    // references have stored.
    Reported r = Report(detail);
    EXPECT_EQ(r.code, 3070);
    // The 160 letters identify the income account. The vendor's failure has the same code, so the
    // code alone would prove nothing.
    EXPECT_EQ(r.param1, income.c_str());
}

// --- what each class refuses ------------------------------------------------------

enum class Via { Element, Aggregate, Attribute };
// Throws is an exception, with nothing logged. Warns is a null child and one log entry. Silent is
// a null child and no log entry.
enum class Refusal { Throws, Warns, Silent };

struct ParseCase {
    const char* where;
    Make make;
    // The callback matters as much as the tag: SalesOrPurchase takes AccountRef as an aggregate,
    // yet refuses it when it arrives as a value element.
    Via via;
    int tag;
    const char* name;  // the element's name in messages
    Refusal expect;
    const char* source;  // of the warning
};

const std::vector<ParseCase>& ParseCases() {
    // In these rows a refused element or attribute throws, while a refused aggregate answers null,
    // with or without a warning. Many pairs confront a form with its neighbour's child, such as
    // the add form's sales information offered to the modify form and the other way round, so
    // accepting the wrong variant shows up at once.
    static const std::vector<ParseCase> rows = {
        {"InventoryMod", &Aggregate<VDNItemInventoryMod>, Via::Element, TAG_QuantityOnHand, "QuantityOnHand",
         Refusal::Throws, ""},
        {"InventoryMod", &Aggregate<VDNItemInventoryMod>, Via::Aggregate, TAG_IncomeAccountRef, "IncomeAccountRef",
         Refusal::Warns, "VDNItemInventoryMod::HandleAggregate"},
        {"InventoryAdd", &Aggregate<VDNItemInventoryAdd>, Via::Element, TAG_TimeCreated, "TimeCreated",
         Refusal::Throws, ""},
        {"InventoryAdd", &Aggregate<VDNItemInventoryAdd>, Via::Element, TAG_AverageCost, "AverageCost",
         Refusal::Throws, ""},
        {"InventoryRet", &Aggregate<VDNItemInventoryRet>, Via::Element, TAG_TotalValue, "TotalValue", Refusal::Throws,
         ""},
        {"SalesOrPurchaseMod", &Aggregate<VDNSalesOrPurchaseMod>, Via::Aggregate, TAG_AccountRef, "AccountRef",
         Refusal::Silent, ""},
        {"SalesAndPurchaseMod", &Aggregate<VDNSalesAndPurchaseMod>, Via::Aggregate, TAG_IncomeAccountRef,
         "IncomeAccountRef", Refusal::Warns, "VDNSalesAndPurchaseMod::HandleAggregate"},
        {"SalesAndPurchaseMod", &Aggregate<VDNSalesAndPurchaseMod>, Via::Aggregate, TAG_ExpenseAccountRef,
         "ExpenseAccountRef", Refusal::Warns, "VDNSalesAndPurchaseMod::HandleAggregate"},
        {"SalesOrPurchase", &Aggregate<VDNSalesOrPurchase>, Via::Element, TAG_AccountRef, "AccountRef",
         Refusal::Throws, ""},
        {"SalesAndPurchase", &Aggregate<VDNSalesAndPurchase>, Via::Aggregate, TAG_AccountRef, "AccountRef",
         Refusal::Warns, "VDNSalesAndPurchase::HandleAggregate"},
        {"ServiceMod", &Aggregate<VDNItemServiceMod>, Via::Aggregate, TAG_SalesOrPurchase, "SalesOrPurchase",
         Refusal::Warns, "VDNItemServiceMod::HandleAggregate"},
        {"ServiceAdd", &Aggregate<VDNItemServiceAdd>, Via::Aggregate, TAG_SalesAndPurchaseMod, "SalesAndPurchaseMod",
         Refusal::Warns, "VDNItemServiceAdd::HandleAggregate"},
        {"NonInventoryRet", &Aggregate<VDNItemNonInventoryRet>, Via::Aggregate, TAG_SalesOrPurchaseMod,
         "SalesOrPurchaseMod", Refusal::Warns, "VDNItemNonInventoryRet::HandleAggregate"},
        {"OtherChargeAdd", &Aggregate<VDNItemOtherChargeAdd>, Via::Element, TAG_ListID, "ListID", Refusal::Throws,
         ""},
        {"ServiceAdd", &Aggregate<VDNItemServiceAdd>, Via::Attribute, TAG_defMacro, "defMacro", Refusal::Throws, ""},
        {"AssemblyMod", &Aggregate<VDNItemInventoryAssemblyMod>, Via::Element, TAG_TotalValue, "TotalValue",
         Refusal::Throws, ""},
        {"AssemblyMod", &Aggregate<VDNItemInventoryAssemblyMod>, Via::Element, TAG_InventoryDate, "InventoryDate",
         Refusal::Throws, ""},
        {"AssemblyMod", &Aggregate<VDNItemInventoryAssemblyMod>, Via::Aggregate, TAG_IncomeAccountRef,
         "IncomeAccountRef", Refusal::Warns, "VDNItemInventoryAssemblyMod::HandleAggregate"},
        {"AssemblyAdd", &Aggregate<VDNItemInventoryAssemblyAdd>, Via::Element, TAG_ReorderPoint, "ReorderPoint",
         Refusal::Throws, ""},
        {"AssemblyLine", &Aggregate<VDNItemInventoryAssemblyLine>, Via::Aggregate, TAG_ItemRef, "ItemRef",
         Refusal::Warns, "VDNItemInventoryAssemblyLine::HandleAggregate"},
        {"GroupAdd", &Aggregate<VDNItemGroupAdd>, Via::Element, TAG_ClearItemsInGroup, "ClearItemsInGroup",
         Refusal::Throws, ""},
        {"GroupRet", &Aggregate<VDNItemGroupRet>, Via::Element, TAG_ClearItemsInGroup, "ClearItemsInGroup",
         Refusal::Throws, ""},
        {"GroupAdd", &Aggregate<VDNItemGroupAdd>, Via::Aggregate, TAG_ParentRef, "ParentRef", Refusal::Warns,
         "VDNItemGroupAdd::HandleAggregate"},
        {"GroupLine", &Aggregate<VDNItemGroupLine>, Via::Aggregate, TAG_ItemInventoryRef, "ItemInventoryRef",
         Refusal::Warns, "VDNItemGroupLine::HandleAggregate"},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, Via::Aggregate, TAG_FixedAssetSalesInfoMod,
         "FixedAssetSalesInfoMod", Refusal::Warns, "VDNItemFixedAssetAdd::HandleAggregate"},
        {"FixedAssetMod", &Aggregate<VDNItemFixedAssetMod>, Via::Aggregate, TAG_FixedAssetSalesInfo,
         "FixedAssetSalesInfo", Refusal::Warns, "VDNItemFixedAssetMod::HandleAggregate"},
        {"FixedAssetRet", &Aggregate<VDNItemFixedAssetRet>, Via::Aggregate, TAG_FixedAssetSalesInfoMod,
         "FixedAssetSalesInfoMod", Refusal::Warns, "VDNItemFixedAssetRet::HandleAggregate"},
        {"FixedAssetSalesInfo", &Aggregate<VDNFixedAssetSalesInfo>, Via::Aggregate, TAG_AssetAccountRef,
         "AssetAccountRef", Refusal::Silent, ""},
        {"FixedAssetSalesInfoMod", &Aggregate<VDNFixedAssetSalesInfoMod>, Via::Aggregate, TAG_DataExtRet, "DataExtRet",
         Refusal::Silent, ""},
        {"FixedAssetAdd", &Aggregate<VDNItemFixedAssetAdd>, Via::Element, TAG_SalesDesc, "SalesDesc", Refusal::Throws,
         ""},
        {"DiscountMod", &Aggregate<VDNItemDiscountMod>, Via::Aggregate, TAG_AccountRef, "AccountRef", Refusal::Warns,
         "VDNItemDiscountMod::HandleAggregate"},
        {"SubtotalAdd", &Aggregate<VDNItemSubtotalAdd>, Via::Aggregate, TAG_ParentRef, "ParentRef", Refusal::Silent,
         ""},
        {"SubtotalMod", &Aggregate<VDNItemSubtotalMod>, Via::Aggregate, TAG_DataExtRet, "DataExtRet", Refusal::Silent,
         ""},
        {"SubtotalRet", &Aggregate<VDNItemSubtotalRet>, Via::Aggregate, TAG_ParentRef, "ParentRef", Refusal::Warns,
         "VDNItemSubtotalRet::HandleAggregate"},
        {"SubtotalAdd", &Aggregate<VDNItemSubtotalAdd>, Via::Element, TAG_ListID, "ListID", Refusal::Throws, ""},
        {"SubtotalAdd", &Aggregate<VDNItemSubtotalAdd>, Via::Attribute, TAG_defMacro, "defMacro", Refusal::Throws,
         ""},
        {"PaymentAdd", &Aggregate<VDNItemPaymentAdd>, Via::Aggregate, TAG_TaxCodeRef, "TaxCodeRef", Refusal::Warns,
         "VDNItemPaymentAdd::HandleAggregate"},
        {"PaymentRet", &Aggregate<VDNItemPaymentRet>, Via::Attribute, TAG_requestID, "requestID", Refusal::Throws,
         ""},
        {"PayrollItemWageRet", &Aggregate<VDNPayrollItemWageRet>, Via::Aggregate, TAG_DataExtRet, "DataExtRet",
         Refusal::Warns, "VDNPayrollItemWageRet::HandleAggregate"},
        {"PayrollItemWageAdd", &Aggregate<VDNPayrollItemWageAdd>, Via::Aggregate, TAG_LiabilityAccountRef,
         "LiabilityAccountRef", Refusal::Warns, "VDNPayrollItemWageAdd::HandleAggregate"},
        {"PayrollItemWageQueryRq", &Request<VDNPayrollItemWageQueryRq>, Via::Element, TAG_OwnerID, "OwnerID",
         Refusal::Throws, ""},
        {"PayrollItemNonWageQueryRq", &Request<VDNPayrollItemNonWageQueryRq>, Via::Element, TAG_OwnerID, "OwnerID",
         Refusal::Throws, ""},
    };
    return rows;
}

TEST(ItemParsing, EachClassRefusesWhatItDoesNotHold) {
    for (const ParseCase& row : ParseCases()) {
        std::string what = std::string(row.where) + " " + row.name;
        Subject s = row.make();
        // Requests have no build side, so for them the snapshot stays empty and the comparison at
        // the end is skipped.
        std::string before = s.build ? Built(*s.build) : "";
        // Opened after the object has been made and built, so that the count of entries below
        // concerns the refused call alone.
        LogCapture log;
        zem_string value("5");
        // Still empty if nothing was thrown. That lets a single comparison cover both the wrong
        // message and an exception where none belongs.
        std::string thrown;
        try {
            switch (row.via) {
            case Via::Element:
                s.parse->HandleElement(row.tag, &value);
                break;
            case Via::Attribute:
                s.parse->HandleAttribute(row.tag, &value);
                break;
            case Via::Aggregate:
                // The null is checked in this branch because only aggregates give an answer; the
                // other two callbacks return nothing.
                EXPECT_EQ(s.parse->HandleAggregate(row.tag), nullptr) << what;
                break;
            }
        } catch (const SAXParseHandlerException& e) {
            thrown = e.GetMessage().c_str();
        }
        // The exception quotes both tag and value: a refused ListID reads "unexpected tag 'ListID'
        // with value '5'." For the other two outcomes the expected text is empty, so any exception
        // fails the row.
        std::string expected = row.expect == Refusal::Throws
                                   ? std::string("unexpected tag '") + row.name + "' with value '5'."
                                   : "";
        EXPECT_EQ(thrown, expected) << what;
        if (row.expect == Refusal::Warns) {
            // Fatal, because the next lines read the first entry.
            ASSERT_EQ(log.entries.size(), 1u) << what;
            EXPECT_EQ(log.entries[0].level, LogLevel::Warn);
            EXPECT_EQ(log.entries[0].source, row.source) << what;
            // The warning has the same wording as the exception but without a value, as an
            // aggregate has none at that point.
            EXPECT_EQ(log.entries[0].message, std::string("unexpected tag '") + row.name + "'.") << what;
        } else {
            // Applies to the throwing rows as well: a refusal is reported in one way, never by an
            // exception and a log entry together.
            EXPECT_TRUE(log.entries.empty()) << what;
        }
        if (s.build) {
            EXPECT_EQ(Built(*s.build), before) << what;  // nothing was kept
        }
    }
}

// --- building -----------------------------------------------------------------------

struct BuildCase {
    const char* what;
    Make make;
    std::vector<Value> values;  // in document order
    std::string built;          // under the name "X", "begin X|" and "|end X" left out
};

const std::vector<BuildCase>& BuildCases() {
    // The values are shuffled against the expected text, so the output order has to come from the
    // class. Three rules recur. A child named with tag 0 is written as an empty begin and end; a
    // text that is empty leaves no element at all; and a repeated aggregate adds an entry to a
    // list but replaces a single child, so only the second vendor "Bolts Ltd" and the discount's
    // second tax code "Z" remain.
    static const std::vector<BuildCase> rows = {
        {"tax codes in document order right after the parent; empty texts are not built",
         &Aggregate<VDNItemInventoryAdd>,
         {{{}, TAG_AmountIncludesVAT, "true"},
          {{Entry(TAG_TaxCodeRef, 1)}, TAG_FullName, "S"},
          {{}, TAG_SalesDesc, ""},
          {{Entry(TAG_TaxCodeRef, 2)}, TAG_FullName, "Z"},
          {{TAG_TaxCodeForSaleRef}, TAG_FullName, "E"},
          {{Entry(TAG_TaxCodeRef, 3)}, TAG_FullName, "X"},
          {{TAG_ParentRef}, TAG_ListID, "1"},
          {{}, TAG_Name, "Bolt"}},
         "elem Name=Bolt|begin ParentRef|elem ListID=1|end ParentRef|begin TaxCodeRef|elem FullName=S|end TaxCodeRef|"
         "begin TaxCodeRef|elem FullName=Z|end TaxCodeRef|begin TaxCodeRef|elem FullName=X|end TaxCodeRef|"
         "begin TaxCodeForSaleRef|elem FullName=E|end TaxCodeForSaleRef|elem AmountIncludesVAT=true"},
        {"both details, SalesOrPurchase first", &Aggregate<VDNItemServiceAdd>,
         {{{TAG_SalesAndPurchase}, TAG_SalesPrice, "2.00"},
          {{TAG_SalesOrPurchase}, TAG_Price, "1.00"},
          {{TAG_TaxCodeForPurchaseRef}, TAG_FullName, "P"},
          {{}, TAG_ForeignPrice, "3"},
          {{TAG_TaxCodeRef}, TAG_FullName, "S"},
          {{TAG_ParentRef}, 0, ""}},
         "begin ParentRef|end ParentRef|begin TaxCodeRef|elem FullName=S|end TaxCodeRef|begin TaxCodeForPurchaseRef|"
         "elem FullName=P|end TaxCodeForPurchaseRef|begin SalesOrPurchase|elem Price=1.00|end SalesOrPurchase|"
         "begin SalesAndPurchase|elem SalesPrice=2.00|end SalesAndPurchase|elem ForeignPrice=3"},
        {"a result's tax codes come after its sublevel", &Aggregate<VDNItemNonInventoryRet>,
         {{{TAG_DataExtRet}, TAG_DataExtName, "Colour"},
          {{TAG_TaxCodeRef}, TAG_FullName, "S"},
          {{}, TAG_Sublevel, "1"},
          {{TAG_ParentRef}, TAG_FullName, "Parts"},
          {{}, TAG_FullName, "Parts:Bolt"}},
         "elem FullName=Parts:Bolt|begin ParentRef|elem FullName=Parts|end ParentRef|elem Sublevel=1|"
         "begin TaxCodeRef|elem FullName=S|end TaxCodeRef|begin DataExtRet|elem DataExtName=Colour|end DataExtRet"},
        {"a detail's empty reference is still built; a second vendor replaces the first",
         &Aggregate<VDNSalesAndPurchase>,
         {{{Entry(TAG_PrefVendorRef, 1)}, TAG_FullName, "Acme"},
          {{TAG_ExpenseAccountRef}, 0, ""},
          {{Entry(TAG_PrefVendorRef, 2)}, TAG_FullName, "Bolts Ltd"},
          {{}, TAG_PurchaseCost, "0.50"}},
         "elem PurchaseCost=0.50|begin ExpenseAccountRef|end ExpenseAccountRef|begin PrefVendorRef|"
         "elem FullName=Bolts Ltd|end PrefVendorRef"},
        {"price and percent both kept", &Aggregate<VDNSalesOrPurchaseMod>,
         {{{}, TAG_PricePercent, "10"}, {{}, TAG_Price, "5"}, {{}, TAG_Desc, ""}},
         "elem Price=5|elem PricePercent=10"},
        {"assembly lines after the inventory date, before the foreign price", &Aggregate<VDNItemInventoryAssemblyAdd>,
         {{{}, TAG_ForeignPrice, "9"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 1), TAG_ItemInventoryRef}, TAG_FullName, "A"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 2)}, TAG_Quantity, "2"},
          {{Entry(TAG_ItemInventoryAssemblyLine, 3)}, 0, ""},
          {{}, TAG_InventoryDate, "2024-01-01"}},
         "elem InventoryDate=2024-01-01|begin ItemInventoryAssemblyLine|begin ItemInventoryRef|elem FullName=A|"
         "end ItemInventoryRef|end ItemInventoryAssemblyLine|begin ItemInventoryAssemblyLine|elem Quantity=2|"
         "end ItemInventoryAssemblyLine|begin ItemInventoryAssemblyLine|end ItemInventoryAssemblyLine|"
         "elem ForeignPrice=9"},
        {"assembly lines after the clear flag", &Aggregate<VDNItemInventoryAssemblyMod>,
         {{{TAG_ItemInventoryAssemblyLine}, TAG_Quantity, "1"}, {{}, TAG_ClearItemsInGroup, "true"},
          {{}, TAG_BuildPoint, "4"}},
         "elem BuildPoint=4|elem ClearItemsInGroup=true|begin ItemInventoryAssemblyLine|elem Quantity=1|"
         "end ItemInventoryAssemblyLine"},
        {"assembly result lines after the quantity on sales order", &Aggregate<VDNItemInventoryAssemblyRet>,
         {{{TAG_DataExtRet}, TAG_DataExtValue, "v"},
          {{}, TAG_AmountIncludesVAT, "0"},
          {{TAG_ItemInventoryAssemblyLine}, TAG_Quantity, "1"},
          {{}, TAG_QuantityOnSalesOrder, "3"}},
         "elem QuantityOnSalesOrder=3|begin ItemInventoryAssemblyLine|elem Quantity=1|end ItemInventoryAssemblyLine|"
         "elem AmountIncludesVAT=0|begin DataExtRet|elem DataExtValue=v|end DataExtRet"},
        {"group lines after the print flag", &Aggregate<VDNItemGroupAdd>,
         {{{TAG_ItemGroupLine, TAG_ItemRef}, TAG_ListID, "7"},
          {{TAG_ItemGroupLine}, TAG_Quantity, "2"},
          {{}, TAG_IsPrintItemsInGroup, "1"},
          {{}, TAG_ItemDesc, "Kit"}},
         "elem ItemDesc=Kit|elem IsPrintItemsInGroup=1|begin ItemGroupLine|begin ItemRef|elem ListID=7|end ItemRef|"
         "elem Quantity=2|end ItemGroupLine"},
        {"group modify lines after the clear flag", &Aggregate<VDNItemGroupMod>,
         {{{TAG_ItemGroupLine}, 0, ""}, {{}, TAG_ClearItemsInGroup, "false"}, {{}, TAG_IsPrintItemsInGroup, "0"}},
         "elem IsPrintItemsInGroup=0|elem ClearItemsInGroup=false|begin ItemGroupLine|end ItemGroupLine"},
        {"group result data extensions follow the lines", &Aggregate<VDNItemGroupRet>,
         {{{TAG_DataExtRet}, TAG_DataExtName, "n"}, {{TAG_ItemGroupLine}, TAG_Quantity, "1"}},
         "begin ItemGroupLine|elem Quantity=1|end ItemGroupLine|begin DataExtRet|elem DataExtName=n|end DataExtRet"},
        {"the modify form carries every element of the add form", &Aggregate<VDNItemFixedAssetMod>,
         {{{}, TAG_YearEndBookValue, "1.00"},
          {{}, TAG_CostBasis, "9.00"},
          {{}, TAG_Notes, ""},
          {{TAG_FixedAssetSalesInfoMod}, 0, ""},
          {{}, TAG_AcquiredAs, "Old"},
          {{}, TAG_ListID, "8"}},
         "elem ListID=8|elem AcquiredAs=Old|begin FixedAssetSalesInfoMod|end FixedAssetSalesInfoMod|"
         "elem CostBasis=9.00|elem YearEndBookValue=1.00"},
        {"fixed asset result: sales information in place, dates unchanged", &Aggregate<VDNItemFixedAssetRet>,
         {{{TAG_DataExtRet}, TAG_DataExtName, "n"},
          {{TAG_FixedAssetSalesInfo}, TAG_SalesDate, "someday"},
          {{}, TAG_WarrantyExpDate, "2030-02-30"},
          {{TAG_AssetAccountRef}, TAG_FullName, "Vehicles"},
          {{}, TAG_PurchaseDate, "last year"}},
         "elem PurchaseDate=last year|begin AssetAccountRef|elem FullName=Vehicles|end AssetAccountRef|"
         "begin FixedAssetSalesInfo|elem SalesDate=someday|end FixedAssetSalesInfo|elem WarrantyExpDate=2030-02-30|"
         "begin DataExtRet|elem DataExtName=n|end DataExtRet"},
        {"discount: rate before percent, one tax code, the account last", &Aggregate<VDNItemDiscountAdd>,
         {{{TAG_AccountRef}, TAG_FullName, "Discounts"},
          {{Entry(TAG_TaxCodeRef, 1)}, TAG_FullName, "S"},
          {{}, TAG_DiscountRatePercent, "10"},
          {{Entry(TAG_TaxCodeRef, 2)}, TAG_FullName, "Z"},
          {{}, TAG_DiscountRate, "5.00"},
          {{}, TAG_AmountIncludesVAT, "1"}},
         "begin TaxCodeRef|elem FullName=Z|end TaxCodeRef|elem DiscountRate=5.00|elem DiscountRatePercent=10|"
         "elem AmountIncludesVAT=1|begin AccountRef|elem FullName=Discounts|end AccountRef"},
        {"payment references, empty or replaced", &Aggregate<VDNItemPaymentAdd>,
         {{{Entry(TAG_PaymentMethodRef, 1)}, TAG_FullName, "Cash"},
          {{TAG_DepositToAccountRef}, 0, ""},
          {{Entry(TAG_PaymentMethodRef, 2)}, TAG_FullName, "Check"},
          {{}, TAG_ItemDesc, "Payment"}},
         "elem ItemDesc=Payment|begin DepositToAccountRef|end DepositToAccountRef|begin PaymentMethodRef|"
         "elem FullName=Check|end PaymentMethodRef"},
        {"subtotal result", &Aggregate<VDNItemSubtotalRet>,
         {{{TAG_DataExtRet}, 0, ""}, {{}, TAG_ItemDesc, "Sub"}, {{}, TAG_EditSequence, "3"}},
         "elem EditSequence=3|elem ItemDesc=Sub|begin DataExtRet|end DataExtRet"},
        {"payroll non-wage result", &Aggregate<VDNPayrollItemNonWageRet>,
         {{{TAG_LiabilityAccountRef}, 0, ""}, {{TAG_ExpenseAccountRef}, 0, ""}, {{}, TAG_NonWageType, "Tax"}},
         "elem NonWageType=Tax|begin ExpenseAccountRef|end ExpenseAccountRef|begin LiabilityAccountRef|"
         "end LiabilityAccountRef"},
    };
    return rows;
}

TEST(ItemBuilding, ElementsAreWrittenInElementOrderWhateverTheDocumentOrder) {
    for (const BuildCase& row : BuildCases()) {
        Subject s = Filled(row.make, row.values);
        // The rows leave out the outer element, which is the same for each, and it is added back
        // here.
        EXPECT_EQ(Built(*s.build), "begin X|" + row.built + "|end X") << row.what;
        // None of the rows contains a failing value, so empty children and free-form dates must
        // pass validation too.
        EXPECT_TRUE(s.isValid()) << row.what;
        // A copy, and an assignment of it, build the same after the original is gone.
        Subject copy = s.copy();
        // Drops the last owner and so destroys the original, along with the function that made the
        // copy. The copy has to be taken before this line, and anything it still shared with the
        // original would be gone below.
        s = Subject();
        EXPECT_EQ(Built(*copy.build), "begin X|" + row.built + "|end X") << row.what;
    }
}

// A copy takes over the values but not the outcome of an earlier validation, neither in the item
// nor in its lines.
TEST(ItemBuilding, ACopyKeepsNoStoredStatus) {
    VDNItemInventoryAssemblyRet result;
    zem_string bad("x");
    // The failure sits in a line and not in the item, so the copying of children is tested as
    // well.
    result.CreateItemInventoryAssemblyLine()->SetQuantity(&bad);
    result.CreateDataExtRet();
    EXPECT_FALSE(result.IsValid());
    // Fatal, because the silence of the copy means something only if the original really has a
    // failure stored.
    ASSERT_TRUE(Report(result).answered);
    VDNItemInventoryAssemblyRet copy(result);
    EXPECT_NE(copy.GetItemInventoryAssemblyLine(0), result.GetItemInventoryAssemblyLine(0));
    EXPECT_NE(copy.GetDataExtRet(0), result.GetDataExtRet(0));
    // The line's stored failure is its own; the copied line starts clean.
    EXPECT_FALSE(Report(copy).answered);
    // The bad quantity itself was copied, so validating the copy finds it again.
    EXPECT_FALSE(copy.IsValid());
    // 3060 is the code for a quantity that is no number. It appears only now, after the copy's own
    // validation.
    EXPECT_EQ(Report(copy).code, 3060);
}

// =============================================================================
// Messages
// =============================================================================

struct MessageRow {
    // The name that GetRqName must answer. Prefixed with "VDN" it is also the class name expected
    // in the log.
    const char* rq;
    // The only aggregate the request accepts, while wrongTag is one it must refuse.
    int tag;       // its aggregate
    int wrongTag;  // the other form's aggregate
    const char* ret;
    std::function<std::unique_ptr<MsgSetRequest>()> request;
    // Wraps the given request in a response, with an empty result inside if asked. The request
    // must come from the same row, since it is cast to that row's class without a check.
    std::function<std::unique_ptr<MsgSetResponse>(MsgSetRequest*, bool withResult)> response;
};

// The caller names the request and response classes, and the result class is deduced from the
// Create function. The two lambdas then hide all three, so that rows for different messages have
// one type.
template <class Rq, class Rs, class Ret>
MessageRow Message(const char* rq, int tag, int wrongTag, const char* ret, Ret* (Rs::*create)()) {
    return MessageRow{rq, tag, wrongTag, ret, [] { return std::unique_ptr<MsgSetRequest>(new Rq); },
                      [create](MsgSetRequest* request, bool withResult) {
                          // A static_cast verifies nothing at run time. It holds because each test
                          // passes the request made by the same row.
                          auto rs = std::make_unique<Rs>(static_cast<Rq*>(request));
                          if (withResult) ((*rs).*create)();
                          // The response is returned as its base, and the move carries the
                          // ownership over.
                          return std::unique_ptr<MsgSetResponse>(std::move(rs));
                      }};
}

// One kind gives two rows, with the add and modify tags swapped so that each form is offered the
// other's aggregate as the wrong one. Service expands to the classes VDNItemServiceAddRq and
// VDNItemServiceAddRs with the names "ItemServiceAddRq" and "ItemServiceRet", then the same for
// Mod. The two rows are joined by a bare comma, so the macro only fits inside an initializer list.
#define ITEM_MESSAGES(K, AddTag, ModTag)                                                                  \
    Message<VDNItem##K##AddRq, VDNItem##K##AddRs>("Item" #K "AddRq", AddTag, ModTag, "Item" #K "Ret",     \
                                                   &VDNItem##K##AddRs::CreateItem##K##Ret),                \
        Message<VDNItem##K##ModRq, VDNItem##K##ModRs>("Item" #K "ModRq", ModTag, AddTag, "Item" #K "Ret", \
                                                       &VDNItem##K##ModRs::CreateItem##K##Ret)

const std::vector<MessageRow>& Messages() {
    // Ten kinds with two forms each, and the payroll wage item with an add form only, make 21
    // rows. The aggregate tags are given as numbers, so a change in the numbering fails here. The
    // payroll row has no modify tag to refuse and takes the service item's add tag instead.
    static const std::vector<MessageRow> rows = {
        ITEM_MESSAGES(Service, 592, 595),
        ITEM_MESSAGES(NonInventory, 559, 562),
        ITEM_MESSAGES(OtherCharge, 568, 571),
        ITEM_MESSAGES(Inventory, 536, 549),
        ITEM_MESSAGES(InventoryAssembly, 539, 543),
        ITEM_MESSAGES(FixedAsset, 513, 516),
        ITEM_MESSAGES(Subtotal, 602, 605),
        ITEM_MESSAGES(Discount, 503, 506),
        ITEM_MESSAGES(Payment, 577, 580),
        ITEM_MESSAGES(Group, 522, 529),
        Message<VDNPayrollItemWageAddRq, VDNPayrollItemWageAddRs>("PayrollItemWageAddRq", 737, TAG_ItemServiceAdd,
                                                                  "PayrollItemWageRet",
                                                                  &VDNPayrollItemWageAddRs::CreatePayrollItemWageRet),
    };
    return rows;
}

#undef ITEM_MESSAGES

// Gets from the message base across to the parse base of the same object, which needs a
// dynamic_cast because neither derives from the other as seen here. The request must really be a
// SAXParseable, since the result is dereferenced at once.
SAXParseable& Parse(MsgSetRequest& request) { return *dynamic_cast<SAXParseable*>(&request); }

TEST(ItemMessages, AnEmptyRequestIsValidAndReportsNothing) {
    for (const MessageRow& row : Messages()) {
        std::unique_ptr<MsgSetRequest> rq = row.request();
        EXPECT_STREQ(rq->GetRqName().c_str(), row.rq);
        // A request without its aggregate counts as valid; the lack of content is not a failure at
        // this level.
        EXPECT_TRUE(rq->IsValid()) << row.rq;
        Reported r = Report(*rq);
        EXPECT_FALSE(r.answered) << row.rq;
        EXPECT_EQ(r.code, 0) << row.rq;
    }
}

// The failure is placed in the aggregate and looked for in the request, which has to pass
// validation down and the report back up.
TEST(ItemMessages, TheRequestHoldsOneAggregateAndReportsItsFailure) {
    for (const MessageRow& row : Messages()) {
        std::unique_ptr<MsgSetRequest> rq = row.request();
        SAXParseable& parse = Parse(*rq);
        SAXParseable* first = parse.HandleAggregate(row.tag);
        // Fatal, since the next step calls through the pointer.
        ASSERT_NE(first, nullptr) << row.rq;
        zem_string bad("perhaps");
        first->HandleElement(TAG_IsActive, &bad);
        EXPECT_FALSE(rq->IsValid()) << row.rq;
        Reported r = Report(*rq);
        EXPECT_TRUE(r.answered) << row.rq;
        EXPECT_EQ(r.code, 3010) << row.rq;
        EXPECT_EQ(r.param1, "perhaps") << row.rq;
        EXPECT_EQ(r.param2, "IsActive") << row.rq;

        // A second aggregate element replaces the first.
        SAXParseable* second = parse.HandleAggregate(row.tag);
        ASSERT_NE(second, nullptr) << row.rq;
        // Valid again without any correction, which is possible only if the first aggregate and
        // its bad flag are no longer held.
        EXPECT_TRUE(rq->IsValid()) << row.rq;
        // The status reported a moment ago has to be gone as well, not just the aggregate that
        // caused it.
        EXPECT_FALSE(Report(*rq).answered) << row.rq;
    }
}

TEST(ItemMessages, TheRequestRefusesEverythingElse) {
    for (const MessageRow& row : Messages()) {
        std::unique_ptr<MsgSetRequest> rq = row.request();
        SAXParseable& parse = Parse(*rq);
        LogCapture log;
        // The other form's aggregate is refused with a null and one warning, in the same manner as
        // the items refuse theirs.
        EXPECT_EQ(parse.HandleAggregate(row.wrongTag), nullptr) << row.rq;
        ASSERT_EQ(log.entries.size(), 1u) << row.rq;
        // The source is the class name followed by the method, as in
        // "VDNItemServiceAddRq::HandleAggregate".
        EXPECT_EQ(log.entries[0].source, std::string("VDN") + row.rq + "::HandleAggregate");
        EXPECT_TRUE(rq->IsValid()) << row.rq;  // and kept nothing

        zem_string value("Widget");
        // A request has no value elements of its own in these messages: Name belongs to the
        // aggregate inside it, so at this level it throws.
        EXPECT_THROW(parse.HandleElement(TAG_Name, &value), SAXParseHandlerException) << row.rq;
        zem_string id("17");
        // The request accepts this attribute and stores it, whereas the items throw on it. The
        // defMacro attribute below is refused by both.
        parse.HandleAttribute(TAG_requestID, &id);
        ASSERT_NE(rq->GetRequestID(), nullptr) << row.rq;
        EXPECT_STREQ(rq->GetRequestID()->c_str(), "17");
        EXPECT_THROW(parse.HandleAttribute(TAG_defMacro, &id), SAXParseHandlerException) << row.rq;
        // The end of an element must be accepted without an exception; there is no effect to
        // check.
        parse.HandleEnd(row.tag);
    }
}

TEST(ItemMessages, TheResponseWritesItsResultUnderTheResultNameOnly) {
    for (const MessageRow& row : Messages()) {
        std::unique_ptr<MsgSetRequest> rq = row.request();
        std::unique_ptr<MsgSetResponse> empty = row.response(rq.get(), false);
        // With no result the response writes nothing at all, not even an empty element.
        EXPECT_EQ(Built(*empty), "") << row.rq;
        std::unique_ptr<MsgSetResponse> rs = row.response(rq.get(), true);
        std::string ret = row.ret;
        // The name passed in has no influence, because the result is written under its own. An
        // item, by contrast, takes the caller's name for its outer element.
        EXPECT_EQ(Built(*rs, "SomethingElse"), "begin " + ret + "|end " + ret) << row.rq;
        // Swaps the last two letters: "ItemServiceAddRq" has 16, the first 14 are
        // "ItemServiceAdd", and "Rs" is appended. The first argument must remain a const char*,
        // for which the number is a count of characters to take; with a std::string it would be
        // the position to start from.
        std::string rsName = std::string(row.rq, std::string(row.rq).size() - 2) + "Rs";
        EXPECT_STREQ(rs->GetRsName().c_str(), rsName.c_str());
        // The response holds the caller's request and no copy of it, so the request is declared
        // first here and outlives it.
        EXPECT_EQ(rs->GetRequest(), rq.get());
    }
}

TEST(ItemMessages, RequestAndResponseCopiesAreDeep) {
    auto rq = std::make_unique<VDNItemInventoryAddRq>();
    zem_string name("Bolt");
    rq->CreateItemInventoryAdd()->SetName(&name);
    // Create returns the aggregate that is already there. This differs from parsing, where a
    // second aggregate element replaces the first.
    EXPECT_EQ(rq->CreateItemInventoryAdd(), rq->GetItemInventoryAdd());
    // Made while the original is still filled. The original is emptied further down, and the name
    // must remain here.
    VDNItemInventoryAddRq copy(*rq);
    VDNItemInventoryAddRs rs(rq.get());
    rs.CreateItemInventoryRet()->SetName(&name);
    VDNItemInventoryAddRs rsCopy(rs);
    VDNItemInventoryAddRs assigned(rq.get());
    // Assigned from a copy, so the final comparison covers both the copy constructor and the
    // assignment of the response.
    assigned = rsCopy;
    // Setting null removes the result. The response then writes nothing, and the copies must not
    // notice.
    rs.SetItemInventoryRet(nullptr);
    EXPECT_EQ(Built(rs), "");
    rq->SetItemInventoryAdd(nullptr);
    EXPECT_EQ(rq->GetItemInventoryAdd(), nullptr);
    // Fatal, because the next line reads the name through this pointer.
    ASSERT_NE(copy.GetItemInventoryAdd(), nullptr);
    EXPECT_STREQ(copy.GetItemInventoryAdd()->GetName()->c_str(), "Bolt");
    // The result has passed through two copies and its source has been cleared, so what is written
    // here can only be an object of its own.
    EXPECT_EQ(Built(assigned), "begin ItemInventoryRet|elem Name=Bolt|end ItemInventoryRet");
}

// --- queries --------------------------------------------------------------------------

struct QueryRow {
    const char* rq;
    bool owners;  // takes the OwnerID selection
    std::function<std::unique_ptr<MsgSetRequest>()> request;
    // Builds a response holding a created result named "A", then an added one named "B".
    std::function<std::string(MsgSetRequest*)> buildTwo;
    // Null for the query across all kinds, which has no single result name. Its buildTwo is empty
    // as well.
    const char* ret;
};

// All classes can be named or deduced from the member pointers: Create makes an entry inside the
// response, Add copies one in from outside, and Count tells how many there are. Both ways of
// adding are covered by one row.
template <class Rq, class Rs, class Ret>
QueryRow Query(const char* rq, bool owners, const char* ret, Ret* (Rs::*create)(), void (Rs::*add)(const Ret&),
               int (Rs::*count)() const) {
    return QueryRow{rq, owners, [] { return std::unique_ptr<MsgSetRequest>(new Rq); },
                    [create, add, count](MsgSetRequest* request) {
                        // Local to the lambda, so the text has to be built before returning. The
                        // request comes from the same row, which is what makes the cast hold.
                        Rs rs(static_cast<Rq*>(request));
                        zem_string a("A"), b("B");
                        ((rs).*create)()->SetName(&a);
                        Ret second;
                        // The entry is filled before it is added, because the response keeps a
                        // copy and later changes to second would not reach it.
                        second.SetName(&b);
                        ((rs).*add)(second);
                        EXPECT_EQ(((rs).*count)(), 2);
                        return Built(rs);
                    },
                    ret};
}

// Builds the row of one item kind from its name; Group gives VDNItemGroupQueryRq, "ItemGroupRet"
// and CreateItemGroupRet. The true says that the request accepts OwnerID, which holds for the item
// queries but not for the payroll ones.
#define ITEM_QUERY(K)                                                                                  \
    Query<VDNItem##K##QueryRq, VDNItem##K##QueryRs>("Item" #K "QueryRq", true, "Item" #K "Ret",        \
                                                     &VDNItem##K##QueryRs::CreateItem##K##Ret,          \
                                                     &VDNItem##K##QueryRs::AddItem##K##Ret,             \
                                                     &VDNItem##K##QueryRs::GetNumItem##K##Rets)

const std::vector<QueryRow>& Queries() {
    // Thirteen rows: ten kinds, the query across all kinds, and two payroll queries. The row in
    // the middle is written out because its response has ten lists and no single Create function;
    // its two nulls make the result test pass over it.
    static const std::vector<QueryRow> rows = {
        ITEM_QUERY(Service),
        ITEM_QUERY(NonInventory),
        ITEM_QUERY(OtherCharge),
        ITEM_QUERY(Inventory),
        ITEM_QUERY(InventoryAssembly),
        ITEM_QUERY(FixedAsset),
        ITEM_QUERY(Subtotal),
        ITEM_QUERY(Discount),
        ITEM_QUERY(Payment),
        ITEM_QUERY(Group),
        QueryRow{"ItemQueryRq", true, [] { return std::unique_ptr<MsgSetRequest>(new VDNItemQueryRq); }, nullptr,
                 nullptr},
        Query<VDNPayrollItemWageQueryRq, VDNPayrollItemWageQueryRs>(
            "PayrollItemWageQueryRq", false, "PayrollItemWageRet", &VDNPayrollItemWageQueryRs::CreatePayrollItemWageRet,
            &VDNPayrollItemWageQueryRs::AddPayrollItemWageRet, &VDNPayrollItemWageQueryRs::GetNumPayrollItemWageRets),
        Query<VDNPayrollItemNonWageQueryRq, VDNPayrollItemNonWageQueryRs>(
            "PayrollItemNonWageQueryRq", false, "PayrollItemNonWageRet",
            &VDNPayrollItemNonWageQueryRs::CreatePayrollItemNonWageRet,
            &VDNPayrollItemNonWageQueryRs::AddPayrollItemNonWageRet,
            &VDNPayrollItemNonWageQueryRs::GetNumPayrollItemNonWageRets),
    };
    return rows;
}

#undef ITEM_QUERY

struct QueryCase {
    // Pairs of tag and text, handed straight to the request. A tag may occur more than once, which
    // matters for the OwnerID list.
    std::vector<std::pair<int, const char*>> values;  // in document order
    // Set where a case uses OwnerID. The payroll queries throw on that element, so they have to
    // skip such a case and not fail it.
    bool ownersOnly;
    // Zero marks a case that must be valid, and both parameters are then empty texts.
    int code;
    const char* param1;
    const char* param2;
};

TEST(ItemQueries, EveryQueryRequestChecksItsFieldsInOneOrder) {
    // Where two fields fail, ActiveStatus (3110) is reported before MaxReturned (3085), and that
    // before OwnerID (3065). With MaxReturned "0" and ActiveStatus "Both" the answer is therefore
    // 3110 and "Both", although the number came first. An empty MaxReturned or OwnerID passes and
    // an empty ActiveStatus does not. Modification dates, list ids and full names are not checked.
    // In the two-entry OwnerID case "second" is expected, so among failing owners the later one is
    // reported.
    const QueryCase cases[] = {
        {{{TAG_MaxReturned, "1"}, {TAG_ActiveStatus, "All"}}, false, 0, "", ""},
        {{{TAG_MaxReturned, ""}, {TAG_FromModifiedDate, "soon"}, {TAG_ToModifiedDate, "before"}}, false, 0, "", ""},
        {{{TAG_FullName, ""}, {TAG_ListID, "80000001-1"}}, false, 0, "", ""},
        {{{TAG_MaxReturned, "0"}}, false, 3085, "0", "MaxReturned"},
        {{{TAG_ActiveStatus, "all"}}, false, 3110, "all", "ActiveStatus"},
        {{{TAG_ActiveStatus, ""}}, false, 3110, "", "ActiveStatus"},
        {{{TAG_MaxReturned, "0"}, {TAG_ActiveStatus, "Both"}}, false, 3110, "Both", "ActiveStatus"},
        {{{TAG_OwnerID, "0"}, {TAG_OwnerID, ""}, {TAG_OwnerID, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"}}, true, 0,
         "", ""},
        {{{TAG_OwnerID, "first"}, {TAG_OwnerID, "second"}}, true, 3065, "second", "OwnerID"},
        // A later valid entry does not hide an earlier failure.
        {{{TAG_OwnerID, "first"}, {TAG_OwnerID, "0"}}, true, 3065, "first", "OwnerID"},
        {{{TAG_OwnerID, "x"}, {TAG_MaxReturned, "-1"}}, true, 3085, "-1", "MaxReturned"},
    };
    for (const QueryRow& row : Queries()) {
        for (const QueryCase& c : cases) {
            if (c.ownersOnly && !row.owners) continue;
            // A new request for every case, because OwnerID values accumulate and would carry over
            // from one case to the next.
            std::unique_ptr<MsgSetRequest> rq = row.request();
            SAXParseable& parse = Parse(*rq);
            for (const auto& v : c.values) {
                zem_string text(v.second);
                parse.HandleElement(v.first, &text);
            }
            // The code doubles as the expected validity, so a case cannot state the two in
            // contradiction.
            EXPECT_EQ(rq->IsValid(), c.code == 0) << row.rq << " " << c.param1;
            Reported r = Report(*rq);
            EXPECT_EQ(r.code, c.code) << row.rq << " " << c.param1;
            EXPECT_EQ(r.param1, c.param1) << row.rq;
            EXPECT_EQ(r.param2, c.param2) << row.rq;
        }
    }
}

// Two failures are built up in turn. A bad filter alone is reported, and once one of the request's
// own values fails too, that value takes precedence.
TEST(ItemQueries, FiltersAreAskedAfterTheRequestsOwnValues) {
    for (const QueryRow& row : Queries()) {
        std::unique_ptr<MsgSetRequest> rq = row.request();
        SAXParseable& parse = Parse(*rq);
        SAXParseable* filter = parse.HandleAggregate(TAG_NameFilter);
        ASSERT_NE(filter, nullptr) << row.rq;
        // Both filters may be given in one request; the second is accepted although the first is
        // already there.
        ASSERT_NE(parse.HandleAggregate(TAG_NameRangeFilter), nullptr) << row.rq;
        zem_string bad("Like");
        // "Like" is no known criterion and gives the enumeration code 3110. ActiveStatus has the
        // same code, so the element name is compared as well.
        filter->HandleElement(TAG_MatchCriterion, &bad);
        EXPECT_FALSE(rq->IsValid()) << row.rq;
        Reported r = Report(*rq);
        EXPECT_EQ(r.code, 3110) << row.rq;
        EXPECT_EQ(r.param2, "MatchCriterion") << row.rq;

        zem_string zero("0");
        parse.HandleElement(TAG_MaxReturned, &zero);
        EXPECT_FALSE(rq->IsValid());
        // The filter is still wrong at this point. Getting 3085 shows that the request looks at
        // its own MaxReturned first.
        EXPECT_EQ(Report(*rq).code, 3085) << row.rq;

        // Opened only now, so that whatever the failed number check may have logged is not counted
        // among the entries.
        LogCapture log;
        EXPECT_EQ(parse.HandleAggregate(TAG_DataExtRet), nullptr);
        ASSERT_EQ(log.entries.size(), 1u) << row.rq;
        EXPECT_EQ(log.entries[0].source, std::string("VDN") + row.rq + "::HandleAggregate");
        EXPECT_THROW(parse.HandleElement(TAG_Name, &zero), SAXParseHandlerException) << row.rq;
    }
}

TEST(ItemQueries, EachKindsResponseWritesItsResultsInOrder) {
    for (const QueryRow& row : Queries()) {
        // An empty function converts to false. The query across all kinds stops here, and must do
        // so before its null result name is turned into a string below.
        if (!row.buildTwo) continue;
        std::unique_ptr<MsgSetRequest> rq = row.request();
        std::string n = row.ret;
        // The created entry comes first and the added one second, directly one after the other
        // with no element around the pair.
        EXPECT_EQ(row.buildTwo(rq.get()),
                  "begin " + n + "|elem Name=A|end " + n + "|begin " + n + "|elem Name=B|end " + n)
            << row.rq;
    }
}

// Storing and validating are separate here too: an overlong full name and an owner id that is none
// are kept as given, since nothing asks IsValid.
TEST(ItemQueries, RepeatedSelectionsKeepEveryGivenValue) {
    VDNItemInventoryQueryRq rq;
    zem_string a("A"), b(Text('f', 5000).c_str());
    rq.HandleElement(TAG_ListID, &a);
    rq.HandleElement(TAG_ListID, nullptr);  // no value: nothing added
    rq.HandleElement(TAG_FullName, &b);
    // A null before a real value must not leave an empty entry in front of it; the real one has to
    // end up at index 0.
    rq.HandleElement(TAG_OwnerID, nullptr);
    rq.HandleElement(TAG_OwnerID, &a);
    EXPECT_EQ(rq.GetNumListIDs(), 1);
    EXPECT_EQ(rq.GetNumFullNames(), 1);
    ASSERT_EQ(rq.GetNumOwnerIDs(), 1);
    // Index 1 is one past the only entry. Reading beyond the end throws and does not answer null,
    // so callers have to stay below the count.
    EXPECT_THROW(rq.GetOwnerID(1), std::out_of_range);
    VDNItemInventoryQueryRq copy(rq);
    EXPECT_STREQ(copy.GetOwnerID(0)->c_str(), "A");
    // The texts are copied one by one, so that the copy does not depend on the request it came
    // from.
    EXPECT_NE(copy.GetOwnerID(0), rq.GetOwnerID(0));
}

// --- the item query across all kinds ----------------------------------------------------

TEST(ItemQuery, TheResponseWritesKindByKindWhateverTheInsertionOrder) {
    // Declared before the response, which refers to it.
    VDNItemQueryRq rq;
    VDNItemQueryRs rs(&rq);
    EXPECT_EQ(Built(rs), "");
    zem_string first("inv 1"), service("svc"), second("inv 2");
    rs.CreateItemInventoryRet()->SetName(&first);
    rs.CreateItemServiceRet()->SetName(&service);
    VDNItemInventoryRet another;
    another.SetName(&second);
    // Goes into the same list as the first inventory item, although a service item was added in
    // between.
    rs.AddItemInventoryRet(another);
    // The response keeps one list per kind and writes them in a fixed sequence, so the service
    // item comes first although it was added second. Within the inventory list the order of
    // insertion is kept.
    EXPECT_EQ(Built(rs),
              "begin ItemServiceRet|elem Name=svc|end ItemServiceRet|"
              "begin ItemInventoryRet|elem Name=inv 1|end ItemInventoryRet|"
              "begin ItemInventoryRet|elem Name=inv 2|end ItemInventoryRet");
}

TEST(ItemQuery, TheTenListsKeepTheFixedKindOrder) {
    VDNItemQueryRq rq;
    VDNItemQueryRs rs(&rq);
    // Added in the reverse of the order they are written in.
    rs.CreateItemGroupRet();
    rs.CreateItemPaymentRet();
    rs.CreateItemDiscountRet();
    rs.CreateItemSubtotalRet();
    rs.CreateItemFixedAssetRet();
    rs.CreateItemInventoryAssemblyRet();
    rs.CreateItemInventoryRet();
    rs.CreateItemOtherChargeRet();
    rs.CreateItemNonInventoryRet();
    rs.CreateItemServiceRet();
    // The argument is a temporary that is gone after this statement, so the response has to copy
    // it. It also gives the group list a second entry.
    rs.AddItemGroupRet(VDNItemGroupRet());
    std::string expected;
    // The sequence the response must follow, written out here in full. A kind added to the
    // response needs its place in this list.
    for (const char* kind : {"Service", "NonInventory", "OtherCharge", "Inventory", "InventoryAssembly",
                             "FixedAsset", "Subtotal", "Discount", "Payment", "Group"}) {
        std::string n = std::string("Item") + kind + "Ret";
        // The separator is left out in front of the first element only, which matches the way the
        // built text joins its calls.
        expected += (expected.empty() ? "" : "|") + std::string("begin ") + n + "|end " + n;
    }
    // The second group result follows the first directly, because a list is written completely
    // before the next begins.
    expected += "|begin ItemGroupRet|end ItemGroupRet";
    // The name passed in does not appear in the output, just as with the responses for a single
    // kind.
    EXPECT_EQ(Built(rs, "ItemQueryRs"), expected);
    EXPECT_EQ(rs.GetNumItemGroupRets(), 2);
    EXPECT_EQ(rs.GetNumItemInventoryRets(), 1);
    // One payment result was created, so index 1 is already out of range.
    EXPECT_THROW(rs.GetItemPaymentRet(1), std::out_of_range);
    EXPECT_STREQ(rs.GetRsName().c_str(), "ItemQueryRs");

    VDNItemQueryRs copy(rs);
    EXPECT_NE(copy.GetItemGroupRet(1), rs.GetItemGroupRet(1));
    // The copy has to keep all ten lists and their order, not only the group list compared above.
    EXPECT_EQ(Built(copy), Built(rs));
}

// =============================================================================
// Copying through a host's setters
// =============================================================================

// A host's classes that override setters of the item bases and note each
// call, then store as the item does.
#define NOTED_SETTER(Item, Field, Type)             \
    void Set##Field(const Type* value) override {   \
        noted.push_back(#Field);                    \
        Item::Set##Field(value);                    \
    }

// Stands for a host's own class that hooks into the setters. Each override notes its field and
// then calls the item's setter by its qualified name, which skips virtual dispatch; an unqualified
// call would come back to the override and never end.
struct NotedFixedAssetAdd : VDNItemFixedAssetAdd {
    // One entry per call in the order of the calls, so a setter that runs twice or out of turn
    // shows up in the comparison.
    std::vector<std::string> noted;
    NOTED_SETTER(VDNItemFixedAssetAdd, Name, zem_string)
    NOTED_SETTER(VDNItemFixedAssetAdd, AssetAccountRef, VDNListObjRef)
    NOTED_SETTER(VDNItemFixedAssetAdd, FixedAssetSalesInfo, VDNFixedAssetSalesInfo)
};

// Overrides only the two reference setters of the modify form. Calls to its other setters go
// straight to the item and leave no note.
struct NotedInventoryMod : VDNItemInventoryMod {
    std::vector<std::string> noted;
    NOTED_SETTER(VDNItemInventoryMod, ParentRef, VDNParentRef)
    NOTED_SETTER(VDNItemInventoryMod, AssetAccountRef, VDNListObjRef)
};

#undef NOTED_SETTER

// Item assignment is expected to go through the virtual setters, so a host's override sees every
// value that is copied in. Copy construction could not show this, because while a base is being
// constructed virtual calls do not reach the derived class.
TEST(ItemCopying, AssignmentStoresValuesAndSingleChildrenThroughTheVirtualSetters) {
    const zem_string name("Truck"), account("Fixed Assets"), parent("Vehicles");
    VDNItemFixedAssetAdd add;
    add.SetName(&name);
    add.CreateAssetAccountRef()->SetFullName(&account);
    add.CreateFixedAssetSalesInfo();
    NotedFixedAssetAdd addCopy;
    // The cast picks the item's own assignment operator. The object is still a NotedFixedAssetAdd,
    // so the setters that this operator calls resolve to the overrides.
    static_cast<VDNItemFixedAssetAdd&>(addCopy) = add;
    // Each overridden setter is called once: the value first, then the two children.
    EXPECT_EQ(addCopy.noted, (std::vector<std::string>{"Name", "AssetAccountRef", "FixedAssetSalesInfo"}));
    ASSERT_NE(addCopy.GetAssetAccountRef(), nullptr);
    // The child went through the setter and was stored as a copy, so it must be a different object
    // from the source's.
    EXPECT_NE(addCopy.GetAssetAccountRef(), add.GetAssetAccountRef());
    EXPECT_STREQ(addCopy.GetAssetAccountRef()->GetFullName()->c_str(), "Fixed Assets");
    EXPECT_NE(addCopy.GetFixedAssetSalesInfo(), nullptr);

    VDNItemInventoryMod mod;
    mod.CreateAssetAccountRef()->SetFullName(&account);
    // Created after the asset account, yet it is expected first below. The order of the calls
    // comes from the assignment and not from the order in which the source was filled.
    mod.CreateParentRef()->SetFullName(&parent);
    NotedInventoryMod modCopy;
    static_cast<VDNItemInventoryMod&>(modCopy) = mod;
    EXPECT_EQ(modCopy.noted, (std::vector<std::string>{"ParentRef", "AssetAccountRef"}));
    ASSERT_NE(modCopy.GetParentRef(), nullptr);
    EXPECT_STREQ(modCopy.GetParentRef()->GetFullName()->c_str(), "Vehicles");

    // An absent child is not set: the setter is not called for it.
    NotedInventoryMod emptyCopy;
    // Source and target are both empty here, so any note could only come from a setter called with
    // a null.
    static_cast<VDNItemInventoryMod&>(emptyCopy) = VDNItemInventoryMod();
    EXPECT_TRUE(emptyCopy.noted.empty());
    // Leaving the setter out must also leave the target without a child.
    EXPECT_EQ(emptyCopy.GetAssetAccountRef(), nullptr);
}

}  // namespace
