/*
 * Edits a line's point list and turns its drawn part into world space, ignoring a SetPosition
 * index outside the list.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/core/SceneObject.h"

namespace platform {

void LineRenderer::SetPositionCount(int count) {
    positionCount = std::max(0, count);
    points.resize(positionCount);
}

void LineRenderer::SetPosition(int index, Vec3 point) {
    if (index >= 0 && index < static_cast<int>(points.size())) points[index] = point;
}

void LineRenderer::SetPositions(const std::vector<Vec3>& newPoints) {
    points = newPoints;
    positionCount = static_cast<int>(points.size());
}

void LineRenderer::WorldPoints(std::vector<Vec3>& out) const {
    out.clear();
    // The public fields can be set apart from each other, so the count is clamped to 0 and to the
    // points that exist.
    size_t n = std::min(points.size(), static_cast<size_t>(std::max(0, positionCount)));
    const Transform& t = Owner().transform;
    for (size_t i = 0; i < n; ++i) out.push_back(useWorldSpace ? points[i] : t.TransformPoint(points[i]));
}

}  // namespace platform
