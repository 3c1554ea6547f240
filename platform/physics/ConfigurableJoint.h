#pragma once
// A joint that holds the two bodies together at the anchor and limits the
// turn about each of its three axes on its own: about `axis` (x) between
// lowAngularXLimit and highAngularXLimit, about `secondaryAxis` (y) within
// ±angularYLimit and about the third (z) within ±angularZLimit. Degrees.
#include "platform/physics/Joint.h"

namespace platform {

class ConfigurableJoint : public Joint {
    THRONG_COMPONENT(ConfigurableJoint)
public:
    Vec3 secondaryAxis{0, 1, 0};
    float lowAngularXLimit = -20.0f;
    float highAngularXLimit = 20.0f;
    float angularYLimit = 30.0f;
    float angularZLimit = 30.0f;

    void Fields(FieldVisitor& v) override {
        Joint::Fields(v);
        v("secondaryAxis", secondaryAxis);
        v("lowAngularXLimit", lowAngularXLimit);
        v("highAngularXLimit", highAngularXLimit);
        v("angularYLimit", angularYLimit);
        v("angularZLimit", angularZLimit);
    }

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint() override;
};

}  // namespace platform
