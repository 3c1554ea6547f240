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
    // A key as sampling reads it. Between two authored keys that turn far
    // apart, keys of the spherical blend are added at load, close enough that
    // a straight blend of neighbours, normalised, stays within a hundredth of
    // a degree of it; each key lies on the near side of the one before.
    struct SampleKey {
        float time = 0;
        float toNext = 0;  // 1 / (time of the next key - time); 0 for the last
        Quat rotation{1, 0, 0, 0};
    };
    struct RotationTrack {
        std::vector<float> times;  // as authored
        std::vector<Quat> rotations;
        std::vector<SampleKey> samples;  // see PrepareSamples
        void PrepareSamples();
        // Some key differs from the first, so the bone turns as the clip plays.
        bool Moves() const;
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

    // Worked out at load by Prepare: the bones whose rotation changes as the
    // clip plays, in bone order, and the rotation every other bone holds
    // throughout (its one key, or rest for a bone without a track).
    std::vector<int> movingBones;
    std::array<bool, kHumanBoneCount> boneMoves{};
    std::array<Quat, kHumanBoneCount> heldRotations{};
    void Prepare();

    // `time` already wrapped or clamped into [0, length].
    bool Moves(int bone) const { return boneMoves[bone]; }
    // The bone's rotation at `time`, not normalised: up to 0.4 % short of
    // unit length between keys (a transform's rotation setter normalises).
    // `keySpan` is the key span the track was last sampled in (0 to start):
    // a later time searches on from there.
    Quat SampleRotation(int bone, float time, size_t& keySpan) const;
    Quat SampleRotation(int bone, float time) const {
        size_t keySpan = 0;
        return SampleRotation(bone, time, keySpan);
    }
    Vec3 SampleHipsOffset(float time, size_t& keySpan) const;

    // "animation/clips/NAME.json" for a clip name.
    static std::string FileOf(const std::string& clipName);
    // Parses and checks a clip file; nullptr when it has faults.
    static std::shared_ptr<const AnimationClip> Load(const std::string& file, std::vector<ContentFault>& faults);
};

// The span of keys holding `at`: `index` of its first key (the last key from
// its time on). `time(i)` reads key i's time. The search starts at
// `index` when that key comes before `at` (clips play forwards, so the
// span found last is usually the one), else at the first key; either way it
// finds the same span.
template <class TimeOf>
inline void FindKeySpan(size_t count, TimeOf time, float at, size_t& index) {
    if (count == 1 || at <= time(0)) {
        index = 0;
        return;
    }
    if (at >= time(count - 1)) {
        index = count - 1;
        return;
    }
    // Tracks hold a handful of keys: a linear walk beats a binary search.
    size_t i = index + 1 < count && time(index) < at ? index : 0;
    while (time(i + 1) < at) ++i;
    index = i;
}

// Sampled once per animated bone per frame, so inline.
inline Quat AnimationClip::SampleRotation(int bone, float time, size_t& keySpan) const {
    const std::vector<SampleKey>& keys = bones[bone].samples;
    FindKeySpan(keys.size(), [&](size_t k) { return keys[k].time; }, time, keySpan);
    const SampleKey& from = keys[keySpan];
    float blend = (time - from.time) * from.toNext;
    if (blend <= 0) return from.rotation;
    const Quat& to = keys[keySpan + 1].rotation;
    return Quat(from.rotation.w + (to.w - from.rotation.w) * blend, from.rotation.x + (to.x - from.rotation.x) * blend,
                from.rotation.y + (to.y - from.rotation.y) * blend, from.rotation.z + (to.z - from.rotation.z) * blend);
}

}  // namespace platform
