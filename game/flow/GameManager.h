#pragma once
// The scene's one controller of runs: starts a run on tap-to-play and ends it
// as completed or failed, reporting each to analytics.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;
class CameraDisplay;
class PlayerDisplay;

class GameManager : public Component {
    THRONG_COMPONENT(GameManager)
public:
    enum class GameType { Runner = 0, Maze = 1, Platformer = 2 };

    static inline Ref<GameManager> instance;
    GameType gameType = GameType::Runner;
    Ref<CameraDisplay> cameraDisplay;
    bool isGameRunning = false;
    Ref<PlayerDisplay> player;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void StartGame();
    void LevelComplete();
    void LevelFail();
    void FinishTheGame();
};

}  // namespace game
