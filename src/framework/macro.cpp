#include "macro.h"

#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace zemmorlax {
namespace macro {

namespace {

const char kInvalidDefinition[] = "Invalid macro definition";

Text CopyOf(const zem_string* text) { return Text(text ? new zem_string(*text) : nullptr); }

bool Equal(const zem_string* a, const char* b) { return a && b && a->equals(b) == 0; }

bool Equal(const zem_string* a, const zem_string* b) { return a && b && a->equals(*b) == 0; }

// The first question that answers true decides the code; 0 for a good name.
int RefusalCode(const MacroManager& registry, const zem_string& name) {
    if (registry.MacroNameDefined(name)) return kMacroNameDefined;
    if (registry.MacroNameTooLong(name)) return kMacroNameTooLong;
    if (registry.MacroNameInvalid(name)) return kMacroNameInvalid;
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

void Define(const zem_string* text, Text& defMacro, StatusRecord& status, MacroMap* lentMap, const char* kind,
            const zem_string* sequence) {
    // The copy is made before the old text goes: text may be defMacro itself.
    Text kept = CopyOf(text);
    defMacro.swap(kept);
    kept.reset();
    const zem_string* attribute = defMacro.get();

    MacroManager& registry = *MacroManager::GetMacroManager();
    zem_string name;
    zem_string field;
    if (!registry.DecomposeMacro(attribute, name, field)) return;

    if (const int code = RefusalCode(registry, name)) {
        status.RecordMacro(code, *attribute);
        return;
    }
    if (!lentMap || !sequence || !kind) return;

    registry.ReserveNameForUse(name);  // its answer tells nothing the checks above did not
    // The whole sequence: a number may hold a NUL, and keys compare by length.
    Text key(new zem_string(field));
    key->append(':').append(kind).append(':').append(sequence->c_str(), sequence->length());
    Text value(new zem_string(name));
    // A new key object is always a new entry, so a second definition by the
    // same object adds a second name for its identifier.
    lentMap->emplace(key.get(), value.get());
    key.release();
    value.release();
}

void CopyRefusal(StatusRecord& to, const StatusRecord& from) {
    if (IsMacroRefusal(from.code) && from.param1) to.RecordMacro(from.code, *from.param1);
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

Definition::Definition(const zem_string* field, const zem_string* kind, const zem_string* sequence,
                       const zem_string* name, Registration* registration)
    : field(field),
      kind(kind),
      sequence(sequence),
      name(name),
      tag(field ? static_cast<int>(TagDefs::Lookup(*field)) : static_cast<int>(TAG_UNKNOWN)),
      registration(registration) {}

const zem_string* Named(const Definition& definition, const char* kind, const zem_string* sequence,
                        const Identifier* identifiers, std::size_t count) {
    if (!definition.name || definition.tag == TAG_UNKNOWN) return nullptr;
    if (!Equal(definition.kind, kind) || !Equal(definition.sequence, sequence)) return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (identifiers[i].tag == definition.tag) return identifiers[i].value;  // presence, not content, is asked
    return nullptr;
}

bool RegisterOwn(const Definition& definition, const char* source, const zem_string* identifier) {
    if (!identifier) return false;
    if (MacroManager::GetMacroManager()->AddMacroDefinition(*definition.field, *definition.name, *identifier))
        return true;
    Log::getLogger()->error(source, 0, kInvalidDefinition, 0);
    return false;
}

long Index::Position(const zem_string& sequence) {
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

std::string Index::Of(int tag, const char* kind, int kindLength, const zem_string& sequence) {
    // Neither a kind word nor the kind a key splits into holds a colon, so
    // the text after the kind's colon is the whole sequence.
    std::string text(reinterpret_cast<const char*>(&tag), sizeof tag);
    text.append(kind, static_cast<std::size_t>(kindLength)).append(1, ':');
    text.append(sequence.c_str(), static_cast<std::size_t>(sequence.length()));
    return text;
}

void Index::Count(const zem_string* sequence, std::size_t position) {
    if (position >= size_) size_ = position + 1;
    if (!sequence || Position(*sequence) != static_cast<long>(position)) byPosition_ = false;
}

void Index::File(const char* kind, const zem_string& sequence, int tag, std::size_t position) {
    first_.emplace(Of(tag, kind, static_cast<int>(std::strlen(kind)), sequence), position);  // the first stays
}

long Index::Find(const Definition& definition) const {
    if (!definition.name || !definition.kind || !definition.sequence || definition.tag == TAG_UNKNOWN) return -1;
    if (byPosition_) {
        const long position = Position(*definition.sequence);
        return position >= 0 && static_cast<std::size_t>(position) < size_ ? position : -1;
    }
    const auto found =
        first_.find(Of(definition.tag, definition.kind->c_str(), definition.kind->length(), *definition.sequence));
    return found == first_.end() ? -1 : static_cast<long>(found->second);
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

void Uses::ExpandWith(const Handler& handle) const {
    // A snapshot, since handle stores values into the holder that owns us.
    std::vector<std::pair<int, zem_string>> uses;
    uses.reserve(names_.size());
    for (const auto& use : names_) uses.emplace_back(use.first, *use.second);
    MacroManager& registry = *MacroManager::GetMacroManager();
    for (const auto& use : uses) {
        MacroEntry* entry = nullptr;
        if (registry.ExpandMacro(&use.second, &entry) && entry) handle(use.first, &entry->GetIdentifier());
    }
}

}  // namespace macro
}  // namespace zemmorlax
