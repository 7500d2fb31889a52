#include "macro.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace zemmorlax {
namespace macro {

namespace {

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

void DeleteEntry(MacroMap& map, MacroMap::iterator it) {
    zem_string* key = it->first;
    zem_string* name = it->second;
    map.erase(it);
    delete key;
    delete name;
}

}  // namespace

void FreeMap(MacroMap& map) {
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

void Forget(MacroMap* lentMap, Recorded& recorded) {
    zem_string* const key = recorded.key;
    if (!key) return;
    recorded.key = nullptr;
    if (!lentMap) return;
    MacroMap& map = *lentMap;
    // Only the address is compared until the map says the key is still its
    // own: the host may have taken the entry out and freed it.
    const auto found = map.find(key);
    if (found != map.end() && found->first->equals(recorded.text) == 0) {
        DeleteEntry(map, found);
        return;
    }
    for (auto it = map.begin(); it != map.end();) {
        const auto next = std::next(it);
        if (it->first && it->first->equals(recorded.text) == 0) DeleteEntry(map, it);
        it = next;
    }
}

Definition Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, Recorded& recorded,
                  const char* kind, const zem_string* sequence) {
    // The copy is made before the old text goes: text may be defMacro itself.
    Text kept = CopyOf(text);
    defMacro.swap(kept);
    kept.reset();
    const zem_string* attribute = defMacro.get();

    // One object records at most one definition: a later defMacro replaces
    // what an earlier one recorded, whatever becomes of the later one.
    Forget(lentMap, recorded);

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
    // The whole sequence: a number may hold a NUL, and keys compare by length.
    Text ownedKey(new zem_string(field));
    ownedKey->append(':').append(kind).append(':').append(sequence->c_str(), sequence->length());
    Text ownedName(new zem_string(name));
    // Each step that can throw comes before the map holds the entry; a
    // definition that is not recorded whole fails its request.
    recorded.text = *ownedKey;
    lentMap->emplace(ownedKey.get(), ownedName.get());  // a new key object is always a new entry
    recorded.key = ownedKey.release();
    ownedName.release();
    return Definition::Recorded;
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

long Table::Position(const zem_string& sequence) {
    const int length = sequence.length();
    if (length == 0 || length > 9) return -1;
    const char* digits = sequence.c_str();
    if (digits[0] == '0' && length > 1) return -1;  // SequenceText writes no leading zero
    long position = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char digit = static_cast<unsigned char>(digits[i]);
        if (digit < '0' || digit > '9') return -1;
        position = position * 10 + (digit - '0');
    }
    return position;
}

void Table::File(const zem_string& sequence, std::size_t position) { added_.emplace_back(Hash(sequence), position); }

// A counting sort into a power of two of buckets, at least twice the
// entries: linear, and stable, so each bucket keeps list order.
void Table::Seal() {
    std::size_t buckets = 1;
    while (buckets < 2 * added_.size()) buckets *= 2;
    mask_ = buckets - 1;
    starts_.assign(buckets + 1, 0);
    for (const auto& entry : added_) ++starts_[(static_cast<std::size_t>(entry.first) & mask_) + 1];
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) starts_[bucket + 1] += starts_[bucket];
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    filed_.resize(added_.size());
    for (const auto& entry : added_) filed_[next[static_cast<std::size_t>(entry.first) & mask_]++] = entry;
    std::vector<std::pair<std::uint64_t, std::size_t>>().swap(added_);
}

std::uint64_t Table::Hash(const zem_string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    const char* bytes = text.c_str();
    for (int i = 0; i < text.length(); ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return hash;
}

bool AddDefinitions(bool hasResult, const MacroMap* map, const Registrar& registrar) {
    if (!hasResult) return false;
    if (!map) return true;
    Offers offers;
    bool every = true;
    for (const auto& entry : *map) {
        zem_string field;
        zem_string kind;
        zem_string sequence;
        if (!entry.second || !SplitKey(entry.first, field, kind, sequence)) {
            every = false;
            continue;
        }
        if (!registrar(Key(&field, &kind, &sequence, entry.second, &offers))) every = false;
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
