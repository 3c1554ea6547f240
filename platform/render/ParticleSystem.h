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
#include "platform/core/ViewVolume.h"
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

    // The renderer gives the view of each frame it draws. From then on an
    // effect whose particles live only briefly makes none while it stands
    // so far outside the last view drawn that they could neither reach the
    // view nor be reached by it before they die (see UnseenReach). Without
    // a view every particle is made.
    void SetDrawnView(const ViewVolume& view) {
        view_ = view;
        hasView_ = true;
    }
    void ClearDrawnView() { hasView_ = false; }
    // Particles not made so far because they would have started out of view.
    uint64_t UnseenSkipped() const { return unseenSkipped_; }
    // How far outside the view an effect's emitter must stand for its
    // particles not to be made; infinite for effects whose particles live
    // long enough for the camera to come round to them.
    static float UnseenReach(const EffectAsset& asset);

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
    // Where an effect is in its emission: the effect holds it while it has
    // no track, its track while it has one.
    struct EmitState {
        uint64_t rng = 0;  // its own generator, seeded on the first Play
        float time = 0;    // seconds into the current duration
        float carry = 0;   // the part of a particle the rate has not yet emitted
    };
    // An effect's share of the store, and all a step of its emission reads:
    // an emitting effect costs the read of its track and of its placement,
    // not of the effect.
    struct Track {
        ParticleEffect* effect = nullptr;
        const Transform* place = nullptr;  // the effect's object's, where it emits
        const EffectAsset* asset = nullptr;
        float unseenReach = 0;  // UnseenReach of the asset
        EmitState emit;
        uint32_t alive = 0;  // particles in the store
        TrackState state = TrackState::Free;
        bool emitting = false;  // mirrors the effect's, while it is enabled
    };
    void SetState(uint32_t track, TrackState state) {
        tracks_[track].state = state;
        motion_[track].live = state == TrackState::Live;
        motion_[track].pace = state == TrackState::Live ? 1.0f : 0.0f;
    }
    // What a step of a track's particles reads of it, densely: every
    // particle looks its own up.
    struct Motion {
        float gravity = 0;
        float drag = 0;
        // 1 while the track is Live, else 0: a step of 0 s leaves a
        // particle of a disabled effect exactly as it was.
        float pace = 0;
        bool live = false;  // the track's state is Live
    };
    // The effect's track (made for it when it has none).
    Track& TrackOf(ParticleEffect& effect);
    // The effect no longer has a track; it takes its emission state back.
    static void Leave(Track& track, ParticleEffect& effect);
    // A step of `dt` of a track's emission; false once emission has ended.
    bool StepEmission(uint32_t track, float dt);
    // Whether an emitter there may make particles that reach the view.
    bool EmitterReaches(const Transform& place, float reach) const;
    // Up to `count` new particles of a track, as room allows.
    void Emit(uint32_t track, int count);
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
    ViewVolume view_;
    bool hasView_ = false;
    uint64_t unseenSkipped_ = 0;
};

}  // namespace platform
