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
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zemmorlax {
namespace macro {

using MacroMap = MsgSetRequest::MacroMap;
using Text = std::unique_ptr<zem_string>;

// --- the map of a transaction add request --------------------------------
//
// The request owns its map and is the only one to empty it: when it takes a
// new top aggregate, is cleaned or assigned, and when it goes. The aggregates
// it lends the map to only add to it, in SetDefMacro; the host may free or
// edit the map at any time, so nothing else of theirs reads it.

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

// SetDefMacro of a class that accepts defMacro: keeps a copy of text (null
// keeps null) in defMacro, then decomposes the text and checks the name in
// the order defined, too long, invalid; a refusal is stored in status. A good
// name is reserved and added to lentMap under "field:kind:sequence" only when
// there is a map and a sequence number to key it with: an aggregate outside
// parsing has neither, and reserving a name that is never added would block
// it for the rest of the message set.
void Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, const char* kind,
            const zem_string* sequence);

// The first question of IsValid in a class that accepts defMacro: a refused
// definition answers false until Clean or assignment, since no later check
// could find it again; any other code is checked anew.
inline bool Refused(const StatusRecord& status) { return IsMacroRefusal(status.code); }

// Carries a refused definition over to a copy, so that the copy is rejected
// as its source is; any other code is left behind, since the copy's own
// checks find it again.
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
//
// A result registers a definition with its own identifiers first, then asks
// its members in order: a single child as a whole, a list by its first
// entry that the definition can be meant for. Entries of a list register
// only their own identifiers (the generator refuses a listed kind that asks
// members of its own), so that entry decides the list's answer.

class Registration;

// One definition of a request's map: AddMacroDefinitions makes one per
// entry, a host's AddToMacroMap one per call. The field's tag is looked up
// once here. On AddMacroDefinitions' road registration holds the indexes of
// that call; asked directly there is none.
struct Definition {
    Definition(const zem_string* field, const zem_string* kind, const zem_string* sequence, const zem_string* name,
               Registration* registration = nullptr);

    const zem_string* field;
    const zem_string* kind;
    const zem_string* sequence;
    const zem_string* name;
    int tag;  // of field; TAG_UNKNOWN for none, or a name no tag has
    Registration* registration;
};

// An identifier a result can register, and the tag of the field that names it.
struct Identifier {
    int tag;
    const zem_string* value;  // null when the result does not hold it
};

// What one registering object registers itself: the kind word and sequence
// number a definition must name, and its identifiers by tag. source names
// the operation a refusal is logged from ("VDNInvoiceRet::AddToMacroMap").
template <std::size_t Identifiers>
struct Registrant {
    const char* source;
    const char* kind;
    const zem_string* sequence;  // null matches nothing
    Identifier identifiers[Identifiers];
};

// What the runtime reads or calls that the registering classes keep private.
struct Access {
    template <class T>
    static auto RegistrantOf(const T& entry) {
        return entry.AsRegistrant();
    }
    template <class T>
    static bool Register(T& holder, const Definition& definition) {
        return holder.Register(definition);
    }
};

// The identifier of own that definition names, or null: its kind and
// sequence equal own's and own holds the identifier of its field.
const zem_string* Named(const Definition& definition, const char* kind, const zem_string* sequence,
                        const Identifier* identifiers, std::size_t count);

template <std::size_t N>
const zem_string* Named(const Definition& definition, const Registrant<N>& own) {
    return Named(definition, own.kind, own.sequence, own.identifiers, N);
}

// Registers the identifier own's definition names with the registry. A
// refusal is logged as an error from own.source and answers false, as does
// a definition that names nothing of own's.
bool RegisterOwn(const Definition& definition, const char* source, const zem_string* identifier);

template <std::size_t N>
bool RegisterOwn(const Definition& definition, const Registrant<N>& own) {
    return RegisterOwn(definition, own.source, Named(definition, own));
}

// A list a result asks, with the kinds of its entries that register: an
// entry of any other kind registers nothing.
template <class T, class... Kinds>
struct Lines {
    const std::vector<std::unique_ptr<T>>& list;
};

template <class... Kinds, class T>
Lines<T, Kinds...> LinesOf(const std::vector<std::unique_ptr<T>>& list) {
    return Lines<T, Kinds...>{list};
}

// Hands visit the registrant of entry when it is of Kind; answers whether
// it is.
template <class Kind, class T, class Visit>
bool VisitAs(const T& entry, const Visit& visit) {
    if constexpr (std::is_same<Kind, T>::value) {
        visit(Access::RegistrantOf(entry));
        return true;
    } else {
        const Kind* kind = dynamic_cast<const Kind*>(&entry);
        if (kind) visit(Access::RegistrantOf(*kind));
        return kind != nullptr;
    }
}

// The same for the first of Kinds that entry is; an entry of none is not
// visited.
template <class... Kinds, class T, class Visit>
void VisitAny(const T& entry, const Visit& visit) {
    (void)(false || ... || VisitAs<Kinds>(entry, visit));
}

// The first entry of each (kind, sequence, tag) of one list, whose
// identifier of that tag is held: the entry a definition naming them is
// meant for. Made once per AddMacroDefinitions and list, in linear time, so
// that a definition costs one lookup however many entries share its number
// or answer it nothing. Where every entry that registers holds the number
// of its own position, as Add<Line>Ret and parsing number them, no two share
// a number and the position a definition names is the one to ask: then
// nothing is filed.
class Index {
public:
    // each(visit) calls visit(registrant, position) for every entry that can
    // register, in list order; it is called twice where the entries are not
    // numbered by position.
    template <class Each>
    void Build(const Each& each) {
        each([this](const auto& own, std::size_t position) { Count(own.sequence, position); });
        if (byPosition_) return;
        each([this](const auto& own, std::size_t position) {
            if (!own.sequence) return;
            for (const Identifier& identifier : own.identifiers)
                if (identifier.value) File(own.kind, *own.sequence, identifier.tag, position);
        });
    }

    // The position of the entry to ask for definition, or -1 for none.
    long Find(const Definition& definition) const;

private:
    // The 0-based position whose decimal text, as SequenceText writes it, is
    // sequence; -1 for any other text.
    static long Position(const zem_string& sequence);
    static std::string Of(int tag, const char* kind, int kindLength, const zem_string& sequence);
    void Count(const zem_string* sequence, std::size_t position);
    void File(const char* kind, const zem_string& sequence, int tag, std::size_t position);

    bool byPosition_ = true;
    std::size_t size_ = 0;  // past the last position counted
    std::unordered_map<std::string, std::size_t> first_;
};

// The indexes of one AddMacroDefinitions, one per list, each made when a
// definition first reaches its list: a result's lines cannot change during
// the call.
class Registration {
public:
    // The position in list of the entry to ask for definition, or -1; each is
    // as Index::Build takes it. It answers a position, not the index, since a
    // later list's index may move the ones before it.
    template <class Each>
    long Find(const Definition& definition, const void* list, const Each& each) {
        for (const auto& index : indexes_)
            if (index.first == list) return index.second.Find(definition);
        indexes_.emplace_back(list, Index());
        Index& index = indexes_.back().second;
        index.Build(each);
        return index.Find(definition);
    }

private:
    std::vector<std::pair<const void*, Index>> indexes_;
};

// A single child, asked whole.
template <class T>
bool Ask(const std::unique_ptr<T>& child, const Definition& definition) {
    return child && Access::Register(*child, definition);
}

// The position of the first entry of list that definition names something
// of, or -1: from the call's index on AddMacroDefinitions' road, by walking
// the list otherwise.
template <class... Kinds, class T>
long FirstNamed(const std::vector<std::unique_ptr<T>>& list, const Definition& definition) {
    if (definition.registration) {
        return definition.registration->Find(definition, &list, [&list](const auto& visit) {
            for (std::size_t at = 0; at < list.size(); ++at)
                VisitAny<Kinds...>(*list[at], [&visit, at](const auto& own) { visit(own, at); });
        });
    }
    for (std::size_t at = 0; at < list.size(); ++at) {
        bool named = false;
        VisitAny<Kinds...>(*list[at],
                           [&definition, &named](const auto& own) { named = Named(definition, own) != nullptr; });
        if (named) return static_cast<long>(at);
    }
    return -1;
}

// A list, by that entry alone: either road asks the same one.
template <class T, class... Kinds>
bool Ask(const Lines<T, Kinds...>& lines, const Definition& definition) {
    const long at = FirstNamed<Kinds...>(lines.list, definition);
    if (at < 0) return false;
    bool registered = false;
    VisitAny<Kinds...>(*lines.list[static_cast<std::size_t>(at)],
                       [&definition, &registered](const auto& own) { registered = RegisterOwn(definition, own); });
    return registered;
}

// A whole AddToMacroMap: the own identifiers first, then each member in
// order until one registers.
template <std::size_t N, class... Members>
bool RegisterOrAsk(const Definition& definition, const Registrant<N>& own, const Members&... members) {
    return RegisterOwn(definition, own) || (false || ... || Ask(members, definition));
}

// AddMacroDefinitions of an add response: false without a result; true for
// a null or empty map; otherwise every entry is offered, whatever the others
// answered, and the answer is true only when each was registered. (The map
// is ordered by heap addresses, so stopping at the first refusal would make
// what is registered depend on the allocator.) A key that does not split, or
// an entry without a name, counts as not registered.
template <class Result>
bool AddDefinitions(Result* result, MsgSetRequest* request) {
    if (!result) return false;
    const MacroMap* map = request ? request->GetMacroMap() : nullptr;
    if (!map) return true;
    Registration registration;
    bool every = true;
    for (const auto& entry : *map) {
        zem_string field;
        zem_string kind;
        zem_string sequence;
        if (!entry.second || !SplitKey(entry.first, field, kind, sequence) ||
            !Access::Register(*result, Definition(&field, &kind, &sequence, entry.second, &registration)))
            every = false;
    }
    return every;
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

// ExpandAllMacros of a holder of uses: its own uses through its
// HandleElement, then each list of children in order, each entry asked once;
// the answer is the last entry's (true without one).
template <class Holder, class... Lists>
bool Expand(const Uses& uses, Holder& holder, const Lists&... lists) {
    uses.ExpandWith([&holder](int tag, const zem_string* value) { holder.HandleElement(tag, value); });
    bool answer = true;
    ((answer = ExpandEach(lists)), ...);
    return answer;
}

}  // namespace macro
}  // namespace zemmorlax

#endif
