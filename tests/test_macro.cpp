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

std::string S(const zem_string* text) { return text ? text->c_str() : "<null>"; }

// "key=name" of every entry, sorted.
std::vector<std::string> Entries(const MacroMap& map) {
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(S(entry.first) + "=" + S(entry.second));
    std::sort(out.begin(), out.end());
    return out;
}

// A map that frees its texts, as a request does.
struct OwnedMap {
    MacroMap map;
    OwnedMap() = default;
    OwnedMap(const OwnedMap&) = delete;
    OwnedMap& operator=(const OwnedMap&) = delete;
    ~OwnedMap() { macro::FreeMap(map); }
    void Add(const char* key, const char* name) { map.emplace(new zem_string(key), new zem_string(name)); }
};

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override { registry->Clear(); }
    void TearDown() override { registry->Clear(); }

    void DefineInRegistry(const char* name, const char* identifier) {
        ASSERT_TRUE(registry->AddMacroDefinition(zem_string("TxnID"), zem_string(name), zem_string(identifier)));
    }
    std::string Expanded(const char* name) {
        zem_string text(name);
        MacroEntry* entry = nullptr;
        if (!registry->ExpandMacro(&text, &entry)) return "<undefined>";
        return entry->GetIdentifier().c_str();
    }

    MacroManager* registry = MacroManager::GetMacroManager();
};

// ---- the map -----------------------------------------------------------------

TEST_F(MacroTest, CopyMapMakesNewTextsAndFreesWhatTheTargetHeld) {
    OwnedMap from;
    from.Add("TxnID:InvoiceAdd:0", "Inv1");
    from.Add("TxnLineID:InvoiceLineAdd:2", "Line2");
    from.map.emplace(new zem_string("TxnID:ChargeAdd:0"), nullptr);  // a host may leave a name out

    OwnedMap to;
    to.Add("stale", "gone");
    macro::CopyMap(to.map, from.map);
    EXPECT_EQ(Entries(from.map), Entries(to.map));
    for (const auto& entry : to.map) {
        EXPECT_EQ(0u, from.map.count(entry.first)) << "a copy owns new key objects";
        for (const auto& source : from.map)
            if (entry.second) {
                EXPECT_NE(source.second, entry.second) << "and new names";
            }
    }

    macro::CopyMap(to.map, to.map);
    EXPECT_EQ(3u, to.map.size()) << "copying a map onto itself keeps it";

    macro::FreeMap(to.map);
    EXPECT_TRUE(to.map.empty());
    macro::CopyMap(to.map, MacroMap());
    EXPECT_TRUE(to.map.empty());
}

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
    const std::string tooLong(MacroManager::kMaxNameLength + 1, 'a');
    struct Row {
        const char* label;
        std::string text;  // "<null>": no text
        bool lent;
        const char* sequence;  // null: the aggregate has none
        macro::Definition outcome;
        int code;
        std::vector<std::string> entries;
        bool reserved;  // the name is taken afterwards
    };
    using D = macro::Definition;
    const Row rows[] = {
        {"header", "Inv1:TxnID", true, "0", D::Recorded, 0, {"TxnID:InvoiceAdd:0=Inv1"}, true},
        {"line two", "L2:TxnLineID", true, "2", D::Recorded, 0, {"TxnLineID:InvoiceAdd:2=L2"}, true},
        {"no field", "Inv1", true, "0", D::Recorded, 0, {":InvoiceAdd:0=Inv1"}, true},
        {"field after the first colon", "Inv1:a:b", true, "0", D::Recorded, 0, {"a:b:InvoiceAdd:0=Inv1"}, true},
        {"defined", "Taken:TxnID", true, "0", D::Refused, 9100, {}, true},
        {"reserved", "Held:TxnID", true, "0", D::Refused, 9100, {}, true},
        {"reserved and invalid", "9held:TxnID", true, "0", D::Refused, 9100, {}, true},
        {"too long", tooLong + ":TxnID", true, "0", D::Refused, 9101, {}, false},
        {"too long and invalid", tooLong + "-:TxnID", true, "0", D::Refused, 9101, {}, false},
        {"starts with a digit", "1bad:TxnID", true, "0", D::Refused, 9102, {}, false},
        {"holds a dash", "a-b:TxnID", true, "0", D::Refused, 9102, {}, false},
        {"empty", "", true, "0", D::Ignored, 0, {}, false},
        {"starts with a colon", ":TxnID", true, "0", D::Ignored, 0, {}, false},
        {"null", "<null>", true, "0", D::Ignored, 0, {}, false},
        {"no map", "Inv1:TxnID", false, "0", D::NotLent, 0, {}, false},
        {"no sequence number", "Inv1:TxnID", true, nullptr, D::NotLent, 0, {}, false},
        {"refused without a map", "Taken:TxnID", false, "0", D::Refused, 9100, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
        registry->ReserveNameForUse(zem_string("Held"));
        registry->ReserveNameForUse(zem_string("9held"));

        const bool hasText = row.text != "<null>";
        zem_string text(row.text.c_str());
        zem_string sequence(row.sequence);
        macro::Text defMacro(new zem_string("earlier"));
        zemmorlax::StatusRecord status;
        OwnedMap lent;
        macro::Recorded recorded;
        const macro::Definition outcome =
            macro::Define(hasText ? &text : nullptr, defMacro, status, row.lent ? &lent.map : nullptr, recorded,
                          "InvoiceAdd", row.sequence ? &sequence : nullptr);
        EXPECT_EQ(outcome == macro::Definition::Recorded, recorded.key != nullptr) << "only a recorded key is kept";

        EXPECT_EQ(row.outcome, outcome);
        EXPECT_EQ(hasText ? row.text : "<null>", S(defMacro.get())) << "the text is kept in every case";
        EXPECT_EQ(row.code, status.code);
        if (row.code) {
            EXPECT_EQ(row.text, S(status.param1.get()));
            EXPECT_EQ(nullptr, status.param2);
        }
        EXPECT_EQ(row.entries, Entries(lent.map));
        zem_string name;
        zem_string field;
        if (hasText && registry->DecomposeMacro(&text, name, field)) {
            EXPECT_EQ(row.reserved, registry->MacroNameDefined(name)) << name.c_str();
        }
    }
}

