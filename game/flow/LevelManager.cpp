/*
 * Builds a level and tears the last one down. SetLevel is the way in: it stops the pool routines,
 * empties the registries, spawns weapons, level and leader at once, then starts the slow filling
 * of the enemy and bullet pools. Those pools hold inactive copies, and a run may begin before they
 * are full, so code that draws on them must cope with short lists.
 */
#include "game/flow/LevelManager.h"

#include <algorithm>
#include <limits>

#include "game/flow/GameManager.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "game/presentation/ConfettiManager.h"
#include "game/weapons/WeaponManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {
constexpr int kWeaponCopies = 10;
constexpr int kEnemyCopiesPerTemplate = 150;
constexpr int kBulletCopies = 250;
constexpr int kBallBulletCopies = 150;
}  // namespace

void LevelManager::Fields(FieldVisitor& v) {
    v("enemyTemplateList", enemyTemplateList);
    v("levelTemplateList", levelTemplateList);
    v("finishPlatform", finishPlatform);
    v("currentLevelObjectsList", currentLevelObjectsList);
    v("personList", personList);
    v("bulletList", bulletList);
    v("sceneEnemyList", sceneEnemyList);
    v("_camera", _camera);
    v("cameraTurnSpeed", cameraTurnSpeed);
    v("playerSlowAmount", playerSlowAmount);
    v("tutorialLevel", tutorialLevel);
    v("currentLevel", currentLevel);
    v("bulletTemplate", bulletTemplate);
    v("ballBulletTemplate", ballBulletTemplate);
    v("ballBulletList", ballBulletList);
    v("playerTemplate", playerTemplate);
    v("player", player);
    v("cameraEffect", cameraEffect);
    v("level", level, FieldRange::NonNegative());
    v("enemyMovementSpeed", enemyMovementSpeed);
    v("enemyList", enemyList);
}

void LevelManager::OnCreate() { RegisterInstance(*this, instance); }

void LevelManager::OnStart() {
    level = PrefsStore::GetInt("Level", 0);
    SetLevel();
}

// Stops a SpawnEnemy still under way first; left running, it would add its copies to the new
// level's pools on top of the new fill. The camera stands still until StartGame gives it
// cameraTurnSpeed.
void LevelManager::SetLevel() {
    StopAllRoutines(*this);
    if (_camera) {
        _camera->SetTurnSpeed(0);
        _camera->SetWorldEuler({0, 0, 0});
    }
    ResetLevel();
    ConfettiManager::instance->Stop();
    Spawn();
    StartRoutine(*this, SpawnEnemy());
}

void LevelManager::ResetLevel() {
    ResetList(currentLevelObjectsList);
    ResetList(sceneEnemyList);
    ResetList(enemyList);
    ResetList(personList);
    // Persons of the old level that never joined are still counted here. It is zeroed before
    // Spawn, whose new persons count themselves in as they are created.
    personsWaiting = 0;
    ResetList(bulletList);
    ResetList(ballBulletList);
    ResetList(WeaponManager::instance->weaponList);
}

// A joined person can stand in both personList and currentLevelObjectsList, so Destroy may be
// called for it twice in one reset.
void LevelManager::ResetList(std::vector<Ref<SceneObject>>& list) {
    for (auto& entry : list) Destroy(entry.Get());
    list.clear();
}

void LevelManager::AddToLevel(SceneObject& object) {
    auto& list = currentLevelObjectsList;
    // Empty entries go only when the next push would have to grow the list: at 8 of 8 with 3 gone
    // it shrinks to 5 and takes the new object as the 6th without allocating. With none gone it
    // grows.
    if (list.size() == list.capacity())
        list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<SceneObject>& entry) { return !entry; }),
                   list.end());
    list.push_back(&object);
}

void LevelManager::RemoveEnemy(SceneObject& enemy) {
    EraseReferencesTo(enemyList, enemy);
    EraseReferencesTo(sceneEnemyList, enemy);
}

