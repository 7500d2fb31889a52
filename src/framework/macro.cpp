#include "macro.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace zemmorlax {
namespace macro {

namespace {

const zem_string kDefMacroName("defMacro");
const char kInvalidDefinition[] = "Invalid macro definition";

Text CopyOf(const zem_string* text) { return Text(text ? new zem_string(*text) : nullptr); }

bool Equal(const zem_string* a, const char* b) { return a && b && a->equals(b) == 0; }

bool Equal(const zem_string* a, const zem_string* b) { return a && b && a->equals(*b) == 0; }

// The first question that answers true decides the code; 0 for a good name.
int RefusalCode(const MacroManager& registry, const zem_string& name) {
    if (registry.MacroNameDefined(name)) return 9100;
    if (registry.MacroNameTooLong(name)) return 9101;
    if (registry.MacroNameInvalid(name)) return 9102;
    return 0;
}

// Where the definitions recorded into each lent map sit, so that forgetting
// one object's definition asks a few entries instead of walking the whole map:
// a request of many defining lines would otherwise take quadratic time to
// parse and to destroy. Entries are filed under a hash of their owner's
// "kind:sequence"; every candidate is checked against the map and its text
// before it goes, so a collision or a stale entry only costs a look.
//
// An index is a cache beside a map it cannot see change: a host may edit the
// map it is handed. One whose count of entries no longer matches its map's is
// read again from the map whole. It goes when its map is freed or emptied.
struct Index {
    std::unordered_multimap<std::uint64_t, zem_string*> owners;
    std::size_t entries = 0;  // the map's size when the index last matched it
};

std::mutex g_indexLock;
std::unordered_map<const MacroMap*, Index> g_indexes;
// How many indexes there are, read without the lock: most maps never get
// one, and freeing them should not wait for it.
std::atomic<std::size_t> g_indexCount{0};

// Every change to g_indexes under the lock goes through these two.
Index& IndexFor(const MacroMap& map) {
    Index& index = g_indexes[&map];
    g_indexCount.store(g_indexes.size(), std::memory_order_relaxed);
    return index;
}

void EraseIndex(const MacroMap& map) {
    g_indexes.erase(&map);
    g_indexCount.store(g_indexes.size(), std::memory_order_relaxed);
}

constexpr std::uint64_t kHashSeed = 14695981039346656037ull;

std::uint64_t HashBytes(std::uint64_t hash, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return hash;
}

std::uint64_t OwnerHash(const char* kind, const zem_string& sequence) {
    std::uint64_t hash = HashBytes(kHashSeed, kind, std::strlen(kind));
    hash = HashBytes(hash, ":", 1);
    return HashBytes(hash, sequence.c_str(), static_cast<std::size_t>(sequence.length()));
}

// Whether key is "field:kind:sequence" for any field: the entry one defining
// object recorded. Matched from the end, since a field may hold a colon.
bool OwnedBy(const zem_string* key, const char* kind, const zem_string& sequence) {
    if (!key) return false;
    const std::size_t kindLength = std::strlen(kind);
    const std::size_t sequenceLength = static_cast<std::size_t>(sequence.length());
    const std::size_t keyLength = static_cast<std::size_t>(key->length());
    const std::size_t ownerLength = kindLength + 1 + sequenceLength;
    if (keyLength < ownerLength + 1) return false;
    const char* owner = key->c_str() + (keyLength - ownerLength);
    return owner[-1] == ':' && std::memcmp(owner, kind, kindLength) == 0 && owner[kindLength] == ':' &&
           std::memcmp(owner + kindLength + 1, sequence.c_str(), sequenceLength) == 0;
}

void DeleteEntry(MacroMap& map, MacroMap::iterator it) {
    zem_string* key = it->first;
    zem_string* name = it->second;
    map.erase(it);
    delete key;
    delete name;
}

// Files each key under every owner it could be read as: the text after each
// of its colons. Throws std::bad_alloc, leaving the index to be read again.
void Reread(Index& index, const MacroMap& map) {
    index.owners.clear();
    index.entries = 0;
    for (const auto& entry : map) {
        if (!entry.first) continue;
        const char* text = entry.first->c_str();
        const std::size_t length = static_cast<std::size_t>(entry.first->length());
        for (std::size_t at = 0; at < length; ++at)
            if (text[at] == ':') index.owners.emplace(HashBytes(kHashSeed, text + at + 1, length - at - 1), entry.first);
    }
    index.entries = map.size();
}

// The index of map, read again if the map changed behind it. Allocates only
// for a map it has not seen or that changed.
Index& Ready(const MacroMap& map) {
    auto found = g_indexes.find(&map);
    Index& index = found != g_indexes.end() ? found->second : IndexFor(map);
    if (index.entries != map.size()) Reread(index, map);
    return index;
}

// The walk the index saves, for when there is no memory to index with:
// forgetting runs in destructors and must not throw.
void ForgetByWalk(MacroMap& map, const char* kind, const zem_string& sequence) {
    for (auto it = map.begin(); it != map.end();) {
        auto next = std::next(it);
        if (OwnedBy(it->first, kind, sequence)) DeleteEntry(map, it);
        it = next;
    }
}

// Drops the entries of one defining object: those whose key ends in
// ":kind:sequence".
void ForgetDefinitionOf(MacroMap& map, const char* kind, const zem_string& sequence) {
    if (map.empty()) return;
    std::lock_guard<std::mutex> lock(g_indexLock);
    try {
        Index& index = Ready(map);
        auto candidates = index.owners.equal_range(OwnerHash(kind, sequence));
        for (auto it = candidates.first; it != candidates.second;) {
            // The entry may have gone since it was filed: find it by address
            // before reading it.
            auto entry = map.find(it->second);
            if (entry != map.end() && OwnedBy(entry->first, kind, sequence)) {
                DeleteEntry(map, entry);
                it = index.owners.erase(it);
            } else {
                ++it;
            }
        }
        index.entries = map.size();
        if (map.empty()) EraseIndex(map);
    } catch (const std::bad_alloc&) {
        EraseIndex(map);
        ForgetByWalk(map, kind, sequence);
    }
}

// Adds key and name to map, filed under their owner. Throws std::bad_alloc
// with neither in the map nor in the index, the texts still the caller's:
// a definition that is not recorded whole must fail its request.
void Record(MacroMap& map, const char* kind, const zem_string& sequence, zem_string* key, zem_string* name) {
    std::lock_guard<std::mutex> lock(g_indexLock);
    Index& index = Ready(map);
    auto filed = index.owners.emplace(OwnerHash(kind, sequence), key);
    try {
        map.emplace(key, name);  // a new key object is always a new entry
    } catch (...) {
        index.owners.erase(filed);
        throw;
    }
    index.entries = map.size();
}

void DropIndex(const MacroMap& map) {
    if (g_indexCount.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> lock(g_indexLock);
    EraseIndex(map);
}

}  // namespace

void FreeMap(MacroMap& map) {
    DropIndex(map);
    MacroMap owned;
    owned.swap(map);  // the map is empty before any text goes
    for (auto& entry : owned) {
        delete entry.first;
        delete entry.second;
    }
}

void CopyMap(MacroMap& to, const MacroMap& from) {
    if (&to == &from) return;
    MacroMap copy;
    try {
        for (const auto& entry : from) {
            Text key = CopyOf(entry.first);
            Text name = CopyOf(entry.second);
            // New keys are new addresses, so no two of them collide; only a
            // null key could, and then the first stays.
            if (copy.emplace(key.get(), name.get()).second) {
                key.release();
                name.release();
            }
        }
    } catch (...) {
        FreeMap(copy);
        throw;
    }
    FreeMap(to);
    to.swap(copy);
}

bool SplitKey(const zem_string* key, zem_string& field, zem_string& kind, zem_string& sequence) {
    if (!key) return false;
    const int first = key->indexOf(':');
    if (first < 0) return false;
    const int second = key->indexOf(':', first + 1);
    if (second < 0) return false;
    zem_string f;
    zem_string k;
    zem_string s;
    key->substr(0, first, f);
    key->substr(first + 1, second - first - 1, k);
    key->substr(second + 1, key->length() - second - 1, s);
    field = f;
    kind = k;
    sequence = s;
    return true;
}

void Forget(MacroMap* lentMap, const char* kind, const zem_string* sequence) {
    if (lentMap && kind && sequence) ForgetDefinitionOf(*lentMap, kind, *sequence);
}

Definition Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, const char* kind,
                  const zem_string* sequence) {
    // The copy is made before the old text goes: text may be defMacro itself.
    Text kept = CopyOf(text);
    defMacro.swap(kept);
    kept.reset();
    const zem_string* attribute = defMacro.get();

    // One object records at most one definition: a later defMacro replaces
    // what an earlier one recorded, whatever becomes of the later one.
    if (lentMap && sequence && kind) ForgetDefinitionOf(*lentMap, kind, *sequence);

    MacroManager& registry = *MacroManager::GetMacroManager();
    zem_string name;
    zem_string field;
    if (!registry.DecomposeMacro(attribute, name, field)) return Definition::Ignored;

    if (const int code = RefusalCode(registry, name)) {
        status.RecordMacro(code, *attribute);
        return Definition::Refused;
    }
    if (!lentMap || !sequence || !kind) return Definition::NotLent;

    registry.ReserveNameForUse(name);  // its answer tells nothing the checks above did not
    zem_string key(field);
    key.append(':').append(kind).append(':').append(sequence->c_str());
    Text ownedKey(new zem_string(key));
    Text ownedName(new zem_string(name));
    Record(*lentMap, kind, *sequence, ownedKey.get(), ownedName.get());
    ownedKey.release();
    ownedName.release();
    return Definition::Recorded;
}

void BuildDefMacro(XMLBuilderInterface& builder, const Text& defMacro) {
    if (defMacro) builder.AddAttribute(kDefMacroName, defMacro.get());
}

void CopyRefusal(StatusRecord& to, const StatusRecord& from) {
    if (from.code >= 9100 && from.code <= 9102 && from.param1) to.RecordMacro(from.code, *from.param1);
}

zem_string SequenceText(std::size_t position) {
    char digits[24];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + position % 10);
        position /= 10;
    } while (position != 0);
    return zem_string(first, static_cast<int>(digits + sizeof digits - first));
}

