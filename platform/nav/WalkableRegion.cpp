#include "platform/nav/WalkableRegion.h"

#include <algorithm>
#include <cmath>

namespace platform {

void WalkableRegion::AddBox(Vec2 center, float yawRadians, Vec2 halfSize, float height) {
    WalkableRect rect;
    rect.center = center;
    // Yaw turns +z towards +x, as the transform's rotation about y does.
    float s = std::sin(yawRadians), c = std::cos(yawRadians);
    rect.axisX = Vec2(c, -s);
    rect.axisZ = Vec2(s, c);
    rect.halfSize = glm::abs(halfSize);
    rect.height = height;
    rect.reach = glm::length(rect.halfSize);
    rects_.push_back(rect);
}

namespace {

// Room for rounding when a rectangle is passed over as surely farther than
// the best so far: far more than a float's error in a distance, far less
// than any gap that matters.
constexpr float kSurelyFartherShare = 1e-3f;
constexpr float kSurelyFartherSquare = 1e-6f;

// The point of `r` nearest `xz`, in the rectangle's own axes, and the squared
// distance to it (0 inside).
float GapTo(const WalkableRect& r, Vec2 xz, float& cx, float& cz) {
    Vec2 d = xz - r.center;
    float lx = glm::dot(d, r.axisX), lz = glm::dot(d, r.axisZ);
    cx = std::clamp(lx, -r.halfSize.x, r.halfSize.x);
    cz = std::clamp(lz, -r.halfSize.y, r.halfSize.y);
    return (lx - cx) * (lx - cx) + (lz - cz) * (lz - cz);
}

}  // namespace

WalkableRegion::Point WalkableRegion::Nearest(Vec2 xz, float referenceHeight) const {
    uint32_t winner = 0;
    return Search(xz, referenceHeight, winner);
}

WalkableRegion::Point WalkableRegion::Nearest(Vec2 xz, float referenceHeight, uint32_t& hint) const {
    if (hint < rects_.size()) {
        const WalkableRect& r = rects_[hint];
        float cx, cz;
        // Inside a rectangle at the very height asked: the search would stop
        // at the first such rectangle, and every one gives this answer.
        if (r.height == referenceHeight && GapTo(r, xz, cx, cz) == 0) return Point{xz, referenceHeight, true};
    }
    return Search(xz, referenceHeight, hint);
}

WalkableRegion::Point WalkableRegion::Search(Vec2 xz, float referenceHeight, uint32_t& winner) const {
    Point best;
    best.xz = xz;
    best.height = referenceHeight;
    if (rects_.empty()) return best;

    // The rectangle that held the point last (the winner passed in) is
    // mostly the nearest again: its distance bounds the answer from the
    // start, so the far ones are passed over before a near one is met.
    // The search still measures in order, so the answer is as without it.
    float bound = INFINITY;  // the square root of a distance the answer is no farther than
    if (winner < rects_.size()) {
        float cx, cz;
        bound = std::sqrt(GapTo(rects_[winner], xz, cx, cz));
    }
    float bestDistance = INFINITY;
    float bestHeightGap = INFINITY;
    for (uint32_t k = 0; k < rects_.size(); ++k) {
        const WalkableRect& r = rects_[k];
        // A rectangle whose every point lies beyond the best distance so far
        // cannot do better: passed over on its centre's distance alone. Most
        // of a track is far from any one agent.
        const Vec2 fromCenter = xz - r.center;
        const float clear = r.reach + bound;
        if (glm::dot(fromCenter, fromCenter) > clear * clear * (1 + kSurelyFartherShare) + kSurelyFartherSquare)
            continue;
        float cx, cz;
        float distance = GapTo(r, xz, cx, cz);
        float heightGap = std::abs(r.height - referenceHeight);
        bool better = distance < bestDistance || (distance == bestDistance && heightGap < bestHeightGap);
        if (!better) continue;
        bestDistance = distance;
        bound = std::min(bound, std::sqrt(distance));
        bestHeightGap = heightGap;
        winner = k;
        best.height = r.height;
        best.inside = distance == 0;
        best.xz = best.inside ? xz : r.center + r.axisX * cx + r.axisZ * cz;
        if (best.inside && heightGap == 0) break;  // no later rectangle can do better
    }
    return best;
}

}  // namespace platform
