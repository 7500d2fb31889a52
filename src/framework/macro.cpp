#include "macro.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>

#include <cstddef>
#include <cstring>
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

namespace {

// Whether text is "kind:sequence", compared in place: every defining object
// asks this of every entry when it goes.
bool NamesOwner(const char* text, const char* kind, std::size_t kindLength, const zem_string& sequence) {
    if (std::strncmp(text, kind, kindLength) != 0 || text[kindLength] != ':') return false;
    return std::strcmp(text + kindLength + 1, sequence.c_str()) == 0;
}

// Drops the entries whose key, after its field, is "kind:sequence": those of
// one defining object.
void ForgetDefinitionOf(MacroMap& map, const char* kind, const zem_string& sequence) {
    if (map.empty()) return;
    const std::size_t kindLength = std::strlen(kind);
    for (auto it = map.begin(); it != map.end();) {
        const char* key = it->first ? it->first->c_str() : nullptr;
        const char* colon = key ? std::strchr(key, ':') : nullptr;
        if (colon && NamesOwner(colon + 1, kind, kindLength, sequence)) {
            delete it->first;
            delete it->second;
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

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
    lentMap->emplace(ownedKey.get(), ownedName.get());  // a new key object is always a new entry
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
