#include "game/weapons/WeaponManager.h"

#include <utility>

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
    size_t cursor = 0;
    knownNext_.clear();
    const std::vector<Ref<SceneObject>>& crowd = _player->myPersonList;
    // Room for the crowd to double before either list has to grow again.
    const size_t members = crowd.size();
    if (knownNext_.capacity() < members) knownNext_.reserve(2 * members);
    if (known_.capacity() < members) known_.reserve(2 * members);
    // Each member's test is two loads that miss in a big crowd: its
    // reference's slot and its person. Nothing overlaps them within one
    // member, so the loop asks for them some members ahead, in stages (a slot
    // before what it points at); the remembered list runs about level with
    // the crowd list. Only prefetches: every pointer followed is held alive
    // by a reference. They stay in the loop's body: a function holding only
    // prefetches has no effect the compiler must keep, and a call to it goes.
    constexpr size_t kAheadSlot = 32, kAheadTarget = 16;
    for (size_t k = 0; k < members; ++k) {
        if (k + kAheadSlot < members) __builtin_prefetch(crowd[k + kAheadSlot].Slot());
        if (cursor + kAheadSlot < known_.size()) __builtin_prefetch(known_[cursor + kAheadSlot].person.Slot());
        if (cursor + kAheadTarget < known_.size())
            if (PersonDisplay* ahead = known_[cursor + kAheadTarget].person.Get()) __builtin_prefetch(&ahead->isDead);
        SceneObject* object = crowd[k].Get();
        if (!object) continue;
        PersonDisplay* person = PersonOf(*object, cursor);
        if (!person || person->isDead || person->weapon) continue;
        // An enabled person's hooks know whether its object is active; the
        // object itself (another miss) is read only for a disabled one.
        if (person->IsEnabled() ? person->IsEnableDelivered() : object->ActiveInHierarchy()) ++count;
    }
    known_.swap(knownNext_);
    activePersonCount = count;
}

// Members join at the end and leave from anywhere, so the last frame's list
// mostly lines up with this one's, a few places behind at most. A remembered
// component still alive is still on the object it was found on (a component
// goes with its object), so it is the one GetComponent would find.
PersonDisplay* WeaponManager::PersonOf(SceneObject& member, size_t& cursor) {
    constexpr size_t kLookAhead = 4;
    for (size_t k = cursor; k < known_.size() && k < cursor + kLookAhead; ++k) {
        if (known_[k].object != &member) continue;
        cursor = k + 1;
        if (PersonDisplay* person = known_[k].person.Get()) {
            knownNext_.push_back(std::move(known_[k]));  // moved, not copied: no count to bump
            return person;
        }
        break;
    }
    PersonDisplay* person = member.GetComponent<PersonDisplay>();
    knownNext_.push_back({&member, person});
    return person;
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
