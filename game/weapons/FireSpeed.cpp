#include "game/weapons/FireSpeed.h"

#include "game/weapons/ContactKill.h"
#include "platform/physics/Collider.h"

namespace game {

namespace {
constexpr double kFirstFlightSeconds = 2.0;
constexpr float kStepDistance = 2.0f;  // per fixed step, whatever fireSpeed says
const Vec3 kAimAbove{0, 1, 0};
// How many bullets ahead each stage of the fetch runs: the bullet's
// target reference, the reference's slot, the target's placement.
constexpr size_t kAheadRef = 6, kAheadSlot = 4, kAheadPlace = 2;
}  // namespace

std::vector<FireSpeed*>& FireSpeed::Flights() {
    static std::vector<FireSpeed*> flights;
    return flights;
}

FireSpeed::FireSpeed() {
    std::vector<FireSpeed*>& flights = Flights();
    flightSlot_ = static_cast<uint32_t>(flights.size());
    flights.push_back(this);
}

// Bullets live in pools and are rarely freed, so the last one filling the
// gap disturbs the order little.
FireSpeed::~FireSpeed() {
    std::vector<FireSpeed*>& flights = Flights();
    FireSpeed* last = flights.back();
    flights[flightSlot_] = last;
    last->flightSlot_ = flightSlot_;
    flights.pop_back();
}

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

// A bullet's step is two loads that miss (the target's slot and its
// placement), with nothing to overlap them inside one hook. So each step
// fetches, in stages, what the bullets after it will read: by the time their
// turn comes the loads hit. Only prefetches: a stage reads nothing it could
// not read itself (the list holds live bullets only; a bullet's reference
// keeps its slot alive). They stay in the step's body: a function holding
// only prefetches has no effect the compiler must keep, and a call to it goes.
void FireSpeed::OnFixedStep() {
    const std::vector<FireSpeed*>& flights = Flights();
    const size_t at = flightSlot_, n = flights.size();
    if (at + kAheadRef < n) __builtin_prefetch(&flights[at + kAheadRef]->target);
    if (at + kAheadSlot < n) __builtin_prefetch(flights[at + kAheadSlot]->target.Slot());
    if (at + kAheadPlace < n)
        if (SceneObject* goal = flights[at + kAheadPlace]->target.Get()) __builtin_prefetch(&goal->transform);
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
