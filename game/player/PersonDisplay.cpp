#include "game/player/PersonDisplay.h"

#include <algorithm>

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/CrowdDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/RunTimeRagdollCreator.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/audio/Audio.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
const Color kIdleGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kAnimateWithin = 30.0f;
constexpr double kReaimSeconds = 0.2;
constexpr float kFinishWalkSeconds = 2.0f;
constexpr float kBoardTintSeconds = 0.8f;
constexpr float kBoardFlightSeconds = 1.0f;
}  // namespace

void PersonDisplay::Fields(FieldVisitor& v) {
    v("movementSpeed", movementSpeed);
    v("_navmesh", _navmesh);
    v("_animator", _animator);
    v("_player", _player);
    v("_collider", _collider);
    v("tempColor", tempColor);
    v("isDead", isDead);
    v("deadCheck", deadCheck);
    v("actived", actived);
    v("weapon", weapon);
    v("myMesh", myMesh);
}

void PersonDisplay::FindPlayer() {
    if (LevelManager::instance && LevelManager::instance->player)
        _player = LevelManager::instance->player->GetComponent<PlayerDisplay>();
}

void PersonDisplay::RefreshButtons() {
    if (!WeaponManager::instance) return;
    for (auto& button : WeaponManager::instance->buttonList)
        if (button)
            if (auto* display = button->GetComponent<ButtonDisplay>()) display->WriteText();
}

void PersonDisplay::OnCreate() {
    _collider = Owner().GetComponent<Collider>();
    _navmesh = Owner().GetComponent<NavAgent>();
    _animator = Owner().GetComponent<Animator>();
    animatorOn_ = false;
    MakeRoomToJoin();
}

namespace {
void MakeRoom(std::vector<Ref<SceneObject>>& list, size_t size) {
    if (list.capacity() < size) list.reserve(std::max(size, list.capacity() * 2));
}
}  // namespace

// Joining adds the person to the level's and the leader's lists, often many
// persons in one frame (an idle group, a broken gate); the room is made now,
// while the person is made, so that joining never grows those lists.
void PersonDisplay::MakeRoomToJoin() {
    LevelManager* levels = LevelManager::instance.Get();
    if (!levels || actived) return;
    ++levels->personsWaiting;
    MakeRoom(levels->personList, levels->personList.size() + levels->personsWaiting);
    if (!_player) FindPlayer();
    if (_player) MakeRoom(_player->myPersonList, _player->myPersonList.size() + levels->personsWaiting);
    if (Scene* scene = GetScene()) scene->ReserveRoutines(levels->personsWaiting);
}

void PersonDisplay::OnStart() {
    LevelManager::instance->AddToLevel(Owner());
    if (_navmesh) _navmesh->SetSpeed(movementSpeed);
    FindPlayer();
    _animator = Owner().GetComponent<Animator>();
    animatorOn_ = false;
    // A person that joined before its first step (a gate broken the frame its
    // persons appeared) keeps its colour, agent and animation.
    if (!actived) StandIdle();
}

// Grey, still and unanimated until it joins or the leader comes near.
void PersonDisplay::StandIdle() {
    if (myMesh) {
        tempColor = myMesh->GetTint();
        myMesh->SetTint(kIdleGrey);
    }
    if (_navmesh) _navmesh->SetEnabled(false);
    if (_animator) _animator->SetEnabled(false);
    animatorOn_ = false;
}

// Idle persons start animating once the leader has come near.
void PersonDisplay::OnFrame() {
    // Its own flag first: a fallen person needs neither its leader nor its
    // animator fetched (it never looks for its leader again but in Dead()
    // and GoWeapon(), which find it themselves).
    if (isDead) return;
    if (!GameManager::instance->isGameRunning || !_player) {
        FindPlayer();
        return;
    }
    if (animatorOn_ || !_animator) return;
    if (_animator->IsEnabled()) {
        animatorOn_ = true;
        return;
    }
    if (Distance(_player->Owner().transform.Position(), Owner().transform.Position()) < kAnimateWithin) {
        _animator->SetEnabled(true);
        animatorOn_ = true;
    }
}

