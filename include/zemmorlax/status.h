#ifndef ZEMMORLAX_STATUS_H
#define ZEMMORLAX_STATUS_H

#include <zemmorlax/export.h>
#include <zemutil/zem_string.h>

#include <memory>

class RequestStatus;

namespace zemmorlax {

// The codes of a refused macro definition: the name is already defined, too
// long, or not a name.
constexpr int kMacroNameDefined = 9100;
constexpr int kMacroNameTooLong = 9101;
constexpr int kMacroNameInvalid = 9102;

inline bool IsMacroRefusal(int code) { return code >= kMacroNameDefined && code <= kMacroNameInvalid; }

// The failure an object recorded: a code (0 = none), the element name
// (parameter 2) and a copy of the offending value (parameter 1).
struct ZEMMORLAX_API StatusRecord {
    int code = 0;
    std::unique_ptr<zem_string> param2;
    std::unique_ptr<zem_string> param1;

    StatusRecord();
    ~StatusRecord();
    StatusRecord(const StatusRecord&) = delete;
    StatusRecord& operator=(const StatusRecord&) = delete;

    // Back to no failure and no parameters.
    void Reset();
    // Copies code and both parameters (requests keep their status in copies).
    void CopyFrom(const StatusRecord& other);
    // A value check failed: parameter 2 is the tag's name ("Unknown Tag" when
    // the dictionary has none).
    void RecordValue(int failCode, int tag, const zem_string& value);
    // A macro attribute was refused: parameter 1 only.
    void RecordMacro(int failCode, const zem_string& text);
    // Hands the record on; false when there is none. acceptsMacroCodes is true
    // in the classes that take a macro definition.
    bool Report(RequestStatus& status, bool acceptsMacroCodes) const;
};

}  // namespace zemmorlax

#endif
