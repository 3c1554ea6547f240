#pragma once
// What levels build their roads from, kept in one template that every level
// names: the road segment and edge templates, how the road is laid, and the
// kinds of things a level may place on it.
#include <string>
#include <vector>

#include "game/track/TrackKind.h"
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class TrackKit : public Component {
    THRONG_COMPONENT(TrackKit)
public:
    Ref<SceneObject> segmentTemplate;  // a unit box: scaled to the road's width, thickness and segment length
    Ref<SceneObject> edgeTemplate;     // a kerb along each side; its own x scale is its width
    float segmentLength = 6;
    float segmentOverlap = 1.2f;       // neighbours overlap so that turns leave no gaps
    float roadThickness = 0.4f;        // the road's top face is the ground at y = 0
    float layerStep = 0.01f;           // every other segment this much higher, so overlaps never flicker
    float walkMargin = 0.2f;           // persons keep this far from each side of the road
    float roadPastEnd = 14;            // road laid straight on past the track's last point
    float finishPastEnd = 3;           // the finish stands this far past it
    std::vector<TrackKind> kinds;

    void Fields(FieldVisitor& v) override;

    // The kind a placement names: for kinds with sizes the one of that size.
    const TrackKind* Find(const std::string& kind, int size) const;
    bool Knows(const std::string& kind) const;
    // "3, 6, 9, 12": the sizes the kit has of a kind.
    std::string Sizes(const std::string& kind) const;
};

}  // namespace game
