#pragma once
// The scene's one owner of the confetti effects: plays, stops or toggles
// them all at once.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class ParticleEffect;
}

namespace game {

using namespace platform;

class ConfettiManager : public Component {
    THRONG_COMPONENT(ConfettiManager)
public:
    static inline Ref<ConfettiManager> instance;
    std::vector<Ref<ParticleEffect>> confettiParticlesList;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void Play();
    void Stop();
    void Toggle();
};

}  // namespace game
