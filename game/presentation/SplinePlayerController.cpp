/*
 * Turns the pointer's movement since the last held frame into a sideways offset on the
 * PathFollower of the same object. The offset accumulates over the frames of a drag and stays
 * where it is once the pointer is lifted.
 */
#include "game/presentation/SplinePlayerController.h"

#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/path/PathFollower.h"

namespace game {

namespace {
constexpr float kSideLimit = 5.0f;
}

void SplinePlayerController::Fields(FieldVisitor& v) {
    v("anmtr", anmtr);
    v("movementSpeed", movementSpeed);
    v("sensivity", sensivity);
    v("firstMousePosition", firstMousePosition);
    v("lastMousePosition", lastMousePosition);
    v("deltaMousePosition", deltaMousePosition);
    v("movementVector", movementVector);
}

void SplinePlayerController::OnFrame() {
    if (Input::GetPointerDown()) firstMousePosition = Input::PointerPosition();
    if (Input::GetPointer()) {
        lastMousePosition = Input::PointerPosition();
        deltaMousePosition = lastMousePosition - firstMousePosition;
        movementVector = sensivity * deltaMousePosition;
        // With sensivity at 0.01, a 120-pixel move adds 1.2 units; from 4.5 that would reach 5.7
        // and is held at 5. Vertical movement is dropped.
        if (auto* follower = Owner().GetComponent<PathFollower>())
            follower->offset = Vec2(Clamp(follower->offset.x + movementVector.x, -kSideLimit, kSideLimit), 0.0f);
        // Without this step the whole drag so far would be added again on every held frame.
        firstMousePosition = lastMousePosition;
    }
    if (Input::GetPointerUp()) lastMousePosition = Input::PointerPosition();
}

}  // namespace game
