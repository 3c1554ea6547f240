#pragma once
// The versus-style screens: a start panel shown once per run of the
// application, a count-in that pretends to wait for an opponent and then
// counts down with a heavy haptic per count, and a winner panel with the
// winner's name and flag.
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class UiDropdown;
class UiImage;
class UiSlider;
class UiText;
}  // namespace platform

namespace game {

using namespace platform;

class IoCanvasManager : public Component {
    THRONG_COMPONENT(IoCanvasManager)
public:
    static inline Ref<IoCanvasManager> instance;
    std::vector<std::string> flagsImageList;
    std::vector<std::string> nickList;
    Ref<UiDropdown> countryDropDown;
    Ref<SceneObject> mainMenuRect;
    Ref<SceneObject> startRect;
    Ref<SceneObject> inGameRect;
    Ref<SceneObject> finishRect;
    Ref<SceneObject> tapToPlayButton;
    Ref<SceneObject> nextLevelButton;
    Ref<SceneObject> retryLevelButton;
    Ref<UiImage> winnerPlayerFlag;
    Ref<UiSlider> playerSlider;
    Ref<UiSlider> enemySlider;
    Ref<UiSlider> enemySlider02;
    Ref<UiSlider> sensivitySlider;
    Ref<UiText> levelText;
    Ref<UiText> coinText;
    Ref<UiText> nickInputFieldText;
    Ref<UiText> finishInfoText;
    Ref<UiText> waitText;
    Ref<UiText> sensivitySliderText;
    Ref<UiText> winnerName;
    bool nickWrited = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    void NextLevel();
    void RestartGame();
    void OpenFinishRect(bool isSuccess, const std::string& playerName, const UiImage& playerImage);
    // The winner panel after a won race: opened only while the versus panel
    // (inGameRect) is up, so a run started from the main menu never shows it.
    void OpenFinishRectAfterRace(const std::string& playerName, const UiImage& playerImage);
    Routine WaitingForOppenent();

private:
    Routine TimeCounter();
    void SetWaitText(const char* text);
};

}  // namespace game
