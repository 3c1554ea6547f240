#pragma once
// Lays a level out from what its designer wrote: road segments with their
// edges along the level's track path, and every placement put on the road at
// its distance and side offset, turned with the road, the finish past the
// end. It builds when the level's copy is created, so the laid-out objects
// are ordinary children of the level (copied, started, dumped and destroyed
// with it); a copy of a level that is built already is not built again.
#include <string>
#include <vector>

#include "game/track/TrackPlacement.h"
#include "platform/core/Scene.h"

namespace platform {
class SplinePath;
}

namespace game {

using namespace platform;
class TrackKit;
struct TrackKind;

class TrackBuilder : public Component {
    THRONG_COMPONENT(TrackBuilder)
public:
    Ref<TrackKit> kit;
    float width = 9;
    Color roadColor{0.93f, 0.91f, 0.86f, 1};
    Color stripeColor{0.78f, 0.74f, 0.66f, 1};  // every other segment
    Color edgeColor{0.35f, 0.35f, 0.42f, 1};
    Ref<SceneObject> finish;
    std::vector<TrackPlacement> placements;
    bool built = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    // A point on the road: world position and heading (degrees about y).
    struct Spot {
        Vec3 position{0, 0, 0};
        float heading = 0;
    };
    // The level's track path (its LevelDisplay's), or nullptr.
    const SplinePath* Path() const;
    float Length() const;
    // `side` units to the right of the road's middle at `distance`; past
    // either end the road goes straight on.
    Spot At(float distance, float side = 0) const;
    Spot FinishSpot() const;
    // Road segments the kit lays along the track and past its end. Each is a
    // few objects, so a level may lay at most kMaxRoadSegments.
    int RoadSegments(const TrackKit& k) const;
    static constexpr int kMaxRoadSegments = 2000;
    // "Gate2": the name of the i-th placement, numbered within its kind.
    std::string PlacementName(size_t index) const;

    void Build();

private:
    void LayRoad(const TrackKit& k);
    static void Place(SceneObject& copy, Spot spot);
    static void ApplyValues(const TrackPlacement& p, SceneObject& copy);
    SceneObject* SegmentAfter(const TrackKit& k, float distance) const;
    static void AlignWaitingEnemies(SceneObject& copy, float heading);
};

}  // namespace game
