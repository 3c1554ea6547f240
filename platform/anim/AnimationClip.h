#pragma once
// A keyframed clip: bone rotations (Euler degrees at times), an optional
// offset of the hips, and named events at clip times. Loaded from
// content/animation/clips/NAME.json; keys are kept as flat per-bone arrays so
// that sampling walks no maps and allocates nothing.
#include <array>
#include <cmath>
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
    // A span between two keys, worked out once at load: the second key on
    // the near side of the first and the angle between them, so that sampling
    // interpolates spherically without an inverse cosine each time.
    struct Span {
        Quat to{1, 0, 0, 0};
        float angle = 0;
        float sinAngle = 0;
        bool linear = false;  // keys so close that a straight blend is exact enough
    };
    struct RotationTrack {
        std::vector<float> times;
        std::vector<Quat> rotations;
        std::vector<Span> spans;  // one fewer than the keys; see PrepareSpans
        void PrepareSpans();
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

// The key span holding `time`: index of its first key and the blend towards
// the next one.
inline void FindKeySpan(const std::vector<float>& times, float time, size_t& index, float& blend) {
    if (times.size() == 1 || time <= times.front()) {
        index = 0;
        blend = 0;
        return;
    }
    if (time >= times.back()) {
        index = times.size() - 1;
        blend = 0;
        return;
    }
    // Tracks hold a handful of keys: a linear walk beats a binary search.
    size_t i = 0;
    while (times[i + 1] < time) ++i;
    float span = times[i + 1] - times[i];
    index = i;
    blend = span > 0 ? (time - times[i]) / span : 0;
}

// Sampled once per animated bone per frame, so inline.
inline Quat AnimationClip::SampleRotation(int bone, float time) const {
    const RotationTrack& track = bones[bone];
    size_t i;
    float blend;
    FindKeySpan(track.times, time, i, blend);
    if (blend <= 0) return track.rotations[i];
    const Quat& from = track.rotations[i];
    if (track.spans.size() + 1 != track.rotations.size()) return glm::slerp(from, track.rotations[i + 1], blend);
    const Span& span = track.spans[i];
    if (span.linear)
        return Quat(glm::mix(from.w, span.to.w, blend), glm::mix(from.x, span.to.x, blend),
                    glm::mix(from.y, span.to.y, blend), glm::mix(from.z, span.to.z, blend));
    return (std::sin((1.0f - blend) * span.angle) * from + std::sin(blend * span.angle) * span.to) / span.sinAngle;
}

}  // namespace platform