long Position(const zem_string* sequence) {
    if (!sequence || sequence->empty() || sequence->length() > 9) return -1;
    const char* digits = sequence->c_str();
    if (digits[0] == '0' && sequence->length() > 1) return -1;  // SequenceText writes no leading zero
    long position = 0;
    for (int i = 0; i < sequence->length(); ++i) {
        const unsigned char digit = static_cast<unsigned char>(digits[i]);
        if (digit < '0' || digit > '9') return -1;
        position = position * 10 + (digit - '0');
    }
    return position;
}

bool AddDefinitions(bool hasResult, const MacroMap* map, const Registrar& registrar) {
    if (!hasResult) return false;
    if (!map) return true;
    bool every = true;
    for (const auto& entry : *map) {
        zem_string field;
        zem_string kind;
        zem_string sequence;
        if (!entry.second || !SplitKey(entry.first, field, kind, sequence)) {
            every = false;
            continue;
        }
        if (!registrar(Key{&field, &kind, &sequence, entry.second})) every = false;
    }
    return every;
}

bool Register(const Key& key, const char* source, const char* ownKind, const zem_string* ownSequence,
              std::initializer_list<Identifier> identifiers) {
    if (!key.field || !key.name) return false;
    if (!Equal(key.kind, ownKind) || !Equal(key.sequence, ownSequence)) return false;
    const int tag = static_cast<int>(TagDefs::Lookup(*key.field));
    for (const Identifier& identifier : identifiers) {
        if (identifier.tag != tag) continue;
        if (!identifier.value) return false;  // presence, not content, is asked
        if (MacroManager::GetMacroManager()->AddMacroDefinition(*key.field, *key.name, *identifier.value))
            return true;
        Log::getLogger()->error(source, 0, kInvalidDefinition, 0);
        return false;
    }
    return false;
}

