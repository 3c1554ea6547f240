#include "platform/nav/NavAgent.h"

#include "platform/core/Scene.h"
#include "platform/nav/NavSystem.h"

namespace platform {

namespace {
float GroundDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

void NavAgent::OnEnable() {
    // Whatever moved the object while the agent was off, it starts from rest.
    velocity_ = Vec3(0);
    targetPending_ = hasDestination;
    GetScene()->GetSystem<NavSystem>().AddAgent(*this);
}

void NavAgent::OnDisable() {
    if (auto* system = GetScene()->FindSystem<NavSystem>()) system->RemoveAgent(*this);
    velocity_ = Vec3(0);
}

void NavAgent::SetDestination(Vec3 target) {
    if (arrived_ && GroundDistance(target, arrivedFor_) > radius) arrived_ = false;
    if (!hasDestination) arrived_ = false;
    destination = target;
    hasDestination = true;
    targetPending_ = true;
}

void NavAgent::ClearDestination() {
    hasDestination = false;
    arrived_ = false;
    targetPending_ = false;
}

void NavAgent::Warp(Vec3 position) {
    Vec3 placed = position;
    if (auto* system = GetScene()->FindSystem<NavSystem>()) placed = system->NearestWalkable(position);
    Owner().transform.SetPosition(placed);
    velocity_ = Vec3(0);
    arrived_ = false;
}

float NavAgent::RemainingDistance() const {
    if (!hasDestination) return 0;
    Vec3 at = Owner().transform.Position();
    Vec2 goal = targetPending_ ? Vec2(destination.x, destination.z) : target_;
    return glm::length(goal - Vec2(at.x, at.z));
}

}  // namespace platform
