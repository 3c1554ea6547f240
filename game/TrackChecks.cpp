/*
 * Checks levels built from a TrackBuilder and the TrackKit it draws on, turning each problem into
 * a ContentFault with a readable message. Two checks are registered: one looks at kits alone, the
 * other visits each builder and runs the placement, overlap and group checks on it. CheckBuilder
 * first makes sure that the kit and the path exist, because the later steps dereference the kit
 * and measure along the path. Faults are appended to one shared list and BuilderFaults works out
 * where each points, so one run can report many problems.
 */
#include "game/TrackChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/player/PersonDisplay.h"
#include "game/track/FinishPlatform.h"
#include "game/track/TrackBuilder.h"
#include "game/track/TrackKit.h"
#include "platform/content/ContentChecks.h"
#include "platform/content/ContentLibrary.h"
#include "platform/path/SplinePath.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"

namespace game {

namespace {

using Faults = std::vector<ContentFault>;

// Room for rounding when a thing's edge meets the road's.
constexpr float kTolerance = 1e-3f;

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(value * 10) / 10);
    return text;
}

// Faults at a field of one TrackBuilder: its JSON path when the builder is
// written in the file itself, else the object's place and the field's name.
class BuilderFaults {
public:
    // Leaves fields_ empty, which selects the fallback wording, when the object has no source or
    // comes from a template.
    BuilderFaults(const ContentLibrary& library, const SceneObject& object, const TrackBuilder& builder, Faults& out)
        : library_(library), object_(object), out_(out) {
        const ContentSource* source = library.Source(object);
        if (!source || !source->templateFile.empty()) return;
        // The builder is found by address, and its index in Components() is used as its index in
        // the file's "components" array, so the two orders must agree. A builder that is the third
        // component gets a path ending in components/2/fields.
        const auto& components = object.Components();
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == &builder)
                fields_ = JsonPointer(JsonPointer(JsonPointer(source->path, "components"), i), "fields");
        file_ = source->file;
    }

    void Add(const std::string& field, const std::string& message) {
        if (fields_.empty()) {
            out_.push_back(library_.FaultAt(object_, "TrackBuilder." + field + ": " + message));
            return;
        }
        out_.push_back({file_, fields_ + "/" + field, message});
    }
    // Writes the placement in the style of the location in use. For placement 3 and field "side"
    // the fallback reads TrackBuilder.placements[3].side, while the JSON path ends in
    // placements/3/side.
    void AddAt(size_t placement, const std::string& field, const std::string& message) {
        if (fields_.empty()) {
            Add("placements[" + std::to_string(placement) + "]." + field, message);
            return;
        }
        Add("placements/" + std::to_string(placement) + "/" + field, message);
    }

private:
    // Held by reference, so an instance must not outlive the library, object and list it was built
    // from.
    const ContentLibrary& library_;
    const SceneObject& object_;
    Faults& out_;
    std::string file_;
    std::string fields_;
};

bool HasFinishPlatform(const SceneObject& finish) {
    std::vector<FinishPlatform*> platforms;
    finish.GetComponentsInChildren(platforms, true);
    return !platforms.empty();
}

// An unknown kind or size ends the check, since without a kit entry there is no half width to
// measure with. Distance and side are judged independently, so one placement can get both faults.
void CheckPlacement(const TrackBuilder& builder, const TrackKit& kit, size_t i, float length, BuilderFaults& faults) {
    const TrackPlacement& p = builder.placements[i];
    if (!kit.Knows(p.kind)) {
        std::string kinds;
        // A kind may have several entries, one per size, but is listed once. Searching with the
        // quotes included keeps 'gate' from being taken as already listed because 'gates' is.
        for (const TrackKind& k : kit.kinds)
            if (kinds.find("'" + k.kind + "'") == std::string::npos) kinds += (kinds.empty() ? "'" : ", '") + k.kind + "'";
        faults.AddAt(i, "kind", "the track kit has no kind '" + p.kind + "' (it has " + kinds + ")");
        return;
    }
    const TrackKind* kind = kit.Find(p.kind, p.size);
    if (!kind) {
        faults.AddAt(i, "size", "the track kit has no " + p.kind + " of " + std::to_string(p.size) + " (sizes " +
                                    kit.Sizes(p.kind) + ")");
        return;
    }
    if (p.distance > length + kTolerance)
        faults.AddAt(i, "distance", "the " + p.kind + " at " + Number(p.distance) + " is past the track's end at " +
                                        Number(length));
    // The absolute value treats both sides of the road alike. With side -2 and half width 1.5 the
    // reach is 3.5: a road 6 wide ends at 3, so that is a fault, while a road 7 wide just holds
    // it.
    float reach = std::abs(p.side) + kind->halfWidth;
    if (reach > builder.width * 0.5f + kTolerance)
        faults.AddAt(i, "side", "the " + p.kind + " at side " + Number(p.side) + " is off the road: it reaches " +
                                    Number(reach) + " from the middle, past the road's edge at " + Number(builder.width * 0.5f));
}

