/*
 * Waits one second and ends, leaving the settings as they are.
 */
#include "game/flow/RunnerSetupManager.h"

namespace game {

Routine RunnerSetupManager::TranslationSpeedCalculation() { co_await Wait(1.0); }

}  // namespace game
