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
    static uint32_t counter = 0x9e3779b9u;
    counter += 0x6d2b79f5u;
    return counter | 1u;
}
}  // namespace

void ParticleEffect::OnStart() {
    if (playOnStart) Play();
}

void ParticleEffect::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetSystem<ParticleSystem>().Add(*this);
}

void ParticleEffect::OnDisable() {
    if (Scene* scene = GetScene())
        if (auto* system = scene->FindSystem<ParticleSystem>()) system->Remove(*this);
}

const EffectAsset* ParticleEffect::Asset() {
    if (assetName_ != effect || (!asset_ && assetName_.empty())) {
        assetName_ = effect;
        asset_ = effect.empty() ? nullptr : EffectAsset::Get(effect);
        pool_.clear();
        alive_ = 0;
    }
    return asset_;
}

void ParticleEffect::PreloadAssets(const Scene& scene) {
    scene.ForEachObject([](SceneObject& object) {
        for (const auto& component : object.Components())
            if (auto* particles = dynamic_cast<ParticleEffect*>(component.get())) particles->Asset();
    });
}

void ParticleEffect::Play() {
    const EffectAsset* asset = Asset();
    if (!asset) return;
    if (pool_.size() != static_cast<size_t>(asset->maxParticles)) {
        pool_.resize(asset->maxParticles);
        alive_ = std::min(alive_, pool_.size());
    }
    if (!rng_) rng_ = NextSeed();
    emitting_ = true;
    playing_ = true;
    emitTime_ = 0;
    emitCarry_ = 0;
    Emit(asset->burst);
    if (Scene* scene = GetScene())
        if (auto* system = scene->FindSystem<ParticleSystem>()) system->Wake(*this);
}

void ParticleEffect::Stop() {
    emitting_ = false;
    playing_ = false;
}

void ParticleEffect::Clear() {
    emitting_ = false;
    playing_ = false;
    alive_ = 0;
}

float ParticleEffect::Random01() {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::Emit(int count) {
    // Most steps of a steady rate emit nothing: skip placing the emitter.
    if (count <= 0 || alive_ >= pool_.size()) return;
    const EffectAsset& a = *asset_;
    const Transform& t = Owner().transform;
    Vec3 origin = t.Position();
    Quat rotation = t.Rotation();
    Vec3 dir = glm::normalize(rotation * a.direction);
    // Two axes across the direction, for the cone.
    Vec3 side = std::abs(dir.y) < 0.9f ? glm::normalize(glm::cross(dir, Vec3(0, 1, 0)))
                                       : glm::normalize(glm::cross(dir, Vec3(1, 0, 0)));
    Vec3 up = glm::cross(side, dir);
    auto range = [&](Vec2 r) { return r.x + (r.y - r.x) * Random01(); };
    for (int i = 0; i < count && alive_ < pool_.size(); ++i) {
        Particle& p = pool_[alive_++];
        Vec3 offset((Random01() - 0.5f) * a.area.x, (Random01() - 0.5f) * a.area.y, (Random01() - 0.5f) * a.area.z);
        p.position = origin + rotation * offset;
        float cone = glm::radians(a.spread) * std::sqrt(Random01());
        float around = 6.2831853f * Random01();
        Vec3 d = dir * std::cos(cone) + (side * std::cos(around) + up * std::sin(around)) * std::sin(cone);
        p.velocity = d * range(a.speed);
        p.axis = glm::normalize(Vec3(Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f) + Vec3(0, 0, 1e-3f));
        p.angle = 360 * Random01();
        p.spinSpeed = range(a.spin);
        p.size = range(a.size);
        p.age = 0;
        p.lifetime = range(a.lifetime);
        p.color = a.colors[std::min(a.colors.size() - 1, static_cast<size_t>(Random01() * a.colors.size()))];
    }
}

void ParticleEffect::Simulate(float dt) {
    if (!asset_ || pool_.empty()) return;
    const EffectAsset& a = *asset_;
    if (emitting_) {
        emitTime_ += dt;
        if (a.rate > 0) {
            emitCarry_ += a.rate * dt;
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= n;
            Emit(n);
        }
        if (emitTime_ >= a.duration) {
            if (a.loop) {
                emitTime_ -= a.duration;
                Emit(a.burst);
            } else {
                emitting_ = false;
            }
        }
    }
    float keep = std::max(0.0f, 1 - a.drag * dt);
    for (size_t i = 0; i < alive_;) {
        Particle& p = pool_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = pool_[--alive_];  // swap-remove keeps the live ones packed
            continue;
        }
        p.velocity.y += a.gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.angle += p.spinSpeed * dt;
        ++i;
    }
    if (!emitting_ && alive_ == 0) playing_ = false;
}

}  // namespace platform
