#pragma once
// The first-play hints: an ordered set of hint steps under one parent, and
// the player's progress through them, kept across launches under
// "TutorialStep".
#include <vector>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class TutorialManager : public Component {
    THRONG_COMPONENT(TutorialManager)
public:
    static inline Ref<TutorialManager> instance;
    Ref<SceneObject> tutorialSteps;
    std::vector<Ref<SceneObject>> tutorialStepList;
    int totalTutorialStep = 0;
    int currentTutorialStep = 0;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    // Shows the step to do next; once every step is done it shows nothing.
    void OpenTutorialAction();
    void ComplateTutorialAction();
    static void FillList(std::vector<Ref<SceneObject>>& list, const SceneObject& parentObject);
};

}  // namespace game
