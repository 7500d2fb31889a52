// What the streaming peer (bench/peer_parser.xsd, C++/Parser) makes of each
// request: every value a std::string, as a streaming user keeps them.

#ifndef ZEMBENCH_PEER_PARSER_RECORDS_H
#define ZEMBENCH_PEER_PARSER_RECORDS_H

#include <string>
#include <vector>

namespace zempeer {

// Plain records that the streaming parsers fill, one value at a time, and move from child to
// parent until the request is counted. Values stay as text, even amounts, dates and flags, and an
// element that was absent cannot be told from one that was empty.
struct Ref {
    std::string ListID, FullName;
};

struct Address {
    std::string Addr1, Addr2, City, County, PostalCode, Country;
};

struct NameFilter {
    std::string MatchCriterion, Name;
};

struct NameRange {
    std::string FromName, ToName;
};

// Shared by payment methods, shipping methods and customer messages.
struct SimpleAdd {
    std::string Name, IsActive;
};

struct Customer {
    std::string Name, IsActive, CompanyName, FirstName, LastName;
    Address BillAddress, ShipAddress;
    std::string Phone;
    Ref TermsRef;
    std::string OpenBalance, OpenBalanceDate, AccountNumber, CreditLimit;
};

struct SalesOrPurchase {
    std::string Desc, Price;
    Ref AccountRef;
};

struct ItemSales {
    std::string Name, IsActive;
    // Filled from the element SalesOrPurchase, despite the shorter name.
    SalesOrPurchase Sales;
};

struct ItemInventory {
    std::string Name, IsActive, SalesDesc, SalesPrice;
    Ref IncomeAccountRef;
    std::string PurchaseDesc, PurchaseCost;
    Ref COGSAccountRef, AssetAccountRef;
    std::string ReorderPoint, QuantityOnHand;
};

struct Line {
    Ref ItemRef;
    std::string Desc, Quantity, Rate, Amount;
};

struct Group {
    Ref ItemGroupRef;
    std::string Quantity;
};

struct Invoice {
    std::string DefMacro;
    Ref CustomerRef;
    std::string TxnDate, RefNumber, Memo;
    // Lines and groups are held apart, so their relative order is not kept.
    std::vector<Line> Lines;
    std::vector<Group> Groups;
};

struct ListQuery {
    // Hold one entry per repeated element, in document order, and stay empty when there are none.
    std::vector<std::string> ListIDs, FullNames;
    std::string MaxReturned, ActiveStatus, FromModifiedDate, ToModifiedDate;
    NameFilter Filter;
    NameRange Range;
};

}  // namespace zempeer

#endif
