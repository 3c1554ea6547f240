#pragma once
// Pausing a run: the pause button, or the game leaving the player's view,
// stops the scene's clock (its routines, tweens and sound wait) and shows
// the pause panel: tap to continue, resume, retry or settings. Out of a run
// losing the view only holds the game until it comes back.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class PauseMenu : public Component {
    THRONG_COMPONENT(PauseMenu)
public:
    static inline Ref<PauseMenu> instance;
    Ref<SceneObject> pauseRect;
    bool isPaused = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void Pause();
    void Resume();
    // Gives the run up (a failed run) and sets the level up afresh.
    void Retry();

    static void FocusLost();
    static void FocusGained();

private:
    bool heldForFocus_ = false;  // paused without the panel, out of a run
};

}  // namespace game
