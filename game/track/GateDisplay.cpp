/*
 * Runs a gate from start to collapse. OnStart starts three routines: one fills personList with
 * hidden copies, one holds the pieces still, and one watches the leader's distance and shows the
 * persons. Blows arrive through DecreaseHealth, which lowers myHealth while it is above 1 and
 * otherwise calls Break, once. Break takes pieces and persons out of the gate and tells the player
 * before it switches the gate off.
 */
#include "game/track/GateDisplay.h"

#include <cmath>
#include <cstdio>

#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/WorldText.h"
#include "platform/services/Haptics.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
constexpr int kGatePersons = 5;
constexpr float kShowPersonsWithin = 60.0f;
constexpr double kFirstLook = 0.3;
constexpr double kLookEvery = 1.5;
// Persons appear one after another: five take 5 x 0.07 = 0.35 seconds.
constexpr double kShowPersonEvery = 0.07;
constexpr double kRemoveRootAfter = 2.5;
}  // namespace

void GateDisplay::Fields(FieldVisitor& v) {
    v("myHealth", myHealth);
    v("positions", positions);
    v("personTemplate", personTemplate);
    v("personList", personList);
    v("myHealthText", myHealthText);
    v("_player", _player);
    v("startScale", startScale);
    v("myPieceList", myPieceList);
    v("spawnCount", spawnCount);
    v("boing", boing);
    v("hitted", hitted);
    v("destroyed", destroyed);
    v("isGameFinish", isGameFinish);
}

std::string GateDisplay::FormatHealth(float health) {
    char buffer[32];
    // %g drops trailing zeros and keeps six significant digits, so 1000000 would read 1e+06.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(health));
    return buffer;
}

// Leaves _player as it was when the level has no leader yet, so callers test it again and retry
// later. LevelManager::instance must exist.
void GateDisplay::FindPlayer() {
    if (LevelManager::instance->player) _player = LevelManager::instance->player->GetComponent<PlayerDisplay>();
}

void GateDisplay::OnStart() {
    LevelManager::instance->AddToLevel(Owner());
    startScale = Owner().transform.LocalScale();
    StartRoutine(*this, SpawnMyPerson());
    StartRoutine(*this, Stabilazier());
    // Cleared before the look routine starts: a true value carried in through Fields would end
    // that routine at its first look.
    isGameFinish = false;
    StartRoutine(*this, CheckForOpenPerson());
}

Routine GateDisplay::SpawnMyPerson() {
    spawnCount = kGatePersons;
    if (myHealthText) myHealthText->SetText(FormatHealth(myHealth));
    for (int i = 0; i < spawnCount; ++i) {
        // Child i of positions marks where person i stands. Without a marker or template that
        // person is skipped, but the step is still waited.
        SceneObject* marker = positions ? positions->transform.Child(static_cast<size_t>(i)) : nullptr;
        if (personTemplate && marker) {
            SceneObject* person = Copy(*personTemplate);
            person->transform.SetPosition(marker->transform.Position());
            person->SetParent(&Owner(), true);
            personList.push_back(person);
            person->SetActive(false);
        }
        co_await NextFixedStep();
    }
}

Routine GateDisplay::Stabilazier() {
    // A copy of the list: a break may touch the pieces between steps.
    std::vector<Ref<Rigidbody>> pieces = myPieceList;
    for (auto& piece : pieces) {
        if (piece) piece->SetKinematic(true);
        co_await NextFixedStep();
    }
}

Routine GateDisplay::CheckForOpenPerson() {
    co_await Wait(kFirstLook);
    for (;;) {
        if (isGameFinish) co_return;
        if (!_player) FindPlayer();
        bool near = _player && Distance(Owner().transform.Position(), _player->Owner().transform.Position()) <
                                   kShowPersonsWithin;
        if (near) {
            // Goes by index because SpawnMyPerson may still append to personList while this
            // routine waits, which could invalidate iterators.
            for (size_t i = 0; i < personList.size(); ++i) {
                if (personList[i]) personList[i]->SetActive(true);
                co_await Wait(kShowPersonEvery);
            }
        }
        // The looks go on after the persons are shown. Near a gate with five persons they start
        // about 0.35 + 1.5 = 1.85 seconds apart.
        co_await Wait(kLookEvery);
    }
}

