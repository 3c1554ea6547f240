#pragma once
// The one seeded generator behind every random draw of the game.
#include <cstdint>

namespace platform {

class Random {
public:
    static void Seed(uint64_t seed);
    // Uniform in [a, b], both ends included.
    static float Range(float a, float b);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the
    // range is empty.
    static int Range(int minInclusive, int maxExclusive);
    static float Value();  // [0, 1]
};

}  // namespace platform