TEST_F(MacroTest, SecondDefinitionOfOneAggregate) {
    DefineInRegistry("Taken", "T-0");
    struct Row {
        const char* label;
        const char* first;
        const char* second;
        int code;
        const char* param1;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {"refused, then good", "Taken:TxnID", "Inv2:TxnID", 9100, "Taken:TxnID", {"TxnID:InvoiceAdd:0=Inv2"}},
        // One object records one definition: the later replaces the earlier.
        {"good, then good", "Inv1:TxnID", "Inv2:TxnID", 0, "", {"TxnID:InvoiceAdd:0=Inv2"}},
        {"refused twice", "Taken:TxnID", "1bad:TxnID", 9102, "1bad:TxnID", {}},
        {"the same name twice", "Inv1:TxnID", "Inv1:TxnID", 9100, "Inv1:TxnID", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
        macro::Text defMacro;
        zemmorlax::StatusRecord status;
        OwnedMap lent;
        macro::Recorded recorded;
        const zem_string sequence("0");
        for (const char* text : {row.first, row.second}) {
            const zem_string attribute(text);
            macro::Define(&attribute, defMacro, status, &lent.map, recorded, "InvoiceAdd", &sequence);
        }
        EXPECT_EQ(row.code, status.code);
        if (row.code) {
            EXPECT_STREQ(row.param1, status.param1->c_str());
        }
        EXPECT_EQ(row.entries, Entries(lent.map));
        EXPECT_STREQ(row.second, defMacro->c_str());
    }
}

// One defining object: its defMacro text, kind and sequence number, and what
// it recorded.
struct Definer {
    Definer(const char* text, const char* kind, std::string sequence) : text(text), kind(kind), sequence(sequence) {}
    macro::Definition Define(MacroMap& map) {
        const zem_string attribute(text), number(sequence.data(), static_cast<int>(sequence.size()));
        return macro::Define(&attribute, defMacro, status, &map, recorded, kind, &number);
    }
    const char* text;
    const char* kind;
    std::string sequence;
    macro::Text defMacro;
    zemmorlax::StatusRecord status;
    macro::Recorded recorded;
};

void TakeOut(MacroMap& map, const char* key) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->first && std::string(it->first->c_str()) == key) {
            delete it->first;
            delete it->second;
            map.erase(it);
            return;
        }
    }
    FAIL() << "no entry " << key;
}

