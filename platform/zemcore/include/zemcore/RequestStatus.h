#ifndef ZEMCORE_REQUESTSTATUS_H
#define ZEMCORE_REQUESTSTATUS_H

#include <zemcore/export.h>
#include <zemutil/zem_string.h>

#include <map>

// The host's record of why a request failed: a code and numbered text
// parameters. Parameters are copied; the caller keeps its texts.
class ZEMCORE_API RequestStatus {
public:
    RequestStatus();

    void SetStatus(int code);
    void SetParam(int index, const zem_string* text);  // null clears the parameter

    int GetStatus() const;                      // 0 when none was set
    const zem_string* GetParam(int index) const;  // null when not set

    void Reset();

private:
    int code_;
    std::map<int, zem_string> params_;
};

#endif
