/*
 * Sets up the weapons of a level once its copy starts. StartAction first writes an opening piece
 * count into the pooled weapons, waits briefly, then points WeaponManager and its two call buttons
 * at the weapons the level chose. It relies on LevelManager::Spawn having filled weaponList before
 * it copies the level.
 */
#include "game/flow/LevelDisplay.h"

#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/path/SplinePath.h"

namespace game {

void LevelDisplay::Fields(FieldVisitor& v) {
    v("firstOpenIndex", firstOpenIndex, FieldRange::NonNegative());
    v("secondOpenIndex", secondOpenIndex, FieldRange::NonNegative());
    v("enemySpawnMinDelay", enemySpawnMinDelay, FieldRange::NonNegative());
    v("enemySpawnMaxDelay", enemySpawnMaxDelay, FieldRange::NonNegative());
    v("_spline", _spline);
    v("openEnemyCount", openEnemyCount, FieldRange{-1, kMaxWaveSize});  // -1 keeps the leader's
}

void LevelDisplay::OnStart() { StartRoutine(*this, StartAction()); }

Routine LevelDisplay::StartAction() {
    WeaponManager& weapons = *WeaponManager::instance;
    for (auto& unit : weapons.weaponList) {
        if (!unit) continue;
        // The fraction is dropped: 10 pieces with a decreaseValue of 4 open 2. decreaseValue must
        // not be 0.
        if (auto* display = unit->GetComponent<WeaponDisplay>())
            display->openCount = static_cast<int>(display->pieceList.size()) / weapons.decreaseValue;
    }
    co_await Wait(0.2);

    weapons.firstOpenIndex = firstOpenIndex;
    weapons.secondOpenIndex = secondOpenIndex;
    ButtonDisplay* first = weapons.buttonList[0]->GetComponent<ButtonDisplay>();
    ButtonDisplay* second = weapons.buttonList[1]->GetComponent<ButtonDisplay>();
    first->myIndex = firstOpenIndex;
    second->myIndex = secondOpenIndex;
    // Image and rect come from the weapon's template, not from a pooled copy. The index is cast to
    // size_t, so a negative one would become huge.
    auto* firstWeapon = weapons.weaponReferenceList[static_cast<size_t>(firstOpenIndex)]->GetComponent<WeaponDisplay>();
    first->SetImage(firstWeapon->myImage, firstWeapon->imageRect);
    auto* secondWeapon =
        weapons.weaponReferenceList[static_cast<size_t>(secondOpenIndex)]->GetComponent<WeaponDisplay>();
    second->SetImage(secondWeapon->myImage, secondWeapon->imageRect);
}

}  // namespace game
