#include "game/presentation/CameraDisplay.h"

#include "platform/tween/Tween.h"

namespace game {

void CameraDisplay::Fields(FieldVisitor& v) {
    v("runnerCamPos", runnerCamPos);
    v("mazeCamPos", mazeCamPos);
    v("platformerCamPos", platformerCamPos);
    v("fpsCamPos", fpsCamPos);
    v("cameraTransitionDelay", cameraTransitionDelay);
}

// Ends where the anchor stood when the transition began.
// An unset anchor leaves the camera where it is rather than flying it to the
// world origin.
void CameraDisplay::GoToRunnerCamPos() {
    if (!runnerCamPos) return;
    Owner().SetParent(runnerCamPos.Get(), true);
    Tween::Move(Owner(), runnerCamPos->transform.Position(), cameraTransitionDelay);
    Tween::LocalRotate(Owner(), {0, 0, 0}, cameraTransitionDelay);
}

// Ends on the anchor even if it moves meanwhile.
void CameraDisplay::GoToAnchor(const Ref<SceneObject>& anchor) {
    if (!anchor) return;
    Owner().SetParent(anchor.Get(), true);
    Tween::LocalMove(Owner(), {0, 0, 0}, cameraTransitionDelay);
    Tween::LocalRotate(Owner(), {0, 0, 0}, cameraTransitionDelay);
}

}  // namespace game
