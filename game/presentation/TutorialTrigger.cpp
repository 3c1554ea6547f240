/*
 * Watches each frame for the moment that opens one tutorial step and then for the moment that
 * completes it. It acts only while the manager's current step equals its own, so several triggers
 * can exist and take turns. Open records the run's counters and clears the finger state, and
 * Happening compares later values with that record. If the run ends first, the hint is hidden and
 * can open again in another run.
 */
#include "game/presentation/TutorialTrigger.h"

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/TutorialManager.h"
#include "game/weapons/WeaponManager.h"
#include "platform/input/Input.h"
#include "platform/ui/UiButton.h"

namespace game {

void TutorialTrigger::Fields(FieldVisitor& v) {
    v("step", step, FieldRange::NonNegative());
    v("openOn", openOn);
    v("completeOn", completeOn);
    v("dragPixels", dragPixels);
}

SceneObject* TutorialTrigger::StepObject() const {
    auto& list = TutorialManager::instance->tutorialStepList;
    // A step outside the list gives null, which the caller checks before hiding anything.
    return step >= 0 && step < static_cast<int>(list.size()) ? list[static_cast<size_t>(step)].Get() : nullptr;
}

bool TutorialTrigger::Happening(const std::string& moment) const {
    bool running = GameManager::instance && GameManager::instance->isGameRunning;
    if (moment == "Running") return running;
    // From here on the moments need a run, so none of them can open or complete a hint between
    // runs.
    if (!running) return false;
    // Needs a press made after the hint opened, so lifting a finger that was already down does not
    // count as a tap.
    if (moment == "Tap") return pressedWhileOpen_ && Input::GetPointerUp();
    if (moment == "Drag") return fingerDown_ && Input::GetPointer() && glm::length(Input::PointerPosition() - fingerFrom_) >= dragPixels;
    // Counts are compared with those taken in Open: with 4 gates broken at opening, the fifth
    // makes this true. Gates broken before the hint do not complete it.
    if (moment == "GateBroken") return RunStats::gatesBroken != gatesAtOpen_;
    if (moment == "WeaponCalled") return RunStats::weaponsCalled != callsAtOpen_;
    if (moment == "GateContact") {
        SceneObject* leader = LevelManager::instance ? LevelManager::instance->player.Get() : nullptr;
        auto* display = leader ? leader->GetComponent<PlayerDisplay>() : nullptr;
        return display && display->_gate;
    }
    if (moment == "ButtonLit" && WeaponManager::instance) {
        for (auto& button : WeaponManager::instance->buttonList) {
            auto* b = button ? button->GetComponent<UiButton>() : nullptr;
            // One visible, pressable button is enough.
            if (b && button->ActiveInHierarchy() && b->IsInteractable()) return true;
        }
    }
    return false;
}

void TutorialTrigger::Open() {
    open_ = true;
    gatesAtOpen_ = RunStats::gatesBroken;
    callsAtOpen_ = RunStats::weaponsCalled;
    fingerDown_ = false;
    pressedWhileOpen_ = false;
    // Shows the manager's current step, which is this trigger's own because OnFrame has already
    // compared the two.
    TutorialManager::instance->OpenTutorialAction();
}

void TutorialTrigger::OnFrame() {
    if (!TutorialManager::instance || TutorialManager::instance->currentTutorialStep != step) return;
    SceneObject* shown = StepObject();
    bool running = GameManager::instance && GameManager::instance->isGameRunning;
    if (open_ && !running) {
        // The run ended before the hint was followed: it waits for the next run.
        if (shown) shown->SetActive(false);
        open_ = false;
    }
    if (!open_) {
        if (Happening(openOn)) Open();
        // Returning even after Open means completion is first tested on the next frame, so a hint
        // is not opened and completed in the same one.
        return;
    }
    // A press that was already taken does not count towards a tap, though the branch below may
    // still use it as the start of a drag.
    if (Input::GetPointerDown() && !Input::PointerTaken()) {
        fingerDown_ = true;
        pressedWhileOpen_ = true;
        fingerFrom_ = Input::PointerPosition();
    } else if (!fingerDown_ && Input::GetPointer()) {
        fingerDown_ = true;  // a finger already down when the hint opened drags from here
        fingerFrom_ = Input::PointerPosition();
    }
    if (!Happening(completeOn)) return;
    if (shown) shown->SetActive(false);
    open_ = false;
    // Moves the index on, so from the next frame this trigger returns at the top of OnFrame and
    // the one for the following step can act.
    TutorialManager::instance->ComplateTutorialAction();
}

}  // namespace game
