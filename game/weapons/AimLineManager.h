#pragma once
// A curved aim line from a start point over a raised peak to an end point:
// a line through the points of a quadratic curve, with a small sphere marker
// on each of the first points. The scene moves the three points and calls
// SetLine and HideLine.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class LineRenderer;
class Rigidbody;
}  // namespace platform

namespace game {

using namespace platform;

class AimLineManager : public Component {
    THRONG_COMPONENT(AimLineManager)
public:
    static inline Ref<AimLineManager> instance;
    Ref<SceneObject> startPoint;
    Ref<SceneObject> peakPoint;
    Ref<SceneObject> endPoint;
    Ref<SceneObject> target;
    Ref<LineRenderer> _lineRenderer;
    float vertexCount = 0;
    float point2YPosition = 0;
    std::vector<Vec3> pointList;
    Ref<SceneObject> sphereTemplate;
    std::vector<Ref<SceneObject>> sphereList;
    float gravity = 0;
    float flightTime = 0;
    float height = 0;
    Vec3 initialVelocity{0, 0, 0};
    Ref<Rigidbody> _rigidBody;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    void SetLine();
    void HideLine();
    void ResetEndPoint() {}
};

}  // namespace game
