#pragma once
// Holds the live particles of a scene's enabled effects in one store and
// steps them in the frame phase, all in one pass. An effect is itself read
// only while it emits; one with nothing alive and nothing to emit (the puff
// of an enemy killed a second ago, waiting with it to be removed) is not
// visited at all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/System.h"
#include "platform/render/ParticleStore.h"

namespace platform {

class Scene;
class ParticleEffect;
class Transform;
struct EffectAsset;

class ParticleSystem : public System {
public:
    explicit ParticleSystem(Scene&) {}
    // After animation, so bursts start where the animated objects stand.
    int Order() const override { return order::Animation + 1; }
    void Frame(float dt) override;

    void Add(ParticleEffect& effect);
    void Remove(ParticleEffect& effect);
    // An enabled effect has begun to play: it is stepped until it ends.
    void Wake(ParticleEffect& effect);
    const std::vector<ParticleEffect*>& Effects() const { return effects_; }
    // Enabled effects with work: emitting or with particles alive.
    size_t SteppedCount() const;

    // Calls fn(asset, store, i) for each particle of an enabled effect.
    template <class F>
    void ForEachDrawn(F fn) const {
        for (uint32_t i = 0; i < store_.Size(); ++i) {
            const uint32_t track = store_.owner[i];
            if (motion_[track].live) fn(*tracks_[track].asset, store_, i);
        }
    }

private:
    friend class ParticleEffect;
    static constexpr uint32_t kNoTrack = UINT32_MAX;
    enum class TrackState : uint8_t {
        Free,
        Live,    // the effect is enabled: its particles are stepped and drawn
        Hidden,  // disabled: the next step hands its particles to the effect to keep
        Gone,    // destroyed or cleared: the next step drops its particles
    };
    // An effect's share of the store.
    struct Track {
        ParticleEffect* effect = nullptr;
        const Transform* place = nullptr;  // the effect's object's, where it emits
        const EffectAsset* asset = nullptr;
        uint32_t alive = 0;  // particles in the store
        TrackState state = TrackState::Free;
        bool emitting = false;  // mirrors the effect's, while it is enabled
    };
    void SetState(uint32_t track, TrackState state) {
        tracks_[track].state = state;
        motion_[track].live = state == TrackState::Live;
    }
    // What a step of a track's particles reads of it, densely: every
    // particle looks its own up.
    struct Motion {
        float gravity = 0;
        float drag = 0;
        bool live = false;  // the track's state is Live
    };
    // The effect's track (made for it when it has none).
    Track& TrackOf(ParticleEffect& effect);
    // The effect leaves its track to the next step in `state`.
    void Detach(ParticleEffect& effect, TrackState state);
    void FreeTrack(uint32_t index);
    void SetEmitting(ParticleEffect& effect, bool emitting);
    void StepParticles(float dt);
    // A particle of a track no longer Live leaves the store: a disabled
    // effect keeps it, a destroyed or cleared one loses it.
    void TakeOut(uint32_t i);

    ParticleStore store_;
    std::vector<Track> tracks_;
    std::vector<Motion> motion_;  // by track
    std::vector<uint32_t> freeTracks_;
    std::vector<uint32_t> emitters_;  // tracks of enabled effects emitting, each once
    std::vector<uint32_t> ended_;     // tracks whose last particle died this step
    std::vector<ParticleEffect*> effects_;  // every enabled effect, in the order enabled
};

}  // namespace platform
