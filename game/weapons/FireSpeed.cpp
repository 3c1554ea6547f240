#include "game/weapons/FireSpeed.h"

#include "game/weapons/ContactKill.h"
#include "platform/physics/Collider.h"

namespace game {

namespace {
constexpr double kFirstFlightSeconds = 2.0;
constexpr float kStepDistance = 2.0f;  // per fixed step, whatever fireSpeed says
const Vec3 kAimAbove{0, 1, 0};
}  // namespace

void FireSpeed::Fields(FieldVisitor& v) {
    v("fireSpeed", fireSpeed);
    v("target", target);
}

// Only a bullet's first flight is timed: a pooled bullet does not start again.
void FireSpeed::OnStart() { StartRoutine(*this, Disable()); }

Routine FireSpeed::Disable() {
    co_await Wait(kFirstFlightSeconds);
    Owner().SetActive(false);
}

void FireSpeed::OnFixedStep() {
    if (!target) {
        Owner().SetActive(false);
        return;
    }
    Transform& t = Owner().transform;
    const Vec3 goal = target->transform.Position();
    t.SetPosition(MoveTowards(t.Position(), goal + kAimAbove, kStepDistance));
    t.LookAt(goal);
}

void FireSpeed::OnTriggerEnter(Collider& other) {
    if (KillOnContact(other.Owner())) Owner().SetActive(false);
}

}  // namespace game
