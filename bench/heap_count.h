// Counts what operator new hands out, for the heap a binding holds. The
// global operator new and delete of the bench are replaced (heap_count.cpp),
// so the library's own allocations are counted too. Counting reads each
// block's size, which costs a cache miss on a cold block, so it is on only
// while a HeapCounting lives: never during a timed run.

#ifndef ZEMBENCH_HEAP_COUNT_H
#define ZEMBENCH_HEAP_COUNT_H

#include <cstddef>

namespace zembench {

struct HeapCount {
    long long liveBytes;      // allocated less freed while counting: usable sizes
    long long allocations;    // calls of operator new while counting
};

// Counts from its construction to its destruction.
class HeapCounting {
public:
    HeapCounting();
    ~HeapCounting();
    HeapCounting(const HeapCounting&) = delete;
    HeapCounting& operator=(const HeapCounting&) = delete;

    // What was counted so far.
    HeapCount Now() const;
};

}  // namespace zembench

#endif
