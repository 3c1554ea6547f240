#pragma once
// Asking the cache for memory ahead of its use, in loops over things that
// lie all over memory. A helper that does nothing but prefetch must be
// inlined where it is used: such a function has no effect the compiler must
// keep, and GCC drops every call to it.
#include <cstddef>
#include <cstdint>

namespace platform {

// Every cache line the `bytes` from `at` on touch, whatever their alignment.
[[gnu::always_inline]] inline void PrefetchLines(const void* at, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(at);
    for (std::uintptr_t line = begin & ~(kLine - 1); line < begin + bytes; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace platform
