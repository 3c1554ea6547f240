/*
 * Opens and closes a run through one flag, isGameRunning, which persons read in their own loops to
 * walk or stop. StartGame expects LevelManager to have spawned the level, because it sets that
 * level's camera turning and its leader moving. Both endings send the analytics event by which
 * RunTracker closes its run, lower the flag and open the finish panel.
 */
#include "game/flow/GameManager.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/CameraDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "game/weapons/WeaponManager.h"
#include "platform/core/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceSettings.h"
#include "platform/services/FollowCameraRig.h"

namespace game {

void GameManager::Fields(FieldVisitor& v) {
    v("gameType", gameType, {GameType::Runner, GameType::Maze, GameType::Platformer});
    v("cameraDisplay", cameraDisplay);
    v("isGameRunning", isGameRunning);
    v("player", player);
}

void GameManager::OnCreate() {
    RegisterInstance(*this, instance);
    DeviceSettings::SetTargetFrameRate(DeviceSettings::kUncapped);
    DeviceSettings::SetSleepTimeout(DeviceSettings::kNeverSleep);
}

void GameManager::StartGame() {
    LevelManager& levels = *LevelManager::instance;
    Log::Write("<color=#5fe769><b>Game is started!</b> </color>");
    Analytics::LevelStarted(levels.level);
    // Raised before the leader moves: a person's OpenMovement loop quits as soon as it finds the
    // flag down.
    isGameRunning = true;
    // SetLevel left the turn speed at 0.
    if (levels._camera) levels._camera->SetTurnSpeed(levels.cameraTurnSpeed);
    StartRoutine(*this, WeaponManager::instance->ButtonChecker());
    // No leader when the level or player template was missing: nothing to move.
    if (!levels.player) return;
    if (auto* leader = levels.player->GetComponent<PlayerDisplay>()) leader->StartMovement();
}

void GameManager::LevelComplete() {
    Analytics::LevelCompleted(LevelManager::instance->level);
    isGameRunning = false;
    CanvasManager::instance->OpenFinishRect(true);
}

void GameManager::LevelFail() {
    Analytics::LevelFailed(LevelManager::instance->level);
    isGameRunning = false;
    CanvasManager::instance->OpenFinishRect(false);
}

// Sends no event and opens no panel, so RunTracker still counts the run as under way.
void GameManager::FinishTheGame() { isGameRunning = false; }

}  // namespace game
