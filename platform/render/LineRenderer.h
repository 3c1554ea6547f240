#pragma once
// A polyline drawn as a flat ribbon that faces the camera. Only the first
// positionCount points are drawn; in local space they follow the object.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Tintable.h"

namespace platform {

class LineRenderer : public Component, public Tintable {
    THRONG_COMPONENT(LineRenderer)
public:
    std::vector<Vec3> points;
    int positionCount = 0;
    float width = 0.1f;
    Color color{1, 1, 1, 1};
    bool useWorldSpace = true;

    void Fields(FieldVisitor& v) override {
        v("points", points);
        v("positionCount", positionCount);
        v("width", width);
        v("color", color);
        v("useWorldSpace", useWorldSpace);
    }

    // Grows or shrinks the point list with the count, like the drawing does.
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 point);
    void SetPositions(const std::vector<Vec3>& newPoints);
    // The drawn points in world space (at most positionCount, never more than
    // there are points).
    void WorldPoints(std::vector<Vec3>& out) const;

    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }
};

}  // namespace platform
