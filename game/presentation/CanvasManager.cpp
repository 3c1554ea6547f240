/*
 * Connects the menu and finish screens to the game flow: the button handlers pass start, next and
 * retry on to the game and level managers, and OpenFinishRect shows the result. OnCreate registers
 * the shared instance and brings up the main menu.
 */
#include "game/presentation/CanvasManager.h"

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {
constexpr float kFinishFadeSeconds = 2.0f;
}

void CanvasManager::Fields(FieldVisitor& v) {
    v("tapToPlayButton", tapToPlayButton);
    v("nextLevelButton", nextLevelButton);
    v("retryLevelButton", retryLevelButton);
    v("tutorialRect", tutorialRect);
    v("mainMenuRect", mainMenuRect);
    v("inGameRect", inGameRect);
    v("finishRect", finishRect);
    v("levelSliderImage", levelSliderImage);
    v("levelText", levelText);
    v("coinText", coinText);
    v("finishInfoText", finishInfoText);
}

void CanvasManager::OnCreate() {
    RegisterInstance(*this, instance);
    if (mainMenuRect) mainMenuRect->SetActive(true);
}

void CanvasManager::TapToPlayButtonClick() {
    if (tutorialRect) tutorialRect->SetActive(false);
    GameManager::instance->StartGame();
}

void CanvasManager::NextLevel() {
    // The level has to be raised before SetLevel; RestartGame calls SetLevel alone and so stays on
    // the current level.
    LevelManager::instance->IncreaseLevel();
    LevelManager::instance->SetLevel();
}

void CanvasManager::RestartGame() { LevelManager::instance->SetLevel(); }

// Shows exactly one of the retry and next buttons. The text, both buttons and both rects used here
// must be assigned beforehand.
void CanvasManager::OpenFinishRect(bool isSuccess) {
    finishInfoText->SetText(isSuccess ? "Congratulations" : "Fail");
    retryLevelButton->SetActive(!isSuccess);
    nextLevelButton->SetActive(isSuccess);
    inGameRect->SetActive(false);
    // Every finish screen fades in from clear: a fade of the last one still
    // running (next pressed early) would otherwise finish it at full opacity.
    if (auto* group = finishRect->GetComponent<UiGroup>()) {
        finishFade.Kill();
        group->SetAlpha(0);
        finishFade = Tween::Alpha(*group, 1.0f, kFinishFadeSeconds);
    }
    // Switched on last, when the alpha is already zero, so the old opacity does not flash up
    // before the fade.
    finishRect->SetActive(true);
}

}  // namespace game
