/*
 * Plays one effect: Play fires the burst and turns emission on, and Emit turns the asset's ranges
 * into particles in world space. They go to the system's shared store under this effect's track
 * while it is listed, and into its own park_ otherwise. Asset() must have found an asset before
 * Emit or StepEmission runs, since both dereference asset_ unchecked.
 */
#include "platform/render/ParticleEffect.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/ParticleSystem.h"

namespace platform {
namespace {
// Effects draw from their own generator so that showing or skipping an
// effect never shifts the game's seeded random sequence.
uint32_t NextSeed() {
    // The low bit is forced on because an xorshift state of zero stays zero, and Play takes zero
    // to mean not yet seeded.
    static uint32_t counter = 0x9e3779b9u;
    counter += 0x6d2b79f5u;
    return counter | 1u;
}
}  // namespace

void ParticleEffect::OnStart() {
    if (playOnStart) Play();
}

ParticleEffect::~ParticleEffect() {
    // Scenes free their objects before their systems.
    if (!system_) return;
    // Remove leaves a track with particles Hidden, which would hand them to this effect at the
    // next step; Detach then marks it Gone.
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
    // Just after a disable the particles are still in the store; the next step moves them to
    // park_, so both places count.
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
    // A changed name takes hold only at the next call here. An empty name passes this test on each
    // call and merely clears again.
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
    // The system ignores an effect that is not listed; emitting_ remembers the wish, and Add acts
    // on it through Wake.
    if (system_) system_->SetEmitting(*this, emitting);
}

void ParticleEffect::DropParticles() {
    park_.clear();
    if (system_) system_->Detach(*this, ParticleSystem::TrackState::Gone);
}

void ParticleEffect::Play() {
    const EffectAsset* asset = Asset();
    if (!asset || !System()) return;
    if (!rng_) rng_ = NextSeed();
    playing_ = true;
    emitTime_ = 0;
    emitCarry_ = 0;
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

float ParticleEffect::Random01() {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, never 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::Emit(int count) {
    const EffectAsset& a = *asset_;
    const size_t room = static_cast<size_t>(std::max(0, a.maxParticles));
    // An enabled effect's particles are all in the store.
    size_t alive = !listed_ ? park_.size() : track_ == ParticleSystem::kNoTrack ? 0 : system_->tracks_[track_].alive;
    // Most steps of a steady rate emit nothing: skip placing the emitter.
    if (count <= 0 || alive >= room) return;
    const Transform& t = Owner().transform;
    Vec3 origin = t.Position();
    Quat rotation = t.Rotation();
    Vec3 dir = glm::normalize(rotation * a.direction);
    // Two axes across the direction, for the cone.
    Vec3 side = std::abs(dir.y) < 0.9f ? glm::normalize(glm::cross(dir, Vec3(0, 1, 0)))
                                       : glm::normalize(glm::cross(dir, Vec3(1, 0, 0)));
    // Already of unit length, as side and dir are perpendicular unit vectors.
    Vec3 up = glm::cross(side, dir);
    auto range = [&](Vec2 r) { return r.x + (r.y - r.x) * Random01(); };
    for (int i = 0; i < count && alive < room; ++i, ++alive) {
        Particle p;
        // The box is centred on the emitter: an area.x of 4 gives offsets from -2 to 2.
        Vec3 offset((Random01() - 0.5f) * a.area.x, (Random01() - 0.5f) * a.area.y, (Random01() - 0.5f) * a.area.z);
        p.position = origin + rotation * offset;
        // Without the root, particles would crowd the middle: with a spread of 30 degrees, a draw
        // of 0.25 gives 15.
        float cone = glm::radians(a.spread) * std::sqrt(Random01());
        float around = 6.2831853f * Random01();
        Vec3 d = dir * std::cos(cone) + (side * std::cos(around) + up * std::sin(around)) * std::sin(cone);
        p.velocity = d * range(a.speed);
        // The small z keeps three draws of exactly 0.5 from normalising a zero vector.
        p.axis = glm::normalize(Vec3(Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f) + Vec3(0, 0, 1e-3f));
        p.angle = 360 * Random01();
        p.spinSpeed = range(a.spin);
        p.size = range(a.size);
        p.age = 0;
        p.lifetime = range(a.lifetime);
        p.color = a.colors[std::min(a.colors.size() - 1, static_cast<size_t>(Random01() * a.colors.size()))];
        if (listed_) {
            // TrackOf may make the track and set track_, so it has to come before the Append that
            // reads it.
            ParticleSystem::Track& track = system_->TrackOf(*this);
            system_->store_.Append(track_, p);
            ++track.alive;
        } else {
            park_.push_back(p);
        }
    }
}

bool ParticleEffect::StepEmission(float dt) {
    const EffectAsset& a = *asset_;
    emitTime_ += dt;
    if (a.rate > 0) {
        emitCarry_ += a.rate * dt;
        // The fraction carries over: 30 a second at steps of 1/60 s adds 0.5 each, so one particle
        // comes every second step.
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= n;
        Emit(n);
    }
    if (emitTime_ >= a.duration) {
        if (!a.loop) {
            // The system is not told here; the false result tells the caller. playing_ stays set,
            // as particles may still be flying.
            emitting_ = false;
            return false;
        }
        // The overshoot is kept, so loops do not drift: 2.05 s into a duration of 2 leaves 0.05.
        emitTime_ -= a.duration;
        Emit(a.burst);
    }
    return true;
}

}  // namespace platform
