#pragma once
// Where and how an effect's new particles start. The emitter's placement is
// read once for a run of particles; each particle then takes its place,
// direction, speed, spin, size, lifetime and colour from the effect's ranges.
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/render/ParticleStore.h"

namespace platform {

struct EffectAsset;
class Transform;

class ParticleSpawn {
public:
    ParticleSpawn(const EffectAsset& asset, const Transform& place);
    // The next particle, drawn from the effect's generator `rng`.
    Particle Next(uint64_t& rng) const;

    // A generator state for an effect, never zero; each call gives another.
    static uint64_t NewSeed();

private:
    const EffectAsset& asset_;
    Vec3 origin_;
    Quat rotation_;
    Vec3 dir_;   // the emission direction in the world
    Vec3 side_;  // two axes across it, for the cone
    Vec3 up_;
    float spread_;  // the cone's half angle, radians
};

}  // namespace platform
