#ifndef ZEMCORE_MSGSETREQUEST_H
#define ZEMCORE_MSGSETREQUEST_H

#include <zemcore/export.h>
#include <zemutil/zem_string.h>

#include <map>
#include <memory>

class RequestStatus;

// Base of every request of a message set. A request owns its input
// aggregates and its macro map; what its getters answer is lent.
class ZEMCORE_API MsgSetRequest {
public:
    // Key text to macro name, both owned by the request that holds the map.
    using MacroMap = std::map<zem_string*, zem_string*>;

    MsgSetRequest();
    MsgSetRequest(const MsgSetRequest& other);
    MsgSetRequest& operator=(const MsgSetRequest& other);
    virtual ~MsgSetRequest();

    virtual const zem_string& GetRqName() const = 0;
    virtual bool IsValid() = 0;
    virtual bool SetStatus(RequestStatus& status) const = 0;
    // The map is lent: it lives as long as the request. Defaults for
    // requests that take no part in macros: no map, nothing to expand
    // (success), no macro names to register.
    virtual MacroMap* GetMacroMap();
    virtual bool ExpandAllMacros();
    virtual bool RequiresResponseBuilding() const;

    // Keeps a copy of the request-identifier attribute; null clears it.
    void SetRequestID(const zem_string* id);
    const zem_string* GetRequestID() const;

private:
    std::unique_ptr<zem_string> requestID_;
};

#endif
