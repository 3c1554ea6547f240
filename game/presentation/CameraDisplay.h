#pragma once
// Moves the camera it sits on to one of four placement anchors with a smooth
// transition.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class CameraDisplay : public Component {
    THRONG_COMPONENT(CameraDisplay)
public:
    Ref<SceneObject> runnerCamPos;
    Ref<SceneObject> mazeCamPos;
    Ref<SceneObject> platformerCamPos;
    Ref<SceneObject> fpsCamPos;
    float cameraTransitionDelay = 0;

    void Fields(FieldVisitor& v) override;

    void GoToRunnerCamPos();
    void GoToMazePos() { GoToAnchor(mazeCamPos); }
    void GoToPlatformerCamPos() { GoToAnchor(platformerCamPos); }
    void GoToFpsCamPos() { GoToAnchor(fpsCamPos); }

private:
    void GoToAnchor(const Ref<SceneObject>& anchor);
};

}  // namespace game
