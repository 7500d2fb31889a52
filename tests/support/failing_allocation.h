#ifndef ZEMTEST_FAILING_ALLOCATION_H
#define ZEMTEST_FAILING_ALLOCATION_H

// Allocation that fails on purpose. The test program replaces the global
// operator new (failing_allocation.cpp): it counts the allocations of an
// armed stretch and throws std::bad_alloc for one of them; unarmed, it is
// malloc. The replacement has default visibility, so the shared libraries'
// allocations come to it too.

namespace zemtest {

// While it lives, the allocation numbered n (from 0) of operator new and
// operator new[] fails, once; the nothrow forms are not counted.
class FailingAllocation {
public:
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the failure happened (since the last one was armed).
    static bool Failed();
    // The allocations counted since the last one was armed, the failed one
    // included.
    static long Counted();

    // Whether allocations can be made to fail here: not where a tool puts
    // its own operator new in place of the program's (valgrind does).
    static bool Possible();
};

// While it lives, counts allocations and fails none.
class CountingAllocation : public FailingAllocation {
public:
    CountingAllocation();
};

}  // namespace zemtest

#endif
