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
    rects_.push_back(rect);
}

WalkableRegion::Point WalkableRegion::Nearest(Vec2 xz, float referenceHeight) const {
    Point best;
    best.xz = xz;
    best.height = referenceHeight;
    if (rects_.empty()) return best;

    float bestDistance = INFINITY;
    float bestHeightGap = INFINITY;
    for (const WalkableRect& r : rects_) {
        Vec2 d = xz - r.center;
        float lx = glm::dot(d, r.axisX), lz = glm::dot(d, r.axisZ);
        float cx = std::clamp(lx, -r.halfSize.x, r.halfSize.x);
        float cz = std::clamp(lz, -r.halfSize.y, r.halfSize.y);
        float distance = (lx - cx) * (lx - cx) + (lz - cz) * (lz - cz);
        float heightGap = std::abs(r.height - referenceHeight);
        bool better = distance < bestDistance || (distance == bestDistance && heightGap < bestHeightGap);
        if (!better) continue;
        bestDistance = distance;
        bestHeightGap = heightGap;
        best.height = r.height;
        best.inside = distance == 0;
        best.xz = best.inside ? xz : r.center + r.axisX * cx + r.axisZ * cz;
        if (best.inside && heightGap == 0) break;  // no later rectangle can do better
    }
    return best;
}

}  // namespace platform
