#pragma once
// Free steering for a figure riding a path follower: a horizontal drag
// shifts the figure sideways off its path, at most 5 units to either side.
#include "platform/core/Scene.h"

namespace platform {
class Animator;
class PathFollower;
}  // namespace platform

namespace game {

using namespace platform;

class SplinePlayerController : public Component {
    THRONG_COMPONENT(SplinePlayerController)
public:
    Ref<Animator> anmtr;
    float movementSpeed = 0;
    float sensivity = 0.01f;
    Vec2 firstMousePosition{0, 0};
    Vec2 lastMousePosition{0, 0};
    Vec2 deltaMousePosition{0, 0};
    Vec2 movementVector{0, 0};

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;
};

}  // namespace game
