#pragma once
// Four lanes of floats or numbers, in the compiler's own vector types, so
// that the same code runs on every target (the web build's included): for
// loops that test four places at once and want the first that passes.
#include <cstdint>
#include <cstring>

namespace platform {

constexpr uint32_t kLanes = 4;
using FloatLanes = float __attribute__((vector_size(16)));
using IndexLanes = uint32_t __attribute__((vector_size(16)));
using MaskLanes = int32_t __attribute__((vector_size(16)));

template <class Lanes, class T>
inline Lanes LoadLanes(const T* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline FloatLanes Splat(float v) { return FloatLanes{v, v, v, v}; }

// The lanes set in `mask` as the bits of a number, lane 0 lowest.
inline unsigned LaneBits(MaskLanes mask) {
    const MaskLanes bits = mask & MaskLanes{1, 2, 4, 8};
    return static_cast<unsigned>(bits[0] | bits[1] | bits[2] | bits[3]);
}

}  // namespace platform
