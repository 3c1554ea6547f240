// Replaces the process's allocation functions with counting ones that hand
// the work to the C library's own allocator (its __libc_* entry points), so
// that each allocation is counted exactly once, whichever way it came in.
#include "bench/common/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

// The replaced operators pair the C library's allocator with its free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

extern "C" {
// The C library's headers do not declare these entry points, so they are declared by hand. The
// replacements below must call these and not malloc, which would lead back into the replacement
// and recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace bench {
namespace {

// Per thread, and plain data, so that reading it never allocates.
thread_local AllocationCounts tCounts;
thread_local int tOpenWindows = 0;
thread_local bool tTracing = false;
long long gTraceBudget = 0;  // per window, from THRONG_ALLOC_TRACE
thread_local long long tTracesLeft = 0;

// Callers raise their count before they come here, so an early return affects the printout only.
// tTracing breaks a recursion: whatever the calls below allocate re-enters Trace through the
// replaced functions, where it is counted but prints nothing.
void Trace(const char* kind, size_t size) {
    if (tOpenWindows == 0 || tTracing || tTracesLeft <= 0) return;
    tTracing = true;
    --tTracesLeft;
    char line[96];
    int n = std::snprintf(line, sizeof line, "-- allocation in a measured window: %s of %zu bytes\n", kind, size);
    if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
    void* frames[32];
    int depth = backtrace(frames, 32);
    backtrace_symbols_fd(frames, depth, 2);
    tTracing = false;
}

// Reads the trace setting, and walks one stack early: the first walk loads
// the unwinder, which allocates.
struct TraceSetup {
    TraceSetup() {
        // Without the variable the budget stays zero and Trace returns at once; text that is no
        // number also gives zero.
        if (const char* budget = std::getenv("THRONG_ALLOC_TRACE")) gTraceBudget = std::atoll(budget);
        void* frames[4];
        backtrace(frames, 4);
    }
} traceSetup;

void* CountedNew(size_t size) {
    ++tCounts.news;
    Trace("operator new", size);
    // Operator new must return a non-null pointer even for zero bytes, so such a request takes one
    // byte. Null here means failure, which the throwing operators turn into bad_alloc and the
    // nothrow ones hand on.
    return __libc_malloc(size ? size : 1);
}

void* CountedAlignedNew(size_t size, std::align_val_t alignment) {
    ++tCounts.aligned;
    Trace("aligned operator new", size);
    return __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
}

// posix_memalign accepts only a power of two no smaller than a pointer. A power of two shares no
// bit with the number below it: 16 & 15 is 0 and passes, 24 & 23 is 16 and fails. Zero already
// fails the size test.
bool ValidAlignment(size_t alignment) {
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

}  // namespace

AllocationCounts AllocationsSoFar() { return tCounts; }

AllocationWindow::AllocationWindow() : start_(tCounts) {
    // Only the outermost window refills the trace budget; a window opened inside it draws on what
    // is left.
    if (tOpenWindows++ == 0) tTracesLeft = gTraceBudget;
}

AllocationWindow::~AllocationWindow() { --tOpenWindows; }

// Subtracts field by field and leaves the window open, so it can be asked again later. The counts
// are per thread: ask on the thread that built the window.
AllocationCounts AllocationWindow::Made() const {
    AllocationCounts now = tCounts;
    // The order of the values must follow the order of the fields in AllocationCounts.
    return {now.news - start_.news, now.mallocs - start_.mallocs, now.callocs - start_.callocs,
            now.reallocs - start_.reallocs, now.aligned - start_.aligned};
}

}  // namespace bench

using bench::CountedAlignedNew;
using bench::CountedNew;

extern "C" {

void* malloc(size_t size) {
    ++bench::tCounts.mallocs;
    bench::Trace("malloc", size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    ++bench::tCounts.callocs;
    // The product is for the trace line only; __libc_calloc gets both factors and checks their
    // overflow itself.
    bench::Trace("calloc", count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    ++bench::tCounts.reallocs;
    bench::Trace("realloc", size);
    return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t size) {
    ++bench::tCounts.aligned;
    bench::Trace("memalign", size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    ++bench::tCounts.aligned;
    bench::Trace("aligned_alloc", size);
    return __libc_memalign(alignment, size);
}

// Reports failure through its return value and writes *out on success only. A rejected alignment
// has already been counted by then.
int posix_memalign(void** out, size_t alignment, size_t size) {
    ++bench::tCounts.aligned;
    bench::Trace("posix_memalign", size);
    if (!bench::ValidAlignment(alignment)) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    ++bench::tCounts.aligned;
    bench::Trace("valloc", size);
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"

void* operator new(size_t size) {
    if (void* p = CountedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = CountedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* p = CountedAlignedNew(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (void* p = CountedAlignedNew(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAlignedNew(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAlignedNew(size, alignment);
}

// __libc_free releases blocks from both __libc_malloc and __libc_memalign, so every form of delete
// can ignore the size and alignment it is given.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
