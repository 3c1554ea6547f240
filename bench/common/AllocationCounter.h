#pragma once
// Counts the heap allocations of the calling thread (benchmarks run their
// cases on the main thread). Every way in is counted: operator new in all its
// forms (plain, array, nothrow, aligned), malloc, calloc, realloc and the
// aligned allocators (aligned_alloc, posix_memalign, memalign, valloc). The
// physics library allocates through its allocator hook, which the physics
// module points at malloc, so its allocations are in the count too.
//
// The replacements live in AllocationCounter.cpp, linked into every benchmark
// through the bench_support object library.
//
// With THRONG_ALLOC_TRACE=N in the environment, the first N allocations made
// inside each AllocationWindow print their call stack to stderr: that is how
// a steady-state allocation is found.

namespace bench {

struct AllocationCounts {
    long long news = 0;      // operator new / new[], any form
    long long mallocs = 0;   // malloc
    long long callocs = 0;   // calloc
    long long reallocs = 0;  // realloc
    long long aligned = 0;   // aligned_alloc, posix_memalign, memalign, valloc, aligned new
    long long Total() const { return news + mallocs + callocs + reallocs + aligned; }
};

// Everything the calling thread has allocated so far.
AllocationCounts AllocationsSoFar();

// Counts the allocations made between its construction and Made().
class AllocationWindow {
public:
    AllocationWindow();
    ~AllocationWindow();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    AllocationCounts Made() const;
    long long Total() const { return Made().Total(); }

private:
    AllocationCounts start_;
};

}  // namespace bench
