/*
 * Replaces the global allocation functions so that a test can make one chosen allocation throw
 * std::bad_alloc, or just count allocations. A FailingAllocation arms a countdown in shared
 * atomics, Allocate steps it down on each plain new, and the destructor disarms it. The state is
 * global, so a second object resets the counters of the first and disarms it when it ends.
 */
#include "failing_allocation.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <stdlib.h>

namespace zemtest {

namespace {

std::atomic<long> g_allocationsToFailAt{-1};  // -1: not armed
std::atomic<long> g_counted{0};
std::atomic<bool> g_allocationFailed{false};

// With n = 2 the first two calls succeed and the third throws, leaving a count of 3. The stored
// value is then -1, so later allocations succeed and are no longer counted.
void* Allocate(std::size_t size) {
    const long left = g_allocationsToFailAt.load(std::memory_order_relaxed);
    if (left >= 0) {
        g_counted.fetch_add(1, std::memory_order_relaxed);
        g_allocationsToFailAt.store(left - 1, std::memory_order_relaxed);
        if (left == 0) {
            g_allocationFailed.store(true, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which would look like exhausted memory here, so a zero size asks
    // for one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

FailingAllocation::FailingAllocation(long n) {
    g_allocationFailed = false;
    g_counted = 0;
    // Armed last, after the results of an earlier run are cleared.
    g_allocationsToFailAt = n;
}

// Only the countdown is reset; Failed and Counted can still be read afterwards.
FailingAllocation::~FailingAllocation() { g_allocationsToFailAt = -1; }

bool FailingAllocation::Failed() { return g_allocationFailed; }

long FailingAllocation::Counted() { return g_counted; }

// Tells whether the replacements below are really in use, by failing the very next allocation. The
// operators are called directly because a compiler may remove a matched new and delete expression.
bool FailingAllocation::Possible() {
    FailingAllocation failing(0);
    try {
        ::operator delete(::operator new(16));
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

// A countdown from LONG_MAX does not reach zero in practice, so this counts without failing
// anything.
CountingAllocation::CountingAllocation() : FailingAllocation(LONG_MAX) {}

}  // namespace zemtest

namespace {

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    // posix_memalign requires an alignment that is a multiple of sizeof(void*), so a smaller one
    // is raised: 4 becomes 8 where pointers have 8 bytes. These allocations bypass the countdown.
    const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*)
                                                                           : static_cast<std::size_t>(align);
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

}  // namespace

// Default visibility keeps the operators exported even in a build that hides symbols, so shared
// libraries can bind to them too.
#define ZEMTEST_EXPORT __attribute__((visibility("default")))
ZEMTEST_EXPORT void* operator new(std::size_t size) { return zemtest::Allocate(size); }
ZEMTEST_EXPORT void* operator new[](std::size_t size) { return zemtest::Allocate(size); }
// Callers of the nothrow forms (a stable sort's buffer) get by without;
// they are left out of the count.
ZEMTEST_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
ZEMTEST_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
ZEMTEST_EXPORT void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
ZEMTEST_EXPORT void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
// Every form of delete can use free, since both malloc and posix_memalign return memory that free
// accepts.
ZEMTEST_EXPORT void operator delete(void* p) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete[](void* p) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete(void* p, std::size_t) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
ZEMTEST_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