// Things that span the road (gates) stand apart by their lengths: the leader
// stops at each one in turn.
void CheckOverlaps(const TrackBuilder& builder, const TrackKit& kit, BuilderFaults& faults) {
    // Keeps the placement's index, because sorting by distance loses the file order that faults
    // must refer to.
    struct Span {
        size_t index;
        float distance;
        float length;
    };
    std::vector<Span> spans;
    for (size_t i = 0; i < builder.placements.size(); ++i) {
        const TrackPlacement& p = builder.placements[i];
        // Placements the kit cannot resolve are skipped here; CheckPlacement has already reported
        // them.
        const TrackKind* kind = kit.Find(p.kind, p.size);
        if (kind && kind->spansRoad) spans.push_back({i, p.distance, kind->length});
    }
    // Sorting lets each span be compared with the one just before it on the track. The stable sort
    // keeps file order at equal distances, so the fault then lands on the later placement.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.distance < b.distance; });
    for (size_t j = 1; j < spans.size(); ++j) {
        const Span& a = spans[j - 1];
        const Span& b = spans[j];
        // Distances are taken as the middles of the things, hence half of each length. Lengths 4
        // and 2 need 3 between them, so placements at 10 and 12.5 overlap.
        float need = (a.length + b.length) * 0.5f;
        if (b.distance - a.distance < need - kTolerance) {
            const std::string& what = builder.placements[b.index].kind;
            const std::string& other = builder.placements[a.index].kind;
            faults.AddAt(b.index, "distance", "the " + what + " at " + Number(b.distance) + " overlaps the " + other +
                                                  " at " + Number(a.distance) + " (placements/" +
                                                  std::to_string(a.index) + "): they need " + Number(need) +
                                                  " between them");
        }
    }
}

// A group as it stands on the road, across (x) and along (z) from the road's
// middle at the start: its volume and its persons' feet.
struct GroupOnRoad {
    size_t index;
    Vec3 boxCenter;
    Vec3 boxHalf;
    std::vector<Vec3> persons;
    // The largest capsule radius among the persons, used for all of them; zero if none has a
    // capsule.
    float personRadius = 0;
};

// Returns false when the template is missing or has no BoxCollider on its root object, and the
// group then takes no part in the comparison.
bool GroupLayout(const TrackPlacement& p, const TrackKind& kind, size_t index, GroupOnRoad& out) {
    const SceneObject* group = kind.template_.Get();
    if (!group) return false;
    auto* box = group->GetComponent<BoxCollider>();
    if (!box) return false;
    Vec3 at{p.side, 0, p.distance};
    out = {index, at + box->center, box->size * 0.5f, {}, 0};
    std::vector<PersonDisplay*> persons;
    group->GetComponentsInChildren(persons, true);
    for (PersonDisplay* person : persons) {
        Vec3 local{0};
        // Sums local positions from the person up to, but not including, the group's root.
        // Rotation and scale do not enter the sum. A person at x 1 under a holder at z 2, in a
        // group at side -1 and distance 20, stands at x 0, z 22.
        for (const SceneObject* o = &person->Owner(); o && o != group; o = o->Parent()) local += o->transform.LocalPosition();
        out.persons.push_back(at + local);
        if (auto* capsule = person->Owner().GetComponent<CapsuleCollider>())
            out.personRadius = std::max(out.personRadius, capsule->radius);
    }
    return true;
}

bool TouchesVolume(const GroupOnRoad& persons, const GroupOnRoad& volume) {
    for (const Vec3& at : persons.persons)
        if (std::abs(at.x - volume.boxCenter.x) <= volume.boxHalf.x + persons.personRadius &&
            std::abs(at.z - volume.boxCenter.z) <= volume.boxHalf.z + persons.personRadius)
            return true;
    return false;
}

