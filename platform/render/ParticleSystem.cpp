#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/ParticleEffect.h"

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
        // The next emitters are far apart in memory, each a chain of objects
        // (the effect, its object's transform, that one's parent): ask for
        // them early, a link at a time.
        if (k + 8 < emitters_.size()) {
            const Track& ahead = tracks_[emitters_[k + 8]];
            __builtin_prefetch(ahead.effect);  // its emission fields follow the component's own
            // A transform may straddle two lines: ask for its first and last byte.
            __builtin_prefetch(ahead.place);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.place + 1) - 1);
        }
        if (k + 4 < emitters_.size())
            if (const SceneObject* parent = tracks_[emitters_[k + 4]].place->Parent()) __builtin_prefetch(&parent->transform);
        const uint32_t index = emitters_[k];
        if (tracks_[index].effect->StepEmission(dt)) {
            emitters_[kept++] = index;
            continue;
        }
        Track& track = tracks_[index];
        track.emitting = false;
        if (track.alive == 0) ended_.push_back(index);
    }
    emitters_.resize(kept);
    StepParticles(dt);
    // Emission has ended and the last particle died: the effect is done.
    for (uint32_t index : ended_) {
        Track& track = tracks_[index];
        if (track.state != TrackState::Live || track.alive > 0 || track.emitting) continue;
        track.effect->playing_ = false;
        track.effect->track_ = kNoTrack;
        FreeTrack(index);
    }
    ended_.clear();
}

void ParticleSystem::StepParticles(float dt) {
    ParticleStore& s = store_;
    const size_t n = s.Size();
    // Every live particle ages and moves; the ones past their lifetime, and
    // those of effects disabled or gone, leave after, so that this loop runs
    // straight through the arrays.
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
        if (!m.live) continue;
        age[i] += dt;
        if (age[i] >= lifetime[i]) continue;
        velocity[i].y += m.gravity * dt;
        velocity[i] *= std::max(0.0f, 1 - m.drag * dt);
        position[i] += velocity[i] * dt;
        angle[i] += spin[i] * dt;
    }
    size_t end = n;
    for (size_t i = 0; i < end;) {
        const uint32_t index = owner[i];
        if (!motion[index].live) {
            TakeOut(static_cast<uint32_t>(i));
        } else if (age[i] >= lifetime[i]) {
            Track& track = tracks_[index];
            if (--track.alive == 0 && !track.emitting) ended_.push_back(index);
        } else {
            ++i;
            continue;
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
    if (track.state == TrackState::Hidden) track.effect->track_ = kNoTrack;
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
    if (state == TrackState::Gone || track.alive == 0) effect.track_ = kNoTrack;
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
