#pragma once
// A particle effect on a scene object, described by content/effects/NAME.json.
// Particles live in world space, at most "maxParticles" of them. While the
// effect is enabled they are in the scene's particle store, stepped by the
// ParticleSystem in the frame phase, so effects behave the same with and
// without a display; while it is disabled the effect keeps them itself, in
// memory from the engine's block pool, until it is back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/ParticleStore.h"
#include "platform/render/ParticleSystem.h"

namespace platform {

struct EffectAsset;

class ParticleEffect : public Component {
    THRONG_COMPONENT(ParticleEffect)
private:
    // What a step of emission reads, first and together: hundreds of
    // effects emit in a frame, each far from the last in memory.
    const EffectAsset* asset_ = nullptr;
    ParticleSystem* system_ = nullptr;
    uint32_t track_ = ParticleSystem::kNoTrack;  // its particles' track in the system's store
    uint32_t rng_ = 0;
    float emitTime_ = 0;
    float emitCarry_ = 0;
    bool listed_ = false;  // in the ParticleSystem's list of enabled effects
    bool emitting_ = false;
    bool playing_ = false;

public:
    std::string effect;          // name under content/effects
    bool playOnStart = false;

    void Fields(FieldVisitor& v) override {
        v("effect", effect);
        v("playOnStart", playOnStart);
    }

    ~ParticleEffect() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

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
    size_t AliveCount() const;
    // A copy of the live particles (for tools and tests: it looks through
    // the scene's store).
    std::vector<Particle> Particles() const;
    // The asset in use, or nullptr when it is missing or bad.
    const EffectAsset* Asset();
    // Reads the effect file of every effect in the scene, active or not, so
    // that no effect reads and parses its file the first time it plays.
    static void PreloadAssets(const Scene& scene);

private:
    friend class ParticleSystem;
    // Emission over a step of `dt` seconds, called by ParticleSystem while
    // emitting; false once emission has ended.
    bool StepEmission(float dt);
    void Emit(int count);
    void SetEmitting(bool emitting);
    void DropParticles();
    float Random01();
    ParticleSystem* System();

    std::string assetName_;
    std::vector<Particle, PoolAllocator<Particle>> park_;  // kept while disabled
};

}  // namespace platform
