#ifndef ZEMMORLAX_MACRO_H
#define ZEMMORLAX_MACRO_H

// The runtime of the macro feature: a transaction add request's map of macro
// definitions, the defMacro road of the aggregates that define, the numbering
// that matches a result to its definer, the registration of a response's
// identifiers, and the macro uses that later requests expand. Generated
// members are one call into these.

#include <zemcore/MsgSetRequest.h>
#include <zemmorlax/interfaces.h>
#include <zemmorlax/status.h>
#include <zemutil/zem_string.h>
#include <zemmorlax/macro_members.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zemmorlax {
namespace macro {

using MacroMap = MsgSetRequest::MacroMap;
using Text = std::unique_ptr<zem_string>;

// --- the map of a transaction add request --------------------------------

// Deletes every key and name and empties the map.
void FreeMap(MacroMap& map);
// Frees what `to` held, then fills it with new copies of every key and name
// of `from` (a null text stays null).
void CopyMap(MacroMap& to, const MacroMap& from);
// Splits "field:kind:sequence" at its first two colons; the sequence is the
// whole rest. False, leaving the outputs as they were, for a null key or one
// with fewer than two colons: a host can put anything into the map.
bool SplitKey(const zem_string* key, zem_string& field, zem_string& kind, zem_string& sequence);

// --- defining ------------------------------------------------------------

enum class Definition {
    Ignored,   // the registry does not read the text as a definition
    Refused,   // 9100, 9101 or 9102 stored with the text as parameter 1
    Recorded,  // the name is reserved and an entry added to the lent map
    NotLent,   // a good name, but no map or no sequence number: nothing reserved or added
};

// SetDefMacro of a class that accepts defMacro: keeps a copy of text (null
// keeps null) in defMacro, forgets what the object recorded before, then
// decomposes the text and checks the name in the order defined, too long,
// invalid. A good name is reserved and recorded in lentMap under
// "field:kind:sequence", and the key kept in recorded, only when there is a
// map and a sequence number to key it with; an aggregate outside parsing has
// neither, and reserving a name that is never recorded would block it for the
// rest of the message set.
Definition Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, Recorded& recorded,
                  const char* kind, const zem_string* sequence);

// Drops what a defining object recorded in the map it was lent, and only
// that: when it is cleaned, assigned to, given a second defMacro or
// destroyed, its definition must not bind a name to another object's
// identifier later, and another object's definition is not its to drop. The
// entry is found by the map's own lookup and checked by its text; where the
// host has taken it out, the entries with the same text go instead, the one
// case that walks the map.
void Forget(MacroMap* lentMap, Recorded& recorded);

// The first question of IsValid in a class that accepts defMacro: a refused
// definition (9100 to 9102) answers false until Clean or assignment, since no
// later check could find it again; any other code is checked anew.
inline bool Refused(const StatusRecord& status) { return status.code >= 9100 && status.code <= 9102; }

// Carries a refused definition (9100 to 9102) over to a copy, so that the
// copy is rejected as its source is; any other code is left behind, since
// the copy's own checks find it again.
void CopyRefusal(StatusRecord& to, const StatusRecord& from);

// --- numbering -----------------------------------------------------------

// The decimal text of a 0-based position.
zem_string SequenceText(std::size_t position);

template <class T>
void Number(T& entry, std::size_t position) {
    const zem_string text = SequenceText(position);
    entry.SetSequenceNumber(&text);
}

// Takes entry, numbers it with the count of entries already in the list and
// appends it; answers entry. For the members that number: a parsing add's
// HandleAggregate (new T(map)) and a result's Add<Line>Ret (new T(value)).
template <class Base, class T>
T* AppendNumbered(std::vector<std::unique_ptr<Base>>& list, T* entry) {
    std::unique_ptr<T> owned(entry);
    Number(*owned, list.size());
    // A transaction rarely has one line: room for a few from the first saves
    // the list growing through one, two and four.
    if (list.capacity() == 0) list.reserve(4);
    list.emplace_back(std::move(owned));
    return entry;
}

// --- registering ---------------------------------------------------------

class Offers;

// One entry of a map as AddMacroDefinitions hands it to a result. Offers is
// set only on that road: the tables of one call.
struct Key {
    Key(const zem_string* field, const zem_string* kind, const zem_string* sequence, const zem_string* name,
        Offers* offers = nullptr)
        : field(field), kind(kind), sequence(sequence), name(name), offers(offers) {}

