#include "platform/render/ParticleSpawn.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/render/EffectAsset.h"

namespace platform {
namespace {

// Two uniform numbers in [0, 1), 24 bits each, from one step of an
// xorshift64* generator: a particle takes fourteen, and each step waits on
// the one before.
struct Pair {
    float a;
    float b;
};
Pair Draw(uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t out = state * 0x2545f4914f6cdd1dull;
    constexpr float kScale = 1.0f / static_cast<float>(1u << 24);
    // Through int32: a signed conversion is one instruction.
    return {static_cast<float>(static_cast<int32_t>(out >> 40)) * kScale,
            static_cast<float>(static_cast<int32_t>((out >> 8) & 0xffffffu)) * kScale};
}

// Sine and cosine of x, brought into [-pi, pi], to within a few float steps: from the
// half angle's series (|h| <= pi/2), then the double-angle identities.
void SinCos(float x, float& s, float& c) {
    constexpr float kPi = 3.14159265f;
    if (x > kPi || x < -kPi) x = std::remainder(x, 2 * kPi);  // a cone wider than a turn
    const float h = 0.5f * x;
    const float h2 = h * h;
    const float sh = h * (1 + h2 * (-1.0f / 6 + h2 * (1.0f / 120 + h2 * (-1.0f / 5040 + h2 * (1.0f / 362880 + h2 * (-1.0f / 39916800))))));
    const float ch = 1 + h2 * (-0.5f + h2 * (1.0f / 24 + h2 * (-1.0f / 720 + h2 * (1.0f / 40320 + h2 * (-1.0f / 3628800 + h2 * (1.0f / 479001600))))));
    s = 2 * sh * ch;
    c = 1 - 2 * sh * sh;
}

}  // namespace

uint64_t ParticleSpawn::NewSeed() {
    // Effects draw from their own generators so that showing or skipping an
    // effect never shifts the game's seeded random sequence.
    static uint64_t counter = 0x9e3779b97f4a7c15ull;
    counter += 0x6d2b79f5a3c1e6b9ull;
    return counter | 1u;
}

ParticleSpawn::ParticleSpawn(const EffectAsset& asset, const Transform& place)
    : asset_(asset), origin_(place.Position()), rotation_(place.Rotation()), spread_(glm::radians(asset.spread)) {
    dir_ = glm::normalize(rotation_ * asset.direction);
    side_ = std::abs(dir_.y) < 0.9f ? glm::normalize(glm::cross(dir_, Vec3(0, 1, 0)))
                                    : glm::normalize(glm::cross(dir_, Vec3(1, 0, 0)));
    up_ = glm::cross(side_, dir_);
}

Particle ParticleSpawn::Next(uint64_t& rng) const {
    const EffectAsset& a = asset_;
    auto range = [](Vec2 r, float u) { return r.x + (r.y - r.x) * u; };
    const Pair d0 = Draw(rng), d1 = Draw(rng), d2 = Draw(rng), d3 = Draw(rng), d4 = Draw(rng), d5 = Draw(rng),
               d6 = Draw(rng);
    Particle p;
    const Vec3 offset((d0.a - 0.5f) * a.area.x, (d0.b - 0.5f) * a.area.y, (d1.a - 0.5f) * a.area.z);
    p.position = origin_ + rotation_ * offset;
    // The angle off the direction (its square root spreads them over the
    // cone) and the angle around it, uniform over the turn.
    float sinCone, cosCone, sinAround, cosAround;
    SinCos(spread_ * std::sqrt(d1.b), sinCone, cosCone);
    constexpr float kPi = 3.14159265f;
    SinCos(2 * kPi * d2.a - kPi, sinAround, cosAround);
    const Vec3 dir = dir_ * cosCone + (side_ * cosAround + up_ * sinAround) * sinCone;
    p.velocity = dir * range(a.speed, d2.b);
    p.axis = glm::normalize(Vec3(d3.a - 0.5f, d3.b - 0.5f, d4.a - 0.5f) + Vec3(0, 0, 1e-3f));
    p.angle = 360 * d4.b;
    p.spinSpeed = range(a.spin, d5.a);
    p.size = range(a.size, d5.b);
    p.age = 0;
    p.lifetime = range(a.lifetime, d6.a);
    p.color = a.colors[std::min(a.colors.size() - 1, static_cast<size_t>(d6.b * a.colors.size()))];
    return p;
}

}  // namespace platform
