#pragma once
// Rides its object along a SplinePath: `distance` grows by `followSpeed`
// world units of path length per second while `follow` is on and the
// component is enabled, and the object is placed at that distance, shifted by
// `offset` (x across the track, y up) and facing along the path with world up.
// At the path's end it stays there. Turning `follow` off or disabling the
// component leaves the object where it is and lets others move it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/path/SplinePath.h"

namespace platform {

class PathFollower : public Component {
    THRONG_COMPONENT(PathFollower)
public:
    float followSpeed = 0;   // world units per second along the path
    bool follow = true;
    Ref<SplinePath> path;
    Vec2 offset{0.0f};       // x across the path, y up, in the path's frame
    float distance = 0;      // travelled along the path

    void Fields(FieldVisitor& v) override {
        v("followSpeed", followSpeed);
        v("follow", follow);
        v("path", path);
        v("offset", offset);
        v("distance", distance);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // Assigns a path; the object goes to its start when next stepped.
    // Writing `path` directly does the same.
    void SetPath(SplinePath* newPath);
    // `distance` over the path's length, 0 to 1; 0 without a path.
    float Progress() const;

    // One frame of travel (the PathSystem calls it).
    void Step(float dt);

private:
    void Place(const SplinePath& spline);

    Object* steppedPath_ = nullptr;  // the path seen at the last step
    bool stepped_ = false;
};

}  // namespace platform