    const zem_string* field;
    const zem_string* kind;
    const zem_string* sequence;
    const zem_string* name;
    Offers* offers;
};

// What the runtime reads or calls that the classes keep private: a
// registering class's sequence number and its AddToMacroMap with a Key.
struct Access {
    template <class T>
    static const zem_string* Sequence(const T& entry) {
        return entry.m_SequenceNumber.get();
    }
    template <class T>
    static bool Offer(T& holder, const Key& key) {
        return holder.Offer(key);
    }
};

// The positions of a list's entries that can register a definition, by
// their sequence numbers: an entry whose number differs from a definition's
// answers false, so only these need asking. Where every such entry holds the
// number of its own position, as Add<Line>Ret and parsing number them, the
// position a definition names is the one to ask and nothing is filed;
// otherwise the entries are filed by a hash of their number into buckets, in
// list order within a bucket, and a collision only costs a question.
class Table {
public:
    // each(visit) calls visit(sequence, position) for every entry that can
    // register, in list order; it is called twice where the entries are not
    // numbered by position.
    template <class Each>
    void Build(const Each& each) {
        each([this](const zem_string& sequence, std::size_t position) {
            if (position >= size_) size_ = position + 1;
            if (Position(sequence) != static_cast<long>(position)) byPosition_ = false;
        });
        if (byPosition_) return;
        each([this](const zem_string& sequence, std::size_t position) { File(sequence, position); });
        Seal();
    }

    // Hands ask the positions whose entries may hold sequence, in ascending
    // order, until it answers true; answers whether one did.
    template <class Ask>
    bool AskEach(const zem_string& sequence, const Ask& ask) const {
        if (byPosition_) {
            const long position = Position(sequence);
            return position >= 0 && static_cast<std::size_t>(position) < size_ &&
                   ask(static_cast<std::size_t>(position));
        }
        const std::uint64_t hash = Hash(sequence);
        const std::size_t bucket = static_cast<std::size_t>(hash) & mask_;
        for (std::size_t at = starts_[bucket]; at < starts_[bucket + 1]; ++at)
            if (filed_[at].first == hash && ask(filed_[at].second)) return true;
        return false;
    }

private:
    // The 0-based position whose decimal text, as SequenceText writes it, is
    // sequence; -1 for any other text.
    static long Position(const zem_string& sequence);
    static std::uint64_t Hash(const zem_string& text);
    void File(const zem_string& sequence, std::size_t position);
    void Seal();

    bool byPosition_ = true;
    std::size_t size_ = 0;                                      // past the last position visited
    std::vector<std::pair<std::uint64_t, std::size_t>> added_;  // hash and position, in list order
    std::vector<std::pair<std::uint64_t, std::size_t>> filed_;  // the same, bucket by bucket
    std::vector<std::size_t> starts_;                           // where each bucket begins in filed_
    std::size_t mask_ = 0;
};

// The tables of one AddMacroDefinitions, one per list, made when a definition
// first reaches the list: a result's lines cannot change during the call.
class Offers {
public:
    // each is as Table::Build takes it.
    template <class Each>
    const Table& For(const void* list, const Each& each) {
        for (auto& table : tables_)
            if (table.first == list) return table.second;
        tables_.emplace_back(list, Table());
        Table& table = tables_.back().second;
        table.Build(each);
        return table;
    }

private:
    std::vector<std::pair<const void*, Table>> tables_;
};

// A list a result asks, with the kinds of its entries that register: an
// entry of any other kind of the list registers nothing.
template <class T, class... Kinds>
struct Lines {
    const std::vector<std::unique_ptr<T>>& list;
};

template <class... Kinds, class T>
Lines<T, Kinds...> LinesOf(const std::vector<std::unique_ptr<T>>& list) {
    return Lines<T, Kinds...>{list};
}

// An identifier a result can register, and the tag of the field that names it.
struct Identifier {
    int tag;
    const zem_string* value;
};

using Registrar = std::function<bool(const Key&)>;

