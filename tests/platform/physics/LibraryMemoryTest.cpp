// The physics library's memory pools: the spare blocks kept aside for its
// occasional scratch serve every such job, however many objects that stay
// have taken the pools' own blocks meanwhile; an empty pool takes a run of
// blocks from the heap in one allocation.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <vector>

#include "platform/physics/LibraryMemory.h"

using namespace platform;

namespace {

TEST(LibraryMemory, ScratchOnLoanTakesNothingFromTheHeap) {
    if (!LibraryMemory::Pooled()) GTEST_SKIP() << "every block goes to the heap under the address sanitizer";
    constexpr size_t kBlock = 1500;  // in the 2 KiB size class
    LibraryMemory::Install();
    LibraryMemory::Reserve(2048, 2);
    std::vector<void*> staying;
    constexpr int kJobs = 3;
    for (int job = 0; job < kJobs; ++job) {
        // Objects that stay empty the pool of that size (taking a run from
        // the heap when it is already empty).
        staying.push_back(btAlignedAlloc(kBlock, 16));
        while (LibraryMemory::FreeBlocks(kBlock) > 0) staying.push_back(btAlignedAlloc(kBlock, 16));
        const size_t before = LibraryMemory::HeapBlocks();
        {
            LibraryMemory::SpareLoan loan;
            void* a = btAlignedAlloc(kBlock, 16);
            void* b = btAlignedAlloc(kBlock, 16);
            btAlignedFree(a);
            btAlignedFree(b);
        }
        EXPECT_EQ(LibraryMemory::HeapBlocks(), before) << "the job's scratch came from the spares";
        // The spares are aside again, out of reach of objects that stay.
        EXPECT_EQ(LibraryMemory::FreeBlocks(kBlock), 0u);
    }
    for (void* block : staying) btAlignedFree(block);
}

TEST(LibraryMemory, AnEmptyPoolTakesARunOfBlocksAtOnce) {
    if (!LibraryMemory::Pooled()) GTEST_SKIP() << "every block goes to the heap under the address sanitizer";
    constexpr size_t kBlock = 200;  // in the 256-byte size class
    LibraryMemory::Install();
    std::vector<void*> blocks;
    blocks.push_back(btAlignedAlloc(kBlock, 16));
    while (LibraryMemory::FreeBlocks(kBlock) > 0) blocks.push_back(btAlignedAlloc(kBlock, 16));
    const size_t before = LibraryMemory::HeapBlocks();
    blocks.push_back(btAlignedAlloc(kBlock, 16));
    EXPECT_EQ(LibraryMemory::HeapBlocks(), before + 1);
    const size_t run = LibraryMemory::FreeBlocks(kBlock);
    EXPECT_GT(run, 1u) << "one heap allocation for many blocks";
    for (size_t i = 0; i < run; ++i) {
        auto* bytes = static_cast<unsigned char*>(btAlignedAlloc(kBlock, 16));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
        EXPECT_EQ(bytes[0] | bytes[kBlock - 1], 0) << "blocks come zeroed";
        blocks.push_back(bytes);
    }
    EXPECT_EQ(LibraryMemory::HeapBlocks(), before + 1);
    for (void* block : blocks) btAlignedFree(block);
}

}  // namespace
