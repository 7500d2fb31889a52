/*
 * Stores the request pointer as given, null included; copying or assigning a response makes both
 * refer to the same request, and destruction leaves it alone.
 */
#include <zemcore/MsgSetResponse.h>

MsgSetResponse::MsgSetResponse(MsgSetRequest* request) : request_(request) {}

MsgSetResponse::MsgSetResponse(const MsgSetResponse& other) = default;

MsgSetResponse& MsgSetResponse::operator=(const MsgSetResponse& other) = default;

MsgSetResponse::~MsgSetResponse() = default;

bool MsgSetResponse::AddMacroDefinitions() { return true; }

MsgSetRequest* MsgSetResponse::GetRequest() const { return request_; }
