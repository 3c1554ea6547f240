#include "game/weapons/AimLineDriver.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/weapons/AimLineManager.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"

namespace game {

SceneObject* AimLineDriver::ActiveWeapon() const {
    if (!WeaponManager::instance) return nullptr;
    for (auto& weapon : WeaponManager::instance->weaponList) {
        if (!weapon || !weapon->ActiveInHierarchy()) continue;
        auto* display = weapon->GetComponent<WeaponDisplay>();
        if (display && display->myIndex == weaponIndex) return weapon.Get();
    }
    return nullptr;
}

bool AimLineDriver::FindTarget(Vec3 from, Vec3& target) const {
    LevelManager* levels = LevelManager::instance.Get();
    if (!levels) return false;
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
    SceneObject* weapon = ActiveWeapon();
    Vec3 target;
    if (weapon && FindTarget(weapon->transform.Position(), target)) {
        line->startPoint->transform.SetPosition(weapon->transform.Position() + Vec3(0, startHeight, 0));
        line->endPoint->transform.SetPosition(target);
        line->SetLine();
        shown = true;
    } else if (shown) {
        line->HideLine();
        shown = false;
    }
}

}  // namespace game
