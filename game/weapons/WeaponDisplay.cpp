/*
 * Plays out the active life of a weapon unit in two routines that run side by side. Actived brings
 * out the soldiers, starts Movement, and after a fixed time shrinks the unit and switches it off.
 * Movement takes the unit off the manager's list and repeats the behaviour of its kind, one
 * awaited cycle after another, until it finds the unit inactive. Enemies and lizards that touch
 * the unit die, whatever its kind.
 */
#include "game/weapons/WeaponDisplay.h"

#include <algorithm>

#include "game/flow/LevelManager.h"
#include "game/weapons/ContactKill.h"
#include "game/weapons/WeaponManager.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
constexpr double kSoldiersDelay = 0.5;
constexpr float kSoldierGrowSeconds = 0.5f;
// Counted from the start of Movement, after the soldiers are out. The shrink comes on top, so the
// unit is switched off about 6 s after that start.
constexpr double kLifeSeconds = 5.0;
constexpr float kShrinkSeconds = 1.0f;
constexpr double kLeavePoolAfter = 1.0;
// Launcher: two volleys a cycle, a pause after each, a kick back and return.
constexpr int kVolleys = 2;
constexpr double kVolleyPause = 0.2;
constexpr float kRecoilPitch = 10.0f;
constexpr float kRecoilSeconds = 0.1f;
constexpr float kRecoverSeconds = 0.2f;
// Slam: up, down hard, a short camera shake.
constexpr float kSlamHeight = 5.0f;
constexpr float kSlamRiseSeconds = 0.5f;
constexpr float kSlamFallSeconds = 0.2f;
constexpr float kShakeSeconds = 0.2f;
constexpr float kShakeStrength = 0.2f;
constexpr int kShakeVibrato = 1;
constexpr float kShakeRandomness = 90.0f;
}  // namespace

void WeaponDisplay::Fields(FieldVisitor& v) {
    v("myIndex", myIndex, FieldRange::NonNegative());
    v("used", used);
    v("pieceList", pieceList);
    v("soldierList", soldierList);
    v("myImage", myImage);
    v("imageRect", imageRect);
    v("fistVfx", fistVfx);
    v("openCount", openCount);
    v("truckMovementSpeed", truckMovementSpeed);
    v("bulletForce", bulletForce);
    v("wait", wait);
    v("bulletPos", bulletPos);
    v("bulletOffset", bulletOffset);
    v("startRot", startRot);
    v("shootDelay", shootDelay);
    v("bulletPosList", bulletPosList);
}

// Seat figures and soldiers stay hidden until the crew arrives or the
// soldiers show themselves.
void WeaponDisplay::OnEnable() {
    if (LevelManager::instance) LevelManager::instance->AddToLevel(Owner());
    std::vector<CharacterMesh*> meshes;
    Owner().GetComponentsInChildren(meshes);
    for (CharacterMesh* mesh : meshes) mesh->SetEnabled(false);
}

void WeaponDisplay::OnDestroy() {
    // Keeps the unit's tweens and routines from working on an object that is being destroyed.
    Tween::Pause(Owner());
    StopAllRoutines(*this);
}

void WeaponDisplay::OnTriggerEnter(Collider& other) { KillOnContact(other.Owner()); }

Routine WeaponDisplay::Actived() {
    used = true;
    if (!soldierList.empty()) {
        co_await Wait(kSoldiersDelay);
        for (auto& soldier : soldierList) {
            if (soldier) {
                // Read before the scale is zeroed, since this is the size the soldier grows back
                // to.
                Vec3 scale = soldier->transform.LocalScale();
                soldier->transform.SetLocalScale({0, 0, 0});
                soldier->SetActive(true);
                Tween::LocalScale(*soldier, scale, kSoldierGrowSeconds);
            }
            // Brings the soldiers out one per fixed step instead of all at once; an empty entry
            // takes its step too.
            co_await NextFixedStep();
        }
    }
    // Started and not awaited: for a kind with a behaviour, Movement loops until the unit is
    // inactive, so waiting for it here would never reach the shrink below.
    StartRoutine(*this, Movement());
    co_await Wait(kLifeSeconds);
    TweenHandle shrink = Tween::LocalScale(Owner(), {0, 0, 0}, kShrinkSeconds);
    co_await shrink;
    Owner().SetActive(false);
}

