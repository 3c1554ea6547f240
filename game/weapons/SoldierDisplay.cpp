/*
 * Runs a soldier's search and aim as one routine that advances once per fixed step: with a target
 * it shows the gun and turns, without one it idles and searches. SendBullet stands apart from that
 * loop and shoots a pooled bullet at whatever target is held when it is called. The idle flag
 * makes Idle and Gun act only on a change of state, so their animation triggers are not set again
 * at each step.
 */
#include "game/weapons/SoldierDisplay.h"

#include "game/flow/LevelManager.h"
#include "game/presentation/DeadChecker.h"
#include "game/weapons/FireSpeed.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/audio/Audio.h"

namespace game {

namespace {
constexpr double kShowSeconds = 0.2;
// Enemies below this height (fallen through or still rising out of the
// ground) are not worth a shot.
constexpr float kLowestTarget = -0.5f;

// An object without a DeadChecker counts as alive.
bool IsDead(const SceneObject& o) {
    auto* checker = o.GetComponent<DeadChecker>();
    return checker && checker->dead;
}
}  // namespace

void SoldierDisplay::Fields(FieldVisitor& v) {
    v("target", target);
    v("bulletPos", bulletPos);
    v("_animator", _animator);
    v("offset", offset);
    v("lookAtOffset", lookAtOffset);
    v("_myMesh", _myMesh);
    v("gunEffect", gunEffect);
    v("detectDistance", detectDistance);
    v("idle", idle);
}

void SoldierDisplay::OnCreate() { _animator = Owner().GetComponent<Animator>(); }

void SoldierDisplay::OnStart() { StartRoutine(*this, Attack()); }

Routine SoldierDisplay::Attack() {
    Idle();
    if (_myMesh) _myMesh->SetEnabled(true);
    co_await Wait(kShowSeconds);
    // Once more: the unit hides every figure on it when it is switched on.
    if (_myMesh) _myMesh->SetEnabled(true);
    for (;;) {
        if (!Owner().ActiveInHierarchy()) co_return;
        if (target) {
            Gun();
            if (IsDead(*target)) target = nullptr;
            if (target) {
                Vec3 aim = target->transform.Position();
                // The soldier's own height is used for the aim, so it turns to face the target
                // without tilting up or down.
                Owner().transform.LookAt({aim.x + lookAtOffset.x, Owner().transform.Position().y, aim.z + lookAtOffset.z});
            }
        } else {
            target = FindTarget();
            // Runs even when a target was just found, so after a kill the soldier passes through
            // idle for a step and the next Gun call triggers the attack again.
            Idle();
        }
        co_await NextFixedStep();
    }
}

SceneObject* SoldierDisplay::FindTarget() const {
    Vec3 here = Owner().transform.Position();
    for (auto& enemy : LevelManager::instance->sceneEnemyList) {
        if (!enemy || !enemy->ActiveInHierarchy() || IsDead(*enemy)) continue;
        Vec3 there = enemy->transform.Position();
        // The first match in list order wins, not the nearest: with a reach of 10, an enemy 9 away
        // is taken before a later one 3 away.
        if (Distance(here, there) < detectDistance && there.y > kLowestTarget) return enemy.Get();
    }
    return nullptr;
}

void SoldierDisplay::Idle() {
    if (idle) return;
    idle = true;
    if (gunEffect) gunEffect->SetActive(false);
    if (_animator) _animator->SetTrigger("Idle");
}

void SoldierDisplay::Gun() {
    if (!idle) return;
    idle = false;
    if (gunEffect) gunEffect->SetActive(true);
    if (_animator) _animator->SetTrigger("Attack");
}

void SoldierDisplay::SendBullet() {
    SceneObject* bullet = nullptr;
    for (auto& candidate : LevelManager::instance->bulletList) {
        if (candidate && !candidate->ActiveSelf()) {
            bullet = candidate.Get();
            break;
        }
    }
    // With every bullet in use there is neither a shot nor a sound.
    if (!bullet || !bulletPos) return;
    Audio::Play("gunfire");
    bullet->transform.SetPosition(bulletPos->transform.Position());
    bullet->transform.SetEuler(bulletPos->transform.Euler() + offset);
    if (target)
        if (auto* homing = bullet->GetComponent<FireSpeed>()) homing->target = target;
    // Switched on last, so the bullet becomes active already in place and with its target set.
    bullet->SetActive(true);
}

}  // namespace game
