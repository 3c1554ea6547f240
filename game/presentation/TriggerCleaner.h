#pragma once
// A behaviour on animation states: entering such a state lets the linked
// keyboard driver act and picks fresh random blend values; leaving stops it.
#include <string>
#include <vector>

#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Object.h"

namespace game {

using namespace platform;
class AnimationSystem;

class TriggerCleaner : public StateMachineBehaviour {
public:
    std::vector<std::string> clearAtEnter;
    std::vector<std::string> cleatAtExit;
    Ref<AnimationSystem> _AnimationSystem;

    void Fields(FieldVisitor& v) override;
    void OnStateEnter(Animator& animator) override;
    void OnStateExit(Animator& animator) override;
};

}  // namespace game
