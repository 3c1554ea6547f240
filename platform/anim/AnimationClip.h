#pragma once
// A keyframed clip: bone rotations (Euler degrees at times), an optional
// offset of the hips, and named events at clip times. Loaded from
// content/animation/clips/NAME.json; keys are kept as flat per-bone arrays so
// that sampling walks no maps and allocates nothing.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"

namespace platform {

struct ClipEvent {
    float time = 0;
    std::string operation;  // sent to the character's components
};

class AnimationClip {
public:
    struct RotationTrack {
        std::vector<float> times;
        std::vector<Quat> rotations;
    };
    struct OffsetTrack {
        std::vector<float> times;
        std::vector<Vec3> offsets;
    };

    std::string name;
    float length = 1;
    std::array<RotationTrack, kHumanBoneCount> bones;  // an empty track leaves the bone at rest
    OffsetTrack hipsOffset;
    std::vector<ClipEvent> events;  // by time

    // `time` already wrapped or clamped into [0, length].
    bool HasTrack(int bone) const { return !bones[bone].times.empty(); }
    Quat SampleRotation(int bone, float time) const;
    Vec3 SampleHipsOffset(float time) const;

    // "animation/clips/NAME.json" for a clip name.
    static std::string FileOf(const std::string& clipName);
    // Parses and checks a clip file; nullptr when it has faults.
    static std::shared_ptr<const AnimationClip> Load(const std::string& file, std::vector<ContentFault>& faults);
};

}  // namespace platform
