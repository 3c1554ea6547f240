#pragma once
// The live particles of every effect of a scene, packed, one array per
// field: a step walks a few dense arrays from end to end instead of one
// pool per effect scattered over memory.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

// One particle with all its fields, for keeping it outside the store.
struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float lifetime;
    float angle;      // degrees about axis
    float spinSpeed;  // degrees per second
    Vec3 axis;        // spin axis
    float size;
    Color color;
};

class ParticleStore {
public:
    ParticleStore();
    size_t Size() const { return owner.size(); }
    // A new particle at the end; its fields are set by the caller.
    uint32_t Append(uint32_t track);
    void Append(uint32_t track, const Particle& p);
    // Removes particle i: the last one takes its place.
    void Remove(uint32_t i);
    // Particle `from` copied over particle `to`.
    void Copy(uint32_t from, uint32_t to) {
        owner[to] = owner[from];
        position[to] = position[from];
        velocity[to] = velocity[from];
        age[to] = age[from];
        lifetime[to] = lifetime[from];
        angle[to] = angle[from];
        spinSpeed[to] = spinSpeed[from];
        axis[to] = axis[from];
        size[to] = size[from];
        color[to] = color[from];
    }
    // Keeps the first n particles.
    void Truncate(size_t n);
    Particle Get(uint32_t i) const;

    // What a step reads and writes.
    std::vector<uint32_t> owner;  // the ParticleSystem's track of the effect
    std::vector<Vec3> position;
    std::vector<Vec3> velocity;
    std::vector<float> age;
    std::vector<float> lifetime;
    std::vector<float> angle;
    std::vector<float> spinSpeed;
    // Read only when drawing.
    std::vector<Vec3> axis;
    std::vector<float> size;
    std::vector<Color> color;
};

}  // namespace platform
