/*
 * Freezes and releases the scene for two separate reasons: a pause with the panel, marked by
 * isPaused, and a loss of focus outside a run, marked by heldForFocus_. Pause and Resume both
 * clear the hold, and FocusLost does nothing while paused, so these methods never leave both flags
 * set.
 */
#include "game/presentation/PauseMenu.h"

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/presentation/CanvasManager.h"
#include "platform/services/Analytics.h"

namespace game {

void PauseMenu::Fields(FieldVisitor& v) {
    v("pauseRect", pauseRect);
    v("isPaused", isPaused);
}

void PauseMenu::OnCreate() { RegisterInstance(*this, instance); }

void PauseMenu::Pause() {
    isPaused = true;
    heldForFocus_ = false;
    Owner().GetScene().SetPaused(true);
    if (pauseRect) pauseRect->SetActive(true);
}

void PauseMenu::Resume() {
    isPaused = false;
    heldForFocus_ = false;
    Owner().GetScene().SetPaused(false);
    if (pauseRect) pauseRect->SetActive(false);
}

void PauseMenu::Retry() {
    // Comes before the check below, so the panel closes and the scene runs again even when there
    // is no run to retry.
    Resume();
    if (!GameManager::instance || !GameManager::instance->isGameRunning) return;
    GameManager::instance->FinishTheGame();
    Analytics::LevelFailed(LevelManager::instance->level);
    CanvasManager::instance->RestartGame();
}

void PauseMenu::FocusLost() {
    PauseMenu* menu = instance.Get();
    if (!menu || menu->isPaused) return;
    if (GameManager::instance && GameManager::instance->isGameRunning) {
        menu->Pause();
        return;
    }
    menu->heldForFocus_ = true;
    menu->Owner().GetScene().SetPaused(true);
}

void PauseMenu::FocusGained() {
    PauseMenu* menu = instance.Get();
    // A pause made by FocusLost during a run leaves heldForFocus_ false, so returning focus does
    // not end it; that takes Resume.
    if (!menu || !menu->heldForFocus_) return;
    menu->heldForFocus_ = false;
    menu->Owner().GetScene().SetPaused(false);
}

}  // namespace game
