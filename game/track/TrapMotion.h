#pragma once
// A behaviour on a trap's "Active" animation state: while the state plays it
// moves one part of the trap from the pose it had when the state was entered
// out to a far pose and back, once a period: a hammer swung from one side of
// the road to the other, spikes lifted out of the ground.
#include <vector>

#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {
class SceneObject;
}

namespace game {

using namespace platform;

class TrapMotion : public StateMachineBehaviour {
public:
    Ref<SceneObject> part;
    std::vector<float> swing;  // Euler degrees turned on top of the rest pose at the far pose (x, y, z)
    std::vector<float> rise;   // local offset added at the far pose (x, y, z)
    float period = 1;          // seconds from rest out and back

    void Fields(FieldVisitor& v) override;
    void OnStateEnter(Animator& animator) override;
    void OnStateUpdate(Animator& animator) override;

private:
    Vec3 restPosition_{0, 0, 0};
    Quat restRotation_{1, 0, 0, 0};
};

}  // namespace game
