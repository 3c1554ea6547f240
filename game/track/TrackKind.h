#pragma once
// One kind of thing a level can place on its road, as its kit lists it: the
// name levels use, the template copied, and the room it takes on the road.
#include <string>

#include "platform/core/FieldVisitor.h"
#include "platform/core/SceneObject.h"

namespace game {

struct TrackKind {
    std::string kind;                 // "gate", "group", "trap", ...
    int size = 0;                     // groups: persons in this template; 0 for kinds without sizes
    platform::Ref<platform::SceneObject> template_;
    float length = 1;                 // along the road
    float halfWidth = 0.5f;           // across the road, either side of its centre
    bool spansRoad = false;           // blocks the whole road (gates): two may not overlap

    void Fields(platform::FieldVisitor& v) {
        v("kind", kind);
        v("size", size);
        v("template", template_);
        v("length", length);
        v("halfWidth", halfWidth);
        v("spansRoad", spansRoad);
    }
};

}  // namespace game
