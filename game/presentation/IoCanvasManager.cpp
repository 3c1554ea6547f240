/*
 * Drives the versus screens: the start panel, the waiting text with its countdown, and the winner
 * panel. WaitingForOppenent is a routine that animates the text for a random number of passes,
 * then awaits TimeCounter and finally hides the text. The winner panel replaces the in-game panel,
 * and that panel's active flag decides whether a finished race may open it. Panel, label and
 * button references are checked before use, so a screen may leave some of them unset.
 */
#include "game/presentation/IoCanvasManager.h"

#include <string>

#include "game/flow/GameManager.h"
#include "platform/core/Random.h"
#include "platform/services/Haptics.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiDropdown.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {
constexpr float kWinnerFadeSeconds = 2.0f;
constexpr double kDotSeconds = 0.3;
constexpr double kCountSeconds = 0.5;
}  // namespace

void IoCanvasManager::Fields(FieldVisitor& v) {
    v("flagsImageList", flagsImageList);
    v("nickList", nickList);
    v("countryDropDown", countryDropDown);
    v("mainMenuRect", mainMenuRect);
    v("startRect", startRect);
    v("inGameRect", inGameRect);
    v("finishRect", finishRect);
    v("tapToPlayButton", tapToPlayButton);
    v("nextLevelButton", nextLevelButton);
    v("retryLevelButton", retryLevelButton);
    v("winnerPlayerFlag", winnerPlayerFlag);
    v("playerSlider", playerSlider);
    v("enemySlider", enemySlider);
    v("enemySlider02", enemySlider02);
    v("sensivitySlider", sensivitySlider);
    v("levelText", levelText);
    v("coinText", coinText);
    v("nickInputFieldText", nickInputFieldText);
    v("finishInfoText", finishInfoText);
    v("waitText", waitText);
    v("sensivitySliderText", sensivitySliderText);
    v("winnerName", winnerName);
    v("nickWrited", nickWrited);
}

// The scene has no loads of other scenes: the one instance lives as long as
// the scene, which is the application's run.
void IoCanvasManager::OnCreate() { RegisterInstance(*this, instance); }

void IoCanvasManager::OnStart() {
    if (nickWrited) return;
    if (startRect) startRect->SetActive(true);
    nickWrited = true;
}

// Both buttons start the game the same way, and GameManager::instance must be set by the time
// either is pressed.
void IoCanvasManager::NextLevel() { GameManager::instance->StartGame(); }

void IoCanvasManager::RestartGame() { GameManager::instance->StartGame(); }

// The success flag is ignored: the panel announces a winner and offers the next level, not a
// retry, whichever value is passed.
void IoCanvasManager::OpenFinishRect(bool, const std::string& playerName, const UiImage& playerImage) {
    if (retryLevelButton) retryLevelButton->SetActive(false);
    if (nextLevelButton) nextLevelButton->SetActive(true);
    if (finishInfoText) finishInfoText->SetText("Winner");
    if (winnerName) winnerName->SetText(playerName);
    if (winnerPlayerFlag) winnerPlayerFlag->SetPicture(playerImage.picture);
    if (inGameRect) inGameRect->SetActive(false);
    // Texts, buttons and the in-game panel are already updated here, so a missing finish panel
    // only skips the fade and the showing.
    if (!finishRect) return;
    if (auto* group = finishRect->GetComponent<UiGroup>()) Tween::Alpha(*group, 1.0f, kWinnerFadeSeconds);
    finishRect->SetActive(true);
}

void IoCanvasManager::OpenFinishRectAfterRace(const std::string& playerName, const UiImage& playerImage) {
    // OpenFinishRect switches inGameRect off, so a second call for the same race finds it inactive
    // and does nothing.
    if (inGameRect && inGameRect->ActiveSelf()) OpenFinishRect(true, playerName, playerImage);
}

void IoCanvasManager::SetWaitText(const char* text) {
    if (waitText) waitText->SetText(text);
}

Routine IoCanvasManager::WaitingForOppenent() {
    int counter = 0;
    for (;;) {
        // The bound is drawn afresh before every pass.
        int bound = Random::Range(1, 5);
        // The draw starts at 1, so the first check, with counter at 0, cannot end the loop and at
        // least one pass is shown. After one pass only a draw of 1 ends it; each further pass
        // makes ending likelier. A pass lasts about 0.9 seconds, three waits of 0.3.
        if (counter >= bound) break;
        co_await NextFixedStep();
        SetWaitText("Waiting For Oppenent.");
        co_await Wait(kDotSeconds);
        SetWaitText("Waiting For Oppenent..");
        co_await Wait(kDotSeconds);
        SetWaitText("Waiting For Oppenent...");
        co_await Wait(kDotSeconds);
        ++counter;
    }
    co_await TimeCounter();
    // Keeps the "GO !" set at the end of TimeCounter on screen for half a second before its object
    // is switched off.
    co_await Wait(0.5);
    if (waitText) waitText->Owner().SetActive(false);
}

Routine IoCanvasManager::TimeCounter() {
    for (int count = 3; count >= 1; --count) {
        if (waitText) waitText->SetText(std::to_string(count));
        Haptics::HeavyImpact();
        co_await Wait(kCountSeconds);
    }
    // Adds to the wait after "1", so that count stays up for a full second: 3 at 0 s, 2 at 0.5 s,
    // 1 at 1.0 s and "GO !" at 2.0 s.
    co_await Wait(0.5);
    SetWaitText("GO !");
    Haptics::HeavyImpact();
}

}  // namespace game
