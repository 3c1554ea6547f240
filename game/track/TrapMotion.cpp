/*
 * Computes each pose afresh from the rest pose and the state's time, so rounding errors do not
 * build up from frame to frame.
 */
#include "game/track/TrapMotion.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"

namespace game {

namespace {
// Missing numbers count as 0, so a list holding only 45 becomes (45, 0, 0) and an empty one means
// no motion.
Vec3 Triple(const std::vector<float>& v) {
    return {v.size() > 0 ? v[0] : 0.0f, v.size() > 1 ? v[1] : 0.0f, v.size() > 2 ? v[2] : 0.0f};
}
}  // namespace

void TrapMotion::Fields(FieldVisitor& v) {
    v("part", part);
    v("swing", swing);
    v("rise", rise);
    v("period", period, FieldRange::Positive());
}

void TrapMotion::OnStateEnter(Animator&) {
    if (!part) return;
    // Read again at every entry; OnStateUpdate needs this pose as its base.
    restPosition_ = part->transform.LocalPosition();
    restRotation_ = part->transform.LocalRotation();
}

void TrapMotion::OnStateUpdate(Animator& animator) {
    if (!part || period <= 0) return;
    constexpr float kTurn = 6.28318531f;
    // 0 at the rest pose, 1 at the far end, half a period later back to 0.
    float reach = 0.5f - 0.5f * std::cos(kTurn * static_cast<float>(animator.StateTime()) / period);
    // With period 2, time 0.5 gives reach 0.5, so a swing of 90 degrees stands at 45. The turn is
    // applied in the rest pose's own axes.
    part->transform.SetLocalRotation(restRotation_ * EulerDegrees(Triple(swing) * reach));
    part->transform.SetLocalPosition(restPosition_ + Triple(rise) * reach);
}

}  // namespace game
