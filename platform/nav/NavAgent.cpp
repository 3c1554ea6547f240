/*
 * Keeps an agent's settings and motion state readable whether or not the system is stepping it:
 * State() picks the system's slot while the agent is listed and state_ otherwise. Setters write
 * settings_ first, then copy it whole into the slot.
 */
#include "platform/nav/NavAgent.h"

#include "platform/core/Scene.h"
#include "platform/nav/NavSystem.h"

namespace platform {

namespace {
float GroundDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

NavAgentState& NavAgent::State() { return system_ ? system_->StateAt(slot_) : state_; }
const NavAgentState& NavAgent::State() const { return system_ ? system_->StateAt(slot_) : state_; }

void NavAgent::PublishSettings() {
    if (system_) system_->SettingsAt(slot_) = settings_;
}

void NavAgent::OnEnable() {
    // Whatever moved the object while the agent was off, it starts from rest.
    NavAgentState& s = State();
    // Set before AddAgent, which copies settings_ and state_ into the system's arrays.
    s.velocity = Vec2(0);
    s.targetPending = settings_.hasDestination;
    GetScene()->GetSystem<NavSystem>().AddAgent(*this);
}

void NavAgent::OnDisable() {
    if (system_) system_->RemoveAgent(*this);
    // Comes after RemoveAgent, which copies the slot back over state_ and would undo it.
    state_.velocity = Vec2(0);
}

void NavAgent::SetDestination(Vec3 target) {
    NavAgentState& s = State();
    // Measured from the destination it arrived for, not the last request, so small shifts add up:
    // with radius 0.5, 0.4 away stays arrived, 0.6 does not.
    if (s.arrived && GroundDistance(target, s.arrivedFor) > settings_.radius) s.arrived = false;
    if (!settings_.hasDestination) s.arrived = false;
    settings_.destination = target;
    settings_.hasDestination = true;
    s.targetPending = true;
    PublishSettings();
}

void NavAgent::ClearDestination() {
    NavAgentState& s = State();
    settings_.hasDestination = false;
    s.arrived = false;
    s.targetPending = false;
    PublishSettings();
}

void NavAgent::Warp(Vec3 position) {
    Vec3 placed = position;
    if (auto* system = GetScene()->FindSystem<NavSystem>()) placed = system->NearestWalkable(position);
    Owner().transform.SetPosition(placed);
    NavAgentState& s = State();
    // Any destination stays set, so arrival is judged afresh from the new place.
    s.velocity = Vec2(0);
    s.arrived = false;
}

Vec3 NavAgent::Velocity() const {
    Vec2 v = State().velocity;
    return Vec3(v.x, 0, v.y);
}

float NavAgent::RemainingDistance() const {
    if (!settings_.hasDestination) return 0;
    const NavAgentState& s = State();
    Vec3 at = Owner().transform.Position();
    // Until the next step works out the target, s.target may still belong to an earlier
    // destination.
    Vec2 goal = s.targetPending ? Vec2(settings_.destination.x, settings_.destination.z) : s.target;
    return glm::length(goal - Vec2(at.x, at.z));
}

bool NavAgent::HasArrived() const { return settings_.hasDestination && State().arrived; }

}  // namespace platform
