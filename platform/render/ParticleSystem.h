#pragma once
// Steps every enabled ParticleEffect of a scene in the frame phase.
#include <vector>

#include "platform/core/System.h"

namespace platform {

class Scene;
class ParticleEffect;

class ParticleSystem : public System {
public:
    explicit ParticleSystem(Scene&) {}
    // After animation, so bursts start where the animated objects stand.
    int Order() const override { return order::Animation + 1; }
    void Frame(float dt) override;

    void Add(ParticleEffect& effect);
    void Remove(ParticleEffect& effect);
    const std::vector<ParticleEffect*>& Effects() const { return effects_; }

private:
    std::vector<ParticleEffect*> effects_;
};

}  // namespace platform
