#include "platform/physics/CharacterJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace platform {
namespace {
// Limits softer than this fraction of the span start pushing back early.
constexpr float kLimitSoftness = 0.9f;
constexpr float kLimitBias = 0.3f;
}  // namespace

// The library's twist range is symmetric: the frames are turned about the
// twist axis to the middle of [lowTwistLimit, highTwistLimit].
std::unique_ptr<btTypedConstraint> CharacterJoint::MakeConstraint() {
    Quat frame = WorldFrameRotation(swingAxis);
    btTransform inOwn, inConnected;
    LocalFrames(frame, inOwn, inConnected);
    float low = std::min(lowTwistLimit, highTwistLimit), high = std::max(lowTwistLimit, highTwistLimit);
    btQuaternion middle(btVector3(1, 0, 0), glm::radians(0.5f * (low + high)));
    inConnected.setRotation(inConnected.getRotation() * middle);
    auto joint = MakeBetween<btConeTwistConstraint>(inOwn, inConnected);
    auto span = [](float degrees) { return glm::radians(std::clamp(std::abs(degrees), 0.5f, 177.0f)); };
    joint->setLimit(span(swing1Limit), span(swing2Limit), span(0.5f * (high - low)), kLimitSoftness, kLimitBias);
    return joint;
}

float CharacterJoint::SwingDegrees() const {
    const btTypedConstraint* c = Constraint();
    auto* cone = dynamic_cast<const btConeTwistConstraint*>(c);
    if (!cone) return 0;
    btVector3 a = (cone->getRigidBodyA().getWorldTransform() * cone->getAFrame()).getBasis().getColumn(0);
    btVector3 b = (cone->getRigidBodyB().getWorldTransform() * cone->getBFrame()).getBasis().getColumn(0);
    return glm::degrees(static_cast<float>(a.angle(b)));
}

float CharacterJoint::TwistDegrees() const {
    auto* cone = dynamic_cast<const btConeTwistConstraint*>(Constraint());
    return cone ? glm::degrees(static_cast<float>(cone->getTwistAngle())) : 0;
}

}  // namespace platform
