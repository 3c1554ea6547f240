#pragma once
// Steps the enabled ParticleEffects of a scene in the frame phase: the ones
// playing or with particles in flight. Most effects of a busy scene are
// neither (the puff of an enemy killed a second ago, waiting with it to be
// removed), and stepping them would only fetch them from memory.
#include <cstddef>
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
    // An enabled effect has begun to play: it is stepped until it ends.
    void Wake(ParticleEffect& effect);
    const std::vector<ParticleEffect*>& Effects() const { return effects_; }
    size_t SteppedCount() const { return stepped_.size(); }

private:
    std::vector<ParticleEffect*> effects_;  // every enabled effect, in the order enabled
    std::vector<ParticleEffect*> stepped_;  // the ones with work, each once
};

}  // namespace platform
