#pragma once
// A shoulder or hip: the body twists about `axis` between lowTwistLimit and
// highTwistLimit and swings away from it up to swing1Limit (about swingAxis)
// and swing2Limit (about the third axis). Limits in degrees.
#include "platform/physics/Joint.h"

class btConeTwistConstraint;

namespace platform {

class CharacterJoint : public Joint {
    THRONG_COMPONENT(CharacterJoint)
public:
    Vec3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20.0f;
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;

    void Fields(FieldVisitor& v) override {
        Joint::Fields(v);
        v("swingAxis", swingAxis);
        v("lowTwistLimit", lowTwistLimit);
        v("highTwistLimit", highTwistLimit);
        v("swing1Limit", swing1Limit);
        v("swing2Limit", swing2Limit);
    }

    // How far the body has swung away from the twist axis, and twisted away
    // from the middle of the twist range, now, in degrees.
    float SwingDegrees() const;
    float TwistDegrees() const;

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint() override;
    bool Refit(btTypedConstraint& constraint) override;

private:
    // The constraint's frames in each body's space from the placement now.
    void RestFrames(btTransform& inOwn, btTransform& inConnected) const;
    void SetLimits(btConeTwistConstraint& joint) const;
};

}  // namespace platform
