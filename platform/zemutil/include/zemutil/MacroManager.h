#ifndef ZEMUTIL_MACROMANAGER_H
#define ZEMUTIL_MACROMANAGER_H

#include <zemutil/export.h>
#include <zemutil/zem_string.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// The process-wide registry of macro names; names live for one message set.
// A macro attribute text has the form "name" or "name:field".
//
// Every member may be called from any thread: the registry takes a lock of
// its own for each call. An entry ExpandMacro answers stays valid, and
// unchanged, until Clear; Clear must therefore not run while another thread
// still holds an entry. Being process-wide, the registry holds one message
// set at a time: hosts that read several message sets at once share its
// names, and one's Clear drops the other's.
class ZEMUTIL_API MacroManager {
public:
    static constexpr int kMaxNameLength = 64;

    static MacroManager* GetMacroManager();

    // Splits text at its first colon into name and field (an empty field when
    // there is no colon); false for a null or empty text or one that starts
    // with a colon, and then name and field are left as they were.
    bool DecomposeMacro(const zem_string* text, zem_string& name, zem_string& field) const;

    // Defined or reserved.
    bool MacroNameDefined(const zem_string& name) const;
    // More than kMaxNameLength bytes.
    bool MacroNameTooLong(const zem_string& name) const;
    // A valid name is ASCII letters, digits and "_", starting with a letter or
    // "_". The empty name is invalid, but no defMacro asks about it:
    // DecomposeMacro refuses a text whose name is empty, and a definer
    // ignores such an attribute (no code, nothing reserved).
    bool MacroNameInvalid(const zem_string& name) const;

    // Reserves a name that is not yet defined, so that a second definer in
    // the same message set is told it is already defined. False when the name
    // is defined or already reserved.
    bool ReserveNameForUse(const zem_string& name);
    // True when the name is valid and not yet defined (a reservation of it is
    // fulfilled); false otherwise, and then nothing changes.
    bool AddMacroDefinition(const zem_string& field, const zem_string& name, const zem_string& identifier);
    // True with *entry set when the name is defined; the entry stays the
    // registry's until Clear. Otherwise false and *entry null.
    bool ExpandMacro(const zem_string* name, MacroEntry** entry);

    // The same questions for callers that hold pointers: a null name is not
    // defined, not too long, invalid, and can be neither reserved nor defined.
    bool MacroNameDefined(const zem_string* name) const;
    bool MacroNameTooLong(const zem_string* name) const;
    bool MacroNameInvalid(const zem_string* name) const;
    bool ReserveNameForUse(const zem_string* name);
    bool AddMacroDefinition(const zem_string* field, const zem_string* name, const zem_string* identifier);

    // Forgets every definition and reservation; a host calls it when a new
    // message set starts.
    void Clear();

private:
    MacroManager() = default;

    bool IsDefined(const std::string& key) const;  // the lock held

    mutable std::mutex mutex_;
    // Hashed: a message set may define a name per line of a request of
    // thousands, and each definition asks both. Entries keep their place
    // when the table grows, so an expanded entry stays valid until Clear.
    std::unordered_map<std::string, MacroEntry> definitions_;
    std::unordered_set<std::string> reserved_;
};

#endif
