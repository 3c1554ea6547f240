#pragma once
// A stretch of track filled with obstacles copied from templates when the
// spawner starts, kept hidden until the leader comes near (unless they are
// open from the start).
#include <vector>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;
class PlayerDisplay;

class ObstacleDisplay : public Component {
    THRONG_COMPONENT(ObstacleDisplay)
public:
    Ref<PlayerDisplay> _playerDisplay;
    Ref<SceneObject> spawnPositions;
    std::vector<Ref<SceneObject>> spawnObjectTemplateList;
    std::vector<Ref<SceneObject>> obstacleObjectList;
    Ref<SceneObject> obstacleStartPos;
    Ref<SceneObject> obstacleEndPos;
    Ref<SceneObject> basePlatform;
    float spawnDetectDistance = 0;
    bool directOpenObject = false;
    bool randomSpawn = false;
    bool allObjectOpen = false;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    void OnFrame() override;

    void SpawnObject();
    void OpenMyObjects();
    void CloseMyObjects();

private:
    void Place(const SceneObject& source, SceneObject& spawnPoint);
};

}  // namespace game
