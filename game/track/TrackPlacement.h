#pragma once
// One thing a level puts on its road: what it is, how far along the track,
// how far to the right of the road's middle (negative: to the left), and the
// few values that differ from thing to thing.
#include <string>

#include "platform/core/FieldVisitor.h"

namespace game {

struct TrackPlacement {
    std::string kind;     // a kind of the level's kit
    float distance = 0;   // along the track, from its first point
    float side = 0;       // to the right of the middle of the road
    int size = 0;         // groups: how many persons (picks the kit's template of that size)
    float health = 0;     // gates: starting health; 0 keeps the template's
    bool right = false;   // turn markers: the turn goes right

    void Fields(platform::FieldVisitor& v) {
        v("kind", kind);
        v("distance", distance, platform::FieldRange::NonNegative(1e6));
        v("side", side);
        v("size", size, platform::FieldRange::NonNegative(1000));
        v("health", health, platform::FieldRange::NonNegative(1e6));
        v("right", right);
    }
};

}  // namespace game
