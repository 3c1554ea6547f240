#include "game/enemies/EnemyDisplay.h"

#include <cmath>

#include "game/enemies/CrowdPlaces.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/presentation/RunTimeRagdollCreator.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
constexpr int kBigEnemyOdds = 4;  // one enemy in four is big
constexpr float kBigScale = 1.5f;
constexpr float kBigSpeed = 1.1f;
constexpr double kAppearSeconds = 0.2;
constexpr float kGrowSeconds = 1.0f;
constexpr float kWakeAlongAxis = 4.0f;
constexpr float kLungeSpeedFactor = 2.0f;
constexpr double kLungeSeconds = 0.2;
constexpr double kLungeRecoverSeconds = 0.5;
constexpr double kDecideSeconds = 0.2;
constexpr double kRemoveAfterSeconds = 2.0;
// Far more than a float's rounding of a square and its root (a few parts in
// ten million), far less than any distance that matters.
constexpr float kReachSquareSlack = 1.0001f;

}  // namespace

// About y only, so a lunge or a snap never tips the character over.
void EnemyDisplay::FaceOnGround(SceneObject& object, Vec3 point) {
    Vec3 from = object.transform.Position();
    point.y = from.y;
    if (Distance(point, from) > 1e-4f) object.transform.LookAt(point);
}

void EnemyDisplay::Fields(FieldVisitor& v) {
    v("movementSpeed", movementSpeed);
    v("startScale", startScale);
    v("_navmesh", _navmesh);
    v("_animator", _animator);
    v("_player", _player);
    v("_collider", _collider);
    v("_dead", _dead);
    v("deadEffect", deadEffect);
    v("attackDistance", attackDistance);
    v("extraScale", extraScale);
    v("dead", dead);
    v("distanceAttack", distanceAttack);
    v("detectDistance", detectDistance);
    v("directionX", directionX);
    v("target", target);
    v("isDead", isDead);
}

void EnemyDisplay::OnCreate() {
    _navmesh = Owner().GetComponent<NavAgent>();
    _animator = Owner().GetComponent<Animator>();
    _collider = Owner().GetComponent<Collider>();
    _dead = Owner().GetComponent<DeadChecker>();
}

void EnemyDisplay::FindPlayer() {
    LevelManager& levels = *LevelManager::instance;
    _player = levels.player ? levels.player->GetComponent<PlayerDisplay>() : nullptr;
}

void EnemyDisplay::OnStart() {
    LevelManager& levels = *LevelManager::instance;
    levels.AddToLevel(Owner());
    startScale = Owner().transform.LocalScale();
    if (Random::Range(0, kBigEnemyOdds) == 0) {
        extraScale = true;
        startScale = Owner().transform.LocalScale() * kBigScale;
    }
    Owner().transform.SetLocalScale({0, 0, 0});
    movementSpeed = levels.enemyMovementSpeed * (extraScale ? kBigSpeed : 1.0f);
    if (_navmesh) _navmesh->SetSpeed(movementSpeed);
    FindPlayer();
    if (_collider) _collider->SetEnabled(false);
    StartRoutine(*this, OpenMovement());
}

Routine EnemyDisplay::OpenMovement() {
    co_await Wait(kAppearSeconds);
    LevelManager::instance->sceneEnemyList.push_back(&Owner());
    Tween::LocalScale(Owner(), startScale, kGrowSeconds);  // grows while it chases
    FindPlayer();

    if (distanceAttack) {
        for (;;) {
            bool near = !_player || Distance(Owner().transform.Position(), _player->Owner().transform.Position()) <= detectDistance;
            if (near || isDead) break;
            co_await NextFixedStep();
        }
        for (;;) {
            bool inLine = true;
            if (_player) {
                Vec3 mine = Owner().transform.Position();
                Vec3 leader = _player->Owner().transform.Position();
                inLine = std::abs(directionX ? mine.x - leader.x : mine.z - leader.z) <= kWakeAlongAxis;
            }
            if (inLine || isDead) break;
            co_await NextFixedStep();
        }
    }

    if (_collider && !_collider->IsEnabled()) _collider->SetEnabled(true);
    if (_animator) _animator->SetTrigger("Run");

    for (;;) {
        // The destination is always the leader, also while a person is the
        // lunge target.
        if (_navmesh && _navmesh->IsEnabled() && _player) _navmesh->SetDestination(_player->Owner().transform.Position());
        if (dead || !GameManager::instance->isGameRunning) co_return;
        if (target) {
            FaceOnGround(Owner(), target->transform.Position());
            if (_navmesh) _navmesh->SetSpeed(_navmesh->Speed() * kLungeSpeedFactor);
            if (_animator) _animator->SetTrigger("Attack");
            co_await Wait(kLungeSeconds);
            // Twice the chase speed divided by the chase speed: exactly 2
            // for the rest of the lunge.
            if (_navmesh) _navmesh->SetSpeed(_navmesh->Speed() / movementSpeed);
            co_await Wait(kLungeRecoverSeconds);
            if (_navmesh) _navmesh->SetSpeed(movementSpeed);
            target = nullptr;
            co_await Wait(kDecideSeconds);
        } else {
            ChooseTarget();
            co_await Wait(kDecideSeconds);
        }
    }
}

// The first living person strictly closer than the reach, or the leader
// when the crowd is used up.
void EnemyDisplay::ChooseTarget() {
    target = nullptr;
    if (!_player) return;
    Vec3 mine = Owner().transform.Position();
    if (_player->myPersonList.empty()) {
        if (Distance(_player->Owner().transform.Position(), mine) < attackDistance) target = &_player->Owner();
        return;
    }
    // Measured over the crowd's places as read for this pass; only a member
    // within reach is looked up, from the crowd list itself.
    const CrowdPlaces& places = CrowdPlaces::Of(*_player);
    // A square of the distance past this (the reach's square with room for
    // rounding) is surely out of reach; nearer ones are measured exactly.
    const float surelyOut = attackDistance * attackDistance * kReachSquareSlack;
    for (size_t k = places.NextWithin(mine, surelyOut, 0); k < places.Count();
         k = places.NextWithin(mine, surelyOut, k + 1)) {
        const Vec3 gap = places.Position(k) - mine;
        if (!(glm::length(gap) < attackDistance)) continue;  // as Distance() measures
        SceneObject* member = _player->myPersonList[k].Get();
        if (!member || member != places.Members()[k]) continue;
        auto* person = member->GetComponent<PersonDisplay>();
        if (person && !person->isDead) {
            target = member;
            return;
        }
    }
}

void EnemyDisplay::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.Owner();
    if (!o.CompareTag("Person")) return;
    auto* person = o.GetComponent<PersonDisplay>();
    if (person && !person->isDead) person->Dead();
}

void EnemyDisplay::Dead() {
    if (isDead) return;
    Audio::Play("death");
    if (_dead) _dead->Dead();
    if (deadEffect) deadEffect->SetActive(true);
    dead = true;
    if (_collider) _collider->SetEnabled(false);
    isDead = true;
    if (_animator) _animator->SetEnabled(false);
    if (_navmesh) _navmesh->SetEnabled(false);
    ++RunStats::enemiesKilled;
    // One killed while it grows in stops growing: a ragdoll that keeps
    // scaling rebuilds every part's shape at each physics step.
    Tween::Kill(Owner());
    RunTimeRagdollCreator::CreateRagdolll(Owner());
    LevelManager::instance->RemoveEnemy(Owner());
    Destroy(Owner(), kRemoveAfterSeconds);
}

}  // namespace game
