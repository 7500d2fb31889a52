// The macro runtime: the add request's map, the defMacro road, numbering,
// the registration of a response's identifiers and the expansion of uses.
// The map is ordered by heap addresses, so nothing here depends on its order.

#include "support/capture.h"

#include "framework/macro.h"

#include <zemmorlax/purchases.h>
#include <zemmorlax/sales.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace macro = zemmorlax::macro;
using macro::MacroMap;

// Copies by length and not up to the first NUL, so a sequence number such as "1\0x" keeps its
// three characters. A null pointer becomes "<null>", which keeps it apart from an empty text.
std::string S(const zem_string* text) {
    return text ? std::string(text->c_str(), static_cast<std::size_t>(text->length())) : "<null>";
}

// "key=name" of every entry, sorted.
std::vector<std::string> Entries(const MacroMap& map) {
    // Sorting is what makes the result comparable: the map iterates in the order of its keys'
    // addresses, which changes from run to run.
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(S(entry.first) + "=" + S(entry.second));
    std::sort(out.begin(), out.end());
    return out;
}

// A map that frees its texts, as a request does.
struct OwnedMap {
    // Holds raw pointers to texts made with new, keys and names alike; whoever puts an entry in
    // hands over both.
    MacroMap map;
    OwnedMap() = default;
    // A copy would hold the same raw pointers, and both destructors would free them, so copying is
    // ruled out.
    OwnedMap(const OwnedMap&) = delete;
    OwnedMap& operator=(const OwnedMap&) = delete;
    ~OwnedMap() { macro::FreeMap(map); }
    // The key is a new object on each call, and the map compares addresses. Adding the same key
    // text twice therefore gives two entries, not one.
    void Add(const char* key, const char* name) { map.emplace(new zem_string(key), new zem_string(name)); }
};

// The registry is one object shared by the whole process, so it is emptied before and after each
// test; otherwise names defined by one test would be refused as taken in another.
class MacroTest : public ::testing::Test {
protected:
    void SetUp() override { registry->Clear(); }
    void TearDown() override { registry->Clear(); }

    // The field is TxnID for every name, which has no effect on these tests since they expand by
    // name alone. A failed ASSERT leaves only this helper.
    void DefineInRegistry(const char* name, const char* identifier) {
        ASSERT_TRUE(registry->AddMacroDefinition(zem_string("TxnID"), zem_string(name), zem_string(identifier)));
    }
    // What a name stands for, or "<undefined>" when the registry does not expand it. The entry is
    // read only after a true answer, because it stays null otherwise.
    std::string Expanded(const char* name) {
        zem_string text(name);
        MacroEntry* entry = nullptr;
        if (!registry->ExpandMacro(&text, &entry)) return "<undefined>";
        return entry->GetIdentifier().c_str();
    }

    // Borrowed from the singleton, so the fixture clears it but must not delete it.
    MacroManager* registry = MacroManager::GetMacroManager();
};

// ---- the map -----------------------------------------------------------------

TEST_F(MacroTest, CopyMapMakesNewTextsAndFreesWhatTheTargetHeld) {
    // Three entries, one without a name, are copied over a target that already holds something,
    // which covers copying, null names and the freeing of old content in one go.
    OwnedMap from;
    from.Add("TxnID:InvoiceAdd:0", "Inv1");
    from.Add("TxnLineID:InvoiceLineAdd:2", "Line2");
    from.map.emplace(new zem_string("TxnID:ChargeAdd:0"), nullptr);  // a host may leave a name out

    OwnedMap to;
    to.Add("stale", "gone");
    macro::CopyMap(to.map, from.map);
    EXPECT_EQ(Entries(from.map), Entries(to.map));
    for (const auto& entry : to.map) {
        // Looking up by key compares addresses here, so a count of zero means that the key object
        // is a new one, even though an equal text exists in the source.
        EXPECT_EQ(0u, from.map.count(entry.first)) << "a copy owns new key objects";
        for (const auto& source : from.map)
            if (entry.second) {
                // Entries without a name are left out, as two null pointers would compare equal
                // without anything being shared.
                EXPECT_NE(source.second, entry.second) << "and new names";
            }
    }

    // Source and target are the same map. Freeing the target before reading the source would
    // destroy the very entries to be copied.
    macro::CopyMap(to.map, to.map);
    EXPECT_EQ(3u, to.map.size()) << "copying a map onto itself keeps it";

    macro::FreeMap(to.map);
    EXPECT_TRUE(to.map.empty());
    // Copying from an empty map into an empty one is the smallest case and must leave the target
    // empty.
    macro::CopyMap(to.map, MacroMap());
    EXPECT_TRUE(to.map.empty());
}

