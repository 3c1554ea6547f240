#pragma once
// Where the physics library takes its memory from. As contacts, pairs and
// bodies come and go, the library allocates and frees many small blocks
// (bounds-tree nodes, per-pair collision algorithms and their arrays, island
// and solver scratch). Every block it frees is kept on a free list by size
// class and handed out again, so once a scene has seen its busiest step, the
// steps after it take nothing from the heap. A pool that runs dry takes a run
// of blocks at once. Blocks over 256 KiB go straight
// to the heap.
#include <cstddef>

namespace platform {

class LibraryMemory {
public:
    // Points the library's allocator at these pools; done once, at start-up,
    // before the library allocates anything.
    static void Install();

    // Keeps `count` spare blocks of every size class up to `bytes` aside, for
    // scratch arrays the library takes only now and then (rebuilding a bounds
    // tree, say): blocks kept in the pools would be taken by objects that
    // stay, and the scratch of such a job would come from the heap the first
    // time it reached a new size.
    static void Reserve(size_t bytes, int count);

    // While one lives, the spare blocks are in the pools, first in line; when
    // it ends as many go aside again (the job has given its scratch back).
    class SpareLoan {
    public:
        SpareLoan();
        ~SpareLoan();
        SpareLoan(const SpareLoan&) = delete;
        SpareLoan& operator=(const SpareLoan&) = delete;
    };

    // Whether blocks are pooled at all: under the address sanitizer each one
    // goes to the heap and back.
    static bool Pooled();

    // Blocks the library asked for, and the allocations taken from the heap
    // for them (a run of blocks when a pool was empty, a large block, a
    // spare kept aside).
    static size_t Requests();
    static size_t HeapBlocks();
    // Blocks waiting in the pool of the class `size` falls in.
    static size_t FreeBlocks(size_t size);
};

}  // namespace platform
