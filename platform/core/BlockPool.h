#pragma once
// Free lists by size class for the engine's often remade blocks: scene
// objects, components, the handles their references share, their component
// lists and particle storage. A freed block goes back on its class's list and
// is handed out again, so a game that keeps killing, copying and removing
// things takes nothing new from the heap once it has had the most of them
// alive at once. A list that runs dry takes a run of blocks from the heap in
// one allocation (see BlockPool.cpp), and blocks are never given back to it.
//
// Every block is handed out zeroed, fresh or reused alike, so that what an
// object finds in its memory never depends on what lived there before.
// Address-sanitizer builds use the plain heap (zeroed all the same), so that
// a block used after it was freed is still caught.
#include <cstddef>
#include <new>

namespace platform {

class BlockPool {
public:
    static const bool kPooled;
    // Blocks larger than this come from the heap every time.
    static constexpr std::size_t kLargestPooled = std::size_t(1) << 20;

    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size) noexcept;
    // The size a request of `size` bytes is rounded up to.
    static std::size_t BlockSize(std::size_t size);
    // Blocks waiting on the calling thread's free lists, of the class `size` falls in.
    static std::size_t FreeCount(std::size_t size);
};

// A standard allocator over BlockPool, for lists that are made and dropped
// with the objects that hold them.
template <class T>
struct PoolAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks have the heap's plain alignment");

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > kMaxCount) throw std::bad_array_new_length();
        return static_cast<T*>(BlockPool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }

private:
    static constexpr std::size_t kMaxCount = static_cast<std::size_t>(-1) / sizeof(T);
};

}  // namespace platform
