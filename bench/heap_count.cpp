/*
 * Replaces the global operator new and delete so that heap use can be measured over a stretch of
 * code. The forms of new defined here funnel into two allocators, the forms of delete into one
 * release. They share three globals with HeapCounting, whose construction zeroes the counts and
 * switches counting on and whose destruction switches it off.
 */
#include "heap_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

// The bench is built with hidden visibility like the rest of the project;
// the replacements must be seen by the shared libraries too.
#define ZEMBENCH_EXPORT __attribute__((visibility("default")))

namespace {

bool g_counting = false;
long long g_live = 0;
long long g_allocations = 0;

void Count(void* p) {
    if (!g_counting) return;
    g_live += static_cast<long long>(malloc_usable_size(p));
    ++g_allocations;
}

void* Allocate(std::size_t size) {
    // malloc(0) may answer null, which the next line would take for exhaustion, so a request for 0
    // bytes asks for 1.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align);
    void* p = nullptr;
    // posix_memalign refuses an alignment below sizeof(void*): with 8-byte pointers, a request for
    // 4 is raised to 8.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) != 0) throw std::bad_alloc();
    Count(p);
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    // The size must be read before the block is freed. A block allocated before counting began is
    // subtracted too, so the live count can go below zero.
    if (g_counting) g_live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

namespace zembench {

// Objects alive together share the globals: a second one restarts the counts, and the first
// destroyed stops counting for both.
HeapCounting::HeapCounting() {
    g_live = 0;
    g_allocations = 0;
    g_counting = true;
}

HeapCounting::~HeapCounting() { g_counting = false; }

HeapCount HeapCounting::Now() const { return HeapCount{g_live, g_allocations}; }

}  // namespace zembench

ZEMBENCH_EXPORT void* operator new(std::size_t size) { return Allocate(size); }
ZEMBENCH_EXPORT void* operator new[](std::size_t size) { return Allocate(size); }
ZEMBENCH_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
ZEMBENCH_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
ZEMBENCH_EXPORT void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
ZEMBENCH_EXPORT void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}

// Blocks from malloc and from posix_memalign both go back through free, so the size and alignment
// arguments are not needed.
ZEMBENCH_EXPORT void operator delete(void* p) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete[](void* p) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete(void* p, std::size_t) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete[](void* p, std::size_t) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
ZEMBENCH_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
