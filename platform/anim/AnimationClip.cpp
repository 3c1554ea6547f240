/*
 * Turns a clip's JSON into the flat arrays an animator samples as it plays. Load reads the bone
 * tracks, the hips offset and the events, reading on past a faulty entry, and hands out no clip if
 * there was a fault. PrepareSamples derives a denser key list from each track's authored
 * rotations, and Prepare then sorts the bones into moving and held ones. Both results go stale if
 * keys change afterwards, so a loaded clip is returned as const.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/ContentReader.h"
#include "platform/anim/RigDescription.h"

namespace platform {
namespace {

// Reads the key list at `path`; `readValue` reads one key's value.
template <class ReadValue>
bool ReadKeys(ContentReader& r, const nlohmann::json& keys, const std::string& path, float length,
              std::vector<float>& times, ReadValue readValue) {
    if (!keys.is_array() || keys.empty()) {
        r.Fault(path, "expected a non-empty array of keys");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string kp = ContentReader::Element(path, i);
        if (!r.IsObject(keys[i], kp)) {
            ok = false;
            // Reading goes on after a bad key so that one load reports the faults of the later
            // keys too.
            continue;
        }
        float t = 0;
        if (!r.Number(keys[i], kp, "time", t, true, 0, length)) {
            ok = false;
            continue;
        }
        // Equal times are refused as well. The comparison is with the last key accepted: in 0,
        // 0.5, 0.4, 0.6 only 0.4 is a fault.
        if (!times.empty() && t <= times.back()) {
            r.Fault(ContentReader::Member(kp, "time"), "expected key times in increasing order");
            ok = false;
            continue;
        }
        if (!readValue(keys[i], kp)) {
            ok = false;
            continue;
        }
        // The time is added only once readValue has stored its value, so times and values stay the
        // same length even when keys are skipped.
        times.push_back(t);
    }
    return ok;
}

}  // namespace

std::string AnimationClip::FileOf(const std::string& clipName) { return "animation/clips/" + clipName + ".json"; }

namespace {

// Keys of the spherical blend are added where two keys lie further apart
// than this (the angle between the quaternions, half the turn): the
// normalised straight blend of keys 10 degrees apart strays from the
// spherical one by under a hundredth of a degree of turn.
const float kMaxSampleAngle = glm::radians(10.0f);

}  // namespace

void AnimationClip::RotationTrack::PrepareSamples() {
    samples.clear();
    for (size_t i = 0; i < rotations.size(); ++i) {
        Quat to = rotations[i];
        if (!samples.empty()) {
            // A copy, not a reference: the push_back calls below may reallocate samples.
            const Quat from = samples.back().rotation;
            // q and -q are the same turn, but a straight blend between them would pass near zero.
            // Comparing with the last sample, itself perhaps negated, carries the sign along the
            // track.
            if (glm::dot(from, to) < 0) to = -to;
            // Rounding can push the dot product just above 1, where acos gives NaN.
            float angle = std::acos(std::min(1.0f, glm::dot(from, to)));
            // Keys a 90 degree turn apart have quaternions 45 degrees apart: ceil(4.5) gives 5
            // pieces, so 4 samples are added, at each fifth of the time between.
            int pieces = std::max(1, static_cast<int>(std::ceil(angle / kMaxSampleAngle)));
            for (int k = 1; k < pieces; ++k) {
                float f = static_cast<float>(k) / static_cast<float>(pieces);
                samples.push_back({times[i - 1] + (times[i] - times[i - 1]) * f, 0, glm::slerp(from, to, f)});
            }
        }
        samples.push_back({times[i], 0, to});
    }
    // The last sample keeps toNext at 0, so SampleRotation gets a blend of 0 there and never reads
    // past the end.
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        float span = samples[k + 1].time - samples[k].time;
        samples[k].toNext = span > 0 ? 1 / span : 0;
    }
}

bool AnimationClip::RotationTrack::Moves() const {
    for (const Quat& q : rotations)
        if (q != rotations.front()) return true;
    return false;
}

void AnimationClip::Prepare() {
    movingBones.clear();
    for (int b = 0; b < kHumanBoneCount; ++b) {
        const RotationTrack& track = bones[b];
        // The identity stands for rest. A bone without a track does not count as moving, so posing
        // takes this value and never samples the empty track.
        heldRotations[b] = track.rotations.empty() ? Quat(1, 0, 0, 0) : track.rotations.front();
        boneMoves[b] = track.Moves();
        if (boneMoves[b]) movingBones.push_back(b);
    }
}

Vec3 AnimationClip::SampleHipsOffset(float time, size_t& keySpan) const {
    const std::vector<float>& times = hipsOffset.times;
    if (times.empty()) return Vec3(0);
    FindKeySpan(times.size(), [&](size_t k) { return times[k]; }, time, keySpan);
    size_t i = keySpan;
    // Holds the first offset before the first key and the last offset from the last key on.
    // Between keys at 0 and 2, time 0.5 gives a blend of 0.25.
    if (i + 1 >= times.size() || time <= times[i]) return hipsOffset.offsets[i];
    float span = times[i + 1] - times[i];
    float blend = span > 0 ? (time - times[i]) / span : 0;
    return glm::mix(hipsOffset.offsets[i], hipsOffset.offsets[i + 1], blend);
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& file, std::vector<ContentFault>& faults) {
    ContentReader r(file, faults);
    nlohmann::json doc;
    if (!r.Load(doc) || !r.IsObject(doc, "")) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = file;
    // Read first because key and event times are checked against it; it must be above zero, as
    // looping playback takes the time modulo the length.
    if (!r.Number(doc, "", "length", clip->length, true, 0.01f, 600.0f)) return nullptr;

    if (const nlohmann::json* bones = r.Object(doc, "", "bones", true)) {
        for (auto it = bones->begin(); it != bones->end(); ++it) {
            std::string path = ContentReader::Member("/bones", it.key());
            HumanBone bone = ParseHumanBone(it.key());
            if (bone == HumanBone::Count) {
                r.Fault(path, "unknown bone '" + it.key() + "'");
                continue;
            }
            RotationTrack& track = clip->bones[static_cast<int>(bone)];
            ReadKeys(r, it.value(), path, clip->length, track.times,
                     [&](const nlohmann::json& key, const std::string& kp) {
                         Vec3 euler{0, 0, 0};
                         if (!r.Vector(key, kp, "euler", euler, true)) return false;
                         track.rotations.push_back(EulerDegrees(euler));
                         return true;
                     });
            // Works even after faulty keys, since times and rotations still match in length.
            track.PrepareSamples();
        }
    }
    if (doc.contains("hipsOffset"))
        ReadKeys(r, doc["hipsOffset"], "/hipsOffset", clip->length, clip->hipsOffset.times,
                 [&](const nlohmann::json& key, const std::string& kp) {
                     Vec3 offset{0, 0, 0};
                     if (!r.Vector(key, kp, "offset", offset, true)) return false;
                     clip->hipsOffset.offsets.push_back(offset);
                     return true;
                 });
    if (const nlohmann::json* events = r.Array(doc, "", "events", false)) {
        for (size_t i = 0; i < events->size(); ++i) {
            std::string path = ContentReader::Element("/events", i);
            if (!r.IsObject((*events)[i], path)) continue;
            ClipEvent event;
            bool ok = r.Number((*events)[i], path, "time", event.time, true, 0, clip->length);
            // The call stands before "&& ok" so that the operation is checked even when the time
            // was bad.
            ok = r.Text((*events)[i], path, "operation", event.operation, true) && ok;
            if (ok) clip->events.push_back(event);
        }
        // Unlike keys, events may be listed in any order; those at the same time keep their order
        // in the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    if (r.FaultCount() > 0) return nullptr;
    // Comes after all tracks are read, since it looks at every bone's rotations.
    clip->Prepare();
    return clip;
}

}  // namespace platform
