#ifndef ZEMCORE_MSGSETRESPONSE_H
#define ZEMCORE_MSGSETRESPONSE_H

#include <zemcore/export.h>

class MsgSetRequest;
class XMLBuilderInterface;
class zem_string;

// Base of every response; refers to (never owns) the request it answers, so
// the request must outlive it. GetRequest lends that pointer.
class ZEMCORE_API MsgSetResponse {
public:
    explicit MsgSetResponse(MsgSetRequest* request);
    MsgSetResponse(const MsgSetResponse& other);
    MsgSetResponse& operator=(const MsgSetResponse& other);
    virtual ~MsgSetResponse();

    // Default: nothing to register, which is success.
    virtual bool AddMacroDefinitions();
    virtual const zem_string& GetRsName() const = 0;
    virtual void Build(const zem_string& name, XMLBuilderInterface& builder) = 0;

    MsgSetRequest* GetRequest() const;

protected:
    MsgSetRequest* request_;
};

#endif
