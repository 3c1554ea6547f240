/*
 * Once per late frame, this looks up an active weapon unit of the chosen kind and a point to aim
 * at, then places the two ends of the aim line and has it redrawn. The unit found is remembered
 * between frames, so the pool's list is searched only when the remembered one is gone or inactive.
 * If the weapon or the target is missing, a line still shown is hidden once.
 */
#include "game/weapons/AimLineDriver.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/weapons/AimLineManager.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"

namespace game {

SceneObject* AimLineDriver::ActiveWeapon() {
    if (weapon && weapon->ActiveInHierarchy()) return weapon.Get();
    weapon = nullptr;
    if (!WeaponManager::instance) return nullptr;
    for (auto& candidate : WeaponManager::instance->weaponList) {
        if (!candidate || !candidate->ActiveInHierarchy()) continue;
        auto* display = candidate->GetComponent<WeaponDisplay>();
        if (display && display->myIndex == weaponIndex) {
            weapon = candidate;
            return weapon.Get();
        }
    }
    return nullptr;
}

bool AimLineDriver::FindTarget(Vec3 from, Vec3& target) const {
    LevelManager* levels = LevelManager::instance.Get();
    if (!levels) return false;
    // This doubles as the found flag: if it is still 1e30 after the loop, no living enemy was
    // seen, and the leader's spawn point is tried instead.
    float best = 1e30f;
    for (auto& enemy : levels->sceneEnemyList) {
        if (!enemy || !enemy->ActiveInHierarchy()) continue;
        if (auto* dead = enemy->GetComponent<DeadChecker>(); dead && dead->dead) continue;
        float d = Distance(from, enemy->transform.Position());
        if (d < best) {
            best = d;
            target = enemy->transform.Position();
        }
    }
    if (best < 1e30f) return true;
    SceneObject* leader = levels->player.Get();
    auto* display = leader ? leader->GetComponent<PlayerDisplay>() : nullptr;
    if (!display || !display->enemySpawnPosition) return false;
    target = display->enemySpawnPosition->transform.Position();
    return true;
}

void AimLineDriver::OnLateFrame() {
    AimLineManager* line = AimLineManager::instance.Get();
    if (!line || !line->startPoint || !line->endPoint) return;
    SceneObject* active = ActiveWeapon();
    Vec3 target;
    if (active && FindTarget(active->transform.Position(), target)) {
        // Both ends have to be placed before SetLine, which reads their positions to build the
        // curve.
        line->startPoint->transform.SetPosition(active->transform.Position() + Vec3(0, startHeight, 0));
        line->endPoint->transform.SetPosition(target);
        line->SetLine();
        shown = true;
    } else if (shown) {
        line->HideLine();
        shown = false;
    }
}

}  // namespace game
