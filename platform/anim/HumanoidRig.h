#pragma once
// The standard humanoid bone set of a character, as child scene objects built
// from a rig description in content (content/rigs/NAME.json).
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"

namespace platform {

enum class HumanBone {
    Hips, Spine, Chest, Head,
    LeftUpperArm, LeftLowerArm, RightUpperArm, RightLowerArm,
    LeftUpperLeg, LeftLowerLeg, RightUpperLeg, RightLowerLeg,
    Count
};
constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);
const char* HumanBoneName(HumanBone bone);

// Size of a bone's body part, along the bone (length) and across (radius).
struct BoneShape {
    float length = 0.3f;
    float radius = 0.08f;
};

class HumanoidRig : public Component {
    THRONG_COMPONENT(HumanoidRig)
public:
    std::string rig = "rigs/humanoid.json";   // the rig description in content
    std::vector<Ref<SceneObject>> bones;      // by HumanBone, once built

    void Fields(FieldVisitor& v) override {
        v("rig", rig);
        v("bones", bones);
    }

    void OnCreate() override;  // builds the bones when there are none yet

    SceneObject* Bone(HumanBone bone) const;
    HumanBone Parent(HumanBone bone) const;  // Hips is its own parent
    BoneShape Shape(HumanBone bone) const;
    bool HasAllBones() const;
};

}  // namespace platform
