#pragma once
// The overlay's controller: the four screens, the level label and progress
// bar; turns button presses into run and level operations and opens the
// finish screen when a run ends.
#include "platform/core/Scene.h"
#include "platform/tween/TweenHandle.h"

namespace platform {
class UiImage;
class UiText;
}

namespace game {

using namespace platform;

class CanvasManager : public Component {
    THRONG_COMPONENT(CanvasManager)
public:
    static inline Ref<CanvasManager> instance;
    Ref<SceneObject> tapToPlayButton;
    Ref<SceneObject> nextLevelButton;
    Ref<SceneObject> retryLevelButton;
    Ref<SceneObject> tutorialRect;
    Ref<SceneObject> mainMenuRect;
    Ref<SceneObject> inGameRect;
    Ref<SceneObject> finishRect;
    Ref<UiImage> levelSliderImage;
    Ref<UiText> levelText;
    Ref<UiText> coinText;
    Ref<UiText> finishInfoText;
    TweenHandle finishFade;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void TapToPlayButtonClick();
    void NextLevel();
    void RestartGame();
    void OpenFinishRect(bool isSuccess);
};

// The overlay's look as a data asset; nothing reads it.
struct CanvasTemplate {
    std::string name;
    std::string font;
    std::string mainManuBackground;
};

}  // namespace game
