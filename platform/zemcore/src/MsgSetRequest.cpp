/*
 * Keeps the optional request identifier as the request's own deep copy and supplies the defaults
 * for requests without macros.
 */
#include <zemcore/MsgSetRequest.h>

namespace {

// Null gives null, so an identifier that was never set stays unset in copies, while an empty text
// stays a present one.
std::unique_ptr<zem_string> CopyOf(const zem_string* text) {
    return text ? std::unique_ptr<zem_string>(new zem_string(*text)) : std::unique_ptr<zem_string>();
}

}  // namespace

MsgSetRequest::MsgSetRequest() = default;

MsgSetRequest::MsgSetRequest(const MsgSetRequest& other) : requestID_(CopyOf(other.requestID_.get())) {}

MsgSetRequest& MsgSetRequest::operator=(const MsgSetRequest& other) {
    // The copy is complete before the old text is released, so if allocation throws the target
    // keeps its identifier.
    if (this != &other) requestID_ = CopyOf(other.requestID_.get());
    return *this;
}

MsgSetRequest::~MsgSetRequest() = default;

MsgSetRequest::MacroMap* MsgSetRequest::GetMacroMap() { return nullptr; }

bool MsgSetRequest::ExpandAllMacros() { return true; }

bool MsgSetRequest::RequiresResponseBuilding() const { return false; }

void MsgSetRequest::SetRequestID(const zem_string* id) {
    requestID_ = CopyOf(id);  // the copy is made before the old text goes, so id may be our own
}

const zem_string* MsgSetRequest::GetRequestID() const { return requestID_.get(); }
