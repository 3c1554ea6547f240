/*
 * Fills the spawn points with template copies once, at start, and keeps the copies in
 * obstacleObjectList. Unless directOpenObject is set they are hidden right after spawning, and
 * OnFrame then measures the distance to the leader until it comes under spawnDetectDistance.
 * allObjectOpen latches that moment, so the opening happens once.
 */
#include "game/track/ObstacleDisplay.h"

#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "platform/core/Random.h"

namespace game {

void ObstacleDisplay::Fields(FieldVisitor& v) {
    v("_playerDisplay", _playerDisplay);
    v("spawnPositions", spawnPositions);
    v("spawnObjectTemplateList", spawnObjectTemplateList);
    v("obstacleObjectList", obstacleObjectList);
    v("obstacleStartPos", obstacleStartPos);
    v("obstacleEndPos", obstacleEndPos);
    v("basePlatform", basePlatform);
    v("spawnDetectDistance", spawnDetectDistance);
    v("directOpenObject", directOpenObject);
    v("randomSpawn", randomSpawn);
    v("allObjectOpen", allObjectOpen);
}

void ObstacleDisplay::OnStart() { SpawnObject(); }

// The copy sits on its spawn point, turned as the point is.
void ObstacleDisplay::Place(const SceneObject& source, SceneObject& spawnPoint) {
    SceneObject* copy = Copy(source);
    if (!copy) return;
    copy->SetParent(&spawnPoint, true);
    // Zeroed after parenting, so the offset is measured from the spawn point and the copy lands
    // exactly on it.
    copy->transform.SetLocalPosition({0, 0, 0});
    copy->transform.SetEuler(spawnPoint.transform.Euler());
    obstacleObjectList.push_back(copy);
    copy->SetActive(true);
}

void ObstacleDisplay::SpawnObject() {
    if (spawnObjectTemplateList.empty() || !spawnPositions) return;
    const auto& points = spawnPositions->transform.Children();
    if (randomSpawn) {
        // Copied first: placing obstacles adds children to the points, not points.
        std::vector<SceneObject*> free(points.begin(), points.end());
        for (SceneObject* point : free) {
            if (!point->transform.Children().empty()) continue;  // already holds something
            // Drawn anew for each point, so one template may fill several points and another none.
            int k = Random::Range(0, static_cast<int>(spawnObjectTemplateList.size()));
            if (const SceneObject* t = spawnObjectTemplateList[static_cast<size_t>(k)].Get()) Place(*t, *point);
        }
    } else {
        // Templates and points are paired by index: three templates on five points fill the first
        // three. An unset template leaves its own point empty.
        for (size_t i = 0; i < spawnObjectTemplateList.size() && i < points.size(); ++i)
            if (const SceneObject* t = spawnObjectTemplateList[i].Get()) Place(*t, *points[i]);
    }
    // Place switches each copy on, so hiding has to come after all of them are placed.
    if (!directOpenObject) CloseMyObjects();
}

void ObstacleDisplay::OnFrame() {
    if (!_playerDisplay && LevelManager::instance && LevelManager::instance->player)
        _playerDisplay = LevelManager::instance->player->GetComponent<PlayerDisplay>();
    if (!_playerDisplay || directOpenObject) return;
    float distance = Distance(Owner().transform.Position(), _playerDisplay->Owner().transform.Position());
    // The comparison is strict, so a spawnDetectDistance of 0 never opens anything.
    if (distance < spawnDetectDistance && !allObjectOpen) OpenMyObjects();
}

void ObstacleDisplay::OpenMyObjects() {
    allObjectOpen = true;
    for (auto& o : obstacleObjectList)
        if (o) o->SetActive(true);
}

// Leaves allObjectOpen as it is, so objects hidden after the opening are not shown again by
// OnFrame.
void ObstacleDisplay::CloseMyObjects() {
    for (auto& o : obstacleObjectList)
        if (o) o->SetActive(false);
}

}  // namespace game