void LevelManager::SpawnWeaponPool() {
    WeaponManager& weapons = *WeaponManager::instance;
    for (auto& weapon : weapons.weaponReferenceList) {
        if (!weapon) continue;
        for (int i = 0; i < kWeaponCopies; ++i) {
            SceneObject* copy = Copy(*weapon);
            copy->SetActive(false);
            copy->transform.SetPosition({0, 0, 0});
            weapons.weaponList.push_back(copy);
        }
    }
}

void LevelManager::Spawn() {
    // With no levels listed, no weapons, level or leader are made, though SetLevel still starts
    // filling the enemy pool.
    if (levelTemplateList.empty()) {
        Log::Write("<color=orange><b>(!) Couldn't find level in the Level List.</b> </color>");
        return;
    }
    SpawnWeaponPool();

    // Level numbers wrap round the list: with 5 templates, level 1 takes index 1, level 4 index 4
    // and level 5 index 0.
    const Ref<SceneObject>& levelTemplate =
        level <= 0 ? tutorialLevel : levelTemplateList[static_cast<size_t>(level) % levelTemplateList.size()];
    currentLevel = nullptr;  // a missing template leaves no stale level behind
    if (levelTemplate) {
        SceneObject* copy = Copy(*levelTemplate);
        currentLevel = copy;
        copy->SetActive(true);
        AddToLevel(*copy);
    }

    if (CanvasManager::instance && CanvasManager::instance->levelText)
        CanvasManager::instance->levelText->SetText(level <= 0 ? "Tutorial" : "Level " + std::to_string(level));

    if (!playerTemplate) return;
    SceneObject* copy = Copy(*playerTemplate);
    player = copy;
    copy->transform.SetPosition({0, 0, 0});
    copy->SetActive(true);
    AddToLevel(*copy);
    GameManager::instance->player = copy->GetComponent<PlayerDisplay>();
}

// Only moves and stores the number; the new level appears when SetLevel is next called.
void LevelManager::IncreaseLevel() {
    // The last level number there is stays the last: wrapping round would
    // send the player back to the tutorial.
    if (level < std::numeric_limits<int>::max()) level += 1;
    PrefsStore::SetInt("Level", level);
}

// The enemy pool fills one copy per fixed step so a level change never
// stalls a frame; the bullet pools follow.
Routine LevelManager::SpawnEnemy() {
    {
        for (size_t t = 0; t < enemyTemplateList.size(); ++t) {
            for (int i = 0; i < kEnemyCopiesPerTemplate; ++i) {
                // The template is drawn afresh for each copy, so only the number of tries is
                // fixed: 3 templates give 450 tries, in no set share. An empty slot uses up its
                // step without a copy.
                int pick = Random::Range(0, static_cast<int>(enemyTemplateList.size()));
                const Ref<SceneObject>& source = enemyTemplateList[static_cast<size_t>(pick)];
                if (source) {
                    SceneObject* copy = Copy(*source);
                    copy->SetActive(false);
                    enemyList.push_back(copy);
                }
                co_await NextFixedStep();
            }
            co_await NextFixedStep();
        }
    }
    co_await SpawnBullet();
}

Routine LevelManager::SpawnBullet() {
    // The template is tested again on each pass, so an unset one skips the loop and one destroyed
    // midway ends it.
    for (int i = 0; bulletTemplate && i < kBulletCopies; ++i) {
        SceneObject* copy = Copy(*bulletTemplate);
        copy->SetActive(false);
        bulletList.push_back(copy);
        co_await NextFixedStep();
    }
    for (int i = 0; ballBulletTemplate && i < kBallBulletCopies; ++i) {
        SceneObject* copy = Copy(*ballBulletTemplate);
        ballBulletList.push_back(copy);
        copy->SetActive(false);
        co_await NextFixedStep();
    }
}

}  // namespace game
