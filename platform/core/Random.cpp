#include "platform/core/Random.h"

#include <random>

namespace platform {
namespace {

// Our own mapping from raw bits to ranges, so a seed gives the same draws with
// every standard library.
std::mt19937_64& Engine() {
    static std::mt19937_64 engine(0);
    return engine;
}

}  // namespace

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

float Random::Value() {
    // 24 random bits over [0, 2^24 - 1]: both 0 and 1 can come out.
    uint64_t bits = Engine()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return minInclusive + static_cast<int>(Engine()() % span);
}

}  // namespace platform
