#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/render/ParticleEffect.h"

namespace platform {

void ParticleSystem::Frame(float dt) {
    for (size_t i = 0; i < effects_.size(); ++i) effects_[i]->Simulate(dt);
}

void ParticleSystem::Add(ParticleEffect& effect) {
    if (std::find(effects_.begin(), effects_.end(), &effect) == effects_.end()) effects_.push_back(&effect);
}

void ParticleSystem::Remove(ParticleEffect& effect) {
    effects_.erase(std::remove(effects_.begin(), effects_.end(), &effect), effects_.end());
}

}  // namespace platform
