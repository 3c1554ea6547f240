#include "platform/render/ParticleEffect.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/ParticleSpawn.h"
#include "platform/render/ParticleSystem.h"

namespace platform {

void ParticleEffect::OnStart() {
    if (playOnStart) Play();
}

ParticleEffect::~ParticleEffect() {
    // Scenes free their objects before their systems.
    if (!system_) return;
    system_->Remove(*this);
    system_->Detach(*this, ParticleSystem::TrackState::Gone);
}

void ParticleEffect::OnEnable() {
    if (ParticleSystem* system = System()) system->Add(*this);
}

void ParticleEffect::OnDisable() {
    if (system_) system_->Remove(*this);
}

void ParticleEffect::OnDestroy() {
    if (system_) system_->Detach(*this, ParticleSystem::TrackState::Gone);
    park_.clear();
}

ParticleSystem* ParticleEffect::System() {
    if (!system_)
        if (Scene* scene = GetScene()) system_ = &scene->GetSystem<ParticleSystem>();
    return system_;
}

size_t ParticleEffect::AliveCount() const {
    return park_.size() + (track_ == ParticleSystem::kNoTrack ? 0 : system_->tracks_[track_].alive);
}

std::vector<Particle> ParticleEffect::Particles() const {
    std::vector<Particle> out;
    if (track_ != ParticleSystem::kNoTrack) {
        const ParticleStore& store = system_->store_;
        for (uint32_t i = 0; i < store.Size(); ++i)
            if (store.owner[i] == track_) out.push_back(store.Get(i));
    }
    out.insert(out.end(), park_.begin(), park_.end());
    return out;
}

const EffectAsset* ParticleEffect::Asset() {
    if (assetName_ != effect || (!asset_ && assetName_.empty())) {
        assetName_ = effect;
        asset_ = effect.empty() ? nullptr : EffectAsset::Get(effect);
        // Another effect file: what flies and plays was the other one's.
        SetEmitting(false);
        playing_ = false;
        DropParticles();
    }
    return asset_;
}

void ParticleEffect::PreloadAssets(const Scene& scene) {
    scene.ForEachObject([](SceneObject& object) {
        for (const auto& component : object.Components())
            if (auto* particles = dynamic_cast<ParticleEffect*>(component.get())) particles->Asset();
    });
}

void ParticleEffect::SetEmitting(bool emitting) {
    emitting_ = emitting;
    if (system_) system_->SetEmitting(*this, emitting);
}

void ParticleEffect::DropParticles() {
    park_.clear();
    if (system_) system_->Detach(*this, ParticleSystem::TrackState::Gone);
}

void ParticleEffect::Play() {
    const EffectAsset* asset = Asset();
    if (!asset || !System()) return;
    ParticleSystem::EmitState& state = State();
    if (!state.rng) state.rng = ParticleSpawn::NewSeed();
    state.time = 0;
    state.carry = 0;
    playing_ = true;
    Emit(asset->burst);
    SetEmitting(true);
}

void ParticleEffect::Stop() {
    SetEmitting(false);
    playing_ = false;
}

void ParticleEffect::Clear() {
    SetEmitting(false);
    playing_ = false;
    DropParticles();
}

ParticleSystem::EmitState& ParticleEffect::State() {
    return track_ == ParticleSystem::kNoTrack ? emit_ : system_->tracks_[track_].emit;
}

void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    // An enabled effect's particles are all in the store.
    if (listed_) {
        system_->TrackOf(*this);
        system_->Emit(track_, count);
        return;
    }
    const EffectAsset& a = *asset_;
    const size_t room = static_cast<size_t>(std::max(0, a.maxParticles));
    if (park_.size() >= room) return;
    const ParticleSpawn spawn(a, Owner().transform);
    uint64_t& rng = State().rng;
    while (count-- > 0 && park_.size() < room) park_.push_back(spawn.Next(rng));
}

}  // namespace platform
