#pragma once
// A smooth path through control points: a centripetal Catmull-Rom curve,
// which passes through every point without cusps or loops however unevenly
// the points are spaced. Queries go by distance along the path in world
// units; a table of samples maps distance to the curve and is rebuilt
// whenever the points or the object's world placement change.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class SplinePath : public Component {
    THRONG_COMPONENT(SplinePath)
public:
    // Control points in the object's local space, in path order.
    std::vector<Vec3> points;

    void Fields(FieldVisitor& v) override { v("points", points); }

    // Length in world units; 0 with fewer than two distinct points.
    float Length() const;
    // World point and unit direction of travel at `distance` from the first
    // point, clamped to the path. With one point: that point; with none: the
    // object's position and forward.
    Vec3 PointAt(float distance) const;
    Vec3 TangentAt(float distance) const;
    // The distance along the path of the path point nearest to `worldPoint`.
    float ClosestDistance(Vec3 worldPoint) const;

private:
    struct Sample {
        float distance;  // world units from the start
        int segment;
        float t;         // curve parameter within the segment, 0 to 1
        Vec3 world;
    };
    void Refresh() const;
    void Build() const;
    // Where `distance` falls: the segment and its curve parameter.
    void Locate(float distance, int& segment, float& t) const;
    Vec3 LocalPoint(int segment, float t) const;

    // Runtime cache, not fields.
    mutable std::vector<Vec3> builtPoints_;
    mutable Mat4 builtMatrix_{0.0f};
    mutable bool built_ = false;
    mutable std::vector<Vec3> knots_;  // distinct points with an end point mirrored on each side
    mutable std::vector<float> knotTimes_;
    mutable std::vector<Sample> samples_;
};

}  // namespace platform
