#pragma once
// A knee or elbow: the body turns about `axis` only, between minLimit and
// maxLimit degrees from its rest pose when useLimits is set.
#include "platform/physics/Joint.h"

namespace platform {

class HingeJoint : public Joint {
    THRONG_COMPONENT(HingeJoint)
public:
    bool useLimits = true;
    float minLimit = -90.0f;
    float maxLimit = 0.0f;

    void Fields(FieldVisitor& v) override {
        Joint::Fields(v);
        v("useLimits", useLimits);
        v("minLimit", minLimit);
        v("maxLimit", maxLimit);
    }
    // The current angle about the axis from the rest pose, in degrees.
    float AngleDegrees() const;

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint() override;
};

}  // namespace platform
