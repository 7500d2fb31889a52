/*
 * Passes failed assertions to one process-wide handler that can be swapped at run time from any
 * thread.
 */
#include <zemmorlax/assert.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zemmorlax {

namespace {

// Behaves like the build's assert: report and abort, or nothing under NDEBUG.
void DefaultHandler(const char* expression, const char* file, int line) {
#if defined(NDEBUG)
    (void)expression;
    (void)file;
    (void)line;
#else
    std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file ? file : "?", line,
                 expression ? expression : "?");
    std::fflush(stderr);
    std::abort();
#endif
}

std::atomic<AssertionHandler> g_handler{&DefaultHandler};

}  // namespace

AssertionHandler SetAssertionHandler(AssertionHandler h) {
    // Null puts the default back, so g_handler never holds null and AssertionFailed can call it
    // unchecked. The previous handler is returned, which lets a caller restore it later.
    return g_handler.exchange(h ? h : &DefaultHandler);
}

void AssertionFailed(const char* expression, const char* file, int line) {
    g_handler.load()(expression, file, line);
}

}  // namespace zemmorlax