// AddMacroDefinitions of an add response: false without a result; true for
// a null or empty map; otherwise every entry is offered, whatever the others
// answered, and the answer is true only when each was registered. (The map
// is ordered by heap addresses, so stopping at the first refusal would make
// what is registered depend on the allocator.) A key that does not split, or
// an entry without a name, counts as not registered.
bool AddDefinitions(bool hasResult, const MacroMap* map, const Registrar& registrar);

template <class Result>
bool AddDefinitions(Result* result, MsgSetRequest* request) {
    return AddDefinitions(result != nullptr, request ? request->GetMacroMap() : nullptr,
                          [result](const Key& key) { return Access::Offer(*result, key); });
}

// The own part of a result's or line's AddToMacroMap: when the kind equals
// ownKind, the sequence equals ownSequence (a null one matches nothing), the
// field's tag is one of the identifiers' and that identifier is present,
// registers it under the name. A refusal by the registry is logged as an
// error from source ("VDNInvoiceRet::AddToMacroMap") and answers false.
bool Register(const Key& key, const char* source, const char* ownKind, const zem_string* ownSequence,
              std::initializer_list<Identifier> identifiers);

template <class T>
bool OfferTo(const std::unique_ptr<T>& child, const Key& key) {
    return child && child->AddToMacroMap(key.field, key.kind, key.sequence, key.name);
}

template <class Kind, class T>
bool SequenceOf(const T& entry, const zem_string*& sequence) {
    if constexpr (std::is_same<Kind, T>::value) {
        sequence = Access::Sequence(entry);
        return true;
    } else {
        const Kind* kind = dynamic_cast<const Kind*>(&entry);
        if (kind) sequence = Access::Sequence(*kind);
        return kind != nullptr;
    }
}

// Asks the entries in list order until one registers. On the road of
// AddMacroDefinitions only the entries of a registering kind whose sequence
// number can equal the definition's are asked, from a table made once per
// call: asking each line for each definition would make a result of N
// lines take N * N questions.
template <class T, class... Kinds>
bool OfferTo(const Lines<T, Kinds...>& lines, const Key& key) {
    const auto& list = lines.list;
    if (!key.offers) {
        for (const auto& entry : list)
            if (entry && entry->AddToMacroMap(key.field, key.kind, key.sequence, key.name)) return true;
        return false;
    }
    if (!key.sequence) return false;
    const Table& table = key.offers->For(&list, [&list](const auto& visit) {
        for (std::size_t at = 0; at < list.size(); ++at) {
            if (!list[at]) continue;
            const zem_string* sequence = nullptr;
            (void)(false || ... || SequenceOf<Kinds>(*list[at], sequence));
            if (sequence) visit(*sequence, at);  // a null number matches no definition
        }
    });
    return table.AskEach(*key.sequence, [&list, &key](std::size_t at) {
        return list[at]->AddToMacroMap(key.field, key.kind, key.sequence, key.name);
    });
}

// Asks each single child or list in order; true at the first that registers.
template <class... Entries>
bool Offer(const Key& key, const Entries&... entries) {
    return (false || ... || OfferTo(entries, key));
}

// A whole AddToMacroMap: the own identifiers first, then the entries.
template <class... Entries>
bool RegisterOrOffer(const Key& key, const char* source, const char* ownKind, const zem_string* ownSequence,
                     std::initializer_list<Identifier> identifiers, const Entries&... entries) {
    return Register(key, source, ownKind, ownSequence, identifiers) || Offer(key, entries...);
}

// --- uses ----------------------------------------------------------------


// Each entry's ExpandAllMacros in list order, every one asked; the last
// answer, or true for an empty list.
template <class T>
bool ExpandEach(const std::vector<std::unique_ptr<T>>& list) {
    bool answer = true;
    for (const auto& entry : list) answer = entry->ExpandAllMacros();
    return answer;
}

// A request's ExpandAllMacros: true without its top aggregate.
template <class T>
bool ExpandChild(const std::unique_ptr<T>& top) {
    return !top || top->ExpandAllMacros();
}

template <class Holder, class... Lists>
bool Uses::Expand(Holder& holder, const Lists&... lists) {
    bool answer = ExpandWith([&holder](int tag, const zem_string* value) { holder.HandleElement(tag, value); });
    ((answer = ExpandEach(lists)), ...);
    return answer;
}

}  // namespace macro
}  // namespace zemmorlax

#endif
