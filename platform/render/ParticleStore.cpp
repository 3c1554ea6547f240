/*
 * Keeps parallel arrays in step: index i means the same particle in each, so a new field has to be
 * added to the constructor, both Appends, Truncate, Get and Copy alike. Removal does not keep
 * order, so an index held across it may come to mean another particle.
 */
#include "platform/render/ParticleStore.h"

namespace platform {
namespace {

// Room for a busy scene from the start, so that it takes nothing from the
// heap in play: hundreds of bullet trails and death puffs hold a few dozen
// particles each.
constexpr size_t kInitialRoom = 1 << 14;

}  // namespace

ParticleStore::ParticleStore() {
    owner.reserve(kInitialRoom);
    position.reserve(kInitialRoom);
    velocity.reserve(kInitialRoom);
    age.reserve(kInitialRoom);
    lifetime.reserve(kInitialRoom);
    angle.reserve(kInitialRoom);
    spinSpeed.reserve(kInitialRoom);
    axis.reserve(kInitialRoom);
    size.reserve(kInitialRoom);
    color.reserve(kInitialRoom);
}

uint32_t ParticleStore::Append(uint32_t track) {
    const auto i = static_cast<uint32_t>(owner.size());
    owner.push_back(track);
    position.emplace_back();
    velocity.emplace_back();
    age.emplace_back();
    lifetime.emplace_back();
    angle.emplace_back();
    spinSpeed.emplace_back();
    axis.emplace_back();
    size.emplace_back();
    color.emplace_back();
    return i;
}

void ParticleStore::Append(uint32_t track, const Particle& p) {
    const uint32_t i = Append(track);
    position[i] = p.position;
    velocity[i] = p.velocity;
    age[i] = p.age;
    lifetime[i] = p.lifetime;
    angle[i] = p.angle;
    spinSpeed[i] = p.spinSpeed;
    axis[i] = p.axis;
    size[i] = p.size;
    color[i] = p.color;
}

void ParticleStore::Remove(uint32_t i) {
    // The store must not be empty, or this wraps. Removing 1 of 4 particles copies index 3 over
    // index 1, so a forward walk must look at 1 again.
    const size_t last = owner.size() - 1;
    if (i != last) Copy(static_cast<uint32_t>(last), i);
    Truncate(last);
}

void ParticleStore::Truncate(size_t n) {
    // Shrinking a vector keeps its capacity, so later appends reuse the room.
    owner.resize(n);
    position.resize(n);
    velocity.resize(n);
    age.resize(n);
    lifetime.resize(n);
    angle.resize(n);
    spinSpeed.resize(n);
    axis.resize(n);
    size.resize(n);
    color.resize(n);
}

Particle ParticleStore::Get(uint32_t i) const {
    // These follow the order of Particle's members; swapping two floats there would still compile.
    return {position[i], velocity[i], age[i], lifetime[i], angle[i], spinSpeed[i], axis[i], size[i], color[i]};
}

}  // namespace platform
