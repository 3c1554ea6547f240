/*
 * Loads and validates rig files and maps bones to names and default parents. Load reads the bone
 * list entry by entry, filing each under its HumanBone index whatever the file's order, and
 * carries on after a fault so one load can report several. Checks on the whole rig follow: first
 * that no bone is missing, then that the parents lead to the hips. A rig with a fault is never
 * returned, which lets users follow parents without checks of their own.
 */
#include "platform/anim/RigDescription.h"

#include "platform/anim/ContentReader.h"

namespace platform {
namespace {

// Indexed by HumanBone, so the order must match the enum; it serves both naming and parsing.
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips",         "Spine",         "Chest",        "Head",          "LeftUpperArm", "LeftLowerArm",
    "RightUpperArm", "RightLowerArm", "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg"};

const HumanBone kStandardParents[kHumanBoneCount] = {
    HumanBone::Hips,         HumanBone::Hips,         HumanBone::Spine,        HumanBone::Chest,
    HumanBone::Chest,        HumanBone::LeftUpperArm, HumanBone::Chest,        HumanBone::RightUpperArm,
    HumanBone::Hips,         HumanBone::LeftUpperLeg, HumanBone::Hips,         HumanBone::RightUpperLeg};

void ReadShape(ContentReader& r, const nlohmann::json& bone, const std::string& path, BoneShape& shape) {
    const nlohmann::json* s = r.Object(bone, path, "shape", true);
    if (!s) return;
    std::string sp = ContentReader::Member(path, "shape");
    r.Number(*s, sp, "length", shape.length, true, 0.001f, 10.0f);
    r.Number(*s, sp, "radius", shape.radius, true, 0.001f, 5.0f);
    r.Vector(*s, sp, "center", shape.center, false);
}

// Every bone must reach the hips by its parents.
bool ReachesHips(const RigDescription& rig, int bone) {
    // With 12 bones a chain without a loop needs at most 11 hops, which 12 turns cover. A loop
    // such as Spine to Chest to Spine runs out of turns and fails.
    for (int steps = 0; steps < kHumanBoneCount; ++steps) {
        if (bone == static_cast<int>(HumanBone::Hips)) return true;
        bone = static_cast<int>(rig.bones[bone].parent);
    }
    return false;
}

}  // namespace

const char* HumanBoneName(HumanBone bone) {
    int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? kBoneNames[i] : "None";
}

HumanBone ParseHumanBone(const std::string& name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (name == kBoneNames[i]) return static_cast<HumanBone>(i);
    return HumanBone::Count;
}

HumanBone RigDescription::StandardParent(HumanBone bone) {
    int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? kStandardParents[i] : HumanBone::Hips;
}

std::shared_ptr<const RigDescription> RigDescription::Load(const std::string& file,
                                                           std::vector<ContentFault>& faults) {
    ContentReader r(file, faults);
    nlohmann::json doc;
    if (!r.Load(doc) || !r.IsObject(doc, "")) return nullptr;
    const nlohmann::json* list = r.Array(doc, "", "bones", true);
    if (!list) return nullptr;

    auto rig = std::make_shared<RigDescription>();
    std::array<bool, kHumanBoneCount> seen{};
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& entry = (*list)[i];
        std::string path = ContentReader::Element("/bones", i);
        if (!r.IsObject(entry, path)) continue;
        std::string name;
        if (!r.Text(entry, path, "bone", name, true)) continue;
        HumanBone bone = ParseHumanBone(name);
        if (bone == HumanBone::Count) {
            r.Fault(ContentReader::Member(path, "bone"), "unknown bone '" + name + "'; expected one of Hips, Spine, "
                                                         "Chest, Head, Left/Right Upper/Lower Arm/Leg");
            continue;
        }
        int b = static_cast<int>(bone);
        if (seen[b]) {
            r.Fault(ContentReader::Member(path, "bone"), "bone '" + name + "' is described twice");
            continue;
        }
        // Marked before the remaining members are read, so a bone with a bad position is not also
        // reported as missing.
        seen[b] = true;
        RigBone& out = rig->bones[b];
        std::string parent;
        if (bone == HumanBone::Hips) {
            if (entry.contains("parent"))
                r.Fault(ContentReader::Member(path, "parent"), "the hips hang under the character; expected no parent");
            out.parent = HumanBone::Hips;
        } else if (r.Text(entry, path, "parent", parent, true)) {
            out.parent = ParseHumanBone(parent);
            // A bone may not be its own parent. The hips stand in so that the stored parent stays
            // a valid index.
            if (out.parent == HumanBone::Count || out.parent == bone) {
                r.Fault(ContentReader::Member(path, "parent"), "unknown parent bone '" + parent + "'");
                out.parent = HumanBone::Hips;
            }
        }
        r.Vector(entry, path, "position", out.position, true);
        Vec3 rest{0, 0, 0};
        // An absent rest also returns true, so the zero angles are converted in that case.
        if (r.Vector(entry, path, "rest", rest, false)) out.rest = EulerDegrees(rest);
        ReadShape(r, entry, path, out.shape);
    }
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (!seen[b]) r.Fault("/bones", std::string("missing bone '") + kBoneNames[b] + "'");
    // Parents are followed only when all else passed; before that, some may be mere defaults. The
    // count is tested once, so every detached bone is reported.
    if (r.FaultCount() == 0)
        for (int b = 0; b < kHumanBoneCount; ++b)
            if (!ReachesHips(*rig, b))
                r.Fault("/bones", std::string("bone '") + kBoneNames[b] + "' does not hang under the hips");
    if (r.FaultCount() > 0) return nullptr;
    return rig;
}

const RigDescription* RigDescription::Get(const std::string& file) {
    // The raw pointer outlives this temporary shared_ptr because LoadShared's static cache keeps
    // the asset.
    return LoadShared<RigDescription>(file, "Rig", file).get();
}

}  // namespace platform