// A key splits at its first two colons, and whatever follows the second belongs to the sequence,
// so "TxnID:DepositLineAdd:3:x" gives "3:x". With fewer than two colons, or without a key, the
// answer is false.
TEST(MacroKey, Split) {
    struct Row {
        const char* key;  // null: no key
        bool split;
        const char* field;
        const char* kind;
        const char* sequence;
    };
    const Row rows[] = {
        {"TxnID:InvoiceAdd:0", true, "TxnID", "InvoiceAdd", "0"},
        {"TxnLineID:InvoiceLineAdd:12", true, "TxnLineID", "InvoiceLineAdd", "12"},
        {"TxnID:DepositLineAdd:3:x", true, "TxnID", "DepositLineAdd", "3:x"},
        {":InvoiceAdd:0", true, "", "InvoiceAdd", "0"},
        {"::", true, "", "", ""},
        {"TxnID:InvoiceAdd", false, "f", "k", "s"},
        {"TxnID", false, "f", "k", "s"},
        {"", false, "f", "k", "s"},
        {nullptr, false, "f", "k", "s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key ? row.key : "<null>");
        zem_string key(row.key);
        // Marker values: a failed split must leave the three outputs as they were, so the failing
        // rows expect "f", "k" and "s" back.
        zem_string field("f");
        zem_string kind("k");
        zem_string sequence("s");
        EXPECT_EQ(row.split, macro::SplitKey(row.key ? &key : nullptr, field, kind, sequence));
        EXPECT_STREQ(row.field, field.c_str());
        EXPECT_STREQ(row.kind, kind.c_str());
        EXPECT_STREQ(row.sequence, sequence.c_str());
    }
}

// ---- defining ----------------------------------------------------------------

TEST_F(MacroTest, DefineRoad) {
    // One character above the limit, the shortest name that is refused for its length.
    const std::string tooLong(MacroManager::kMaxNameLength + 1, 'a');
    struct Row {
        const char* label;
        std::string text;  // "<null>": no text
        // Whether Define is given a map to add to; without one there is nowhere to put an entry.
        bool lent;
        const char* sequence;  // null: the aggregate has none
        int code;
        std::vector<std::string> entries;
        bool reserved;  // the name is taken afterwards
    };
    // The text is "name:field", and the key is built as field, kind and sequence. "Inv1:a:b" has
    // the name Inv1 and the field "a:b", so its key is "a:b:InvoiceAdd:0". Rows with two faults
    // fix the precedence: taken (9100) beats too long (9101), which beats invalid characters
    // (9102). A valid name without a map or a sequence number is neither entered nor reserved, and
    // this is not an error.
    const Row rows[] = {
        {"header", "Inv1:TxnID", true, "0", 0, {"TxnID:InvoiceAdd:0=Inv1"}, true},
        {"line two", "L2:TxnLineID", true, "2", 0, {"TxnLineID:InvoiceAdd:2=L2"}, true},
        {"no field", "Inv1", true, "0", 0, {":InvoiceAdd:0=Inv1"}, true},
        {"field after the first colon", "Inv1:a:b", true, "0", 0, {"a:b:InvoiceAdd:0=Inv1"}, true},
        {"defined", "Taken:TxnID", true, "0", 9100, {}, true},
        {"reserved", "Held:TxnID", true, "0", 9100, {}, true},
        {"reserved and invalid", "9held:TxnID", true, "0", 9100, {}, true},
        {"too long", tooLong + ":TxnID", true, "0", 9101, {}, false},
        {"too long and invalid", tooLong + "-:TxnID", true, "0", 9101, {}, false},
        {"starts with a digit", "1bad:TxnID", true, "0", 9102, {}, false},
        {"holds a dash", "a-b:TxnID", true, "0", 9102, {}, false},
        {"empty", "", true, "0", 0, {}, false},
        {"starts with a colon", ":TxnID", true, "0", 0, {}, false},
        {"a colon alone", ":", true, "0", 0, {}, false},
        {"null", "<null>", true, "0", 0, {}, false},
        {"no map", "Inv1:TxnID", false, "0", 0, {}, false},
        {"no sequence number", "Inv1:TxnID", true, nullptr, 0, {}, false},
        {"refused without a map", "Taken:TxnID", false, "0", 9100, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Accepted names stay reserved in the registry, so without this the second row to use Inv1
        // would be refused with 9100.
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
        registry->ReserveNameForUse(zem_string("Held"));
        // ReserveNameForUse takes this name although Define would refuse its leading digit. That
        // makes it possible to have a name that is both taken and invalid.
        registry->ReserveNameForUse(zem_string("9held"));

        const bool hasText = row.text != "<null>";
        zem_string text(row.text.c_str());
        zem_string sequence(row.sequence);
        // Starts out filled, so the check below sees that Define replaces the old text, and with a
        // null attribute empties it.
        macro::Text defMacro(new zem_string("earlier"));
        zemmorlax::StatusRecord status;
        OwnedMap lent;
        macro::Define(hasText ? &text : nullptr, defMacro, status, row.lent ? &lent.map : nullptr, "InvoiceAdd",
                      row.sequence ? &sequence : nullptr);

        EXPECT_EQ(hasText ? row.text : "<null>", S(defMacro.get())) << "the text is kept in every case";
        EXPECT_EQ(row.code, status.code);
        if (row.code) {
            // The first parameter carries the complete attribute, field included, and not just the
            // name that was refused.
            EXPECT_EQ(row.text, S(status.param1.get()));
            EXPECT_EQ(nullptr, status.param2);
        }
        EXPECT_EQ(row.entries, Entries(lent.map));
        zem_string name;
        zem_string field;
        // Texts that do not decompose, such as an empty one, have no name to ask about and skip
        // the check. For the others, a refusal for length or characters must not leave the name
        // reserved.
        if (hasText && registry->DecomposeMacro(&text, name, field)) {
            EXPECT_EQ(row.reserved, registry->MacroNameDefined(name)) << name.c_str();
        }
    }
}

// A second defMacro adds to the map and takes nothing out: the object does not
// read the map again once it has added to it.
TEST_F(MacroTest, SecondDefinitionOfOneAggregateAddsASecondEntry) {
    DefineInRegistry("Taken", "T-0");
    struct Row {
        const char* label;
        const char* first;
        const char* second;
        // The status after both definitions: a refusal is replaced by a later refusal but not
        // cleared by a later success.
        int code;
        const char* param1;
        std::vector<std::string> entries;
    };
    // Both definitions build the same key text, "TxnID:InvoiceAdd:0", and still give two entries,
    // because keys differ by address. In the last row the first definition reserves Inv1, so the
    // second is refused with 9100 and the first entry stays.
    const Row rows[] = {
        {"refused, then good", "Taken:TxnID", "Inv2:TxnID", 9100, "Taken:TxnID", {"TxnID:InvoiceAdd:0=Inv2"}},
        {"good, then good", "Inv1:TxnID", "Inv2:TxnID", 0, "", {"TxnID:InvoiceAdd:0=Inv1", "TxnID:InvoiceAdd:0=Inv2"}},
        {"good, then refused", "Inv1:TxnID", "1bad:TxnID", 9102, "1bad:TxnID", {"TxnID:InvoiceAdd:0=Inv1"}},
        {"refused twice", "Taken:TxnID", "1bad:TxnID", 9102, "1bad:TxnID", {}},
        {"the same name twice", "Inv1:TxnID", "Inv1:TxnID", 9100, "Inv1:TxnID", {"TxnID:InvoiceAdd:0=Inv1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
        macro::Text defMacro;
        zemmorlax::StatusRecord status;
        OwnedMap lent;
        const zem_string sequence("0");
        // Both rounds share the text, the status and the map, as two defMacro attributes on one
        // object would.
        for (const char* text : {row.first, row.second}) {
            const zem_string attribute(text);
            macro::Define(&attribute, defMacro, status, &lent.map, "InvoiceAdd", &sequence);
        }
        EXPECT_EQ(row.code, status.code);
        // Looked at only after a refusal, since a record without a code need not hold a parameter.
        if (row.code) {
            EXPECT_STREQ(row.param1, status.param1->c_str());
        }
        EXPECT_EQ(row.entries, Entries(lent.map));
        EXPECT_STREQ(row.second, defMacro->c_str());
    }
}

// Takes out one entry by the text of its key. The map's own lookup compares addresses and could
// not find it, hence the walk. If several entries have that text, the one met first goes.
void TakeOut(MacroMap& map, const char* key) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->first && std::string(it->first->c_str()) == key) {
            // The map has raw pointers, so key and name are freed by hand. Erasing by iterator
            // does not compare keys, which allows the key to be deleted beforehand.
            delete it->first;
            delete it->second;
            map.erase(it);
            return;
        }
    }
    // Reached only when the loop found nothing, so a test that names the wrong key fails instead
    // of going on with an unchanged map.
    FAIL() << "no entry " << key;
}

TEST_F(MacroTest, AKeyHoldsTheWholeSequenceNumber) {
    OwnedMap lent;
    macro::Text defMacro;
    zemmorlax::StatusRecord status;
    // The length is passed along because the text has a NUL in the middle; taken as a plain
    // literal it would end after "1".
    const zem_string text("L0:TxnLineID"), number("1\0x", 3);
    macro::Define(&text, defMacro, status, &lent.map, "InvoiceLineAdd", &number);
    ASSERT_EQ(1u, lent.map.size());
    const zem_string* key = lent.map.begin()->first;
    // The prefix "TxnLineID:InvoiceLineAdd:" has 25 characters and the number adds 3, which gives
    // the 28 compared here. Comparing up to the first NUL would miss a cut-off number.
    EXPECT_EQ(std::string("TxnLineID:InvoiceLineAdd:1\0x", 28), std::string(key->c_str(), key->length()));
}

// Through the generated classes: two cash-back parts lent one map, a second
// defMacro of one of them, a copy, and each object's going. Only the owner
// of the map empties it, so the objects may go before or after it.
TEST_F(MacroTest, DefiningObjectsOnlyAddToTheirLentMap) {
    // Held by pointers so that the test can choose the order of destruction, which a plain scope
    // would fix as the reverse of the declarations.
    auto lent = std::make_unique<OwnedMap>();
    auto first = std::make_unique<VDNCashBackInfoAdd>(&lent->map);
    auto second = std::make_unique<VDNCashBackInfoAdd>(&lent->map);
    const zem_string a("A:TxnLineID"), b("B:TxnLineID"), c("C:TxnLineID");
    first->SetDefMacro(&a);
    second->SetDefMacro(&b);
    second->SetDefMacro(&c);
    // Three entries for two objects: the second object defined twice, and its B stays beside its
    // C. The number is "0" in all of them, as no sequence number was set.
    const std::vector<std::string> all{"TxnLineID:CashBackInfoAdd:0=A", "TxnLineID:CashBackInfoAdd:0=B",
                                       "TxnLineID:CashBackInfoAdd:0=C"};
    EXPECT_EQ(all, Entries(lent->map));
    {
        VDNCashBackInfoAdd copy(*first);
        // The copy is cleaned and then destroyed at the end of the scope; neither may take A out
        // of the map it came from.
        copy.Clean();
    }
    first->Clean();
    *first = *second;
    first.reset();
    EXPECT_EQ(all, Entries(lent->map)) << "cleaning, assigning and destroying leave the map as it is";

    // All three keys have this text, so one of the three entries goes, whichever has the lowest
    // address. The remaining two are freed with the map in the next line.
    TakeOut(lent->map, "TxnLineID:CashBackInfoAdd:0");
    lent.reset();  // the owner frees the map while an object it lent it to lives
    // From here on the object's pointer to the map dangles. Clean and the destructor must work
    // without following it.
    second->Clean();
    second.reset();
}

// The attribute passed in is the very text that Define is about to replace. Dropping the old text
// before the new one has been copied would read freed memory.
TEST_F(MacroTest, DefineFromItsOwnText) {
    macro::Text defMacro(new zem_string("Inv1:TxnID"));
    zemmorlax::StatusRecord status;
    OwnedMap lent;
    const zem_string sequence("0");
    macro::Define(defMacro.get(), defMacro, status, &lent.map, "InvoiceAdd", &sequence);
    EXPECT_STREQ("Inv1:TxnID", defMacro->c_str());
    EXPECT_EQ(std::vector<std::string>{"TxnID:InvoiceAdd:0=Inv1"}, Entries(lent.map));
}

// What a class that accepts defMacro hands on from its record.
struct Reporter {
    // The record that Define writes its refusals to; SetStatus passes it on in the form
    // zemtest::Report asks for.
    zemmorlax::StatusRecord status;
    bool SetStatus(RequestStatus& out) const { return status.Report(out, true); }
};

TEST_F(MacroTest, RefusalIsReportedWithParameterOneOnly) {
    registry->ReserveNameForUse(zem_string("Inv1"));
    Reporter definer;
    // A value failure comes first and names an element. The empty second parameter at the end
    // shows that the macro refusal replaces the whole record and not just its code.
    definer.status.RecordValue(3070, TAG_TxnID, zem_string("an earlier failure"));
    macro::Text defMacro;
    const zem_string text("Inv1:TxnID");
    // Neither a map nor a sequence number is needed for a refusal, because the name is checked
    // before either is used.
    macro::Define(&text, defMacro, definer.status, nullptr, "InvoiceAdd", nullptr);
    EXPECT_TRUE(macro::Refused(definer.status));

    const zemtest::Reported reported = zemtest::Report(definer);
    EXPECT_TRUE(reported.answered);
    EXPECT_EQ(9100, reported.code);
    EXPECT_EQ("Inv1:TxnID", reported.param1);
    EXPECT_EQ("", reported.param2);
}

TEST(MacroDefMacro, CopyRefusalCarriesOnlyTheMacroCodes) {
    struct Row {
        int code;
        bool carried;
    };
    // The three macro codes are carried over and value failures are not. The target therefore
    // stays at 0 for 3070 and 3040, and the copy has to run its own check to find them.
    const Row rows[] = {{9100, true}, {9101, true}, {9102, true}, {3070, false}, {3040, false}, {0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        zemmorlax::StatusRecord from;
        // Macro refusals and value failures are recorded by different calls; with 0 nothing is
        // recorded and the source stays as constructed.
        if (row.code >= 9100)
            from.RecordMacro(row.code, zem_string("Inv1:TxnID"));
        else if (row.code)
            from.RecordValue(row.code, TAG_TxnID, zem_string("bad"));
        zemmorlax::StatusRecord to;
        macro::CopyRefusal(to, from);
        EXPECT_EQ(row.carried ? row.code : 0, to.code);
        EXPECT_EQ(row.carried, macro::Refused(to));
        if (row.carried) {
            EXPECT_STREQ("Inv1:TxnID", to.param1->c_str());
        }
    }
}

// ---- numbering ----------------------------------------------------------------

TEST(MacroNumbering, SequenceText) {
    // The last row is the largest unsigned 32-bit number, which a conversion through a signed int
    // would turn negative.
    const std::pair<std::size_t, const char*> rows[] = {{0, "0"}, {2, "2"}, {12, "12"}, {4294967295u, "4294967295"}};
    for (const auto& row : rows) EXPECT_STREQ(row.second, macro::SequenceText(row.first).c_str());
    // Beyond 32 bits where a size holds that much.
    if (sizeof(std::size_t) > 4) {
        // The branch is compiled even where a size has 32 bits, and shifting by 32 would be
        // undefined there. The inner condition turns the shift into 0 in that case. Otherwise the
        // value is 2 to the power of 32, or 4294967296.
        const std::size_t large = static_cast<std::size_t>(1) << (sizeof(std::size_t) > 4 ? 32 : 0);
        EXPECT_STREQ("4294967296", macro::SequenceText(large).c_str());
    }
}

// Entries of a mixed list, numbered as a parsing add or a result's Add does.
macro::Text Copy(const macro::Text& text) { return macro::Text(text ? new zem_string(*text) : nullptr); }

// Has the two things AppendNumbered works with here: a sequence number that starts as "0", and a
// setter for it. The virtual destructor is needed because the list deletes lines and groups
// through this base.
struct Entry {
    Entry() : sequence(new zem_string("0")) {}
    // The text has a single owner, so a copy needs a new string of its own; a source without a
    // number gives a copy without one.
    Entry(const Entry& other) : sequence(Copy(other.sequence)) {}
    virtual ~Entry() = default;
    void SetSequenceNumber(const zem_string* value) { sequence.reset(value ? new zem_string(*value) : nullptr); }
    macro::Text sequence;
};
struct Line : Entry {};
struct Group : Entry {};

TEST(MacroNumbering, LinesCountGroupsButGroupsKeepZero) {
    std::vector<std::unique_ptr<Entry>> list;
    // AppendNumbered takes over the object, writes its position in the list as its number and
    // hands it back with its own type.
    Line* first = macro::AppendNumbered(list, new Line());
    list.emplace_back(new Group());  // a group takes a position, never a number
    Line* second = macro::AppendNumbered(list, new Line());
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(first, list[0].get());
    EXPECT_EQ(second, list[2].get());
    EXPECT_STREQ("0", list[0]->sequence->c_str());
    EXPECT_STREQ("0", list[1]->sequence->c_str());
    EXPECT_STREQ("2", list[2]->sequence->c_str());

    Line source;
    // Without a number in the source, the "3" below can only come from the copy's position behind
    // three entries.
    source.SetSequenceNumber(nullptr);
    Line* copy = macro::AppendNumbered(list, new Line(source));
    EXPECT_STREQ("3", copy->sequence->c_str()) << "a numbered copy takes its position, not its source's number";
}

// ---- registering ---------------------------------------------------------------

struct RegisterRow {
    const char* label;
    const char* field;  // null: none
    const char* kind;
    const char* sequence;
    const char* name;
    // The answer of RegisterOwn, which is false both when nothing matches and when the registry
    // refuses the name.
    bool registered;
    const char* expanded;  // what the name stands for afterwards
    int errors;            // "Invalid macro definition" entries logged
};

TEST_F(MacroTest, RegisterHeaderIdentifier) {
    DefineInRegistry("Taken", "T-0");
    // Kind, sequence number and field must all match as exact texts, so "00" does not match "0"
    // and "invoiceadd" does not match "InvoiceAdd". A mismatch is silent. Only the row that
    // matches but has a taken name is logged, and there the earlier identifier T-0 stays.
    const RegisterRow rows[] = {
        {"match", "TxnID", "InvoiceAdd", "0", "Inv1", true, "T-1", 0},
        {"kind compared exactly", "TxnID", "invoiceadd", "0", "Inv1", false, "<undefined>", 0},
        {"other kind", "TxnID", "InvoiceLineAdd", "0", "Inv1", false, "<undefined>", 0},
        {"other sequence", "TxnID", "InvoiceAdd", "1", "Inv1", false, "<undefined>", 0},
        {"sequence compared whole", "TxnID", "InvoiceAdd", "00", "Inv1", false, "<undefined>", 0},
        {"field of another identifier", "TxnLineID", "InvoiceAdd", "0", "Inv1", false, "<undefined>", 0},
        {"field no tag names", "Bogus", "InvoiceAdd", "0", "Inv1", false, "<undefined>", 0},
        {"no field in the definition", "", "InvoiceAdd", "0", "Inv1", false, "<undefined>", 0},
        {"refused by the registry", "TxnID", "InvoiceAdd", "0", "Taken", false, "T-0", 1},
        {"null field", nullptr, "InvoiceAdd", "0", "Inv1", false, "<undefined>", 0},
        {"null kind", "TxnID", nullptr, "0", "Inv1", false, "<undefined>", 0},
        {"null sequence", "TxnID", "InvoiceAdd", nullptr, "Inv1", false, "<undefined>", 0},
        {"null name", "TxnID", "InvoiceAdd", "0", nullptr, false, "<undefined>", 0},
    };
    for (const RegisterRow& row : rows) {
        SCOPED_TRACE(row.label);
        zemtest::LogCapture log;
        const zem_string field(row.field), kind(row.kind), sequence(row.sequence), name(row.name);
        // Each part is passed as a null pointer where the row has none, which is different from
        // passing an empty text, as in the row without a field.
        const macro::Definition definition(row.field ? &field : nullptr, row.kind ? &kind : nullptr,
                                           row.sequence ? &sequence : nullptr, row.name ? &name : nullptr);
        const zem_string ownSequence("0");
        const zem_string txnID("T-1");
        // What a result offers for registration: the source named in log entries, its kind, its
        // own number and its identifiers by tag. The template argument is the number of those
        // identifiers.
        const macro::Registrant<1> own{"VDNInvoiceRet::AddToMacroMap", "InvoiceAdd", &ownSequence,
                                       {{TAG_TxnID, &txnID}}};
        EXPECT_EQ(row.registered, macro::RegisterOwn(definition, own));
        // For the row without a name this asks for Inv1, to see that nothing was registered under
        // the usual name either.
        EXPECT_EQ(row.expanded, Expanded(row.name ? row.name : "Inv1"));
        ASSERT_EQ(static_cast<std::size_t>(row.errors), log.entries.size());
        for (const auto& entry : log.entries) {
            EXPECT_EQ(LogLevel::Error, entry.level);
            EXPECT_EQ("VDNInvoiceRet::AddToMacroMap", entry.source);
            EXPECT_EQ("Invalid macro definition", entry.message);
        }
        // Puts the registry back to the one taken name, because a row that registers Inv1 would
        // otherwise influence the rows after it.
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
    }
}

TEST_F(MacroTest, RegisterAsksPresenceNotContent) {
    struct Row {
        const char* label;
        const char* field;
        // Whether the result offers this identifier; if not, a null pointer stands in its place.
        bool txnIDHeld;
        bool lineIDHeld;
        bool registered;
        const char* expanded;
    };
    // With two identifiers the definition's field picks one. If the picked one is absent, nothing
    // is registered, and the other is not used in its place.
    const Row rows[] = {
        {"TxnID by its field", "TxnID", true, true, true, "TXN"},
        {"TxnLineID by its field", "TxnLineID", true, true, true, "LINE"},
        {"named identifier absent", "TxnLineID", true, false, false, "<undefined>"},
        {"the other one absent", "TxnID", true, false, true, "TXN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        const zem_string field(row.field), kind("DepositLineAdd"), sequence("1"), name("Dep1");
        const zem_string txnID("TXN"), lineID("LINE");
        const macro::Registrant<2> own{"VDNDepositLineRet::AddToMacroMap", "DepositLineAdd", &sequence,
                                       {{TAG_TxnID, row.txnIDHeld ? &txnID : nullptr},
                                        {TAG_TxnLineID, row.lineIDHeld ? &lineID : nullptr}}};
        EXPECT_EQ(row.registered, macro::RegisterOwn({&field, &kind, &sequence, &name}, own));
        EXPECT_EQ(row.expanded, Expanded("Dep1"));
    }
    // An identifier that is present but empty counts as present: absence means a null pointer. The
    // name is registered and expands to an empty text.
    const zem_string field("TxnID"), kind("InvoiceAdd"), sequence("0"), name("Empty"), empty("");
    const macro::Registrant<1> own{"S", "InvoiceAdd", &sequence, {{TAG_TxnID, &empty}}};
    EXPECT_TRUE(macro::RegisterOwn({&field, &kind, &sequence, &name}, own))
        << "an empty identifier is registered as it is";
    EXPECT_EQ("", Expanded("Empty"));
}

// A request that owns its map, filled by hand.
class AddRqWith : public MsgSetRequest {
public:
    // The map owns its texts only by convention, so they have to be freed here; the map's own
    // destructor would leave them behind.
    ~AddRqWith() override { macro::FreeMap(map_); }
    const zem_string& GetRqName() const override { return name_; }
    bool IsValid() override { return true; }
    bool SetStatus(RequestStatus&) const override { return false; }
    // Hands out the map even when it is empty; NoMapRq below covers the request that answers null.
    MacroMap* GetMacroMap() override { return &map_; }
    bool RequiresResponseBuilding() const override { return !map_.empty(); }
    void Add(const std::string& key, const char* name) {
        map_.emplace(new zem_string(key.c_str()), new zem_string(name));
    }

private:
    zem_string name_{"InvoiceAddRq"};
    MacroMap map_;
};

// A result's list as generated code holds it: lines that register their own
// identifier, and groups that register nothing. asked counts how often the
// runtime read what a line registers.
struct EntryRet {
    EntryRet() : m_SequenceNumber(new zem_string("0")) {}
    virtual ~EntryRet() = default;
    // Null takes the number away, after which no definition can match the entry.
    void SetSequenceNumber(const zem_string* value) {
        m_SequenceNumber.reset(value ? new zem_string(*value) : nullptr);
    }
    macro::Text m_SequenceNumber;
};
struct LineRet : EntryRet {
    explicit LineRet(const char* id) : txnLineID(new zem_string(id)) {}
    // Leaves out the source's number: the base is built anew with "0", and the count in asked
    // starts at 0. A line that is added gets its number from AppendNumbered.
    LineRet(const LineRet& other) : EntryRet(), txnLineID(Copy(other.txnLineID)) {}
    bool AddToMacroMap(const zem_string* field, const zem_string* kind, const zem_string* seq,
                       const zem_string* name) {
        return Register({field, kind, seq, name});
    }
    // The way in for AddDefinitions, with the definition already put together; AddToMacroMap takes
    // the four texts separately and ends up here.
    bool Register(const macro::Definition& definition) { return macro::RegisterOrAsk(definition, AsRegistrant()); }
    macro::Registrant<1> AsRegistrant() const {
        // Counted here because the runtime has to come through this method to read the line. The
        // counter is mutable since the method is const.
        ++asked;
        return {"LineRet::AddToMacroMap", "InvoiceLineAdd", m_SequenceNumber.get(), {{TAG_TxnLineID, txnLineID.get()}}};
    }
    macro::Text txnLineID;
    mutable int asked = 0;
};
struct GroupRet : EntryRet {};

// A header result: its TxnID, then an optional single child, then its lines,
// of which only LineRet registers.
struct HeaderRet {
    bool AddToMacroMap(const zem_string* field, const zem_string* kind, const zem_string* seq,
                       const zem_string* name) {
        return Register({field, kind, seq, name});
    }
    bool Register(const macro::Definition& definition) {
        // The arguments are also the order of asking: the header itself, the optional child, then
        // the lines. An unset cashBack is passed as it is, and LinesOf picks the LineRet entries
        // out of the mixed list.
        return macro::RegisterOrAsk(definition, AsRegistrant(), cashBack, macro::LinesOf<LineRet>(lines));
    }
    macro::Registrant<1> AsRegistrant() const {
        return {"HeaderRet::AddToMacroMap", "InvoiceAdd", m_SequenceNumber.get(), {{TAG_TxnID, txnID.get()}}};
    }
    // Adds a copy and numbers it by its position, as opposed to CreateLine.
    LineRet& AddLine(const LineRet& line) { return *macro::AppendNumbered(lines, new LineRet(line)); }
    void AddGroup() { macro::AppendNumbered(lines, new GroupRet()); }
    LineRet& CreateLine(const char* id) {
        // Bypasses AppendNumbered, so the line keeps "0" wherever it stands. Tests use this for
        // lines that a host creates and may number itself.
        lines.emplace_back(new LineRet(id));
        return static_cast<LineRet&>(*lines.back());
    }
    // Throws when the position is out of range or holds a group, so a wrong index in a test cannot
    // go unnoticed.
    const LineRet& Line(std::size_t at) const { return dynamic_cast<const LineRet&>(*lines.at(at)); }
    // Sums over the lines only; the single child has a counter of its own that the tests read
    // directly.
    int Asked() const {
        int asked = 0;
        for (const auto& entry : lines)
            if (const LineRet* line = dynamic_cast<const LineRet*>(entry.get())) asked += line->asked;
        return asked;
    }

    macro::Text txnID{new zem_string("T-100")};
    macro::Text m_SequenceNumber{new zem_string("0")};
    std::unique_ptr<LineRet> cashBack;
    std::vector<std::unique_ptr<EntryRet>> lines;
};

TEST_F(MacroTest, RegisterOrAskAsksItsOwnThenEachMemberUntilOneRegisters) {
    // The list holds lines at 0, 2 and 3 and a group at 1, so number "2" belongs to the line with
    // the identifier L-2.
    HeaderRet ret;
    ret.AddLine(LineRet("L-0"));
    ret.AddGroup();
    ret.AddLine(LineRet("L-2"));
    ret.AddLine(LineRet("L-3"));
    const zem_string lineField("TxnLineID"), lineKind("InvoiceLineAdd"), two("2"), name("Line2");
    EXPECT_TRUE(ret.AddToMacroMap(&lineField, &lineKind, &two, &name));
    EXPECT_EQ("L-2", Expanded("Line2"));
    EXPECT_EQ(0, ret.Line(3).asked) << "the list is walked up to the line the definition names";

    const zem_string headerField("TxnID"), headerKind("InvoiceAdd"), zero("0"), header("Inv1");
    // The search above has already raised the counters, so later checks compare with this value
    // and not with zero.
    const int asked = ret.Asked();
    EXPECT_TRUE(ret.AddToMacroMap(&headerField, &headerKind, &zero, &header));
    EXPECT_EQ("T-100", Expanded("Inv1"));
    EXPECT_EQ(asked, ret.Asked()) << "the header's own identifier comes first";

    zemtest::LogCapture log;
    // The child gets a number that the definition below does not have, so it is asked but cannot
    // register.
    ret.cashBack.reset(new LineRet("CB"));
    ret.cashBack->SetSequenceNumber(&two);
    // The header matches, but Inv1 is taken, so it logs a refusal and the search goes on. Child
    // and lines are of another kind and add neither a registration nor a log entry.
    EXPECT_FALSE(ret.AddToMacroMap(&headerField, &headerKind, &zero, &header)) << "already defined";
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("HeaderRet::AddToMacroMap", log.entries[0].source);
    EXPECT_EQ(1, ret.cashBack->asked) << "a refusal goes on to the members";
    EXPECT_EQ(asked + 3, ret.Asked()) << "and asks every line, none of which it names";
}

// Lines the host numbered alike: the first in list order that the definition
// names decides, asked by hand or on the response's road, whose index finds
// the same line; a name the registry refuses is logged once, not per line.
TEST_F(MacroTest, LinesNumberedAlikeRegisterInListOrder) {
    struct Row {
        const char* label;
        std::vector<const char*> numbers;  // per line, null: no number; "group": a group; "-": no TxnLineID
        const char* sequence;              // of the definition
        const char* registered;            // the line whose identifier the name gets, or null
        int errors;                        // refusals logged
    };
    // List order decides among equal numbers. With the numbers 0, 2, 2, 1 and the sequence "2",
    // L-1 is chosen and not L-2, which stands at position 2. Lines without the identifier are
    // passed over. A refusal, however, settles the matter: the second line with the number is not
    // tried with the refused name in a way that would log it again.
    const Row rows[] = {
        {"two lines numbered alike", {"1", "1"}, "1", "L-0", 0},
        {"the number of a later position", {"0", "2", "2", "1"}, "2", "L-1", 0},
        {"created lines keep zero", {"0", "0", "0"}, "0", "L-0", 0},
        {"a number no line has", {"0", "0"}, "1", nullptr, 0},
        {"numbers compare whole", {"01", "1"}, "1", "L-1", 0},
        {"a group between", {"group", "3", "3"}, "3", "L-1", 0},
        {"a line without a number", {nullptr, "0"}, "0", "L-1", 0},
        {"lines without the identifier before one with it", {"-", "-", "0"}, "0", "L-2", 0},
        {"refused by the first line of the number", {"1", "0", "1"}, "1", nullptr, 1},
        {"numbered by position", {"0", "1", "2"}, "1", "L-1", 0},
        {"numbered by position, a group at the number", {"0", "group", "2"}, "1", nullptr, 0},
        {"numbered by position, a number past the lines", {"0", "1"}, "5", nullptr, 0},
    };
    for (const Row& row : rows) {
        // Each row runs twice, once through AddToMacroMap and once through AddDefinitions with its
        // index. Both must pick the same line.
        for (const bool road : {false, true}) {
            SCOPED_TRACE(std::string(row.label) + (road ? ", through AddDefinitions" : ", by hand"));
            registry->Clear();
            if (row.errors) DefineInRegistry("Named", "earlier");
            zemtest::LogCapture log;
            HeaderRet ret;
            // Counts positions, groups included, so the identifier "L-2" belongs to the entry at
            // position 2 even when a group stands before it.
            int id = 0;
            for (const char* number : row.numbers) {
                // A null number becomes an empty word, which matches neither special mark and so
                // reaches the setter below as null.
                const std::string word = number ? number : "";
                if (word == "group") {
                    ret.AddGroup();
                    ++id;
                    continue;
                }
                const std::string name = "L-" + std::to_string(id++);
                LineRet& line = ret.CreateLine(name.c_str());
                // Such a line keeps its number "0" and loses its identifier, so it matches by
                // number but has nothing to register.
                if (word == "-") {
                    line.txnLineID.reset();
                    continue;
                }
                const zem_string text(number);
                line.SetSequenceNumber(number ? &text : nullptr);
            }
            const zem_string field("TxnLineID"), kind("InvoiceLineAdd"), sequence(row.sequence), name("Named");
            if (road) {
                AddRqWith rq;
                rq.Add(std::string("TxnLineID:InvoiceLineAdd:") + row.sequence, "Named");
                EXPECT_EQ(row.registered != nullptr, macro::AddDefinitions(&ret, &rq));
            } else {
                EXPECT_EQ(row.registered != nullptr, ret.AddToMacroMap(&field, &kind, &sequence, &name));
            }
            // Without a registration the name has either the identifier it was given before the
            // call, if a refusal is expected, or none.
            EXPECT_EQ(row.registered ? row.registered : row.errors ? "earlier" : "<undefined>", Expanded("Named"));
            EXPECT_EQ(static_cast<std::size_t>(row.errors), log.entries.size());
        }
    }
}

// Many definitions over many lines of one number: each definition costs one
// look in the call's index, whatever the lines answer, and a refused name is
// logged once.
TEST_F(MacroTest, AddDefinitionsReadsEachLineOnceWhateverTheLinesAnswer) {
    // There are as many definitions as lines. Asking each line for each definition would cost 50
    // times 50, or 2500 reads, which the bound at the end rules out.
    const int lines = 50;
    struct Row {
        const char* label;
        const char* field;     // of every definition
        bool onlyLastHolds;    // only the last line holds a TxnLineID
        bool definedBefore;    // every name is taken before the call
        const char* expanded;  // what each name stands for afterwards
        std::size_t errors;
    };
    // The rows cover the answers that invite a long walk: a hit at the very end, no hit at all, a
    // hit at the start for every name, and a refusal for every name.
    const Row rows[] = {
        {"only the last line holds the identifier", "TxnLineID", true, false, "L-49", 0},
        {"an identifier lines do not have", "TxnID", false, false, "<undefined>", 0},
        {"every line holds it", "TxnLineID", false, false, "L-0", 0},
        {"every name refused", "TxnLineID", false, true, "earlier", lines},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        AddRqWith rq;
        HeaderRet ret;
        for (int i = 0; i < lines; ++i) {
            LineRet& line = ret.CreateLine(("L-" + std::to_string(i)).c_str());  // every one keeps "0"
            if (row.onlyLastHolds && i + 1 < lines) line.txnLineID.reset();
            const std::string name = "N" + std::to_string(i);
            rq.Add(std::string(row.field) + ":InvoiceLineAdd:0", name.c_str());
            // Taking the names before the call makes the registry refuse all 50 definitions, which
            // gives 50 log entries.
            if (row.definedBefore) DefineInRegistry(name.c_str(), "earlier");
        }
        zemtest::LogCapture log;
        EXPECT_EQ(row.errors == 0 && std::string(row.expanded) != "<undefined>", macro::AddDefinitions(&ret, &rq));
        for (int i = 0; i < lines; ++i) EXPECT_EQ(row.expanded, Expanded(("N" + std::to_string(i)).c_str())) << i;
        EXPECT_EQ(row.errors, log.entries.size()) << "one refusal per name, not per line";
        // The bound is 150 reads for 50 lines. It grows with the number of lines and not with
        // lines times definitions.
        EXPECT_LE(ret.Asked(), 3 * lines) << "each line read twice for the index, and once per definition it takes";
    }
}

// ---- AddDefinitions --------------------------------------------------------------

// A result that registers whatever it is not told to refuse.
struct Recorder {
    // Writes down what it is asked before it answers, so refused definitions show up in the record
    // too. It offers nothing but Register, which is all AddDefinitions requires of a result.
    bool Register(const macro::Definition& definition) {
        asked.push_back(S(definition.field) + "|" + S(definition.kind) + "|" + S(definition.sequence) + "|" +
                        S(definition.name));
        return std::find(refused.begin(), refused.end(), S(definition.name)) == refused.end();
    }
    std::vector<std::string> refused;
    std::vector<std::string> asked;
};

// A request that has no map.
class NoMapRq : public MsgSetRequest {
public:
    const zem_string& GetRqName() const override { return name_; }
    bool IsValid() override { return true; }
    bool SetStatus(RequestStatus&) const override { return false; }
    // Null means that the request has no map at all, which must be answered like an empty one.
    MacroMap* GetMacroMap() override { return nullptr; }

private:
    zem_string name_{"NoMapRq"};
};

// A missing result is a failure, even when there is nothing to define. With a result, having no
// request, no map or no entries counts as success, and the result is not asked.
TEST(MacroAddDefinitions, AnswerWithoutEntries) {
    Recorder result;
    AddRqWith filled;
    filled.Add("TxnID:InvoiceAdd:0", "Inv1");
    AddRqWith empty;
    NoMapRq noMap;
    // The casts give the null pointers a type, from which the template derives the type of the
    // result.
    EXPECT_FALSE(macro::AddDefinitions(static_cast<Recorder*>(nullptr), &filled)) << "no result";
    EXPECT_FALSE(macro::AddDefinitions(static_cast<Recorder*>(nullptr), &noMap));
    EXPECT_TRUE(macro::AddDefinitions(&result, &noMap));
    EXPECT_TRUE(macro::AddDefinitions(&result, static_cast<MsgSetRequest*>(nullptr)));
    EXPECT_TRUE(macro::AddDefinitions(&result, &empty));
    EXPECT_TRUE(result.asked.empty());
}

TEST(MacroAddDefinitions, EveryEntryIsTriedWhateverTheOthersAnswer) {
    struct Row {
        const char* label;
        std::vector<std::pair<const char*, const char*>> entries;  // key, name ("<null>": none)
        std::vector<std::string> refused;                          // names the result refuses
        // True only if every entry was registered; a single failure makes it false without
        // stopping the others.
        bool answer;
        std::vector<std::string> asked;  // "field|kind|sequence|name", sorted
    };
    // A key that does not split and an entry without a name both count as failures, yet the result
    // is not asked about them. That is why their texts are missing from the expected lists.
    const Row rows[] = {
        {"all accepted", {{"TxnID:InvoiceAdd:0", "A"}, {"TxnLineID:InvoiceLineAdd:2", "B"}}, {}, true,
         {"TxnID|InvoiceAdd|0|A", "TxnLineID|InvoiceLineAdd|2|B"}},
        {"one refused among three",
         {{"TxnID:InvoiceAdd:0", "A"}, {"TxnLineID:InvoiceLineAdd:1", "B"}, {"TxnLineID:InvoiceLineAdd:2", "C"}},
         {"B"},
         false,
         {"TxnID|InvoiceAdd|0|A", "TxnLineID|InvoiceLineAdd|1|B", "TxnLineID|InvoiceLineAdd|2|C"}},
        {"every one refused",
         {{"TxnID:InvoiceAdd:0", "A"}, {"TxnLineID:InvoiceLineAdd:1", "B"}, {"TxnLineID:InvoiceLineAdd:2", "C"}},
         {"A", "B", "C"},
         false,
         {"TxnID|InvoiceAdd|0|A", "TxnLineID|InvoiceLineAdd|1|B", "TxnLineID|InvoiceLineAdd|2|C"}},
        {"a key that does not split", {{"TxnID", "A"}, {"TxnID:InvoiceAdd:0", "B"}}, {}, false,
         {"TxnID|InvoiceAdd|0|B"}},
        {"an entry without a name", {{"TxnID:InvoiceAdd:0", "<null>"}, {"TxnID:ChargeAdd:0", "B"}}, {}, false,
         {"TxnID|ChargeAdd|0|B"}},
        {"the sequence is the whole rest", {{"TxnID:DepositLineAdd:1:2", "A"}}, {}, true,
         {"TxnID|DepositLineAdd|1:2|A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AddRqWith rq;
        // Fills the map directly because Add has no way to leave the name out.
        for (const auto& entry : row.entries)
            rq.GetMacroMap()->emplace(new zem_string(entry.first),
                                      std::string(entry.second) == "<null>" ? nullptr : new zem_string(entry.second));
        Recorder result;
        result.refused = row.refused;
        EXPECT_EQ(row.answer, macro::AddDefinitions(&result, &rq));
        // The entries come in the order of their addresses, so the record is sorted before it is
        // compared.
        std::sort(result.asked.begin(), result.asked.end());
        EXPECT_EQ(row.asked, result.asked);
    }
}

// The road of an invoice add whose header and second line define, parsed in
// the order line, group, line.
void Parse(AddRqWith& rq) {
    MacroMap* lent = rq.GetMacroMap();
    zemmorlax::StatusRecord status;
    macro::Text defMacro;
    const zem_string header("Inv1:TxnID"), line("Line2:TxnLineID"), zero("0");
    macro::Define(&header, defMacro, status, lent, "InvoiceAdd", &zero);
    std::vector<std::unique_ptr<Entry>> lines;
    macro::AppendNumbered(lines, new Line());
    lines.emplace_back(new Group());
    Line* second = macro::AppendNumbered(lines, new Line());
    // The text, the status and the list end with this function, while the map lives on in the
    // request, so its entries must have texts of their own.
    macro::Define(&line, defMacro, status, lent, "InvoiceLineAdd", second->sequence.get());
}

TEST_F(MacroTest, InvoiceRoadRegistersHeaderAndLine) {
    AddRqWith rq;
    Parse(rq);
    EXPECT_EQ((std::vector<std::string>{"TxnID:InvoiceAdd:0=Inv1", "TxnLineID:InvoiceLineAdd:2=Line2"}),
              Entries(*rq.GetMacroMap()));
    EXPECT_TRUE(rq.RequiresResponseBuilding());

    // The result repeats the order of the request, line, group, line. This is what gives L-2 the
    // number "2" that the definition asks for.
    HeaderRet ret;
    ret.AddLine(LineRet("L-0"));
    ret.AddGroup();
    ret.AddLine(LineRet("L-2"));
    // This call must not use up any names, otherwise the one after it would be refused.
    EXPECT_FALSE(macro::AddDefinitions(static_cast<HeaderRet*>(nullptr), &rq)) << "no result";
    EXPECT_TRUE(macro::AddDefinitions(&ret, &rq));
    EXPECT_EQ("T-100", Expanded("Inv1"));
    EXPECT_EQ("L-2", Expanded("Line2"));
}

TEST_F(MacroTest, UnmatchedLineDoesNotCostTheHeaderItsRegistration) {
    AddRqWith rq;
    Parse(rq);
    // The definition of the line asks for "2", which none of these lines has. The whole answer is
    // false, but the header must still be registered, whether its entry comes before or after the
    // failing one.
    HeaderRet ret;  // lines made by Create: every one keeps "0"
    ret.CreateLine("L-0");
    ret.CreateLine("L-1");
    ret.CreateLine("L-2");
    EXPECT_FALSE(macro::AddDefinitions(&ret, &rq));
    EXPECT_EQ("T-100", Expanded("Inv1")) << "whatever order the map's keys have";
    EXPECT_EQ("<undefined>", Expanded("Line2"));
}

TEST_F(MacroTest, AddDefinitionsWithoutARequestHasNoMap) {
    // With a result but no request there is nothing to register, and that is a success.
    HeaderRet ret;
    EXPECT_TRUE(macro::AddDefinitions(&ret, static_cast<MsgSetRequest*>(nullptr)));
}

// ---- uses ---------------------------------------------------------------------

// A holder as generated code writes it: values by tag, uses beside them.
struct Holder {
    // Used in both directions: by the tests to hand in parsed values and by Expand to hand back
    // identifiers. Uses is told the tag last, so that a use recorded next is paired with this
    // value.
    void HandleElement(int tag, const zem_string* value) {
        values[tag] = S(value);
        handled.push_back(tag);
        uses.Handled(tag);
    }
    // Answers whether the use was taken; a refused one leaves the holder as it was.
    bool Use(const char* text) {
        const zem_string attribute(text);
        return uses.Record(&attribute);
    }
    std::map<int, std::string> values;
    // Tests clear this before they expand, so that afterwards it lists just the values that Expand
    // handed over.
    std::vector<int> handled;
    macro::Uses uses;
};

void Put(Holder& holder, int tag, const char* value) {
    const zem_string text(value);
    holder.HandleElement(tag, &text);
}

TEST_F(MacroTest, RecordPairsAUseWithTheValueHandledLast) {
    DefineInRegistry("Inv1", "T-1");
    DefineInRegistry("Inv2", "T-2");
    DefineInRegistry("Pay", "P-1");
    DefineInRegistry("Early", "E-1");
    Holder h;
    // The name is defined, so the refusal comes from the missing value and not from the name.
    EXPECT_FALSE(h.Use("Early")) << "a use before any value has nothing to pair with";

    Put(h, TAG_TxnID, "parsed");
    EXPECT_FALSE(h.Use("")) << "a text the registry does not read";
    EXPECT_FALSE(h.Use(":TxnID"));
    EXPECT_FALSE(h.uses.Record(nullptr));
    // The part after the colon has no influence on the pairing, which depends on the tag handled
    // last.
    EXPECT_TRUE(h.Use("Inv1:TxnID")) << "only the name is taken";
    // Inv2 is defined as well; it is refused because the element already has a use, and T-1 below
    // confirms that the first name won.
    EXPECT_FALSE(h.Use("Inv2")) << "the first name for an element stays";
    Put(h, 721, "10.00");
    EXPECT_TRUE(h.Use("Pay"));

    h.handled.clear();
    EXPECT_TRUE(macro::Expand(h.uses, h));
    // The amount was recorded second and is expanded first, since the order follows the tags and
    // not the recording.
    EXPECT_EQ((std::vector<int>{721, TAG_TxnID}), h.handled);
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
    EXPECT_EQ("P-1", h.values[721]);

    h.uses.Reset();
    h.handled.clear();
    EXPECT_TRUE(macro::Expand(h.uses, h));
    EXPECT_TRUE(h.handled.empty()) << "a reset drops every use";
    // Reset also forgets which element came last, so the next use needs a new value before it.
    EXPECT_FALSE(h.Use("Pay")) << "and the value handled last";
}

TEST_F(MacroTest, CopiesCarryNoUses) {
    DefineInRegistry("Inv1", "T-1");
    DefineInRegistry("Pay", "P-1");
    Holder h;
    Put(h, TAG_TxnID, "parsed");
    ASSERT_TRUE(h.Use("Inv1"));

    Holder copied;
    // Starts from a copy, which is empty, and assigns that. The checks after it show that neither
    // the uses nor the tag handled last came along.
    copied.uses = macro::Uses(h.uses);
    EXPECT_FALSE(copied.Use("Pay")) << "a copy has handled no value";
    EXPECT_TRUE(macro::Expand(copied.uses, copied));
    EXPECT_TRUE(copied.handled.empty());

    Holder target;
    Put(target, 721, "1.00");
    ASSERT_TRUE(target.Use("Pay"));
    // The target had a use of its own. It is dropped and the source's is not taken over, so
    // expanding the target hands out nothing.
    target.uses = h.uses;
    target.handled.clear();
    EXPECT_TRUE(macro::Expand(target.uses, target));
    EXPECT_TRUE(target.handled.empty()) << "assignment empties the target";
    // The source is expanded after both copies, to show that neither copying nor assigning took
    // its use away.
    h.handled.clear();
    EXPECT_TRUE(macro::Expand(h.uses, h));
    EXPECT_EQ(std::vector<int>{TAG_TxnID}, h.handled) << "and leaves the source";
}

TEST_F(MacroTest, ExpandHandsRegisteredIdentifiersInAscendingTagOrder) {
    DefineInRegistry("Inv1", "T-1");
    DefineInRegistry("Pay", "99.50");
    // A reserved name is known to the registry but has no identifier yet, so it must be treated
    // like an unknown one.
    registry->ReserveNameForUse(zem_string("Held"));
    Holder h;
    // The tags are deliberately out of order. Of the four uses two can be expanded, Inv1 and Pay.
    const std::pair<int, const char*> parsed[] = {{TAG_TxnID, "Inv1"}, {721, "Pay"}, {323, "Nobody"}, {42, "Held"}};
    for (const auto& value : parsed) {
        Put(h, value.first, value.second);
        ASSERT_TRUE(h.Use(value.second));
    }
    h.handled.clear();

    // Names that cannot be expanded do not turn the answer false; the parsed text simply stays.
    EXPECT_TRUE(macro::Expand(h.uses, h));
    EXPECT_EQ((std::vector<int>{721, TAG_TxnID}), h.handled) << "unknown and reserved names are not expanded";
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
    EXPECT_EQ("99.50", h.values[721]);
    EXPECT_EQ("Nobody", h.values[323]) << "the parsed value stays";
    EXPECT_EQ("Held", h.values[42]);

    EXPECT_TRUE(macro::Expand(h.uses, h));
    // Two values from the first round and two from the second, as the list is not cleared in
    // between: uses survive an expansion.
    EXPECT_EQ(4u, h.handled.size()) << "expanding again asks the registry again";
}

TEST_F(MacroTest, SecondValueOfOneElementGetsTheFirstUse) {
    DefineInRegistry("Inv1", "T-1");
    Holder h;
    Put(h, TAG_TxnID, "first");
    ASSERT_TRUE(h.Use("Inv1"));
    // A repeated element overwrites the value while the use is kept by tag, so the first use
    // applies to the second value.
    Put(h, TAG_TxnID, "second");
    EXPECT_FALSE(h.Use("Inv2"));
    EXPECT_TRUE(macro::Expand(h.uses, h));
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
}

// A child of a holder, answering its expansion as configured.
struct Expanding {
    // Counts the calls as well, because an answer alone would not show whether a child was
    // skipped.
    explicit Expanding(bool a) : answer(a) {}
    bool ExpandAllMacros() {
        ++asked;
        return answer;
    }
    bool answer;
    int asked = 0;
};

std::vector<std::unique_ptr<Expanding>> Children(std::initializer_list<bool> answers) {
    std::vector<std::unique_ptr<Expanding>> list;
    for (bool a : answers) list.emplace_back(new Expanding(a));
    return list;
}

TEST(MacroExpand, ListsAnswerTheirLastEntryAndAskEveryOne) {
    struct Row {
        std::initializer_list<bool> answers;
        bool answer;
    };
    // The last child decides: false then true gives true, and true then false gives false. No
    // children counts as true. An early answer must not end the walk, which the count of one per
    // entry checks.
    const Row rows[] = {{{}, true}, {{true}, true}, {{false}, false}, {{false, true}, true}, {{true, false}, false}};
    for (const Row& row : rows) {
        auto list = Children(row.answers);
        EXPECT_EQ(row.answer, macro::ExpandEach(list));
        for (const auto& entry : list) EXPECT_EQ(1, entry->asked);

        Holder h;
        auto children = Children(row.answers);
        EXPECT_EQ(row.answer, macro::Expand(h.uses, h, children)) << "a holder answers its last child";
    }
    std::unique_ptr<Expanding> none;
    // A child that is not there has nothing to expand, so it counts as done and is not a failure.
    EXPECT_TRUE(macro::ExpandChild(none)) << "a request without its aggregate";
    std::unique_ptr<Expanding> refusing(new Expanding(false));
    EXPECT_FALSE(macro::ExpandChild(refusing));
    EXPECT_EQ(1, refusing->asked);
}

TEST_F(MacroTest, HolderExpandsItselfBeforeItsChildren) {
    DefineInRegistry("Inv1", "T-1");
    struct Child {
        Holder* parent;
        bool ExpandAllMacros() {
            // Reads the parent at the moment the child is asked. It sees "T-1" if the parent was
            // expanded before, and "parsed" if the order was the other way round.
            seen = parent->values[TAG_TxnID];
            return true;
        }
        std::string seen;
    };
    Holder h;
    Put(h, TAG_TxnID, "parsed");
    ASSERT_TRUE(h.Use("Inv1"));
    std::vector<std::unique_ptr<Child>> children;
    // The child points back to the holder, which is declared first and so outlives it.
    children.emplace_back(new Child{&h, ""});
    EXPECT_TRUE(macro::Expand(h.uses, h, children));
    EXPECT_EQ("T-1", children[0]->seen);
}

}  // namespace

namespace {

// ---- through the generated classes ----------------------------------------------

// What a host may do to the map between a line's defMacro and its going: the
// line leaves the map as the host left it, whatever that was.
TEST_F(MacroTest, ALineLeavesTheMapAsTheHostLeftIt) {
    struct Row {
        const char* label;
        // A std::string and not a plain pointer, because one row has a NUL inside the number.
        std::string sequence;                  // of the line that goes
        std::function<void(OwnedMap&)> host;  // after both lines defined
        std::vector<std::string> left;
    };
    const char* const other = "TxnLineID:InvoiceLineAdd:7=Other";
    // In each row the line goes after the host's change. An entry with the same key text that the
    // host put in, named Again, must survive, so a line may not remove entries by comparing texts.
    // The length 33 is the 28 characters of the key plus "=Mine".
    const Row rows[] = {
        {"nothing", "1", [](OwnedMap&) {}, {"TxnLineID:InvoiceLineAdd:1=Mine", other}},
        {"a number holding a NUL",
         std::string("1\0x", 3),
         [](OwnedMap&) {},
         {std::string("TxnLineID:InvoiceLineAdd:1\0x=Mine", 33), other}},
        {"its entry replaced by one of the same text",
         "1",
         [](OwnedMap& m) {
             TakeOut(m.map, "TxnLineID:InvoiceLineAdd:1");
             m.Add("TxnLineID:InvoiceLineAdd:1", "Again");
         },
         {"TxnLineID:InvoiceLineAdd:1=Again", other}},
        {"cleared and filled again",
         "1",
         [](OwnedMap& m) {
             macro::FreeMap(m.map);
             m.Add("TxnLineID:InvoiceLineAdd:7", "Other");
             m.Add("TxnLineID:InvoiceLineAdd:1", "Again");
         },
         {"TxnLineID:InvoiceLineAdd:1=Again", other}},
        {"emptied", "1", [](OwnedMap& m) { macro::FreeMap(m.map); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        OwnedMap lent;
        // Declared after the map and therefore destroyed before it. Its entry with the number 7
        // shows whether the other line's going touches entries that are not its own.
        VDNInvoiceLineAdd stays(&lent.map);
        const zem_string seven("7"), otherName("Other:TxnLineID"), name("Mine:TxnLineID");
        stays.SetSequenceNumber(&seven);
        stays.SetDefMacro(&otherName);
        {
            VDNInvoiceLineAdd goes(&lent.map);
            const zem_string sequence(row.sequence.data(), static_cast<int>(row.sequence.size()));
            goes.SetSequenceNumber(&sequence);
            goes.SetDefMacro(&name);
            // Both lines must have added their entry before the host's change; otherwise the rows
            // would test nothing.
            ASSERT_EQ(2u, lent.map.size());
            row.host(lent);
            // Clean and, at the end of this scope, the destructor are the two ways a line goes;
            // the map is compared after both.
            goes.Clean();
        }
        EXPECT_EQ(row.left, Entries(lent.map));
    }
}

// A response registers each definition with the first line, in list order,
// whose number is the definition's.
TEST_F(MacroTest, AResponseRegistersWithTheFirstLineOfTheNumber) {
    VDNInvoiceAddRq request;
    // The map belongs to the request, so entries are added with new texts and not freed by the
    // test.
    MacroMap& map = *request.GetMacroMap();
    map.emplace(new zem_string("TxnLineID:InvoiceLineAdd:1"), new zem_string("One"));
    map.emplace(new zem_string("TxnLineID:InvoiceLineAdd:0"), new zem_string("Zero"));
    // Declared after the request it points to, so it is destroyed first.
    VDNInvoiceAddRs response(&request);
    VDNInvoiceRet* ret = response.CreateInvoiceRet();
    const zem_string txnID("T-1");
    ret->SetTxnID(&txnID);
    // The numbers contradict the positions. "0" is first found at position 2 and "1" at position
    // 0, so the names Zero and One must get L-2 and L-0. Choosing by position would give L-0 and
    // L-1.
    const char* const numbers[] = {"1", "1", "0", "0"};  // numbered by the host, twice each
    for (int i = 0; i < 4; ++i) {
        VDNInvoiceLineRet* line = ret->CreateInvoiceLineRet();
        const zem_string id(("L-" + std::to_string(i)).c_str()), number(numbers[i]);
        line->SetTxnLineID(&id);
        line->SetSequenceNumber(&number);
    }
    EXPECT_TRUE(response.AddMacroDefinitions());
    EXPECT_EQ("L-2", Expanded("Zero"));
    EXPECT_EQ("L-0", Expanded("One")) << "not the line at the number's position";
}

// A host with its own parser hands a value's useMacro to the holder after the
// value's HandleElement. Handed at the start tag, or at the holder's end, the
// use pairs with whatever value was handled before it, or with none, and
// nothing throws or logs; HandleEnd does not matter either way.
TEST_F(MacroTest, AHandFedUseFollowsItsValue) {
    DefineInRegistry("Inv1", "TXN-1001");
    // How the end of the aggregates is signalled: with the right tags, not at all, or with the
    // tags of parent and child exchanged.
    enum class Ends { Own, None, Swapped };
    struct Row {
        const char* label;
        // AppliedToTxnAdd's callbacks in order: TAG_useMacro is the attribute,
        // any other tag a value.
        std::vector<std::pair<int, const char*>> calls;
        Ends ends;
        const char* txnID;
        const char* paymentAmount;
        // The expected validation code; 3040 appears where the identifier ended up in the amount.
        int code;
    };
    const std::pair<int, const char*> txnID{TAG_TxnID, "placeholder"}, amount{TAG_PaymentAmount, "10.00"},
        use{TAG_useMacro, "Inv1"};
    // A use goes to the value handled last. In the fifth row that is the amount, so PaymentAmount
    // becomes "TXN-1001" and fails as an amount, while TxnID keeps its placeholder. In the fourth
    // row no value has come yet, so the use is lost and both parsed values stay.
    const Row rows[] = {
        {"after its value", {txnID, use, amount}, Ends::Own, "TXN-1001", "10.00", 0},
        {"after its value, no HandleEnd", {txnID, use, amount}, Ends::None, "TXN-1001", "10.00", 0},
        {"after its value, HandleEnd swapped", {txnID, use, amount}, Ends::Swapped, "TXN-1001", "10.00", 0},
        {"at the start tag of the first value", {use, txnID, amount}, Ends::Own, "placeholder", "10.00", 0},
        {"at the start tag of a later value", {amount, use, txnID}, Ends::Own, "placeholder", "TXN-1001", 3040},
        {"at the holder's end", {txnID, amount, use}, Ends::Own, "placeholder", "TXN-1001", 3040},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        VDNReceivePaymentAddRq rq;
        {
            // The inner scope ends this capture before the validation, so the check for an empty
            // log covers parsing and expansion alone.
            zemtest::LogCapture log;
            const zem_string id("1");
            // From here the test plays the driver by hand: it opens the aggregates from the
            // outside in and feeds a customer, then hands the row's callbacks to the payment line.
            rq.HandleAttribute(TAG_requestID, &id);
            SAXParseable* add = zemtest::Open(rq, TAG_ReceivePaymentAdd);
            ASSERT_NE(nullptr, add);
            SAXParseable* customer = zemtest::Open(*add, TAG_CustomerRef);
            ASSERT_NE(nullptr, customer);
            zemtest::Feed(*customer, TAG_FullName, "Acme");
            customer->HandleEnd(TAG_CustomerRef);
            SAXParseable* applied = zemtest::Open(*add, TAG_AppliedToTxnAdd);
            ASSERT_NE(nullptr, applied);
            for (const auto& call : row.calls) {
                const zem_string text(call.second);
                if (call.first == TAG_useMacro) {
                    // The use arrives as an attribute. Even where there is no value to pair it
                    // with, it has to be accepted without an exception.
                    EXPECT_NO_THROW(applied->HandleAttribute(call.first, &text));
                } else {
                    applied->HandleElement(call.first, &text);
                }
            }
            // What the driver hands: the name's tag, which this request lacks (TAG_UNKNOWN).
            const int rqTag = TagDefs::Lookup(zem_string("ReceivePaymentAddRq"));
            if (row.ends == Ends::Own) {
                applied->HandleEnd(TAG_AppliedToTxnAdd);
                add->HandleEnd(TAG_ReceivePaymentAdd);
                rq.HandleEnd(rqTag);
            } else if (row.ends == Ends::Swapped) {
                // Each object is told the end of another one, to show that the pairing does not
                // depend on these calls or their tags.
                add->HandleEnd(TAG_AppliedToTxnAdd);
                applied->HandleEnd(TAG_ReceivePaymentAdd);
                rq.HandleEnd(TAG_TxnID);
            }
            // Declared outside because the macro wraps its statement in a block of its own; the
            // answer is needed on the next line.
            bool expanded = false;
            EXPECT_NO_THROW(expanded = rq.ExpandAllMacros());
            EXPECT_TRUE(expanded);
            EXPECT_TRUE(log.entries.empty());
        }
        // Read through the request after the expansion, so these are the values that would be
        // validated and sent on.
        const VDNAppliedToTxnAdd* applied = rq.GetReceivePaymentAdd()->GetAppliedToTxnAdd(0);
        EXPECT_EQ(row.txnID, S(applied->GetTxnID()));
        EXPECT_EQ(row.paymentAmount, S(applied->GetPaymentAmount()));
        zemtest::LogCapture validation;  // a 3040 logs its reason; not the use
        // Failure runs against the expanded values. The texts were compared first, so a wrong code
        // can be told apart from a use that went to the wrong element.
        EXPECT_EQ(row.code, zemtest::Failure(rq).code);
    }
}

}  // namespace