void GateDisplay::DecreaseHealth(float damage) {
    if (!_player) FindPlayer();
    // The blow that brings health to 1 or below does not break the gate; the next one does. With
    // health 10 and damage 4 it goes 6, 2, -2, and the fourth blow calls Break.
    if (myHealth > 1) {
        hitted = true;
        Audio::Play("punch");
        myHealth -= damage;
        // Fractions are cut, not rounded: 5.5 shows 5, and zero or less shows 0.
        if (myHealthText)
            myHealthText->SetText(myHealth > 0 ? std::to_string(static_cast<int>(std::trunc(myHealth))) : "0");
        // The pieces must be released before they are pushed, since a kinematic body ignores
        // forces.
        for (auto& piece : myPieceList)
            if (piece) piece->SetKinematic(false);
        for (auto& piece : myPieceList) {
            float r1 = Random::Range(-1.0f, 1.0f);
            float r2 = Random::Range(-1.0f, 1.0f);
            if (piece) piece->AddForce(Vec3(-2 * r1, 1, r2), ForceMode::Acceleration);
        }
        return;
    }
    if (destroyed) return;
    Break();
}

void GateDisplay::Break() {
    destroyed = true;
    Audio::Play("gate_break");
    Haptics::HeavyImpact();
    ++RunStats::gatesBroken;
    if (myHealthText) myHealthText->Owner().SetActive(false);
    for (auto& piece : myPieceList) {
        if (!piece) continue;
        SceneObject& o = piece->Owner();
        // Detached because the gate is switched off and its parent destroyed below, which would
        // take the pieces along.
        o.SetParent(nullptr, true);
        LevelManager::instance->AddToLevel(o);
        piece->SetKinematic(false);  // a gate broken by its first blow still has them held
        // Wobble left from earlier blows is cleared, so the impulse alone sets the flight.
        piece->SetVelocity({0, 0, 0});
        piece->ClearConstraints();
        float r1 = Random::Range(-1.0f, 1.0f);
        float r2 = Random::Range(-1.0f, 1.0f);
        // The upward part is fixed at 10 while x and z scatter: r1 = 0.5 and r2 = -0.5 give (-5,
        // 10, -10).
        piece->AddForce(Vec3(-10 * r1, 10, 20 * r2), ForceMode::Impulse);
    }
    for (auto& person : personList) {
        if (!person) continue;
        Vec3 p = person->transform.Position();
        person->transform.SetPosition({p.x, 0, p.z});
        person->SetParent(nullptr, true);
        person->SetActive(true);  // broken before they were shown: they appear and join
        if (auto* display = person->GetComponent<PersonDisplay>()) display->Open();
    }
    if (_player) _player->GateDestroyed();
    Owner().SetActive(false);
    // The delay starts after everything that must survive has been detached. A gate without a
    // parent just stays inactive.
    if (SceneObject* root = Owner().Parent()) Destroy(*root, kRemoveRootAfter);
}

Routine GateDisplay::BoingEffect() {
    // One effect at a time. Growth starts from the current scale but the way back ends at
    // startScale, so repeated effects never add up.
    if (boing) co_return;
    boing = true;
    TweenHandle grow = Tween::LocalScale(Owner(), Owner().transform.LocalScale() * 1.1f, 0.1f);
    co_await grow;
    TweenHandle back = Tween::LocalScale(Owner(), startScale, 0.1f);
    co_await back;
    boing = false;
}

Routine GateDisplay::DestroyYourSelf() { co_await Wait(0.8); }

}  // namespace game
