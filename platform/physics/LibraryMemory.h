#pragma once
// Where the physics library takes its memory from. As contacts, pairs and
// bodies come and go, the library allocates and frees many small blocks
// (bounds-tree nodes, per-pair collision algorithms and their arrays, island
// and solver scratch). Every block it frees is kept on a free list by size
// class and handed out again, so once a scene has seen its busiest step, the
// steps after it take nothing from the heap. Blocks over 256 KiB go straight
// to the heap.
#include <cstddef>

namespace platform {

class LibraryMemory {
public:
    // Points the library's allocator at these pools; done once, at start-up,
    // before the library allocates anything.
    static void Install();

    // Blocks the library asked for, and of those the ones that had to come
    // from the heap (a pool was empty, or the block was large).
    static size_t Requests();
    static size_t HeapBlocks();
};

}  // namespace platform
