#pragma once
// The scene's one keeper of levels: the stored level number, the level,
// tutorial and player templates, and the registries of everything that
// belongs to the running level, all destroyed at the next level change.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class FollowCameraRig;
}

namespace game {

using namespace platform;

class LevelManager : public Component {
    THRONG_COMPONENT(LevelManager)
public:
    static inline Ref<LevelManager> instance;
    std::vector<Ref<SceneObject>> enemyTemplateList;
    std::vector<Ref<SceneObject>> levelTemplateList;
    Ref<SceneObject> finishPlatform;
    std::vector<Ref<SceneObject>> currentLevelObjectsList;
    std::vector<Ref<SceneObject>> personList;
    std::vector<Ref<SceneObject>> bulletList;
    std::vector<Ref<SceneObject>> sceneEnemyList;
    Ref<FollowCameraRig> _camera;
    float cameraTurnSpeed = 0;
    float playerSlowAmount = 0;
    Ref<SceneObject> tutorialLevel;
    Ref<SceneObject> currentLevel;
    Ref<SceneObject> bulletTemplate;
    Ref<SceneObject> ballBulletTemplate;
    std::vector<Ref<SceneObject>> ballBulletList;
    Ref<SceneObject> playerTemplate;
    Ref<SceneObject> player;
    bool cameraEffect = false;
    int level = 0;
    float enemyMovementSpeed = 0;
    std::vector<Ref<SceneObject>> enemyList;
    // Persons made that have not joined the crowd yet (not a field: it
    // only sizes the lists a joining person is added to).
    size_t personsWaiting = 0;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    void SetLevel();
    void ResetLevel();
    void Spawn();
    void ResetList(std::vector<Ref<SceneObject>>& list);
    // Files an object of the running level for destruction at the next level
    // change. Objects destroyed before then leave their entries behind; they
    // are dropped when the list is full, so it stays as long as what lives.
    void AddToLevel(SceneObject& object);
    void IncreaseLevel();
    void ResetCamera() {}
    // Out of the pool and off the field: a dead enemy or lizard.
    void RemoveEnemy(SceneObject& enemy);
    Routine SpawnEnemy();
    Routine SpawnBullet();

private:
    void SpawnWeaponPool();
};

}  // namespace game