// An object forgets what it recorded itself, and nothing of another object's,
// whatever the host did to the map in between.
TEST_F(MacroTest, ForgetDropsWhatTheObjectRecordedItself) {
    struct Row {
        const char* label;
        std::vector<std::tuple<const char*, const char*, std::string>> definers;  // defMacro, kind, number
        std::function<void(OwnedMap&)> host;  // what the host does to the map afterwards
        std::size_t forgetting;               // the definer that goes
        std::vector<std::string> left;
    };
    const auto none = [](OwnedMap&) {};
    const Row rows[] = {
        {"one line of three",
         {{"L0:TxnLineID", "InvoiceLineAdd", "0"}, {"L1:TxnLineID", "InvoiceLineAdd", "1"},
          {"L2:TxnLineID", "InvoiceLineAdd", "2"}},
         none,
         1,
         {"TxnLineID:InvoiceLineAdd:0=L0", "TxnLineID:InvoiceLineAdd:2=L2"}},
        // Two cash-back parts lent one map: each keeps its definition and
        // leaves with its own object.
        {"two objects of one kind and number",
         {{"A:TxnLineID", "CashBackInfoAdd", "0"}, {"B:TxnLineID", "CashBackInfoAdd", "0"}},
         none,
         0,
         {"TxnLineID:CashBackInfoAdd:0=B"}},
        {"the other of them",
         {{"A:TxnLineID", "CashBackInfoAdd", "0"}, {"B:TxnLineID", "CashBackInfoAdd", "0"}},
         none,
         1,
         {"TxnLineID:CashBackInfoAdd:0=A"}},
        {"entries the host added, of the same text among them",
         {{"L0:TxnLineID", "InvoiceLineAdd", "0"}},
         [](OwnedMap& m) { m.Add("Other:InvoiceLineAdd:1", "H1"), m.Add("TxnLineID:InvoiceLineAdd:0", "H0"); },
         0,
         {"Other:InvoiceLineAdd:1=H1", "TxnLineID:InvoiceLineAdd:0=H0"}},
        // A number that holds colons is not another object's owner.
        {"a number whose tail names another object",
         {{"P:TxnLineID", "InvoiceLineAdd", "0"}, {"Q:TxnLineID", "InvoiceLineAdd", "x:InvoiceLineAdd:0"}},
         none,
         0,
         {"TxnLineID:InvoiceLineAdd:x:InvoiceLineAdd:0=Q"}},
        {"a field with a colon",
         {{"L0:Txn:LineID", "InvoiceLineAdd", "0"}, {"L1:TxnLineID", "InvoiceLineAdd", "1"}},
         none,
         0,
         {"TxnLineID:InvoiceLineAdd:1=L1"}},
        // The host took the entry out: the entries of its text go instead.
        {"replaced by a key of the same text",
         {{"L0:TxnLineID", "InvoiceLineAdd", "0"}, {"L1:TxnLineID", "InvoiceLineAdd", "1"}},
         [](OwnedMap& m) {
             TakeOut(m.map, "TxnLineID:InvoiceLineAdd:0");
             m.Add("TxnLineID:InvoiceLineAdd:0", "Again");
         },
         0,
         {"TxnLineID:InvoiceLineAdd:1=L1"}},
        {"cleared and filled again",
         {{"L0:TxnLineID", "InvoiceLineAdd", "0"}, {"L1:TxnLineID", "InvoiceLineAdd", "1"}},
         [](OwnedMap& m) {
             macro::FreeMap(m.map);
             m.Add("TxnLineID:InvoiceLineAdd:1", "L1");
             m.Add("TxnLineID:InvoiceLineAdd:0", "L0");
         },
         0,
         {"TxnLineID:InvoiceLineAdd:1=L1"}},
        {"swapped with another request's map",
         {{"L0:TxnLineID", "InvoiceLineAdd", "0"}},
         [](OwnedMap& m) {
             OwnedMap other;
             other.Add("TxnLineID:InvoiceLineAdd:0", "Theirs");
             other.Add("TxnID:InvoiceAdd:0", "Inv");
             m.map.swap(other.map);
         },
         0,
         {"TxnID:InvoiceAdd:0=Inv"}},
        {"emptied by the host", {{"L0:TxnLineID", "InvoiceLineAdd", "0"}}, [](OwnedMap& m) { macro::FreeMap(m.map); },
         0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        OwnedMap lent;
        std::vector<std::unique_ptr<Definer>> definers;
        for (const auto& spec : row.definers) {
            definers.emplace_back(new Definer(std::get<0>(spec), std::get<1>(spec), std::get<2>(spec)));
            ASSERT_EQ(macro::Definition::Recorded, definers.back()->Define(lent.map));
        }
        row.host(lent);
        macro::Forget(&lent.map, definers[row.forgetting]->recorded);
        EXPECT_EQ(row.left, Entries(lent.map));
        EXPECT_EQ(nullptr, definers[row.forgetting]->recorded.key);
        macro::Forget(&lent.map, definers[row.forgetting]->recorded);
        EXPECT_EQ(row.left, Entries(lent.map)) << "forgetting twice drops nothing more";
    }
}

TEST_F(MacroTest, AKeyHoldsTheWholeSequenceNumber) {
    OwnedMap lent;
    Definer nul("L0:TxnLineID", "InvoiceLineAdd", std::string("1\0x", 3));
    ASSERT_EQ(macro::Definition::Recorded, nul.Define(lent.map));
    ASSERT_EQ(1u, lent.map.size());
    const zem_string* key = lent.map.begin()->first;
    EXPECT_EQ(std::string("TxnLineID:InvoiceLineAdd:1\0x", 28), std::string(key->c_str(), key->length()));

    // Host entries whose text stops at the NUL are not its own.
    lent.Add("TxnLineID:InvoiceLineAdd:1", "Short");
    macro::Forget(&lent.map, nul.recorded);
    EXPECT_EQ(std::vector<std::string>{"TxnLineID:InvoiceLineAdd:1=Short"}, Entries(lent.map));
}

// Through the generated classes: two cash-back parts lent one map, the second
// defMacro of one object, and each object's going.
TEST_F(MacroTest, DefiningObjectsLeaveWithTheirOwnDefinition) {
    OwnedMap lent;
    auto first = std::make_unique<VDNCashBackInfoAdd>(&lent.map);
    auto second = std::make_unique<VDNCashBackInfoAdd>(&lent.map);
    const zem_string a("A:TxnLineID"), b("B:TxnLineID"), c("C:TxnLineID");
    first->SetDefMacro(&a);
    second->SetDefMacro(&b);
    EXPECT_EQ((std::vector<std::string>{"TxnLineID:CashBackInfoAdd:0=A", "TxnLineID:CashBackInfoAdd:0=B"}),
              Entries(lent.map));
    second->SetDefMacro(&c);
    EXPECT_EQ((std::vector<std::string>{"TxnLineID:CashBackInfoAdd:0=A", "TxnLineID:CashBackInfoAdd:0=C"}),
              Entries(lent.map));
    VDNCashBackInfoAdd copy(*first);
    copy.Clean();
    EXPECT_EQ(2u, lent.map.size()) << "a copy records nothing, so it forgets nothing";
    first.reset();
    EXPECT_EQ(std::vector<std::string>{"TxnLineID:CashBackInfoAdd:0=C"}, Entries(lent.map));
    second->Clean();
    EXPECT_TRUE(lent.map.empty());
}

TEST_F(MacroTest, DefineFromItsOwnText) {
    macro::Text defMacro(new zem_string("Inv1:TxnID"));
    zemmorlax::StatusRecord status;
    OwnedMap lent;
    macro::Recorded recorded;
    const zem_string sequence("0");
    EXPECT_EQ(macro::Definition::Recorded,
              macro::Define(defMacro.get(), defMacro, status, &lent.map, recorded, "InvoiceAdd", &sequence));
    EXPECT_STREQ("Inv1:TxnID", defMacro->c_str());
    EXPECT_EQ(std::vector<std::string>{"TxnID:InvoiceAdd:0=Inv1"}, Entries(lent.map));
}

// What a class that accepts defMacro hands on from its record.
struct Reporter {
    zemmorlax::StatusRecord status;
    bool SetStatus(RequestStatus& out) const { return status.Report(out, true); }
};

TEST_F(MacroTest, RefusalIsReportedWithParameterOneOnly) {
    registry->ReserveNameForUse(zem_string("Inv1"));
    Reporter definer;
    definer.status.RecordValue(3070, TAG_TxnID, zem_string("an earlier failure"));
    macro::Text defMacro;
    macro::Recorded recorded;
    const zem_string text("Inv1:TxnID");
    EXPECT_EQ(macro::Definition::Refused,
              macro::Define(&text, defMacro, definer.status, nullptr, recorded, "InvoiceAdd", nullptr));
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
    const Row rows[] = {{9100, true}, {9101, true}, {9102, true}, {3070, false}, {3040, false}, {0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        zemmorlax::StatusRecord from;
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
    const std::pair<std::size_t, const char*> rows[] = {{0, "0"}, {2, "2"}, {12, "12"}, {4294967295u, "4294967295"}};
    for (const auto& row : rows) EXPECT_STREQ(row.second, macro::SequenceText(row.first).c_str());
    // Beyond 32 bits where a size holds that much.
    if (sizeof(std::size_t) > 4) {
        const std::size_t large = static_cast<std::size_t>(1) << (sizeof(std::size_t) > 4 ? 32 : 0);
        EXPECT_STREQ("4294967296", macro::SequenceText(large).c_str());
    }
}

// Entries of a mixed list, numbered as a parsing add or a result's Add does.
macro::Text Copy(const macro::Text& text) { return macro::Text(text ? new zem_string(*text) : nullptr); }

struct Entry {
    Entry() : sequence(new zem_string("0")) {}
    Entry(const Entry& other) : sequence(Copy(other.sequence)) {}
    virtual ~Entry() = default;
    void SetSequenceNumber(const zem_string* value) { sequence.reset(value ? new zem_string(*value) : nullptr); }
    macro::Text sequence;
};
struct Line : Entry {};
struct Group : Entry {};

TEST(MacroNumbering, LinesCountGroupsButGroupsKeepZero) {
    std::vector<std::unique_ptr<Entry>> list;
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
    bool registered;
    const char* expanded;  // what the name stands for afterwards
    int errors;            // "Invalid macro definition" entries logged
};

TEST_F(MacroTest, RegisterHeaderIdentifier) {
    DefineInRegistry("Taken", "T-0");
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
        const macro::Key key{row.field ? &field : nullptr, row.kind ? &kind : nullptr,
                             row.sequence ? &sequence : nullptr, row.name ? &name : nullptr};
        const zem_string ownSequence("0");
        const zem_string txnID("T-1");
        EXPECT_EQ(row.registered, macro::Register(key, "VDNInvoiceRet::AddToMacroMap", "InvoiceAdd", &ownSequence,
                                                  {{TAG_TxnID, &txnID}}));
        EXPECT_EQ(row.expanded, Expanded(row.name ? row.name : "Inv1"));
        ASSERT_EQ(static_cast<std::size_t>(row.errors), log.entries.size());
        for (const auto& entry : log.entries) {
            EXPECT_EQ(LogLevel::Error, entry.level);
            EXPECT_EQ("VDNInvoiceRet::AddToMacroMap", entry.source);
            EXPECT_EQ("Invalid macro definition", entry.message);
        }
        registry->Clear();
        DefineInRegistry("Taken", "T-0");
    }
}

TEST_F(MacroTest, RegisterAsksPresenceNotContent) {
    struct Row {
        const char* label;
        const char* field;
        bool txnIDHeld;
        bool lineIDHeld;
        bool registered;
        const char* expanded;
    };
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
        EXPECT_EQ(row.registered,
                  macro::Register({&field, &kind, &sequence, &name}, "VDNDepositLineRet::AddToMacroMap",
                                  "DepositLineAdd", &sequence,
                                  {{TAG_TxnID, row.txnIDHeld ? &txnID : nullptr},
                                   {TAG_TxnLineID, row.lineIDHeld ? &lineID : nullptr}}));
        EXPECT_EQ(row.expanded, Expanded("Dep1"));
    }
    const zem_string field("TxnID"), kind("InvoiceAdd"), sequence("0"), name("Empty"), empty("");
    EXPECT_TRUE(macro::Register({&field, &kind, &sequence, &name}, "S", "InvoiceAdd", &sequence, {{TAG_TxnID, &empty}}))
        << "an empty identifier is registered as it is";
    EXPECT_EQ("", Expanded("Empty"));
}

// A request that owns its map, filled by hand.
class AddRqWith : public MsgSetRequest {
public:
    ~AddRqWith() override { macro::FreeMap(map_); }
    const zem_string& GetRqName() const override { return name_; }
    bool IsValid() override { return true; }
    bool SetStatus(RequestStatus&) const override { return false; }
    MacroMap* GetMacroMap() override { return &map_; }
    bool RequiresResponseBuilding() const override { return !map_.empty(); }
    void Add(const std::string& key, const char* name) {
        map_.emplace(new zem_string(key.c_str()), new zem_string(name));
    }

private:
    zem_string name_{"InvoiceAddRq"};
    MacroMap map_;
};

// A result line as generated code writes it: its own identifier, no entries.
struct LineRet {
    explicit LineRet(const char* id) : txnLineID(new zem_string(id)), m_SequenceNumber(new zem_string("0")) {}
    LineRet(const LineRet& other) : txnLineID(Copy(other.txnLineID)), m_SequenceNumber(Copy(other.m_SequenceNumber)) {}
    virtual ~LineRet() = default;
    void SetSequenceNumber(const zem_string* value) { m_SequenceNumber.reset(value ? new zem_string(*value) : nullptr); }
    virtual bool AddToMacroMap(const zem_string* field, const zem_string* kind, const zem_string* seq,
                               const zem_string* name) {
        ++asked;
        return macro::RegisterOrOffer({field, kind, seq, name}, "LineRet::AddToMacroMap", "InvoiceLineAdd",
                                      m_SequenceNumber.get(), {{TAG_TxnLineID, txnLineID.get()}});
    }
    macro::Text txnLineID;
    macro::Text m_SequenceNumber;
    int asked = 0;
};
struct GroupRet : LineRet {
    GroupRet() : LineRet("") {}
    bool AddToMacroMap(const zem_string*, const zem_string*, const zem_string*, const zem_string*) override {
        ++asked;
        return false;
    }
};

// A header result: its TxnID, then an optional single child, then its lines,
// of which only LineRet registers.
struct HeaderRet {
    bool AddToMacroMap(const zem_string* field, const zem_string* kind, const zem_string* seq,
                       const zem_string* name) {
        return Offer({field, kind, seq, name});
    }
    bool Offer(const macro::Key& key) {
        return macro::RegisterOrOffer(key, "HeaderRet::AddToMacroMap", "InvoiceAdd", m_SequenceNumber.get(),
                                      {{TAG_TxnID, txnID.get()}}, cashBack, macro::LinesOf<LineRet>(lines));
    }
    LineRet& AddLine(const LineRet& line) { return *macro::AppendNumbered(lines, new LineRet(line)); }
    void AddGroup() { macro::AppendNumbered(lines, new GroupRet()); }
    LineRet& CreateLine(const char* id) {
        lines.emplace_back(new LineRet(id));
        return *lines.back();
    }
    int Asked() const {
        int asked = 0;
        for (const auto& line : lines) asked += line->asked;
        return asked;
    }

    macro::Text txnID{new zem_string("T-100")};
    macro::Text m_SequenceNumber{new zem_string("0")};
    std::unique_ptr<LineRet> cashBack;
    std::vector<std::unique_ptr<LineRet>> lines;
};

TEST_F(MacroTest, RegisterOrOfferAsksEntriesInOrderUntilOneRegisters) {
    HeaderRet ret;
    ret.AddLine(LineRet("L-0"));
    ret.AddGroup();
    ret.AddLine(LineRet("L-2"));
    ret.AddLine(LineRet("L-3"));
    const zem_string lineField("TxnLineID"), lineKind("InvoiceLineAdd"), two("2"), name("Line2");
    EXPECT_TRUE(ret.AddToMacroMap(&lineField, &lineKind, &two, &name));
    EXPECT_EQ("L-2", Expanded("Line2"));
    const int firstAsked[] = {1, 1, 1, 0};
    for (std::size_t at = 0; at < ret.lines.size(); ++at) EXPECT_EQ(firstAsked[at], ret.lines[at]->asked) << at;

    const zem_string headerField("TxnID"), headerKind("InvoiceAdd"), zero("0"), header("Inv1");
    EXPECT_TRUE(ret.AddToMacroMap(&headerField, &headerKind, &zero, &header));
    EXPECT_EQ(3, ret.Asked()) << "the header's own identifier comes first";

    zemtest::LogCapture log;
    ret.cashBack.reset(new LineRet("CB"));
    ret.cashBack->SetSequenceNumber(&two);
    EXPECT_FALSE(ret.AddToMacroMap(&headerField, &headerKind, &zero, &header)) << "already defined";
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ("HeaderRet::AddToMacroMap", log.entries[0].source);
    EXPECT_EQ(1, ret.cashBack->asked) << "a refusal goes on to the entries";
    const int asked[] = {2, 2, 2, 1};
    for (std::size_t at = 0; at < ret.lines.size(); ++at) EXPECT_EQ(asked[at], ret.lines[at]->asked) << at;
}

// Lines the host numbered alike: the first in list order registers, asked by
// hand or on the response's road, where the table asks only the lines whose
// number is the definition's.
TEST_F(MacroTest, LinesNumberedAlikeRegisterInListOrder) {
    struct Row {
        const char* label;
        std::vector<const char*> numbers;  // per line, null: no number; "group": a group
        const char* sequence;              // of the definition
        const char* registered;            // the line whose identifier the name gets, or null
        int errors;                        // refusals logged
    };
    const Row rows[] = {
        {"two lines numbered alike", {"1", "1"}, "1", "L-0", 0},
        {"the number of a later position", {"0", "2", "2", "1"}, "2", "L-1", 0},
        {"created lines keep zero", {"0", "0", "0"}, "0", "L-0", 0},
        {"a number no line has", {"0", "0"}, "1", nullptr, 0},
        {"numbers compare whole", {"01", "1"}, "1", "L-1", 0},
        {"a group between", {"group", "3", "3"}, "3", "L-1", 0},
        {"a line without a number", {nullptr, "0"}, "0", "L-1", 0},
        {"refused by every line of the number", {"1", "0", "1"}, "1", nullptr, 2},
        {"numbered by position", {"0", "1", "2"}, "1", "L-1", 0},
        {"numbered by position, a group at the number", {"0", "group", "2"}, "1", nullptr, 0},
        {"numbered by position, a number past the lines", {"0", "1"}, "5", nullptr, 0},
    };
    for (const Row& row : rows) {
        for (const bool road : {false, true}) {
            SCOPED_TRACE(std::string(row.label) + (road ? ", through AddDefinitions" : ", by hand"));
            registry->Clear();
            if (row.errors) DefineInRegistry("Named", "earlier");
            zemtest::LogCapture log;
            HeaderRet ret;
            int id = 0;
            for (const char* number : row.numbers) {
                if (number && std::string(number) == "group") {
                    ret.AddGroup();
                    ++id;
                    continue;
                }
                const std::string name = "L-" + std::to_string(id++);
                LineRet& line = ret.CreateLine(name.c_str());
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
            EXPECT_EQ(row.registered ? row.registered : row.errors ? "earlier" : "<undefined>", Expanded("Named"));
            EXPECT_EQ(static_cast<std::size_t>(row.errors), log.entries.size());
        }
    }
}

TEST_F(MacroTest, AddDefinitionsAsksOnlyTheLinesADefinitionCanBeMeantFor) {
    AddRqWith rq;
    HeaderRet ret;
    const int lines = 50;
    for (int i = 0; i < lines; ++i) {
        ret.CreateLine(("L-" + std::to_string(i)).c_str());  // every one keeps "0"
        rq.Add("TxnLineID:InvoiceLineAdd:" + std::to_string(i), ("N" + std::to_string(i)).c_str());
    }
    EXPECT_FALSE(macro::AddDefinitions(&ret, &rq));
    EXPECT_EQ("L-0", Expanded("N0"));
    EXPECT_EQ("<undefined>", Expanded("N1"));
    EXPECT_EQ(1, ret.Asked()) << "one question, not one per line for each definition";

    registry->Clear();
    HeaderRet added;
    for (int i = 0; i < lines; ++i) added.AddLine(LineRet(("A-" + std::to_string(i)).c_str()));
    EXPECT_TRUE(macro::AddDefinitions(&added, &rq));
    EXPECT_EQ("A-49", Expanded("N49"));
    EXPECT_EQ(lines, added.Asked()) << "lines numbered by position: one question each";
}

// ---- AddDefinitions --------------------------------------------------------------

TEST(MacroAddDefinitions, AnswerWithoutEntries) {
    int asked = 0;
    const macro::Registrar count = [&asked](const macro::Key&) { return ++asked, true; };
    OwnedMap filled;
    filled.Add("TxnID:InvoiceAdd:0", "Inv1");
    const MacroMap empty;
    EXPECT_FALSE(macro::AddDefinitions(false, &filled.map, count)) << "no result";
    EXPECT_FALSE(macro::AddDefinitions(false, nullptr, count));
    EXPECT_TRUE(macro::AddDefinitions(true, nullptr, count));
    EXPECT_TRUE(macro::AddDefinitions(true, &empty, count));
    EXPECT_EQ(0, asked);
}

TEST(MacroAddDefinitions, EveryEntryIsTriedWhateverTheOthersAnswer) {
    struct Row {
        const char* label;
        std::vector<std::pair<const char*, const char*>> entries;  // key, name ("<null>": none)
        std::vector<std::string> refused;                          // names the registrar refuses
        bool answer;
        std::vector<std::string> asked;  // "field|kind|sequence|name", sorted
    };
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
        OwnedMap map;
        for (const auto& entry : row.entries)
            map.map.emplace(new zem_string(entry.first),
                            std::string(entry.second) == "<null>" ? nullptr : new zem_string(entry.second));
        std::vector<std::string> asked;
        const macro::Registrar registrar = [&](const macro::Key& key) {
            asked.push_back(S(key.field) + "|" + S(key.kind) + "|" + S(key.sequence) + "|" + S(key.name));
            return std::find(row.refused.begin(), row.refused.end(), S(key.name)) == row.refused.end();
        };
        EXPECT_EQ(row.answer, macro::AddDefinitions(true, &map.map, registrar));
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(row.asked, asked);
    }
}

// The road of an invoice add whose header and second line define, parsed in
// the order line, group, line.
struct Parsed {
    explicit Parsed(AddRqWith& rq) {
        MacroMap* lent = rq.GetMacroMap();
        zemmorlax::StatusRecord status;
        macro::Text defMacro;
        const zem_string header("Inv1:TxnID"), line("Line2:TxnLineID"), zero("0");
        macro::Define(&header, defMacro, status, lent, headerRecorded, "InvoiceAdd", &zero);
        std::vector<std::unique_ptr<Entry>> lines;
        macro::AppendNumbered(lines, new Line());
        lines.emplace_back(new Group());
        Line* second = macro::AppendNumbered(lines, new Line());
        macro::Define(&line, defMacro, status, lent, lineRecorded, "InvoiceLineAdd", second->sequence.get());
    }
    macro::Recorded headerRecorded, lineRecorded;
};

TEST_F(MacroTest, InvoiceRoadRegistersHeaderAndLine) {
    AddRqWith rq;
    Parsed parsed(rq);
    EXPECT_EQ((std::vector<std::string>{"TxnID:InvoiceAdd:0=Inv1", "TxnLineID:InvoiceLineAdd:2=Line2"}),
              Entries(*rq.GetMacroMap()));
    EXPECT_TRUE(rq.RequiresResponseBuilding());

    HeaderRet ret;
    ret.AddLine(LineRet("L-0"));
    ret.AddGroup();
    ret.AddLine(LineRet("L-2"));
    EXPECT_FALSE(macro::AddDefinitions(static_cast<HeaderRet*>(nullptr), &rq)) << "no result";
    EXPECT_TRUE(macro::AddDefinitions(&ret, &rq));
    EXPECT_EQ("T-100", Expanded("Inv1"));
    EXPECT_EQ("L-2", Expanded("Line2"));
}

TEST_F(MacroTest, UnmatchedLineDoesNotCostTheHeaderItsRegistration) {
    AddRqWith rq;
    Parsed parsed(rq);
    HeaderRet ret;  // lines made by Create: every one keeps "0"
    ret.CreateLine("L-0");
    ret.CreateLine("L-1");
    ret.CreateLine("L-2");
    EXPECT_FALSE(macro::AddDefinitions(&ret, &rq));
    EXPECT_EQ("T-100", Expanded("Inv1")) << "whatever order the map's keys have";
    EXPECT_EQ("<undefined>", Expanded("Line2"));
}

TEST_F(MacroTest, AddDefinitionsWithoutARequestHasNoMap) {
    HeaderRet ret;
    EXPECT_TRUE(macro::AddDefinitions(&ret, nullptr));
}

// ---- uses ---------------------------------------------------------------------

// A holder as generated code writes it: values by tag, uses beside them.
struct Holder {
    void HandleElement(int tag, const zem_string* value) {
        values[tag] = S(value);
        handled.push_back(tag);
        uses.Handled(tag);
    }
    bool Use(const char* text) {
        const zem_string attribute(text);
        return uses.Record(&attribute);
    }
    std::map<int, std::string> values;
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
    EXPECT_FALSE(h.Use("Early")) << "a use before any value has nothing to pair with";

    Put(h, TAG_TxnID, "parsed");
    EXPECT_FALSE(h.Use("")) << "a text the registry does not read";
    EXPECT_FALSE(h.Use(":TxnID"));
    EXPECT_FALSE(h.uses.Record(nullptr));
    EXPECT_TRUE(h.Use("Inv1:TxnID")) << "only the name is taken";
    EXPECT_FALSE(h.Use("Inv2")) << "the first name for an element stays";
    Put(h, 721, "10.00");
    EXPECT_TRUE(h.Use("Pay"));

    h.handled.clear();
    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_EQ((std::vector<int>{721, TAG_TxnID}), h.handled);
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
    EXPECT_EQ("P-1", h.values[721]);

    h.uses.Reset();
    h.handled.clear();
    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_TRUE(h.handled.empty()) << "a reset drops every use";
    EXPECT_FALSE(h.Use("Pay")) << "and the value handled last";
}

TEST_F(MacroTest, CopiesCarryNoUses) {
    DefineInRegistry("Inv1", "T-1");
    DefineInRegistry("Pay", "P-1");
    Holder h;
    Put(h, TAG_TxnID, "parsed");
    ASSERT_TRUE(h.Use("Inv1"));

    Holder copied;
    copied.uses = macro::Uses(h.uses);
    EXPECT_FALSE(copied.Use("Pay")) << "a copy has handled no value";
    EXPECT_TRUE(copied.uses.Expand(copied));
    EXPECT_TRUE(copied.handled.empty());

    Holder target;
    Put(target, 721, "1.00");
    ASSERT_TRUE(target.Use("Pay"));
    target.uses = h.uses;
    target.handled.clear();
    EXPECT_TRUE(target.uses.Expand(target));
    EXPECT_TRUE(target.handled.empty()) << "assignment empties the target";
    h.handled.clear();
    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_EQ(std::vector<int>{TAG_TxnID}, h.handled) << "and leaves the source";
}

TEST_F(MacroTest, ExpandHandsRegisteredIdentifiersInAscendingTagOrder) {
    DefineInRegistry("Inv1", "T-1");
    DefineInRegistry("Pay", "99.50");
    registry->ReserveNameForUse(zem_string("Held"));
    Holder h;
    const std::pair<int, const char*> parsed[] = {{TAG_TxnID, "Inv1"}, {721, "Pay"}, {323, "Nobody"}, {42, "Held"}};
    for (const auto& value : parsed) {
        Put(h, value.first, value.second);
        ASSERT_TRUE(h.Use(value.second));
    }
    h.handled.clear();

    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_EQ((std::vector<int>{721, TAG_TxnID}), h.handled) << "unknown and reserved names are not expanded";
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
    EXPECT_EQ("99.50", h.values[721]);
    EXPECT_EQ("Nobody", h.values[323]) << "the parsed value stays";
    EXPECT_EQ("Held", h.values[42]);

    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_EQ(4u, h.handled.size()) << "expanding again asks the registry again";
}

TEST_F(MacroTest, SecondValueOfOneElementGetsTheFirstUse) {
    DefineInRegistry("Inv1", "T-1");
    Holder h;
    Put(h, TAG_TxnID, "first");
    ASSERT_TRUE(h.Use("Inv1"));
    Put(h, TAG_TxnID, "second");
    EXPECT_FALSE(h.Use("Inv2"));
    EXPECT_TRUE(h.uses.Expand(h));
    EXPECT_EQ("T-1", h.values[TAG_TxnID]);
}

// A child of a holder, answering its expansion as configured.
struct Expanding {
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
    const Row rows[] = {{{}, true}, {{true}, true}, {{false}, false}, {{false, true}, true}, {{true, false}, false}};
    for (const Row& row : rows) {
        auto list = Children(row.answers);
        EXPECT_EQ(row.answer, macro::ExpandEach(list));
        for (const auto& entry : list) EXPECT_EQ(1, entry->asked);

        Holder h;
        auto children = Children(row.answers);
        EXPECT_EQ(row.answer, h.uses.Expand(h, children)) << "a holder answers its last child";
    }
    std::unique_ptr<Expanding> none;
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
            seen = parent->values[TAG_TxnID];
            return true;
        }
        std::string seen;
    };
    Holder h;
    Put(h, TAG_TxnID, "parsed");
    ASSERT_TRUE(h.Use("Inv1"));
    std::vector<std::unique_ptr<Child>> children;
    children.emplace_back(new Child{&h, ""});
    EXPECT_TRUE(h.uses.Expand(h, children));
    EXPECT_EQ("T-1", children[0]->seen);
}

}  // namespace

