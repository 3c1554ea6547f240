#pragma once
// A rig description read from content (rigs/NAME.json): per bone its parent,
// its local position (and an optional rest rotation) and its body part shape.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"

namespace platform {

struct RigBone {
    HumanBone parent = HumanBone::Hips;
    Vec3 position{0, 0, 0};
    Quat rest{1, 0, 0, 0};  // local rotation of the unposed bone; clips rotate on top of it
    BoneShape shape;
};

struct RigDescription {
    std::array<RigBone, kHumanBoneCount> bones;

    // Parses and checks a description; nullptr when it has faults.
    static std::shared_ptr<const RigDescription> Load(const std::string& file, std::vector<ContentFault>& faults);
    // The cached description of `file`, loaded on first use; a faulty one is
    // logged once and read as nullptr from then on.
    static const RigDescription* Get(const std::string& file);
    // The standard hierarchy, used when no description is at hand.
    static HumanBone StandardParent(HumanBone bone);
};

// The bone of that name ("LeftUpperArm"), or HumanBone::Count.
HumanBone ParseHumanBone(const std::string& name);

}  // namespace platform