// --- Uses ------------------------------------------------------------------

Uses::Uses() : lastTag_(-1), hasLastTag_(false) {}

Uses::~Uses() = default;

Uses::Uses(const Uses&) : Uses() {}

Uses& Uses::operator=(const Uses&) {
    Reset();
    return *this;
}

void Uses::Handled(int tag) {
    lastTag_ = tag;
    hasLastTag_ = true;
}

bool Uses::Record(const zem_string* text) {
    zem_string name;
    zem_string field;
    if (!MacroManager::GetMacroManager()->DecomposeMacro(text, name, field)) return false;
    // Before any value there is nothing to pair the name with; a made-up tag
    // would later be handed to HandleElement, which would reject it.
    if (!hasLastTag_) return false;
    if (names_.count(lastTag_) != 0) return false;  // the first name for an element stays
    names_.emplace(lastTag_, Text(new zem_string(name)));
    return true;
}

void Uses::Reset() {
    names_.clear();
    lastTag_ = -1;
    hasLastTag_ = false;
}

bool Uses::HasLastTag() const { return hasLastTag_; }

int Uses::LastTag() const { return hasLastTag_ ? lastTag_ : -1; }

int Uses::Count() const { return static_cast<int>(names_.size()); }

const zem_string* Uses::Name(int tag) const {
    auto found = names_.find(tag);
    return found == names_.end() ? nullptr : found->second.get();
}

bool Uses::ExpandWith(const Handler& handle) {
    // A snapshot, since handle stores values into the holder that owns us.
    std::vector<std::pair<int, zem_string>> uses;
    uses.reserve(names_.size());
    for (const auto& use : names_) uses.emplace_back(use.first, *use.second);
    MacroManager& registry = *MacroManager::GetMacroManager();
    for (const auto& use : uses) {
        MacroEntry* entry = nullptr;
        if (registry.ExpandMacro(&use.second, &entry) && entry) handle(use.first, &entry->GetIdentifier());
    }
    return true;
}

}  // namespace macro
}  // namespace zemmorlax
