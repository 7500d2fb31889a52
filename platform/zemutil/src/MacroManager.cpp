/*
 * Keeps a process-wide table that maps macro names to a field and an identifier, beside a set of
 * names reserved ahead of their definition. A name may be reserved first; defining it checks its
 * spelling, stores the entry and drops the reservation. Lookups hand back a pointer into the
 * table. One mutex guards both containers, and the pointer overloads settle null before forwarding
 * to the reference forms.
 */
#include <zemutil/MacroManager.h>

#include <cstddef>
#include <string>
#include <utility>

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// A name is all of its bytes: one that holds a NUL is not the name before it.
std::string Key(const zem_string& name) { return std::string(name.c_str(), static_cast<std::size_t>(name.length())); }

}  // namespace

MacroEntry::MacroEntry(const zem_string& field, const zem_string& identifier)
    : field_(field), identifier_(identifier) {}

const zem_string& MacroEntry::GetField() const { return field_; }

const zem_string& MacroEntry::GetIdentifier() const { return identifier_; }

MacroManager* MacroManager::GetMacroManager() {
    static MacroManager manager;
    return &manager;
}

// Splits at the first colon only: "a:b:c" gives name "a" and field "b:c", while "a:" succeeds with
// an empty field. When it answers false, name and field are left as they were.
bool MacroManager::DecomposeMacro(const zem_string* text, zem_string& name, zem_string& field) const {
    if (!text || text->empty()) return false;
    int colon = text->indexOf(':');
    if (colon == 0) return false;  // ":field" names nothing
    if (colon < 0) {
        zem_string whole(*text);
        name = whole;
        field = zem_string();
        return true;
    }
    // Both halves are taken before either output is written, so name or field may be the same
    // object as text.
    zem_string first;
    zem_string rest;
    text->substr(0, colon, first);
    text->substr(colon + 1, text->length() - colon - 1, rest);
    name = first;
    field = rest;
    return true;
}

// Takes no lock itself: callers already hold mutex_, and a std::mutex must not be locked twice by
// one thread.
bool MacroManager::IsDefined(const std::string& key) const { return definitions_.count(key) != 0; }

bool MacroManager::MacroNameDefined(const zem_string& name) const {
    const std::string key = Key(name);
    std::lock_guard<std::mutex> lock(mutex_);
    return IsDefined(key) || reserved_.count(key) != 0;
}

bool MacroManager::MacroNameTooLong(const zem_string& name) const { return name.length() > kMaxNameLength; }

bool MacroManager::MacroNameInvalid(const zem_string& name) const {
    const char* text = name.c_str();
    if (!IsNameStart(text[0])) return true;  // also the empty name
    for (int i = 1; i < name.length(); ++i) {
        if (!IsNameChar(text[i])) return true;
    }
    return false;
}

bool MacroManager::ReserveNameForUse(const zem_string& name) {
    const std::string key = Key(name);
    std::lock_guard<std::mutex> lock(mutex_);
    if (IsDefined(key)) return false;
    // The insertion reports false for a name already in the set, so of two callers reserving the
    // same name only the first gets true.
    return reserved_.insert(key).second;
}

bool MacroManager::AddMacroDefinition(const zem_string& field, const zem_string& name,
                                      const zem_string& identifier) {
    // Length is the definer's question (MacroNameTooLong), not a condition of
    // registering: a valid name of any length is taken.
    if (MacroNameInvalid(name)) return false;
    const std::string key = Key(name);
    MacroEntry entry(field, identifier);  // copied outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    // The first definition stays: a second one for the same name is refused and changes nothing. A
    // reservation does not block, whoever made it.
    if (IsDefined(key)) return false;
    definitions_.emplace(key, std::move(entry));
    reserved_.erase(key);  // a reservation is what a definition fulfils
    return true;
}

// The entry handed back is the table's own, not a copy, so it must not be used after Clear. The
// lock covers the lookup, not later use of the entry.
bool MacroManager::ExpandMacro(const zem_string* name, MacroEntry** entry) {
    if (entry) *entry = nullptr;
    if (!name || !entry) return false;
    const std::string key = Key(*name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = definitions_.find(key);
    if (found == definitions_.end()) return false;
    *entry = &found->second;
    return true;
}

bool MacroManager::MacroNameDefined(const zem_string* name) const { return name && MacroNameDefined(*name); }

bool MacroManager::MacroNameTooLong(const zem_string* name) const { return name && MacroNameTooLong(*name); }

// Null counts as invalid here, whereas the other pointer forms answer false for it.
bool MacroManager::MacroNameInvalid(const zem_string* name) const { return !name || MacroNameInvalid(*name); }

bool MacroManager::ReserveNameForUse(const zem_string* name) { return name && ReserveNameForUse(*name); }

bool MacroManager::AddMacroDefinition(const zem_string* field, const zem_string* name,
                                      const zem_string* identifier) {
    return field && name && identifier && AddMacroDefinition(*field, *name, *identifier);
}

void MacroManager::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    definitions_.clear();
    reserved_.clear();
}
