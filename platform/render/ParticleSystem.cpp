#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Prefetch.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleSpawn.h"

namespace platform {
namespace {

template <class T>
void Erase(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}


}  // namespace

void ParticleSystem::Frame(float dt) {
    // Emission first: a particle emitted in this step is stepped with the rest.
    size_t kept = 0;
    for (size_t k = 0; k < emitters_.size(); ++k) {
        // The next emitters' placements are far apart in memory, a chain of
        // two (the effect's object's transform, that one's parent, from
        // whose cached placement and matrix a moved transform recomputes):
        // ask for them early, a link at a time.
        if (k + 8 < emitters_.size()) PrefetchLines(tracks_[emitters_[k + 8]].place, sizeof(Transform));
        if (k + 4 < emitters_.size())
            if (const SceneObject* parent = tracks_[emitters_[k + 4]].place->Parent()) PrefetchLines(&parent->transform, sizeof(Transform));
        const uint32_t index = emitters_[k];
        if (StepEmission(index, dt)) {
            emitters_[kept++] = index;
            continue;
        }
        Track& track = tracks_[index];
        track.emitting = false;
        track.effect->emitting_ = false;
        if (track.alive == 0) ended_.push_back(index);
    }
    emitters_.resize(kept);
    StepParticles(dt);
    // Emission has ended and the last particle died: the effect is done.
    for (uint32_t index : ended_) {
        Track& track = tracks_[index];
        if (track.state != TrackState::Live || track.alive > 0 || track.emitting) continue;
        track.effect->playing_ = false;
        Leave(track, *track.effect);
        FreeTrack(index);
    }
    ended_.clear();
}

bool ParticleSystem::StepEmission(uint32_t index, float dt) {
    Track& track = tracks_[index];
    const EffectAsset& a = *track.asset;
    EmitState& state = track.emit;
    state.time += dt;
    if (a.rate > 0) {
        state.carry += a.rate * dt;
        const int n = static_cast<int>(state.carry);
        state.carry -= n;
        Emit(index, n);
    }
    if (state.time < a.duration) return true;
    if (!a.loop) return false;
    state.time -= a.duration;
    Emit(index, a.burst);
    return true;
}

void ParticleSystem::Emit(uint32_t index, int count) {
    Track& track = tracks_[index];
    const EffectAsset& a = *track.asset;
    const auto room = static_cast<uint32_t>(std::max(0, a.maxParticles));
    // Most steps of a steady rate emit nothing: skip placing the emitter.
    if (count <= 0 || track.alive >= room) return;
    // Tested before the emitter's turn and cone are worked out, which an
    // emitter out of view never needs.
    if (hasView_ && !EmitterReaches(*track.place, track.unseenReach)) {
        unseenSkipped_ += static_cast<uint64_t>(std::min<int64_t>(count, room - track.alive));
        return;
    }
    const ParticleSpawn spawn(a, *track.place);
    for (; count > 0 && track.alive < room; --count, ++track.alive) store_.Append(index, spawn.Next(track.emit.rng));
}

namespace {

// Particles living longer than this may be made out of view: over their
// life the camera may turn or run far enough to bring them in.
constexpr float kUnseenLifetime = 0.25f;
// Room for the camera and the emitter to move between the view drawn last
// and the end of such a short life (the camera turning at a bend, a
// character running towards the edge of the screen).
constexpr float kUnseenMargin = 5.0f;

}  // namespace

// An emitter on its parent's origin (a bullet's trail) stands where the
// parent's matrix puts the origin: the parent's own place, to within
// rounding. Tested there first, with room for that rounding, an emitter far
// out is found out without working out its own place (the parent's matrix
// and a product with it); the test at its own place decides the rest, so
// the answer is the one that test alone gives.
bool ParticleSystem::EmitterReaches(const Transform& place, float reach) const {
    constexpr float kRounding = 0.01f;
    if (const SceneObject* parent = place.Parent(); parent && place.LocalPosition() == Vec3(0.0f))
        if (!view_.Reaches(parent->transform.Position(), reach + kRounding)) return false;
    return view_.Reaches(place.Position(), reach);
}

float ParticleSystem::UnseenReach(const EffectAsset& a) {
    const float life = std::max(a.lifetime.x, a.lifetime.y);
    if (!(life <= kUnseenLifetime)) return INFINITY;
    // The farthest a particle gets from its emitter: its start in the area
    // box, its flight at top speed and the pull of gravity (drag only
    // shortens it), and its body at its largest.
    const float speed = std::max(std::abs(a.speed.x), std::abs(a.speed.y));
    const float size = std::max(std::abs(a.size.x), std::abs(a.size.y)) * std::max(1.0f, std::abs(a.endSize));
    return 0.5f * glm::length(a.area) + speed * life + 0.5f * std::abs(a.gravity) * life * life + size + kUnseenMargin;
}

void ParticleSystem::Leave(Track& track, ParticleEffect& effect) {
    effect.emit_ = track.emit;
    effect.track_ = kNoTrack;
}

void ParticleSystem::StepParticles(float dt) {
    ParticleStore& s = store_;
    const size_t n = s.Size();
    // Every particle ages and moves, even one past its lifetime or of an
    // effect gone since the last step (it leaves just after; one of an
    // effect disabled steps 0 s): the loop runs straight through the arrays
    // with nothing to guess.
    const uint32_t* owner = s.owner.data();
    const Motion* motion = motion_.data();
    Vec3* position = s.position.data();
    Vec3* velocity = s.velocity.data();
    float* age = s.age.data();
    const float* lifetime = s.lifetime.data();
    float* angle = s.angle.data();
    const float* spin = s.spinSpeed.data();
    for (size_t i = 0; i < n; ++i) {
        const Motion& m = motion[owner[i]];
        const float step = dt * m.pace;
        age[i] += step;
        angle[i] += spin[i] * step;
        Vec3 v = velocity[i];
        v.y += m.gravity * step;
        v *= std::max(0.0f, 1 - m.drag * step);
        velocity[i] = v;
        position[i] += v * step;
    }
    size_t end = n;
    for (size_t i = 0; i < end;) {
        const uint32_t index = owner[i];
        if (age[i] < lifetime[i] && motion[index].live) {
            ++i;
            continue;
        }
        if (!motion[index].live) {
            TakeOut(static_cast<uint32_t>(i));
        } else {
            Track& track = tracks_[index];
            if (--track.alive == 0 && !track.emitting) ended_.push_back(index);
        }
        if (i != --end) s.Copy(static_cast<uint32_t>(end), static_cast<uint32_t>(i));  // keeps them packed
    }
    s.Truncate(end);
}

void ParticleSystem::TakeOut(uint32_t i) {
    const uint32_t index = store_.owner[i];
    Track& track = tracks_[index];
    if (track.state == TrackState::Hidden) {
        auto& park = track.effect->park_;
        // Room for the whole pool at once, a size the block pool hands out
        // again and again for effects of a kind.
        const size_t room = std::max<size_t>(park.size() + track.alive, std::max(0, track.asset->maxParticles));
        if (park.capacity() < room) park.reserve(room);
        park.push_back(store_.Get(i));
    }
    if (--track.alive > 0) return;
    if (track.state == TrackState::Hidden) Leave(track, *track.effect);
    FreeTrack(index);
}

ParticleSystem::Track& ParticleSystem::TrackOf(ParticleEffect& effect) {
    if (effect.track_ != kNoTrack) return tracks_[effect.track_];
    if (freeTracks_.empty()) {
        effect.track_ = static_cast<uint32_t>(tracks_.size());
        tracks_.emplace_back();
        motion_.emplace_back();
    } else {
        effect.track_ = freeTracks_.back();
        freeTracks_.pop_back();
    }
    Track& track = tracks_[effect.track_];
    track = Track{};
    track.effect = &effect;
    track.asset = effect.asset_;
    track.place = &effect.Owner().transform;
    track.unseenReach = UnseenReach(*effect.asset_);
    track.emit = effect.emit_;
    motion_[effect.track_].gravity = effect.asset_->gravity;
    motion_[effect.track_].drag = effect.asset_->drag;
    SetState(effect.track_, TrackState::Live);
    return track;
}

void ParticleSystem::Detach(ParticleEffect& effect, TrackState state) {
    if (effect.track_ == kNoTrack) return;
    const uint32_t index = effect.track_;
    Track& track = tracks_[index];
    if (track.emitting) Erase(emitters_, index);
    track.emitting = false;
    if (state == TrackState::Gone || track.alive == 0) Leave(track, effect);
    if (track.alive == 0) {
        FreeTrack(index);
        return;
    }
    SetState(index, state);
    if (state == TrackState::Gone) track.effect = nullptr;
}

void ParticleSystem::FreeTrack(uint32_t index) {
    tracks_[index] = Track{};
    motion_[index] = Motion{};
    freeTracks_.push_back(index);
}

void ParticleSystem::SetEmitting(ParticleEffect& effect, bool emitting) {
    if (!effect.listed_ || (!emitting && effect.track_ == kNoTrack)) return;
    Track& track = TrackOf(effect);
    if (track.emitting == emitting) return;
    track.emitting = emitting;
    if (emitting) emitters_.push_back(effect.track_);
    else Erase(emitters_, effect.track_);
}

size_t ParticleSystem::SteppedCount() const {
    size_t n = 0;
    for (const Track& track : tracks_)
        if (track.state == TrackState::Live && (track.emitting || track.alive > 0)) ++n;
    return n;
}

void ParticleSystem::Add(ParticleEffect& effect) {
    if (effect.listed_) return;
    effect.listed_ = true;
    effects_.push_back(&effect);
    if (effect.track_ != kNoTrack && tracks_[effect.track_].state == TrackState::Hidden)
        SetState(effect.track_, TrackState::Live);
    // What it kept while disabled flies on.
    if (!effect.park_.empty()) {
        Track& track = TrackOf(effect);
        for (const Particle& p : effect.park_) store_.Append(effect.track_, p);
        track.alive += static_cast<uint32_t>(effect.park_.size());
        effect.park_.clear();
    }
    Wake(effect);
}

void ParticleSystem::Remove(ParticleEffect& effect) {
    if (!effect.listed_) return;
    effect.listed_ = false;
    Erase(effects_, &effect);
    Detach(effect, TrackState::Hidden);
}

void ParticleSystem::Wake(ParticleEffect& effect) {
    if (effect.emitting_) SetEmitting(effect, true);
}

}  // namespace platform
