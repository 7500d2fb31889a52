#ifndef ZEMHOST_REGISTRY_H
#define ZEMHOST_REGISTRY_H

#include "export.h"

#include <zemcore/MsgSetRequest.h>
#include <zemcore/MsgSetResponse.h>
#include <zemmorlax/interfaces.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zemhost {

// A new request and its parse side, as an entry makes them.
struct NewRequest {
    std::unique_ptr<MsgSetRequest> request;
    SAXParseable* parseable = nullptr;  // request's own; never null beside a request
};

// One request element of the protocol with its request and response classes.
struct RequestEntry {
    const char* elementName;    // "PaymentMethodAddRq"
    const char* requestClass;   // "VDNPaymentMethodAddRq"
    const char* responseClass;  // "VDNPaymentMethodAddRs"

    std::unique_ptr<MsgSetRequest> (*createRequest)();
    // The parse side of a request of this entry's class; null for a request
    // of another class.
    SAXParseable* (*parseable)(MsgSetRequest& request);
    // A new response answering request; null for a request of another class.
    std::unique_ptr<MsgSetResponse> (*createResponse)(MsgSetRequest& request);
    // A deep copy of a request of this entry's class; null for another class.
    std::unique_ptr<MsgSetRequest> (*copyRequest)(const MsgSetRequest& request);
    // Assigns from to to, both of this entry's class; false, and nothing
    // done, when either is of another class.
    bool (*assignRequest)(MsgSetRequest& to, const MsgSetRequest& from);

    // The tag of elementName (TagDefs::Lookup).
    int tag;
    // A new request of this entry's class with its parse side, which takes
    // no cast: what a driver makes for each request element.
    NewRequest (*newRequest)();
};

// Every request the library knows, sorted by element name.
ZEMHOST_API const std::vector<RequestEntry>& AllRequests();

// The entry of a request element, null when the protocol has none.
ZEMHOST_API const RequestEntry* FindRequest(const std::string& elementName);
// The same for the first length bytes of name, which needs no NUL after them.
ZEMHOST_API const RequestEntry* FindRequest(const char* name, std::size_t length);
// The entry of a request element by its tag, null for any other tag (of no
// request, unknown or out of range). A table lookup: no name is compared.
ZEMHOST_API const RequestEntry* FindRequest(int tag);

}  // namespace zemhost

#endif
