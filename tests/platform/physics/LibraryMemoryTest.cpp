// The physics library's memory pools: the spare blocks kept aside for its
// occasional scratch serve every such job, however many objects that stay
// have taken the pools' own blocks meanwhile.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <vector>

#include "platform/physics/LibraryMemory.h"

using namespace platform;

namespace {

TEST(LibraryMemory, ScratchOnLoanTakesNothingFromTheHeap) {
    if (!LibraryMemory::Pooled()) GTEST_SKIP() << "every block goes to the heap under the address sanitizer";
    constexpr size_t kBlock = 1500;  // in the 2 KiB size class
    LibraryMemory::Install();
    LibraryMemory::Reserve(2048, 2);
    // Objects that stay empty the pool of that size.
    std::vector<void*> staying;
    const size_t start = LibraryMemory::HeapBlocks();
    while (LibraryMemory::HeapBlocks() == start) staying.push_back(btAlignedAlloc(kBlock, 16));
    const size_t before = LibraryMemory::HeapBlocks();
    constexpr int kJobs = 3;
    for (int job = 0; job < kJobs; ++job) {
        {
            LibraryMemory::SpareLoan loan;
            void* a = btAlignedAlloc(kBlock, 16);
            void* b = btAlignedAlloc(kBlock, 16);
            btAlignedFree(a);
            btAlignedFree(b);
        }
        // The spares are aside again: one more object that stays comes from the heap.
        staying.push_back(btAlignedAlloc(kBlock, 16));
    }
    EXPECT_EQ(LibraryMemory::HeapBlocks(), before + kJobs);
    for (void* block : staying) btAlignedFree(block);
}

}  // namespace
