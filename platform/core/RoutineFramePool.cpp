#include "platform/core/RoutineFramePool.h"

#include <new>

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are pooled

struct FreeFrame {
    FreeFrame* next;
};

// Routines run on the engine's main thread; each thread gets its own lists
// all the same, so tests that run scenes on other threads stay correct.
thread_local FreeFrame* freeLists[kClasses] = {};

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) return ::operator new(size);
    if (FreeFrame* frame = freeLists[c]) {
        freeLists[c] = frame->next;
        return frame;
    }
    return ::operator new((c + 1) * kGranule);
}

void RoutineFramePool::Free(void* frame, std::size_t size) noexcept {
    std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* free = static_cast<FreeFrame*>(frame);
    free->next = freeLists[c];
    freeLists[c] = free;
}

}  // namespace platform