// A person touching a group's volume releases that group, idle or not: two
// groups set so close that one's persons stand in the other's volume release
// each other as the level loads, and persons released before the run never
// follow the leader. Measured as if the road ran straight between them.
void CheckGroupsApart(const TrackBuilder& builder, const TrackKit& kit, BuilderFaults& faults) {
    std::vector<GroupOnRoad> groups;
    for (size_t i = 0; i < builder.placements.size(); ++i) {
        const TrackPlacement& p = builder.placements[i];
        const TrackKind* kind = p.kind == "group" ? kit.Find(p.kind, p.size) : nullptr;
        GroupOnRoad group;
        if (kind && GroupLayout(p, *kind, i, group)) groups.push_back(std::move(group));
    }
    // Visits each pair once and puts the fault on the placement later in the file, naming the
    // earlier one in the message.
    for (size_t j = 0; j < groups.size(); ++j)
        for (size_t i = 0; i < j; ++i) {
            // Both directions are needed, since one group's persons can reach a volume whose own
            // persons stand well clear of the first group's box.
            if (!TouchesVolume(groups[i], groups[j]) && !TouchesVolume(groups[j], groups[i])) continue;
            const TrackPlacement& a = builder.placements[groups[i].index];
            const TrackPlacement& b = builder.placements[groups[j].index];
            faults.AddAt(groups[j].index, "side",
                         "the group at " + Number(b.distance) + " side " + Number(b.side) + " and the group at " +
                             Number(a.distance) + " side " + Number(a.side) + " (placements/" +
                             std::to_string(groups[i].index) +
                             ") stand so close that one's persons touch the other's volume: they would "
                             "release each other as the level loads; set them further apart");
        }
}

// A missing kit or path ends the check, while a bad finish is reported and the rest still runs.
void CheckBuilder(const ContentLibrary& library, const SceneObject& object, const TrackBuilder& builder,
                  Faults& out) {
    BuilderFaults faults(library, object, builder, out);
    if (!builder.kit) {
        faults.Add("kit", "a level needs the track kit ({\"template\": \"templates/track_kit\"})");
        return;
    }
    if (!builder.finish || !HasFinishPlatform(*builder.finish))
        faults.Add("finish", "a level needs a finish: a template with a FinishPlatform");
    if (!builder.Path()) return;  // the level's own check names the missing path
    // Tests the pointer again because a missing finish does not return above. A position of
    // exactly 0 is a fault too.
    if (builder.finish && builder.FinishSpot().position.z <= 0)
        faults.Add("finish", "the finish platform must stand at a positive z; the track ends at z " +
                                 Number(builder.At(builder.Length()).position.z));
    float length = builder.Length();
    // This fault goes to the path's owner, not the builder, because the path sets the length. A
    // count equal to the maximum passes.
    int segments = builder.RoadSegments(*builder.kit);
    if (segments > TrackBuilder::kMaxRoadSegments)
        out.push_back(library.FaultAt(builder.Path()->Owner(),
                                      "the track is " + Number(length) + " long: the kit would lay " +
                                          std::to_string(segments) + " road segments, more than a level's " +
                                          std::to_string(TrackBuilder::kMaxRoadSegments)));
    for (size_t i = 0; i < builder.placements.size(); ++i) CheckPlacement(builder, *builder.kit, i, length, faults);
    CheckOverlaps(builder, *builder.kit, faults);
    CheckGroupsApart(builder, *builder.kit, faults);
}

void CheckTrackBuilders(const ContentLibrary& library, Faults& faults) {
    library.ForEachObject([&](const SceneObject& o) {
        if (auto* builder = o.GetComponent<TrackBuilder>()) CheckBuilder(library, o, *builder, faults);
    });
}

// Objects without a kit are passed over. The segment template and each kind are tested separately,
// so one kit can yield several faults.
void CheckKits(const ContentLibrary& library, Faults& faults) {
    library.ForEachObject([&](const SceneObject& o) {
        auto* kit = o.GetComponent<TrackKit>();
        if (!kit) return;
        if (!kit->segmentTemplate) faults.push_back(library.FaultAt(o, "TrackKit.segmentTemplate needs the road segment template"));
        for (size_t i = 0; i < kit->kinds.size(); ++i)
            if (!kit->kinds[i].template_)
                faults.push_back(library.FaultAt(o, "TrackKit.kinds[" + std::to_string(i) + "] ('" + kit->kinds[i].kind +
                                                        "') needs a template"));
    });
}

}  // namespace

void RegisterTrackChecks() {
    ContentChecks::Add("game.track_kits", CheckKits);
    ContentChecks::Add("game.track_builders", CheckTrackBuilders);
}

}  // namespace game