void PersonDisplay::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Crowd")) return;
    if (auto* crowd = other.Owner().GetComponent<CrowdDisplay>()) crowd->Actived();
}

// A dead person never joins: a ragdoll in the crowd would keep the leader
// from ever being defeated.
void PersonDisplay::Open() {
    if (actived || isDead) return;
    actived = true;
    if (LevelManager::instance && LevelManager::instance->personsWaiting > 0) --LevelManager::instance->personsWaiting;
    if (myMesh && !IsStarted()) tempColor = myMesh->GetTint();
    if (myMesh) myMesh->SetTint(tempColor);
    LevelManager::instance->personList.push_back(&Owner());
    // Higher the bigger the crowd grows, so that growth is heard.
    Audio::PlayCounted("join", static_cast<int>(LevelManager::instance->personList.size()));
    StartRoutine(*this, OpenMovement());
}

Routine PersonDisplay::OpenMovement() {
    if (!_player) FindPlayer();
    if (_player) _player->myPersonList.push_back(&Owner());
    RefreshButtons();
    Owner().SetParent(nullptr, true);
    if (_animator) _animator->SetEnabled(true);
    if (_navmesh) _navmesh->SetEnabled(true);
    if (_animator) _animator->SetTrigger("Run");
    for (;;) {
        if (isDead) co_return;
        if (!GameManager::instance->isGameRunning) {
            if (_navmesh && _navmesh->IsEnabled()) _navmesh->SetDestination(Owner().transform.Position());
            co_return;
        }
        if (_navmesh && _navmesh->IsEnabled() && _player) _navmesh->SetDestination(_player->Owner().transform.Position());
        co_await Wait(kReaimSeconds);
    }
}

void PersonDisplay::Dead() {
    if (isDead) return;
    deadCheck = true;
    ++RunStats::personsKilled;
    Audio::Play("death");
    FindPlayer();
    if (_player) {
        EraseReferencesTo(_player->myPersonList, Owner());
    }
    if (_collider) _collider->SetEnabled(false);
    isDead = true;
    if (_animator) _animator->SetEnabled(false);
    if (_navmesh) _navmesh->SetEnabled(false);
    RefreshButtons();
    RunTimeRagdollCreator::CreateRagdolll(Owner());
}

Routine PersonDisplay::Finish(Ref<SceneObject> gate) {
    if (isDead) co_return;
    if (_navmesh) _navmesh->SetEnabled(false);
    if (gate) {
        TweenHandle walk = Tween::Move(Owner(), gate->transform.Position(), kFinishWalkSeconds);
        co_await walk;
    }
    Owner().SetActive(false);
}

// Flies into a weapon's seat, takes the colour of the seat's figure and
// vanishes into it; the figure shows in its place.
Routine PersonDisplay::GoWeapon(Ref<SceneObject> target) {
    FindPlayer();
    if (_player) {
        EraseReferencesTo(_player->myPersonList, Owner());
    }
    if (isDead || !target) co_return;
    weapon = true;
    if (_collider) _collider->SetEnabled(false);
    if (_navmesh) _navmesh->SetEnabled(false);
    if (_animator) _animator->SetEnabled(false);
    animatorOn_ = false;
    Ref<CharacterMesh> figure = target->GetComponentInChildren<CharacterMesh>(true);
    if (myMesh && figure) Tween::Color(*myMesh, figure->GetTint(), kBoardTintSeconds);
    RefreshButtons();
    Owner().SetParent(target.Get(), true);
    Tween::LocalMove(Owner(), {0, 0, 0}, kBoardFlightSeconds);
    TweenHandle turn = Tween::LocalRotate(Owner(), {0, 0, 0}, kBoardFlightSeconds);
    co_await turn;
    // A seat without a figure of its own keeps the member in view.
    if (!figure) co_return;
    figure->SetEnabled(true);
    if (myMesh) myMesh->SetEnabled(false);
}

}  // namespace game
