/*
 * Runs a lizard that waits at zero scale until the leader of a running game comes close, springs
 * out onto its landing mark, then chases the leader and snaps at crowd members. OnStart hides it,
 * switches its agent and collider off and starts Movement, the routine that drives the later
 * phases. Contact kills come separately through OnTriggerEnter once the collider is on. Dead
 * shares state with the routine through the dead flag, which Movement reads at the top of a pass.
 */
#include "game/enemies/LizzardDisplay.h"

#include "game/enemies/EnemyDisplay.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/presentation/RunTimeRagdollCreator.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
constexpr float kSpringOutWithin = 10.0f;
constexpr float kGrowSeconds = 0.25f;
constexpr float kStandUpSeconds = 1.0f;
constexpr float kRiseSeconds = 1.0f;
constexpr float kLandSeconds = 1.0f;
constexpr float kSnapSpeedFactor = 3.0f;
constexpr double kSnapSeconds = 0.75;
constexpr double kChaseSeconds = 0.5;
constexpr double kRemoveAfterSeconds = 2.0;
}  // namespace

void LizzardDisplay::Fields(FieldVisitor& v) {
    v("movementSpeed", movementSpeed);
    v("startScale", startScale);
    v("_navmesh", _navmesh);
    v("_animator", _animator);
    v("_player", _player);
    v("_dead", _dead);
    v("_collider", _collider);
    v("targetPos", targetPos);
    v("deadEffect", deadEffect);
    v("attackDistance", attackDistance);
    v("trigged", trigged);
    v("myGround", myGround);
    v("dead", dead);
}

void LizzardDisplay::OnCreate() {
    _navmesh = Owner().GetComponent<NavAgent>();
    _animator = Owner().GetComponent<Animator>();
    _dead = Owner().GetComponent<DeadChecker>();
    _collider = Owner().GetComponent<Collider>();
}

// Leaves _player null while the level has no leader, so users of it check first and Movement tries
// again.
void LizzardDisplay::FindPlayer() {
    LevelManager& levels = *LevelManager::instance;
    _player = levels.player ? levels.player->GetComponent<PlayerDisplay>() : nullptr;
}

void LizzardDisplay::OnStart() {
    LevelManager& levels = *LevelManager::instance;
    // Listed while still hidden, so code that walks the enemy list must expect lizards that have
    // not sprung out; Autopilot skips those lying low.
    levels.sceneEnemyList.push_back(&Owner());
    levels.AddToLevel(Owner());
    if (targetPos) {
        levels.AddToLevel(*targetPos);
        targetPos->SetParent(nullptr, true);  // the mark stays put while the lizard moves
    }
    // Read before the scale is zeroed, since the spring-out grows back to this size.
    startScale = Owner().transform.LocalScale();
    Owner().transform.SetLocalScale({0, 0, 0});
    movementSpeed = levels.enemyMovementSpeed;
    if (_navmesh) _navmesh->SetSpeed(movementSpeed);
    FindPlayer();
    // The spring-out moves the lizard by tweens, so the agent stays off until the first snap or
    // chase.
    if (_navmesh) _navmesh->SetEnabled(false);
    if (_collider) _collider->SetEnabled(false);
    StartRoutine(*this, Movement());
}

// Near the leader and still ahead of it.
bool LizzardDisplay::ShouldSpringOut() const {
    if (trigged || !_player) return false;
    Vec3 mine = Owner().transform.Position();
    Vec3 leader = _player->Owner().transform.Position();
    // The distance includes height and the bound is strict: a leader 8 units short and 6 aside is
    // exactly 10 away and wakes nothing.
    return Distance(mine, leader) < kSpringOutWithin && leader.z < mine.z;
}

