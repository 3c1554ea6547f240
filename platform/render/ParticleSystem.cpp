#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/render/ParticleEffect.h"

namespace platform {
namespace {
// Asks for every cache line of an effect's live particles, so that stepping
// it does not wait on one miss after another.
void PrefetchParticles(const ParticleEffect& effect) {
    const char* begin = reinterpret_cast<const char*>(effect.Particles());
    const char* end = begin + effect.AliveCount() * sizeof(Particle);
    for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line);
}
}  // namespace

void ParticleSystem::Frame(float dt) {
    size_t kept = 0;
    for (size_t i = 0; i < stepped_.size(); ++i) {
        ParticleEffect* effect = stepped_[i];
        // The next effects are far apart in memory: ask for them early.
        if (i + 2 < stepped_.size()) __builtin_prefetch(stepped_[i + 2]);
        if (i + 1 < stepped_.size()) PrefetchParticles(*stepped_[i + 1]);
        effect->Simulate(dt);
        if (effect->IsPlaying() || effect->AliveCount() > 0) {
            stepped_[kept++] = effect;
        } else {
            effect->stepped_ = false;
        }
    }
    stepped_.resize(kept);
}

void ParticleSystem::Add(ParticleEffect& effect) {
    if (effect.listed_) return;
    effect.listed_ = true;
    effects_.push_back(&effect);
    if (effect.IsPlaying() || effect.AliveCount() > 0) Wake(effect);
}

void ParticleSystem::Remove(ParticleEffect& effect) {
    if (!effect.listed_) return;
    effect.listed_ = false;
    effects_.erase(std::remove(effects_.begin(), effects_.end(), &effect), effects_.end());
    if (effect.stepped_) {
        stepped_.erase(std::remove(stepped_.begin(), stepped_.end(), &effect), stepped_.end());
        effect.stepped_ = false;
    }
}

void ParticleSystem::Wake(ParticleEffect& effect) {
    if (!effect.listed_ || effect.stepped_) return;
    effect.stepped_ = true;
    stepped_.push_back(&effect);
}

}  // namespace platform
