#pragma once
// Recycles the memory of routine (coroutine) frames. A game starts and ends
// routines every fixed step (a watcher awaiting a check, a re-aim loop), and
// each frame would otherwise be a heap allocation. Frames are kept in free
// lists by size class and handed out again; the pool only grows to the most
// frames alive at once. Sanitizer builds use the plain heap so that a frame
// used after it ended is still caught.
#include <cstddef>

namespace platform {

class RoutineFramePool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* frame, std::size_t size) noexcept;
};

}  // namespace platform