namespace {

// ---- through the generated classes ----------------------------------------------

// What a host may do to the map between a line's defMacro and its going; the
// line's definition leaves with it, and the others stay, whatever it did.
TEST_F(MacroTest, ALineTakesItsDefinitionAlongWhateverTheHostDidToTheMap) {
    struct Row {
        const char* label;
        std::string sequence;                  // of the line that goes
        std::function<void(OwnedMap&)> host;  // after both lines defined
        std::vector<std::string> left;
    };
    const char* const other = "TxnLineID:InvoiceLineAdd:7=Other";
    const Row rows[] = {
        {"nothing", "1", [](OwnedMap&) {}, {other}},
        {"a number holding a NUL", std::string("1\0x", 3), [](OwnedMap&) {}, {other}},
        {"its entry replaced by one of the same text",
         "1",
         [](OwnedMap& m) {
             TakeOut(m.map, "TxnLineID:InvoiceLineAdd:1");
             m.Add("TxnLineID:InvoiceLineAdd:1", "Again");
         },
         {other}},
        {"cleared and filled again",
         "1",
         [](OwnedMap& m) {
             macro::FreeMap(m.map);
             m.Add("TxnLineID:InvoiceLineAdd:7", "Other");
             m.Add("TxnLineID:InvoiceLineAdd:1", "Again");
         },
         {other}},
        {"emptied", "1", [](OwnedMap& m) { macro::FreeMap(m.map); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        registry->Clear();
        OwnedMap lent;
        VDNInvoiceLineAdd stays(&lent.map);
        const zem_string seven("7"), otherName("Other:TxnLineID"), name("Mine:TxnLineID");
        stays.SetSequenceNumber(&seven);
        stays.SetDefMacro(&otherName);
        {
            VDNInvoiceLineAdd goes(&lent.map);
            const zem_string sequence(row.sequence.data(), static_cast<int>(row.sequence.size()));
            goes.SetSequenceNumber(&sequence);
            goes.SetDefMacro(&name);
            ASSERT_EQ(2u, lent.map.size());
            row.host(lent);
        }
        EXPECT_EQ(row.left, Entries(lent.map));
    }
}

// A response registers each definition with the first line, in list order,
// whose number is the definition's.
TEST_F(MacroTest, AResponseRegistersWithTheFirstLineOfTheNumber) {
    VDNInvoiceAddRq request;
    MacroMap& map = *request.GetMacroMap();
    map.emplace(new zem_string("TxnLineID:InvoiceLineAdd:1"), new zem_string("One"));
    map.emplace(new zem_string("TxnLineID:InvoiceLineAdd:0"), new zem_string("Zero"));
    VDNInvoiceAddRs response(&request);
    VDNInvoiceRet* ret = response.CreateInvoiceRet();
    const zem_string txnID("T-1");
    ret->SetTxnID(&txnID);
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

}  // namespace
