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
            continue;
        }
        float t = 0;
        if (!r.Number(keys[i], kp, "time", t, true, 0, length)) {
            ok = false;
            continue;
        }
        if (!times.empty() && t <= times.back()) {
            r.Fault(ContentReader::Member(kp, "time"), "expected key times in increasing order");
            ok = false;
            continue;
        }
        if (!readValue(keys[i], kp)) {
            ok = false;
            continue;
        }
        times.push_back(t);
    }
    return ok;
}

}  // namespace

std::string AnimationClip::FileOf(const std::string& clipName) { return "animation/clips/" + clipName + ".json"; }

// The same steps as the library's spherical blend, with what depends only on
// the two keys taken out: sampling gives exactly the library's result.
void AnimationClip::RotationTrack::PrepareSpans() {
    spans.clear();
    for (size_t i = 0; i + 1 < rotations.size(); ++i) {
        Span span;
        span.to = rotations[i + 1];
        float cosTheta = glm::dot(rotations[i], span.to);
        if (cosTheta < 0) {
            span.to = -span.to;
            cosTheta = -cosTheta;
        }
        span.linear = cosTheta > 1.0f - glm::epsilon<float>();
        if (!span.linear) {
            span.angle = std::acos(cosTheta);
            span.sinAngle = std::sin(span.angle);
        }
        spans.push_back(span);
    }
}

Vec3 AnimationClip::SampleHipsOffset(float time) const {
    if (hipsOffset.times.empty()) return Vec3(0);
    size_t i;
    float blend;
    FindKeySpan(hipsOffset.times, time, i, blend);
    if (blend <= 0) return hipsOffset.offsets[i];
    return glm::mix(hipsOffset.offsets[i], hipsOffset.offsets[i + 1], blend);
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& file, std::vector<ContentFault>& faults) {
    ContentReader r(file, faults);
    nlohmann::json doc;
    if (!r.Load(doc) || !r.IsObject(doc, "")) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = file;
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
            track.PrepareSpans();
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
            ok = r.Text((*events)[i], path, "operation", event.operation, true) && ok;
            if (ok) clip->events.push_back(event);
        }
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    if (r.FaultCount() > 0) return nullptr;
    return clip;
}

}  // namespace platform
