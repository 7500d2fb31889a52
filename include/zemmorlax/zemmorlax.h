#ifndef ZEMMORLAX_ZEMMORLAX_H
#define ZEMMORLAX_ZEMMORLAX_H

// Everything a host uses: the platform classes, the interfaces, Validator
// and every binding class.

#include <zemutil/zem_string.h>
#include <zemutil/Log.h>
#include <zemutil/MacroManager.h>
#include <zemcore/ETagID.h>
#include <zemcore/TagDefs.h>
#include <zemcore/RequestStatus.h>
#include <zemcore/MsgSetRequest.h>
#include <zemcore/MsgSetResponse.h>

#include <zemmorlax/export.h>
#include <zemmorlax/assert.h>
#include <zemmorlax/interfaces.h>
#include <zemmorlax/status.h>
#include <zemmorlax/Validator.h>
#include <zemmorlax/bindings.h>

#endif
