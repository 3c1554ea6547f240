/*
 * Turns a kit, a track path and a list of placements into scene objects. Build lays the road
 * first, because turn markers look up its segments, then copies each placement's template, fills
 * in its values and puts it on the road. At does the geometry for all of them: it maps a distance
 * and side offset to a world position and heading. Path and Length read the spline of the
 * LevelDisplay on the same object, so without one nothing is laid out.
 */
#include "game/track/TrackBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "game/enemies/EnemyDisplay.h"
#include "game/flow/LevelDisplay.h"
#include "game/track/GateDisplay.h"
#include "game/track/TrackKit.h"
#include "game/track/TurnDisplay.h"
#include "platform/core/Log.h"
#include "platform/nav/NavSurface.h"
#include "platform/path/SplinePath.h"
#include "platform/render/MeshRenderer.h"

namespace game {

void TrackBuilder::Fields(FieldVisitor& v) {
    v("kit", kit);
    v("width", width, FieldRange{1, 100});
    v("roadColor", roadColor);
    v("stripeColor", stripeColor);
    v("edgeColor", edgeColor);
    v("finish", finish);
    v("placements", placements);
    v("built", built);
}

void TrackBuilder::OnCreate() {
    if (!built) Build();
}

const SplinePath* TrackBuilder::Path() const {
    auto* display = Owner().GetComponent<LevelDisplay>();
    return display ? display->_spline.Get() : nullptr;
}

float TrackBuilder::Length() const {
    const SplinePath* path = Path();
    return path ? path->Length() : 0.0f;
}

TrackBuilder::Spot TrackBuilder::At(float distance, float side) const {
    const SplinePath* path = Path();
    if (!path) return {};
    float length = path->Length();
    // Inside the track, along equals distance. On a track of length 100, distance 103 gives the
    // end point moved 3 forward, and distance -2 the first point moved 2 back; this counts on a
    // tangent of unit length.
    float along = Clamp(distance, 0, length);
    Vec3 point = path->PointAt(along);
    Vec3 forward = path->TangentAt(along);
    point += forward * (distance - along);  // straight on past either end
    // Zero heading faces +z, where right is +x. A road running along +x has heading 90 and its
    // right is -z.
    float heading = std::atan2(forward.x, forward.z);
    Vec3 right(std::cos(heading), 0, -std::sin(heading));
    return {point + right * side, glm::degrees(heading)};
}

TrackBuilder::Spot TrackBuilder::FinishSpot() const {
    return At(Length() + (kit ? kit->finishPastEnd : 0.0f));
}

std::string TrackBuilder::PlacementName(size_t index) const {
    const std::string& kind = placements[index].kind;
    int number = 0;
    // Counts earlier placements of the same kind, so gate, group, gate become Gate0, Group0,
    // Gate1. The index must lie within placements.
    for (size_t i = 0; i < index; ++i) number += placements[i].kind == kind;
    std::string name = kind;
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name + std::to_string(number);
}

// Everything is made below an inactive holder and moved up to the level once
// it is in place, so that every hook (a walkable surface registering, a gate
// starting) sees the finished placement.
void TrackBuilder::Build() {
    // Set before the checks, so a level that lacks a kit or path also counts as built.
    built = true;
    if (!kit || !Path()) {
        Log::Warning("TrackBuilder on '" + Owner().Path() + "': no kit or no track path, nothing laid out");
        return;
    }
    const TrackKit& k = *kit;
    LayRoad(k);

    Scene& scene = Owner().GetScene();
    SceneObject* holder = scene.CreateObject("Building", &Owner());
    holder->SetActive(false);
    for (size_t i = 0; i < placements.size(); ++i) {
        const TrackPlacement& p = placements[i];
        const TrackKind* kind = k.Find(p.kind, p.size);
        // A skipped placement still counts in PlacementName, so the names of later ones keep
        // matching the list.
        if (!kind || !kind->template_) {
            Log::Warning("TrackBuilder on '" + Owner().Path() + "': placements[" + std::to_string(i) +
                         "] names no kind of the kit ('" + p.kind + "')");
            continue;
        }
        SceneObject* copy = scene.Copy(*kind->template_, holder);
        copy->SetName(PlacementName(i));
        // Values go in while the copy is inactive: a gate writes its health text from myHealth
        // when it starts.
        ApplyValues(p, *copy);
        if (auto* turn = copy->GetComponent<TurnDisplay>()) turn->nextPlatform = SegmentAfter(k, p.distance);
        Spot spot = At(p.distance, p.side);
        Place(*copy, spot);
        AlignWaitingEnemies(*copy, spot.heading);
    }
    if (finish) {
        SceneObject* copy = scene.Copy(*finish, holder);
        copy->SetName("Finish");
        Place(*copy, FinishSpot());
    }
    while (holder->transform.ChildCount() > 0) holder->transform.Children().front()->SetParent(&Owner(), true);
    scene.DestroyImmediate(*holder);
}

int TrackBuilder::RoadSegments(const TrackKit& k) const {
    // Written as a negated test so that NaN is turned away along with zero and negative lengths.
    if (!(k.segmentLength > 0)) return 0;
    // Rounded up so the road covers the whole stretch: a track of 50 with 14 past its end and
    // segments of 6 needs 64 / 6, so 11 segments. Working in double and capping at the int maximum
    // keeps the cast from overflowing.
    double count = std::ceil((static_cast<double>(Length()) + k.roadPastEnd) / k.segmentLength);
    return static_cast<int>(std::min(count, static_cast<double>(std::numeric_limits<int>::max())));
}

void TrackBuilder::Place(SceneObject& copy, Spot spot) {
    copy.transform.SetPosition(spot.position);
    copy.transform.SetEuler({0, spot.heading, 0});
}

void TrackBuilder::LayRoad(const TrackKit& k) {
    Scene& scene = Owner().GetScene();
    SceneObject* road = scene.CreateObject("Road", &Owner());
    road->SetActive(false);
    int count = RoadSegments(k);
    // Each segment reaches half the overlap beyond both of its ends: 6 + 1.2 = 7.2 long, 0.6 over
    // on either side.
    float span = k.segmentLength + k.segmentOverlap;
    for (int i = 0; i < count; ++i) {
        SceneObject* segment = scene.CreateObject("Segment" + std::to_string(i), road);
        // Segments are placed by their middle, so with length 6 they sit at 3, 9, 15 and so on.
        Spot spot = At((static_cast<float>(i) + 0.5f) * k.segmentLength);
        segment->transform.SetPosition(spot.position);
        segment->transform.SetEuler({0, spot.heading, 0});
        if (k.segmentTemplate) {
            SceneObject* surface = scene.Copy(*k.segmentTemplate, segment);
            surface->SetName("Surface");
            float lift = i % 2 ? k.layerStep : 0.0f;
            // Lowering the box by half its thickness puts its top face level with the segment's
            // origin; odd segments are then raised by layerStep.
            surface->transform.SetLocalPosition({0, -k.roadThickness * 0.5f + lift, 0});
            surface->transform.SetLocalScale({width, k.roadThickness, span});
            if (auto* mesh = surface->GetComponent<MeshRenderer>()) mesh->color = i % 2 ? roadColor : stripeColor;
            // The size is a share of the scaled box, not world units: width 9 and margin 0.2 give
            // 8.6 / 9, about 0.96. Margins that use up the whole width give 0.
            if (auto* walk = surface->GetComponent<NavSurface>())
                walk->size.x = width > 0 ? std::max(0.0f, (width - 2 * k.walkMargin) / width) : 0.0f;
        }
        if (k.edgeTemplate) {
            for (int s : {-1, 1}) {
                SceneObject* edge = scene.Copy(*k.edgeTemplate, segment);
                edge->SetName(s < 0 ? "EdgeLeft" : "EdgeRight");
                Vec3 scale = edge->transform.LocalScale();
                Vec3 at = edge->transform.LocalPosition();
                // Moves the edge out by half the road plus half its own width, so its inner face
                // meets the road's side: 9 and 0.3 give 4.65 either way.
                edge->transform.SetLocalPosition({s * (width + scale.x) * 0.5f, at.y, 0});
                edge->transform.SetLocalScale({scale.x, scale.y, span});
                if (auto* mesh = edge->GetComponent<MeshRenderer>()) mesh->color = edgeColor;
            }
        }
    }
    road->SetActive(true);
}

// The road segment that begins after `distance` (the last one past the end).
SceneObject* TrackBuilder::SegmentAfter(const TrackKit& k, float distance) const {
    SceneObject* road = Owner().Find("Road");
    if (!road || road->transform.ChildCount() == 0 || k.segmentLength <= 0) return nullptr;
    // With segments of 6, distance 13 gives index 2 + 1 = 3, the segment that starts at 18.
    // Negative distances are raised to 0 before the cast to an unsigned type.
    size_t index = static_cast<size_t>(std::max(0.0f, distance / k.segmentLength)) + 1;
    return road->transform.Child(std::min(index, road->transform.ChildCount() - 1));
}

// A waiting enemy wakes once the leader is level with it along the road:
// measured along x where the road runs more across than along z.
void TrackBuilder::AlignWaitingEnemies(SceneObject& copy, float heading) {
    float h = glm::radians(heading);
    // Absolute values make opposite directions count alike: headings 90 and 270 give true, 0 and
    // 180 give false.
    bool alongX = std::abs(std::sin(h)) > std::abs(std::cos(h));
    std::vector<EnemyDisplay*> enemies;
    copy.GetComponentsInChildren(enemies, true);
    for (EnemyDisplay* enemy : enemies)
        if (enemy->distanceAttack) enemy->directionX = alongX;
}

void TrackBuilder::ApplyValues(const TrackPlacement& p, SceneObject& copy) {
    // Unlike health, right is written in every case, so a false in the placement overrides the
    // template.
    if (auto* turn = copy.GetComponent<TurnDisplay>()) turn->right = p.right;
    if (p.health > 0) {
        std::vector<GateDisplay*> gates;
        copy.GetComponentsInChildren(gates, true);
        for (GateDisplay* gate : gates) gate->myHealth = p.health;
    }
}

}  // namespace game
