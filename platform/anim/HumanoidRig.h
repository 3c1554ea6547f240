#pragma once
// The standard humanoid bone set of a character, as child scene objects built
// from a rig description in content (content/rigs/NAME.json).
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/SceneObject.h"

namespace platform {

struct RigDescription;
class Animator;

enum class HumanBone {
    Hips, Spine, Chest, Head,
    LeftUpperArm, LeftLowerArm, RightUpperArm, RightLowerArm,
    LeftUpperLeg, LeftLowerLeg, RightUpperLeg, RightLowerLeg,
    Count
};
constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);
const char* HumanBoneName(HumanBone bone);

// A bone's body part: a capsule along the bone's local y axis, `length` long
// (end to end) and `radius` thick, centred at `center` in the bone's space.
// The renderer draws it and the ragdoll builder gives it a collider.
struct BoneShape {
    float length = 0.3f;
    float radius = 0.08f;
    Vec3 center{0, 0, 0};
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
    // The rig description in use (nullptr when `rig` is missing or faulty).
    const RigDescription* Description() const;
    // The animator on the same object once it has bound the rig, else
    // nullptr. Both live exactly as long as the object.
    Animator* Poser() const { return poser_; }

private:
    friend class Animator;
    Animator* poser_ = nullptr;
    // Runtime cache of the description for `rig`; the renderer asks for
    // shapes every frame, so the file is looked up once.
    mutable const RigDescription* description_ = nullptr;
    // Pooled, like the component itself: a character made during play takes
    // nothing from the heap to remember which rig it described.
    mutable std::basic_string<char, std::char_traits<char>, PoolAllocator<char>> describedRig_;
    mutable bool described_ = false;
};

}  // namespace platform
