/*
 * Builds a character's bone objects from its rig description and answers questions about them.
 * Creation makes the objects once; shape and parent queries go to the cached description, which is
 * looked up again only when the `rig` name changes.
 */
#include "platform/anim/HumanoidRig.h"

#include "platform/anim/RigDescription.h"
#include "platform/core/Scene.h"

namespace platform {

void HumanoidRig::OnCreate() {
    // A copy of a built character arrives with its bones already remapped.
    if (!bones.empty()) return;
    const RigDescription* description = Description();
    if (!description) return;

    // Parents first: a bone's parent may be listed after it in the file.
    std::vector<SceneObject*> made(kHumanBoneCount, nullptr);
    Scene& scene = Owner().GetScene();
    // Takes itself as an argument because a lambda cannot name itself. The recursion ends because
    // a loaded description has every bone hanging under the hips.
    auto build = [&](auto& self, int b) -> SceneObject* {
        if (made[b]) return made[b];
        HumanBone bone = static_cast<HumanBone>(b);
        const RigBone& part = description->bones[b];
        SceneObject* parent = bone == HumanBone::Hips ? &Owner() : self(self, static_cast<int>(part.parent));
        SceneObject* object = scene.CreateObject(HumanBoneName(bone), parent);
        object->transform.SetLocalPosition(part.position);
        object->transform.SetLocalRotation(part.rest);
        made[b] = object;
        return object;
    };
    bones.resize(kHumanBoneCount);
    for (int b = 0; b < kHumanBoneCount; ++b) bones[b] = build(build, b);
}

SceneObject* HumanoidRig::Bone(HumanBone bone) const {
    size_t i = static_cast<size_t>(bone);
    return i < bones.size() ? bones[i].Get() : nullptr;
}

// The modulo keeps an out-of-range value inside the array: Count, 12, wraps to 0, the hips.
HumanBone HumanoidRig::Parent(HumanBone bone) const {
    if (const RigDescription* description = Description())
        return description->bones[static_cast<size_t>(bone) % kHumanBoneCount].parent;
    return RigDescription::StandardParent(bone);
}

BoneShape HumanoidRig::Shape(HumanBone bone) const {
    if (const RigDescription* description = Description())
        return description->bones[static_cast<size_t>(bone) % kHumanBoneCount].shape;
    return BoneShape{};
}

const RigDescription* HumanoidRig::Description() const {
    // `described_` is separate from the pointer so that a failed lookup, a null pointer, is
    // remembered too.
    if (!described_ || std::string_view(describedRig_) != rig) {
        description_ = RigDescription::Get(rig);
        describedRig_.assign(rig.begin(), rig.end());
        described_ = true;
    }
    return description_;
}

// False before the bones are built, when the list is empty.
bool HumanoidRig::HasAllBones() const {
    if (bones.size() != static_cast<size_t>(kHumanBoneCount)) return false;
    for (const auto& b : bones)
        if (!b) return false;
    return true;
}

}  // namespace platform
