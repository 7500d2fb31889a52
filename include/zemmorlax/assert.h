#ifndef ZEMMORLAX_ASSERT_H
#define ZEMMORLAX_ASSERT_H

#include <zemmorlax/export.h>

namespace zemmorlax {

// Receives every failed debug assertion of the library. After it returns, the
// failing operation still gives its documented answer.
using AssertionHandler = void (*)(const char* expression, const char* file, int line);

// Installs h (null restores the default, which behaves like assert) and
// answers the handler it replaces.
ZEMMORLAX_API AssertionHandler SetAssertionHandler(AssertionHandler h);

ZEMMORLAX_API void AssertionFailed(const char* expression, const char* file, int line);

}  // namespace zemmorlax

#define ZEMMORLAX_ASSERT(expr) \
    ((expr) ? (void)0 : ::zemmorlax::AssertionFailed(#expr, __FILE__, __LINE__))

#endif