Routine WeaponDisplay::Movement() {
    startRot = Owner().transform.Rotation();
    co_await Wait(kLeavePoolAfter);
    if (WeaponManager::instance) {
        auto& pool = WeaponManager::instance->weaponList;
        // From here on, the manager's search for a free unit of this kind no longer finds this
        // one.
        EraseReferencesTo(pool, Owner());
    }
    for (;;) {
        // Looked at only between cycles, so a launcher or slam cycle is not cut short by this
        // check.
        if (!Owner().ActiveInHierarchy()) co_return;
        // Awaits stand alone in each branch (never in a condition).
        if (myIndex == kLauncher) {
            co_await LauncherCycle();
        } else if (myIndex == kSlam) {
            co_await SlamCycle();
        } else if (myIndex == kTruck) {
            Transform& t = Owner().transform;
            // The speed is a distance per fixed step, not per second: 0.1 moves the truck 0.1
            // forward at each step.
            t.SetPosition(t.Position() + t.Forward() * truckMovementSpeed);
            co_await NextFixedStep();
        } else {
            co_return;
        }
    }
}

Routine WeaponDisplay::LauncherCycle() {
    // With the flag set, a call only lets one fixed step pass, which keeps the loop in Movement
    // from spinning without a wait.
    if (wait) {
        co_await NextFixedStep();
        co_return;
    }
    wait = true;
    co_await NextFixedStep();
    for (int volley = 0; volley < kVolleys; ++volley) {
        Volley();
        co_await Wait(kVolleyPause);
    }
    Vec3 e = Owner().transform.LocalEuler();
    TweenHandle kick = Tween::LocalRotate(Owner(), {e.x - kRecoilPitch, e.y, 0}, kRecoilSeconds);
    co_await kick;
    // Read again after the kick has ended, so the return starts from the kicked pitch: 20 goes to
    // 10 and back to 20. Both turns set the roll to 0.
    Vec3 e2 = Owner().transform.LocalEuler();
    TweenHandle recover = Tween::LocalRotate(Owner(), {e2.x + kRecoilPitch, e2.y, 0}, kRecoverSeconds);
    co_await recover;
    // Two volley pauses, kick and return take 0.7 s together, so a shootDelay of 0.3 gives a cycle
    // of about one second, plus the fixed steps at either end.
    co_await Wait(shootDelay);
    wait = false;
    co_await NextFixedStep();
}

// One ball from every muzzle, each the first free ball of the pool; a muzzle
// with no free ball fires nothing.
void WeaponDisplay::Volley() {
    Audio::Play("volley");
    auto& balls = LevelManager::instance->ballBulletList;
    for (auto& muzzle : bulletPosList) {
        if (!muzzle) continue;
        SceneObject* ball = nullptr;
        for (auto& candidate : balls) {
            // A ball switched on for an earlier muzzle is no longer free, so two muzzles in one
            // volley never share a ball.
            if (candidate && !candidate->ActiveSelf()) {
                ball = candidate.Get();
                break;
            }
        }
        if (!ball) continue;
        ball->transform.SetPosition(muzzle->transform.Position());
        // Has to come before the push, which follows the ball's own forward direction.
        ball->transform.SetRotation(muzzle->transform.Rotation());
        ball->SetActive(true);
        if (auto* body = ball->GetComponent<Rigidbody>())
            body->AddForce(ball->transform.Forward() * bulletForce, ForceMode::Impulse);
    }
}

Routine WeaponDisplay::SlamCycle() {
    TweenHandle rise = Tween::MoveY(Owner(), Owner().transform.Position().y + kSlamHeight, kSlamRiseSeconds);
    co_await rise;
    // Measured from the height reached once the rise has ended: a unit at 1 rises to 6 and comes
    // down to 1 again, so repeated slams do not drift.
    TweenHandle fall = Tween::MoveY(Owner(), Owner().transform.Position().y - kSlamHeight, kSlamFallSeconds);
    co_await fall;
    Audio::Play("slam");
    if (Camera* camera = Camera::Main())
        Tween::ShakePosition(camera->Owner(), kShakeSeconds, kShakeStrength, kShakeVibrato, kShakeRandomness, true);
    // The effect object is switched on before Play is called on it, and it is left on between
    // slams.
    if (fistVfx) {
        fistVfx->SetActive(true);
        // An effect already shown plays again at every slam.
        if (auto* effect = fistVfx->GetComponent<ParticleEffect>()) effect->Play();
    }
    co_await NextFixedStep();
}

}  // namespace game
