#pragma once
// The walkable region as the navigation system sees it in one step: the top
// faces of the active surfaces as rectangles in the ground plane (x, z), each
// turned about y and at its own height.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct WalkableRect {
    Vec2 center{0, 0};  // world x, z
    Vec2 axisX{1, 0};   // the rectangle's own x and z directions in the ground plane
    Vec2 axisZ{0, 1};
    Vec2 halfSize{0, 0};
    float height = 0;   // world y of the top face
    float reach = 0;    // from the centre to a corner: no point of it is farther
};

class WalkableRegion {
public:
    struct Point {
        Vec2 xz{0, 0};
        float height = 0;
        bool inside = false;  // the asked point was walkable already
    };

    void Clear() { rects_.clear(); }
    // A rectangle of world `center` (x, z), turned `yawRadians` about y.
    void AddBox(Vec2 center, float yawRadians, Vec2 halfSize, float height);
    bool Empty() const { return rects_.empty(); }

    // The walkable point nearest to `xz`: the point itself when it is walkable,
    // else its projection onto the nearest rectangle. Where rectangles overlap
    // at different heights, the one nearest `referenceHeight` wins. An empty
    // region returns the point unchanged, at `referenceHeight`.
    Point Nearest(Vec2 xz, float referenceHeight) const;
    // The same answer, found at once when `hint` names a rectangle that holds
    // `xz` at exactly `referenceHeight` (any such rectangle gives that answer);
    // `hint` is then left as the rectangle that gave it. Callers keep one hint
    // per moving point: from step to step a point mostly stays on its rectangle.
    Point Nearest(Vec2 xz, float referenceHeight, uint32_t& hint) const;

private:
    Point Search(Vec2 xz, float referenceHeight, uint32_t& winner) const;

    std::vector<WalkableRect> rects_;
};

}  // namespace platform
