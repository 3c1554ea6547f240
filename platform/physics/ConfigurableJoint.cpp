/*
 * Builds a six-axis constraint whose linear limits are all zero, which pins the anchor, and whose
 * angular limits come from the joint's fields.
 */
#include "platform/physics/ConfigurableJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace platform {
namespace {
// The library's middle angle must stay short of a quarter turn.
constexpr float kMaxYLimit = 85.0f;
}  // namespace

std::unique_ptr<btTypedConstraint> ConfigurableJoint::MakeConstraint() {
    Quat frame = WorldFrameRotation(glm::cross(axis, secondaryAxis));
    btTransform inOwn, inConnected;
    LocalFrames(frame, inOwn, inConnected);
    auto joint = MakeBetween<btGeneric6DofSpring2Constraint>(inOwn, inConnected);
    joint->setLinearLowerLimit(btVector3(0, 0, 0));
    joint->setLinearUpperLimit(btVector3(0, 0, 0));
    // The sign is dropped and the size capped, so -120 gives a range of ±85 degrees.
    float y = glm::radians(std::min(std::abs(angularYLimit), kMaxYLimit));
    float z = glm::radians(std::abs(angularZLimit));
    // Sorted because the library treats a lower limit above the upper one as a free axis.
    joint->setAngularLowerLimit(btVector3(glm::radians(std::min(lowAngularXLimit, highAngularXLimit)), -y, -z));
    joint->setAngularUpperLimit(btVector3(glm::radians(std::max(lowAngularXLimit, highAngularXLimit)), y, z));
    return joint;
}

}  // namespace platform
