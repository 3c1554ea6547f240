#pragma once
// A particle effect on a scene object, described by content/effects/NAME.json.
// Particles live in world space in a fixed pool, sized at the first Play,
// whose memory comes from the engine's block pool: an effect on a character
// that dies and is removed gives its particles' room back for the next one.
// They are stepped by ParticleSystem in the frame phase, so effects behave
// the same with and without a display.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

struct EffectAsset;

// What each step reads and writes comes first, so that stepping a particle
// mostly touches one cache line; the rest is read only when drawing.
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

class ParticleEffect : public Component {
    THRONG_COMPONENT(ParticleEffect)
public:
    std::string effect;          // name under content/effects
    bool playOnStart = false;

    void Fields(FieldVisitor& v) override {
        v("effect", effect);
        v("playOnStart", playOnStart);
    }

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

    // Starts emitting (the burst at once, then the rate); a playing effect
    // restarts its emission. Particles already flying keep flying.
    void Play();
    // Stops emitting; particles in flight finish their lives but the effect
    // no longer counts as playing.
    void Stop();
    // Stops emitting and removes every particle.
    void Clear();
    // From Play until Stop, or until emission has ended and the last
    // particle has died.
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return emitting_; }
    size_t AliveCount() const { return alive_; }
    const Particle* Particles() const { return pool_.data(); }
    // The asset in use, or nullptr when it is missing or bad.
    const EffectAsset* Asset();
    // Reads the effect file of every effect in the scene, active or not, so
    // that no effect reads and parses its file the first time it plays.
    static void PreloadAssets(const Scene& scene);

    // One simulation step of `dt` seconds; called by ParticleSystem.
    void Simulate(float dt);

private:
    friend class ParticleSystem;
    bool listed_ = false;   // in the ParticleSystem's list of enabled effects
    bool stepped_ = false;  // and in its list of effects to step
    void Emit(int count);
    float Random01();

    const EffectAsset* asset_ = nullptr;
    std::string assetName_;
    std::vector<Particle, PoolAllocator<Particle>> pool_;
    size_t alive_ = 0;
    bool emitting_ = false;
    bool playing_ = false;
    float emitTime_ = 0;
    float emitCarry_ = 0;
    uint32_t rng_ = 0;
};

}  // namespace platform
