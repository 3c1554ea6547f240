#include "platform/physics/CharacterJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace platform {
namespace {
// A limit pushes back only at its span. A softer one (pushing back from a
// fraction of the span on) lets a limb that rests against it rock in that
// band for ever: a lizard lying on its bent legs never came to rest.
constexpr float kLimitSoftness = 1.0f;
constexpr float kLimitBias = 0.3f;
}  // namespace

// The library's twist range is symmetric: the frames are turned about the
// twist axis to the middle of [lowTwistLimit, highTwistLimit].
void CharacterJoint::RestFrames(btTransform& inOwn, btTransform& inConnected) const {
    LocalFrames(WorldFrameRotation(swingAxis), inOwn, inConnected);
    float low = std::min(lowTwistLimit, highTwistLimit), high = std::max(lowTwistLimit, highTwistLimit);
    btQuaternion middle(btVector3(1, 0, 0), glm::radians(0.5f * (low + high)));
    inConnected.setRotation(inConnected.getRotation() * middle);
}

void CharacterJoint::SetLimits(btConeTwistConstraint& joint) const {
    float low = std::min(lowTwistLimit, highTwistLimit), high = std::max(lowTwistLimit, highTwistLimit);
    auto span = [](float degrees) { return glm::radians(std::clamp(std::abs(degrees), 0.5f, 177.0f)); };
    joint.setLimit(span(swing1Limit), span(swing2Limit), span(0.5f * (high - low)), kLimitSoftness, kLimitBias);
}

std::unique_ptr<btTypedConstraint> CharacterJoint::MakeConstraint() {
    btTransform inOwn, inConnected;
    RestFrames(inOwn, inConnected);
    auto joint = MakeBetween<btConeTwistConstraint>(inOwn, inConnected);
    SetLimits(*joint);
    return joint;
}

bool CharacterJoint::Refit(btTypedConstraint& constraint) {
    if (constraint.getConstraintType() != CONETWIST_CONSTRAINT_TYPE) return false;
    auto* joint = static_cast<btConeTwistConstraint*>(&constraint);
    if (!ConnectedBody() || &joint->getRigidBodyB() != ConnectedBody()) return false;
    btTransform inOwn, inConnected;
    RestFrames(inOwn, inConnected);
    joint->setFrames(inOwn, inConnected);
    SetLimits(*joint);
    return true;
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
