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
void CameraDisplay::GoToRunnerCamPos() {
    Owner().SetParent(runnerCamPos.Get(), true);
    Tween::Move(Owner(), runnerCamPos->transform.Position(), cameraTransitionDelay);
    Tween::LocalRotate(Owner(), {0, 0, 0}, cameraTransitionDelay);
}

// Ends on the anchor even if it moves meanwhile.
void CameraDisplay::GoToAnchor(const Ref<SceneObject>& anchor) {
    Owner().SetParent(anchor.Get(), true);
    Tween::LocalMove(Owner(), {0, 0, 0}, cameraTransitionDelay);
    Tween::LocalRotate(Owner(), {0, 0, 0}, cameraTransitionDelay);
}

}  // namespace game
