#include "platform/physics/LibraryMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/BlockPool.h"

// Under the address sanitizer every block goes to the heap and back, so that
// it still sees the library's use of freed memory (the block pool's switch).
namespace platform {
namespace {

// Size classes of 32 bytes to 256 KiB, doubling (the library's scratch arrays
// for rebuilding its bounds trees are tens of kilobytes); a block carries a
// header that names its class and keeps what follows 16-byte aligned.
constexpr int kClassCount = 14;
constexpr size_t kSmallestClass = 32;
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kLargeBlock = 0xffffffffu;

struct Header {
    uint32_t sizeClass;
    uint32_t unused[3];
};
static_assert(sizeof(Header) == kHeaderSize, "the header keeps blocks aligned");

struct FreeBlock {
    FreeBlock* next;
};

std::mutex gLock;
FreeBlock* gFree[kClassCount] = {};
int gFreeCount[kClassCount] = {};
FreeBlock* gSpare[kClassCount] = {};  // kept aside; see LibraryMemory::Reserve
int gSpareCount[kClassCount] = {};
int gLent[kClassCount] = {};
std::atomic<size_t> gRequests{0};
std::atomic<size_t> gHeapBlocks{0};

int ClassOf(size_t size) {
    size_t capacity = kSmallestClass;
    for (int c = 0; c < kClassCount; ++c, capacity *= 2)
        if (size <= capacity) return c;
    return -1;
}

size_t CapacityOf(int sizeClass) { return kSmallestClass << sizeClass; }

void* HeapBlock(int sizeClass, size_t size) {
    ++gHeapBlocks;
    size_t bytes = kHeaderSize + (sizeClass >= 0 ? CapacityOf(sizeClass) : size);
    auto* header = static_cast<Header*>(std::calloc(1, bytes));
    if (!header) return nullptr;
    header->sizeClass = sizeClass >= 0 ? static_cast<uint32_t>(sizeClass) : kLargeBlock;
    return header + 1;
}

// A class whose pool runs dry takes a run of blocks from the heap at once,
// 4 KiB of them the first time and twice as many each time after, up to
// 256 KiB: a scene reaching its busiest step takes a few heap allocations
// rather than one a block. Called with the lock held; the run stays for the
// program's life, as every pooled block does.
size_t gNextRunBytes[kClassCount] = {};
constexpr size_t kFirstRunBytes = 4096;
constexpr size_t kLargestRunBytes = 256 * 1024;

void TakeRun(int sizeClass) {
    const size_t blockBytes = kHeaderSize + CapacityOf(sizeClass);
    size_t& runBytes = gNextRunBytes[sizeClass];
    if (runBytes == 0) runBytes = kFirstRunBytes;
    const size_t count = std::max<size_t>(1, runBytes / blockBytes);
    runBytes = std::min(runBytes * 2, kLargestRunBytes);
    ++gHeapBlocks;
    auto* run = static_cast<char*>(std::calloc(count, blockBytes));
    if (!run) return;
    for (size_t i = count; i-- > 0;) {
        auto* header = reinterpret_cast<Header*>(run + i * blockBytes);
        header->sizeClass = static_cast<uint32_t>(sizeClass);
        auto* block = reinterpret_cast<FreeBlock*>(header + 1);
        block->next = gFree[sizeClass];
        gFree[sizeClass] = block;
        ++gFreeCount[sizeClass];
    }
}

// Blocks come zeroed, as the library's own allocator hands them out.
void* Allocate(size_t size) {
    ++gRequests;
    const int sizeClass = BlockPool::kPooled ? ClassOf(size) : -1;
    if (sizeClass < 0) return HeapBlock(sizeClass, size);
    std::lock_guard<std::mutex> hold(gLock);
    if (!gFree[sizeClass]) TakeRun(sizeClass);
    FreeBlock* block = gFree[sizeClass];
    if (!block) return nullptr;
    gFree[sizeClass] = block->next;
    --gFreeCount[sizeClass];
    std::memset(block, 0, size);
    return block;
}

void Free(void* memory) {
    if (!memory) return;
    Header* header = static_cast<Header*>(memory) - 1;
    if (header->sizeClass == kLargeBlock) {
        std::free(header);
        return;
    }
    auto* block = static_cast<FreeBlock*>(memory);
    std::lock_guard<std::mutex> hold(gLock);
    block->next = gFree[header->sizeClass];
    gFree[header->sizeClass] = block;
    ++gFreeCount[header->sizeClass];
}

// Installed while the program starts, before any library object exists.
struct Installer {
    Installer() { LibraryMemory::Install(); }
} installer;

}  // namespace

void LibraryMemory::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustom(Allocate, Free);
}

void LibraryMemory::Reserve(size_t bytes, int count) {
    if (!BlockPool::kPooled) return;
    std::lock_guard<std::mutex> hold(gLock);
    for (int c = 0; c < kClassCount && CapacityOf(c) <= bytes; ++c) {
        while (gSpareCount[c] < count) {
            auto* block = static_cast<FreeBlock*>(HeapBlock(c, 0));
            if (!block) return;
            block->next = gSpare[c];
            gSpare[c] = block;
            ++gSpareCount[c];
        }
    }
}

LibraryMemory::SpareLoan::SpareLoan() {
    std::lock_guard<std::mutex> hold(gLock);
    for (int c = 0; c < kClassCount; ++c) {
        gLent[c] = gSpareCount[c];
        while (FreeBlock* block = gSpare[c]) {
            gSpare[c] = block->next;
            block->next = gFree[c];
            gFree[c] = block;
        }
        gFreeCount[c] += gSpareCount[c];
        gSpareCount[c] = 0;
    }
}

LibraryMemory::SpareLoan::~SpareLoan() {
    std::lock_guard<std::mutex> hold(gLock);
    for (int c = 0; c < kClassCount; ++c) {
        for (; gLent[c] > 0 && gFree[c]; --gLent[c]) {
            FreeBlock* block = gFree[c];
            gFree[c] = block->next;
            --gFreeCount[c];
            block->next = gSpare[c];
            gSpare[c] = block;
            ++gSpareCount[c];
        }
        gLent[c] = 0;
    }
}

bool LibraryMemory::Pooled() { return BlockPool::kPooled; }

size_t LibraryMemory::Requests() { return gRequests.load(); }
size_t LibraryMemory::HeapBlocks() { return gHeapBlocks.load(); }

size_t LibraryMemory::FreeBlocks(size_t size) {
    const int sizeClass = ClassOf(size);
    if (sizeClass < 0 || !BlockPool::kPooled) return 0;
    std::lock_guard<std::mutex> hold(gLock);
    return static_cast<size_t>(gFreeCount[sizeClass]);
}

}  // namespace platform
