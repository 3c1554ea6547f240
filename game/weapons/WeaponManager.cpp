#include "game/weapons/WeaponManager.h"

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiButton.h"

namespace game {

namespace {
constexpr float kPulseScale = 1.5f;
constexpr float kPulseSeconds = 0.2f;
constexpr int kLastTutorialLevel = 2;
constexpr double kCallLockSeconds = 1.0;
}  // namespace

void WeaponManager::Fields(FieldVisitor& v) {
    v("weaponReferenceList", weaponReferenceList);
    v("weaponList", weaponList);
    v("buttonList", buttonList);
    v("_player", _player);
    v("activePersonCount", activePersonCount);
    v("weaponIndex", weaponIndex);
    v("firstOpenIndex", firstOpenIndex, FieldRange::NonNegative());
    v("secondOpenIndex", secondOpenIndex, FieldRange::NonNegative());
    v("actived01", actived01);
    v("actived02", actived02);
    v("tutorialHand", tutorialHand);
    v("decreaseValue", decreaseValue, FieldRange{1, 1000});  // divides the weapons' piece counts
    v("used", used);
}

void WeaponManager::OnCreate() { RegisterInstance(*this, instance); }

// Crowd members free to board: active, alive and not already sent.
void WeaponManager::OnFrame() {
    if (!_player || !GameManager::instance || !GameManager::instance->isGameRunning) return;
    int count = 0;
    for (auto& member : _player->myPersonList) {
        if (!member || !member->ActiveInHierarchy()) continue;
        auto* person = member->GetComponent<PersonDisplay>();
        if (person && !person->isDead && !person->weapon) ++count;
    }
    activePersonCount = count;
}

void WeaponManager::SetInteractable(size_t buttonIndex, bool interactable) {
    if (buttonIndex >= buttonList.size() || !buttonList[buttonIndex]) return;
    if (auto* button = buttonList[buttonIndex]->GetComponent<UiButton>()) button->interactable = interactable;
}

Routine WeaponManager::ButtonChecker() {
    for (size_t i = 0; i < buttonList.size(); ++i) SetInteractable(i, false);
    co_await NextFixedStep();
    if (LevelManager::instance->player) _player = LevelManager::instance->player->GetComponent<PlayerDisplay>();
    for (;;) {
        if (!GameManager::instance->isGameRunning) co_return;
        co_await CheckButton(0, firstOpenIndex, &actived01);
        co_await CheckButton(1, secondOpenIndex, &actived02);
        co_await NextFixedStep();
    }
}

Routine WeaponManager::CheckButton(int buttonIndex, int catalogueIndex, bool* actived) {
    auto* entry = weaponReferenceList[static_cast<size_t>(catalogueIndex)]->GetComponent<WeaponDisplay>();
    int need = entry->openCount;
    SceneObject& button = *buttonList[static_cast<size_t>(buttonIndex)];
    if (activePersonCount < need) {
        *actived = false;
        if (auto* display = button.GetComponent<ButtonDisplay>(); display && display->handImage)
            display->handImage->SetActive(false);
        SetInteractable(static_cast<size_t>(buttonIndex), false);
    } else if (!*actived) {
        *actived = true;
        Tutorial(buttonIndex);
        SetInteractable(static_cast<size_t>(buttonIndex), true);
        co_await Pulse(button);
    }
}

// Grows the button by half and back, both axes from its x scale.
Routine WeaponManager::Pulse(SceneObject& button) {
    float s = button.transform.LocalScale().x;
    Tween::LocalScaleY(button, s * kPulseScale, kPulseSeconds);
    TweenHandle grow = Tween::LocalScaleX(button, s * kPulseScale, kPulseSeconds);
    co_await grow;
    float s2 = button.transform.LocalScale().x;
    Tween::LocalScaleY(button, s2 / kPulseScale, kPulseSeconds);
    TweenHandle shrink = Tween::LocalScaleX(button, s2 / kPulseScale, kPulseSeconds);
    co_await shrink;
}

void WeaponManager::Tutorial(int index) {
    if (tutorialHand || LevelManager::instance->level > kLastTutorialLevel) return;
    auto* display = buttonList[static_cast<size_t>(index)]->GetComponent<ButtonDisplay>();
    if (display && display->handImage) display->handImage->SetActive(true);
}

Routine WeaponManager::ButtonWait() {
    if (used) co_return;
    used = true;
    co_await Wait(kCallLockSeconds);
    used = false;
}

void WeaponManager::CallWeaponFromButton(int buttonIndex) {
    if (buttonIndex < 0 || static_cast<size_t>(buttonIndex) >= weaponReferenceList.size()) return;
    auto* entry = weaponReferenceList[static_cast<size_t>(buttonIndex)]->GetComponent<WeaponDisplay>();
    if (!entry || activePersonCount < entry->openCount || used) return;
    SceneObject* copy = nullptr;
    for (auto& unit : weaponList) {
        if (!unit || unit->ActiveSelf() || entry->used) continue;
        auto* display = unit->GetComponent<WeaponDisplay>();
        if (display && display->myIndex == entry->myIndex) {
            copy = unit.Get();
            break;
        }
    }
    StartRoutine(*this, ButtonWait());
    if (!copy || !_player) return;
    StartRoutine(*this, _player->GoWeapon(copy));
}

}  // namespace game
