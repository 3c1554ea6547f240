#include "platform/physics/HingeJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace platform {

// The library's hinge turns about its frame's z axis: the frame is laid with
// z along `axis`.
std::unique_ptr<btTypedConstraint> HingeJoint::MakeConstraint() {
    Quat alongX = WorldFrameRotation(Vec3(0, 1, 0));
    Quat frame = alongX * glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));  // its z onto our x
    btTransform inOwn, inConnected;
    LocalFrames(frame, inOwn, inConnected);
    auto joint = MakeBetween<btHingeConstraint>(inOwn, inConnected);
    if (useLimits)
        joint->setLimit(glm::radians(std::min(minLimit, maxLimit)), glm::radians(std::max(minLimit, maxLimit)));
    return joint;
}

float HingeJoint::AngleDegrees() const {
    auto* hinge = dynamic_cast<btHingeConstraint*>(const_cast<btTypedConstraint*>(Constraint()));
    return hinge ? glm::degrees(static_cast<float>(hinge->getHingeAngle())) : 0;
}

}  // namespace platform
