// The headers every test shares bring in no binding class: a test includes
// the subsystem headers of the classes it uses, so that a schema edit
// recompiles only the tests of the classes it changed. Compiling this file
// is the check.

#include "capture.h"
#include "check.h"
#include "macro_map.h"
#include "names.h"
#include "registry.h"
#include "request_outcome.h"

#if defined(ZEMMORLAX_BINDINGS_H) || defined(ZEMMORLAX_FRAMEWORK_H) || defined(ZEMMORLAX_LISTS_H) ||   \
    defined(ZEMMORLAX_NAMES_H) || defined(ZEMMORLAX_ITEMS_H) || defined(ZEMMORLAX_SALES_H) ||            \
    defined(ZEMMORLAX_PURCHASES_H) || defined(ZEMMORLAX_COMPANY_H) || defined(ZEMMORLAX_INTEGRATION_H)
#error "a shared test or host header includes binding classes: include them in the test that uses them"
#endif
