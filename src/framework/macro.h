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
#include <zemmorlax/macro_uses.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace zemmorlax {
namespace macro {

using MacroMap = MsgSetRequest::MacroMap;
using Text = std::unique_ptr<zem_string>;

// The macro-use attribute. The name it has in documents is the host's
// business; the library only ever sees the tag.
constexpr int kUseTag = 1116;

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
// keeps null) in defMacro, then decomposes it and checks the name in the
// order defined, too long, invalid. A good name is reserved and recorded in
// lentMap under "field:kind:sequence" only when there is a map and a
// sequence number to key it with; an aggregate outside parsing has neither,
// and reserving a name that is never recorded would block it for the rest
// of the message set.
Definition Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, const char* kind,
                  const zem_string* sequence);

// Drops what a defining object recorded in the map it was lent: when it is
// cleaned, assigned to, replaced by a second element or destroyed, its
// definition must not bind a name to another object's identifier later.
void Forget(MacroMap* lentMap, const char* kind, const zem_string* sequence);

// AddAttributes of a class that accepts defMacro: the attribute "defMacro"
// whenever the text is present, even empty.
void BuildDefMacro(XMLBuilderInterface& builder, const Text& defMacro);

// The first question of IsValid in a class that accepts defMacro: a stored
// code, a refused definition or an earlier failed check, answers false until
// Clean or assignment.
inline bool Stored(const StatusRecord& status) { return status.code != 0; }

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

// One entry of a map as AddMacroDefinitions hands it to a result.
struct Key {
    const zem_string* field;
    const zem_string* kind;
    const zem_string* sequence;
    const zem_string* name;
};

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
    return AddDefinitions(result != nullptr, request ? request->GetMacroMap() : nullptr, [result](const Key& key) {
        return result->AddToMacroMap(key.field, key.kind, key.sequence, key.name);
    });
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

// The position a numbered entry of sequence would have: the decimal text
// of a 0-based position, as SequenceText writes it; -1 for any other text.
long Position(const zem_string* sequence);

// Asks the entry whose position the key's sequence names first: a result's
// lines are numbered by position, so asking them in order would make
// registering a result of N defining lines take N * N questions. The others
// are asked in order only when that one does not register, as for lines the
// host numbered itself.
template <class T>
bool OfferTo(const std::vector<std::unique_ptr<T>>& list, const Key& key) {
    const long position = Position(key.sequence);
    const bool placed = position >= 0 && static_cast<std::size_t>(position) < list.size();
    if (placed && list[static_cast<std::size_t>(position)]->AddToMacroMap(key.field, key.kind, key.sequence, key.name))
        return true;
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (placed && at == static_cast<std::size_t>(position)) continue;
        if (list[at]->AddToMacroMap(key.field, key.kind, key.sequence, key.name)) return true;
    }
    return false;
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
