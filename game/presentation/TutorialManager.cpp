/*
 * Holds the tutorial's step objects and the index of the next one to do, which is read from the
 * preference store at creation and written back on each completion. Showing a step and completing
 * it are separate calls, and completing one does not hide its object; that is left to the caller.
 */
#include "game/presentation/TutorialManager.h"

#include "platform/services/PrefsStore.h"

namespace game {

namespace {
const char* const kStepKey = "TutorialStep";
}

void TutorialManager::Fields(FieldVisitor& v) {
    v("tutorialSteps", tutorialSteps);
    v("tutorialStepList", tutorialStepList);
    v("totalTutorialStep", totalTutorialStep);
    v("currentTutorialStep", currentTutorialStep);
}

void TutorialManager::OnCreate() {
    // A second manager goes at the end of the frame; the rest still runs.
    RegisterInstance(*this, instance);
    currentTutorialStep = PrefsStore::GetInt(kStepKey, 0);
    if (tutorialSteps) {
        totalTutorialStep = static_cast<int>(tutorialSteps->transform.ChildCount());
        // FillList appends without clearing, so entries already in the list keep the lower indices
        // and the children follow in order.
        FillList(tutorialStepList, *tutorialSteps);
    }
}

void TutorialManager::OpenTutorialAction() {
    // Completing the last of three steps leaves the index at 3, equal to the list size, so nothing
    // is shown. A negative stored index is turned away too.
    if (currentTutorialStep < 0 || currentTutorialStep >= static_cast<int>(tutorialStepList.size())) return;
    if (SceneObject* step = tutorialStepList[static_cast<size_t>(currentTutorialStep)].Get()) step->SetActive(true);
}

void TutorialManager::ComplateTutorialAction() {
    ++currentTutorialStep;
    PrefsStore::SetInt(kStepKey, currentTutorialStep);
}

void TutorialManager::FillList(std::vector<Ref<SceneObject>>& list, const SceneObject& parentObject) {
    for (SceneObject* child : parentObject.transform.Children()) list.push_back(child);
}

}  // namespace game