// The first living crowd member at the reach or closer.
SceneObject* LizzardDisplay::PersonInReach() const {
    if (!_player) return nullptr;
    Vec3 mine = Owner().transform.Position();
    // List order decides, not nearness: with a reach of 2, a member at 1.9 listed first is taken
    // over one at 0.5.
    for (auto& member : _player->myPersonList) {
        if (!member) continue;
        auto* person = member->GetComponent<PersonDisplay>();
        if (person && !person->isDead && Distance(member->transform.Position(), mine) <= attackDistance) return member.Get();
    }
    return nullptr;
}

Routine LizzardDisplay::Movement() {
    // The main loop ends for good when the game is not running, so a lizard started before play
    // must wait here first.
    for (;;) {
        bool running = GameManager::instance->isGameRunning;
        if (running) break;
        co_await NextFixedStep();
    }
    for (;;) {
        bool running = GameManager::instance->isGameRunning;
        if (!running || dead) co_return;
        if (!_player) FindPlayer();
        if (ShouldSpringOut()) {
            // Set before the first wait, so the spring-out happens once and later passes go to the
            // snap or chase branch.
            trigged = true;
            Audio::Play("lizard");
            Tween::LocalScale(Owner(), startScale, kGrowSeconds);
            Tween::Rotate(Owner(), {0, Owner().transform.Euler().y, 0}, kStandUpSeconds);
            if (_collider && !_collider->IsEnabled()) _collider->SetEnabled(true);
            // Growing and standing up run alongside this rise; the height aimed for is the
            // leader's at this moment.
            TweenHandle rise = Tween::MoveY(Owner(), _player->Owner().transform.Position().y, kRiseSeconds);
            co_await rise;
            // Read after the rise: with the lizard at height 0.5 and a mark at (2, 0, 30), it
            // lands at (2, 0.5, 30).
            Vec3 here = Owner().transform.Position();
            Vec3 mark = targetPos ? targetPos->transform.Position() : here;
            TweenHandle land = Tween::Move(Owner(), {mark.x, here.y, mark.z}, kLandSeconds);
            co_await land;
        } else if (trigged) {
            SceneObject* prey = PersonInReach();
            if (prey) {
                if (_navmesh) _navmesh->SetEnabled(true);
                EnemyDisplay::FaceOnGround(Owner(), prey->transform.Position());
                // Multiplies the current speed, so without the reset after the wait a second snap
                // would run at nine times movementSpeed.
                if (_navmesh) _navmesh->SetSpeed(_navmesh->Speed() * kSnapSpeedFactor);
                if (_animator) _animator->SetTrigger("Attack");
                co_await Wait(kSnapSeconds);
                if (_navmesh) _navmesh->SetSpeed(movementSpeed);
            } else {
                if (_navmesh && !_navmesh->IsEnabled()) _navmesh->SetEnabled(true);
                if (_navmesh && _player) _navmesh->SetDestination(_player->Owner().transform.Position());
                co_await Wait(kChaseSeconds);
            }
        }
        // While the lizard is still hidden neither branch waits, and without this the loop would
        // never yield.
        co_await NextFixedStep();
    }
}

void LizzardDisplay::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.Owner();
    if (!o.CompareTag("Person")) return;
    auto* person = o.GetComponent<PersonDisplay>();
    if (!person || person->isDead) return;
    person->Dead();
    Log::Write("Dead Enemy");
}

void LizzardDisplay::Dead() {
    // Further hits on a dead lizard must not count another kill or build a second ragdoll.
    if (dead) return;
    if (_dead) _dead->Dead();
    if (deadEffect) deadEffect->SetActive(true);
    if (_collider) _collider->SetEnabled(false);
    dead = true;
    if (_animator) _animator->SetEnabled(false);
    if (_navmesh) _navmesh->SetEnabled(false);
    ++RunStats::enemiesKilled;
    Tween::Kill(Owner());  // a lizard killed while it springs out stops moving and growing
    RunTimeRagdollCreator::CreateRagdolll(Owner());
    LevelManager::instance->RemoveEnemy(Owner());  // never in the pool; only the field list changes
    Destroy(Owner(), kRemoveAfterSeconds);
}

}  // namespace game
