#include "platform/core/BlockPool.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUsePool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUsePool = false;
#else
constexpr bool kUsePool = true;
#endif
#else
constexpr bool kUsePool = true;
#endif

// Up to 1 KiB in steps of 16 bytes (components and objects differ in size
// by a few fields); above that, powers of two up to kLargestPooled.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallLimit = 1024;
constexpr std::size_t kSmallClasses = kSmallLimit / kGranule;
constexpr std::size_t kLargeClasses = 10;  // 2 KiB .. 1 MiB
constexpr std::size_t kClasses = kSmallClasses + kLargeClasses;
static_assert((kSmallLimit << kLargeClasses) == BlockPool::kLargestPooled);

// A class whose list runs dry takes a run of blocks from the heap at once,
// 4 KiB of them the first time and twice as many each time after, up to
// 1 MiB: a class in steady use reaches its most blocks alive in a few heap
// allocations (a level whose dead stay lying grows by a ragdoll's blocks
// with every death), and one that is barely used holds little.
constexpr std::size_t kFirstRunBytes = 4096;
constexpr std::size_t kLargestRunBytes = std::size_t(1) << 20;

struct FreeBlock {
    FreeBlock* next;
};

// The engine runs on one thread; each thread gets lists of its own all the
// same, so that tests running scenes on other threads stay correct. A block
// freed on another thread than the one it came from simply joins that
// thread's lists.
thread_local FreeBlock* freeLists[kClasses] = {};
thread_local std::size_t nextRunBytes[kClasses] = {};

std::size_t ClassOf(std::size_t size) {
    if (size == 0) size = 1;
    if (size <= kSmallLimit) return (size + kGranule - 1) / kGranule - 1;
    std::size_t c = kSmallClasses;
    for (std::size_t block = kSmallLimit * 2; block < size; block *= 2) ++c;
    return c;
}

std::size_t SizeOfClass(std::size_t c) {
    if (c < kSmallClasses) return (c + 1) * kGranule;
    return kSmallLimit << (c - kSmallClasses + 1);
}

// Takes a run of blocks of class c from the heap onto its free list.
void Refill(std::size_t c) {
    std::size_t blockSize = SizeOfClass(c);
    std::size_t& runBytes = nextRunBytes[c];
    if (runBytes == 0) runBytes = kFirstRunBytes;
    std::size_t count = std::max<std::size_t>(1, runBytes / blockSize);
    runBytes = std::min(runBytes * 2, kLargestRunBytes);
    auto* run = static_cast<char*>(::operator new(count * blockSize));
    for (std::size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(run + i * blockSize);
        block->next = freeLists[c];
        freeLists[c] = block;
    }
}

}  // namespace

const bool BlockPool::kPooled = kUsePool;

std::size_t BlockPool::BlockSize(std::size_t size) {
    return size > kLargestPooled ? size : SizeOfClass(ClassOf(size));
}

void* BlockPool::Allocate(std::size_t size) {
    if (!kUsePool || size > kLargestPooled) return std::memset(::operator new(size), 0, size);
    std::size_t c = ClassOf(size);
    if (!freeLists[c]) Refill(c);
    FreeBlock* block = freeLists[c];
    freeLists[c] = block->next;
    return std::memset(block, 0, size);
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!kUsePool || size > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    std::size_t c = ClassOf(size);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = freeLists[c];
    freeLists[c] = free;
}

std::size_t BlockPool::FreeCount(std::size_t size) {
    if (!kUsePool || size > kLargestPooled) return 0;
    std::size_t n = 0;
    for (FreeBlock* b = freeLists[ClassOf(size)]; b; b = b->next) ++n;
    return n;
}

}  // namespace platform
