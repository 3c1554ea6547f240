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
