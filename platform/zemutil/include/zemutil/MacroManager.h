#ifndef ZEMUTIL_MACROMANAGER_H
#define ZEMUTIL_MACROMANAGER_H

#include <zemutil/export.h>
#include <zemutil/zem_string.h>

#include <map>
#include <set>
#include <string>

// One registered definition: the identifier a macro name stands for.
class ZEMUTIL_API MacroEntry {
public:
    MacroEntry(const zem_string& field, const zem_string& identifier);

    const zem_string& GetField() const;
    const zem_string& GetIdentifier() const;

private:
    zem_string field_;
    zem_string identifier_;
};

// The process-wide registry of macro names. A macro attribute text has the
// form "name" or "name:field".
class ZEMUTIL_API MacroManager {
public:
    static constexpr int kMaxNameLength = 64;

    static MacroManager* GetMacroManager();

    // Splits text into name and field; false when the text names nothing.
    bool DecomposeMacro(const zem_string* text, zem_string& name, zem_string& field) const;

    bool MacroNameDefined(const zem_string& name) const;
    bool MacroNameTooLong(const zem_string& name) const;
    // A name is letters, digits and "_", starting with a letter or "_".
    bool MacroNameInvalid(const zem_string& name) const;

    bool ReserveNameForUse(const zem_string& name);
    // False when the name is unusable or already defined.
    bool AddMacroDefinition(const zem_string& field, const zem_string& name, const zem_string& identifier);
    // The entry stays owned by the registry.
    bool ExpandMacro(const zem_string* name, MacroEntry** entry);

    // Forgets every name; for hosts that start a new message set.
    void Clear();

private:
    MacroManager() = default;

    std::map<std::string, MacroEntry> definitions_;
    std::set<std::string> reserved_;
};

#endif
