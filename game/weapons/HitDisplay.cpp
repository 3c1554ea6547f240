/*
 * Passes whatever enters its volume to the shared contact kill, and starts a switch-off routine at
 * every activation.
 */
#include "game/weapons/HitDisplay.h"

#include "game/weapons/ContactKill.h"
#include "platform/physics/Collider.h"

namespace game {

namespace {
constexpr double kBulletLifeSeconds = 2.0;
}

void HitDisplay::OnEnable() { StartRoutine(*this, Disable()); }

Routine HitDisplay::Disable() {
    // Ends the routine at once, so other volumes stay on.
    if (!bullet) co_return;
    co_await Wait(kBulletLifeSeconds);
    Owner().SetActive(false);
}

void HitDisplay::OnTriggerEnter(Collider& other) { KillOnContact(other.Owner()); }

}  // namespace game
