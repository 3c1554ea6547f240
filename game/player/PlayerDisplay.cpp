/*
 * Runs the crowd leader from level start to finish or defeat. OnStart places the camera and starts
 * the wave loop, which idles until the game manager reports a running game, while StartMovement
 * hands the level's path to the leader's and the enemy spawn point's followers. Trigger contacts
 * then hold both followers at a gate, set off traps and crowds, or try for defeat. The routines
 * for waves, weapon calls, camera swings and the finish overlap across their waits, so they
 * coordinate through waitInput, actived, isDead and _gate.
 */
#include "game/player/PlayerDisplay.h"

#include <algorithm>

#include "game/enemies/EnemyDisplay.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelDisplay.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/CrowdDisplay.h"
#include "game/player/PersonDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/track/FinishPlatform.h"
#include "game/track/GateDisplay.h"
#include "game/track/TrapDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
// The three view constants index the camera rig's anchors; each use checks for a missing anchor
// before hanging the camera on it.
constexpr size_t kRunningView = 0;
constexpr size_t kWeaponCallView = 1;
constexpr size_t kFinishView = 2;
constexpr float kCameraSwingSeconds = 1.0f;
constexpr double kCameraHoldSeconds = 3.0;
constexpr float kRigMoveSpeed = 6.0f;
constexpr float kCameraSettleSeconds = 2.0f;
// Speed share of the spawn point's follower when the run starts: at movementSpeed 10 the leader
// runs at 10 and the spawn point at 6.5, so it drops behind.
constexpr float kEnemySpeedShare = 0.65f;
constexpr float kSteeringShare = 0.5f;  // closes half the gap to the target each step
// Living persons that add one whole start size: 35 living give 1.5 times startScale, 70 give
// twice.
constexpr float kPersonsPerDoubleSize = 70.0f;
// Active persons worth one point on top of kBaseDamage: 50 active give 50 / 25 + 2 = 4.
constexpr float kPersonsPerDamagePoint = 25.0f;
constexpr float kBaseDamage = 2.0f;
}  // namespace

void PlayerDisplay::Fields(FieldVisitor& v) {
    v("movementSpeed", movementSpeed);
    v("tempMovementSpeed", tempMovementSpeed);
    v("sensitivity", sensitivity);
    v("myPersonList", myPersonList);
    v("startScale", startScale);
    v("isDead", isDead);
    v("_animator", _animator);
    v("punchVfxList", punchVfxList);
    v("enemyBackPositionMin", enemyBackPositionMin);
    v("enemyBackPositionMax", enemyBackPositionMax);
    v("enemySpawnPosition", enemySpawnPosition);
    v("myMesh", myMesh);
    v("xClamp", xClamp);
    v("firstMousePosition", firstMousePosition);
    v("lastMousePosition", lastMousePosition);
    v("deltaMousePosition", deltaMousePosition);
    v("movementVector", movementVector);
    v("_spline", _spline);
    v("_enemySpline", _enemySpline);
    v("waitInput", waitInput);
    v("_gate", _gate);
    v("hit", hit);
    v("damage", damage);
    v("openEnemyCount", openEnemyCount, FieldRange{0, LevelDisplay::kMaxWaveSize});
    v("actived", actived);
}

// The path follower sits on the parent, so the path moves the parent and leaves the leader's own
// local x free for steering.
void PlayerDisplay::OnCreate() {
    _animator = Owner().GetComponent<Animator>();
    if (SceneObject* parent = Owner().Parent()) _spline = parent->GetComponent<PathFollower>();
    if (enemySpawnPosition) _enemySpline = enemySpawnPosition->GetComponent<PathFollower>();
}

// Hangs the main camera on a rig anchor. The position glides to the anchor over
// kCameraSettleSeconds, while the angle snaps at once; with no camera, rig or anchor nothing
// changes.
void PlayerDisplay::AttachCameraToView(size_t anchorIndex) {
    Camera* camera = Camera::Main();
    FollowCameraRig* rig = LevelManager::instance->_camera.Get();
    if (!camera || !rig || !rig->Anchor(anchorIndex)) return;
    SceneObject& cameraObject = camera->Owner();
    cameraObject.SetParent(rig->Anchor(anchorIndex), true);
    Tween::LocalMove(cameraObject, {0, 0, 0}, kCameraSettleSeconds);
    cameraObject.transform.SetLocalEuler({0, 0, 0});
}

void PlayerDisplay::OnStart() {
    LevelManager& levels = *LevelManager::instance;
    AttachCameraToView(kRunningView);
    // Once detached, the spawn point is moved by its own follower instead of being carried along
    // by its former parent.
    if (enemySpawnPosition) {
        enemySpawnPosition->SetParent(nullptr, true);
        levels.AddToLevel(*enemySpawnPosition);
    }
    // The baseline that ScaleController multiplies, so it has to be taken before the first scale
    // tween starts.
    startScale = Owner().transform.LocalScale();
    tempMovementSpeed = movementSpeed;
    levels.player = &Owner();
    // One player template serves every level; the level says how hard its
    // waves press.
    auto* level = levels.currentLevel ? levels.currentLevel->GetComponent<LevelDisplay>() : nullptr;
    // A negative level count means no override and keeps this component's own value. Zero does
    // override and gives a level whose waves are empty.
    if (level && level->openEnemyCount >= 0) openEnemyCount = level->openEnemyCount;
    StartRoutine(*this, OpenEnemy());
}

void PlayerDisplay::OnFrame() {
    // waitInput is set when the finish run begins, so steering ends there even though the game
    // still counts as running.
    if (!GameManager::instance->isGameRunning || waitInput) return;
    // Restarting the reference point on each press keeps the first drag step from measuring back
    // to where the last touch ended, which would jerk the leader sideways.
    if (Input::GetPointerDown()) firstMousePosition = Input::PointerPosition();
    if (Input::GetPointer()) FingerDrag();
}

void PlayerDisplay::StartMovement() {
    if (_animator) _animator->SetTrigger("Run");
    auto* level = LevelManager::instance->currentLevel ? LevelManager::instance->currentLevel->GetComponent<LevelDisplay>()
                                                       : nullptr;
    SplinePath* path = level ? level->_spline.Get() : nullptr;
    if (_spline) {
        _spline->SetPath(path);
        _spline->followSpeed = movementSpeed;
        _spline->follow = true;
    }
    if (_enemySpline) {
        _enemySpline->SetPath(path);
        _enemySpline->followSpeed = movementSpeed * kEnemySpeedShare;
        _enemySpline->follow = true;
    }
    AttachCameraToView(kRunningView);
}

void PlayerDisplay::FingerDown() { firstMousePosition = Input::PointerPosition(); }

// Turns pointer travel since the last call into a sideways step. With sensitivity 0.01, x at 0 and
// a travel of 100, the target is x = 1 and the leader moves to 0.5.
void PlayerDisplay::FingerDrag() {
    Vec2 p = Input::PointerPosition();
    lastMousePosition = p;
    deltaMousePosition = p - firstMousePosition;
    movementVector = deltaMousePosition * sensitivity;
    Vec3 local = Owner().transform.LocalPosition();
    // The clamp limits the target, not the step: with xClamp 3, x at 2.8 and a push of 1, the
    // target is 3 and the leader stops at 2.9.
    Vec3 target(Clamp(local.x + movementVector.x, -xClamp, xClamp), local.y, local.z);
    Owner().transform.SetLocalPosition(local + (target - local) * kSteeringShare);
    // Only new travel counts next time; the half of the gap left open above is dropped, not
    // carried over.
    firstMousePosition = lastMousePosition;
}

// ---------------------------------------------------------------- contacts

void PlayerDisplay::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.Owner();
    if (o.CompareTag("Trap")) {
        if (auto* trap = o.GetComponent<TrapDisplay>()) trap->Actived();
    }
    if (o.CompareTag("Crowd")) {
        if (auto* crowd = o.GetComponent<CrowdDisplay>()) crowd->Actived();
    }
    // Every enemy contact tries this, but Dead refuses while the crowd list has an entry, so a
    // touch ends the run only once the crowd is gone.
    if (o.CompareTag("Enemy")) StartRoutine(*this, Dead());
}

void PlayerDisplay::OnTriggerStay(Collider& other) {
    // Checked on stay rather than on enter, so a gate already overlapped while another one was
    // held is still picked up once _gate is cleared.
    if (other.Owner().CompareTag("Gate") && !_gate) GateTrigged(other.Owner());
}

void PlayerDisplay::OnTriggerExit(Collider& other) {
    if (other.Owner().CompareTag("Gate")) GateDestroyed();
}

// ---------------------------------------------------------------- gates

void PlayerDisplay::GateTrigged(SceneObject& other) {
    if (_gate) return;
    _gate = other.GetComponent<GateDisplay>();
    HitAnimation();
    // Speed goes to zero but follow stays on: ScaleController returns early when follow is off,
    // and size and damage must keep up with the crowd while the gate is punched.
    if (_spline) _spline->followSpeed = 0;
    if (_enemySpline) _enemySpline->followSpeed = 0;
}

void PlayerDisplay::HitAnimation() {
    if (isDead) return;
    for (auto& vfx : punchVfxList)
        if (vfx) vfx->SetActive(true);
    // The effects above come on at every call, but the punch trigger fires once per gate;
    // GateDestroyed clears the flag for the next one.
    if (hit) return;
    hit = true;
    if (_animator) {
        // Clearing both triggers first keeps a Run still pending from competing with the punch.
        _animator->ResetTrigger("Hit");
        _animator->ResetTrigger("Run");
        _animator->SetTrigger("Hit");
    }
}

void PlayerDisplay::HitGate() {
    if (isDead) return;
    Log::Write("Hit Gate");
    // Uses the damage ScaleController last worked out, so a change in the crowd counts from its
    // next pass on.
    if (_gate) _gate->DecreaseHealth(damage);
}

// Undoes what GateTrigged and HitAnimation set up: forgets the gate, returns to the run animation,
// restarts both followers and switches the punch effects off.
void PlayerDisplay::GateDestroyed() {
    _gate = nullptr;
    if (_animator) {
        _animator->ResetTrigger("Hit");
        _animator->ResetTrigger("Run");
        _animator->SetTrigger("Run");
    }
    hit = false;
    for (PathFollower* follower : {_spline.Get(), _enemySpline.Get()}) {
        if (!follower) continue;
        follower->follow = true;
        follower->followSpeed = movementSpeed;
    }
    for (auto& vfx : punchVfxList)
        if (vfx) vfx->SetActive(false);
    waitInput = false;
}

// Sizes the leader by living persons but sets damage by active ones, dead or not. With 70 living
// and 5 dead still active, the size is twice startScale and the damage 75 / 25 + 2 = 5.
void PlayerDisplay::ScaleController() {
    // Finish switches follow off, which also keeps this from starting a new size tween against the
    // shrink there.
    if (!_spline || !_spline->follow) return;
    int living = 0;
    int active = 0;
    for (auto& member : myPersonList) {
        if (!member || !member->ActiveInHierarchy()) continue;
        ++active;
        auto* person = member->GetComponent<PersonDisplay>();
        if (person && !person->isDead) ++living;
    }
    // Scaling from startScale instead of the current scale keeps repeated passes from compounding.
    Tween::LocalScale(Owner(), startScale * (static_cast<float>(living) / kPersonsPerDoubleSize + 1.0f), 2.0f);
    damage = static_cast<float>(active) / kPersonsPerDamagePoint + kBaseDamage;
}

int PlayerDisplay::LivingPersons(bool activeOnly) const {
    int count = 0;
    for (auto& member : myPersonList) {
        // With activeOnly off, a switched-off member still counts as long as its person is not
        // dead.
        if (!member || (activeOnly && !member->ActiveInHierarchy())) continue;
        auto* person = member->GetComponent<PersonDisplay>();
        if (person && !person->isDead) ++count;
    }
    return count;
}

// ---------------------------------------------------------------- the end

Routine PlayerDisplay::Finish(Ref<SceneObject> gate, Ref<FinishPlatform> finish) {
    // From here on dragging is ignored, Dead refuses to run, and a weapon-call camera swing no
    // longer returns to the running view.
    waitInput = true;
    if (_spline) _spline->follow = false;
    if (_enemySpline) _enemySpline->follow = false;
    // A crowd-size tween still under way would outlast this one and win.
    Tween::Kill(Owner());
    Tween::LocalScale(Owner(), {1, 1, 1}, 1.0f);
    if (gate) Tween::Move(Owner(), gate->transform.Position(), 1.25f);

    // Persons may die and leave the list during the waits: walk a snapshot.
    std::vector<Ref<SceneObject>> walk = myPersonList;
    // Sends one person per fixed step so the crowd streams to the gate: 50 members take 50 steps.
    // Each entry is tested again at its turn because the steps between may have destroyed it or
    // switched it off.
    for (auto& member : walk) {
        if (member && member->ActiveInHierarchy()) {
            if (auto* person = member->GetComponent<PersonDisplay>()) StartRoutine(*this, person->Finish(gate));
        }
        co_await NextFixedStep();
    }
    co_await Wait(1.0);
    if (myMesh) myMesh->SetEnabled(false);
    co_await Wait(0.25);
    if (finish) StartRoutine(*this, finish->OpenPerson());
    co_await Wait(0.5);

    if (Camera* camera = Camera::Main()) {
        FollowCameraRig* rig = LevelManager::instance->_camera.Get();
        if (rig && rig->Anchor(kFinishView)) {
            SceneObject& cameraObject = camera->Owner();
            Tween::Kill(cameraObject);  // an earlier view change must not pull it away
            cameraObject.SetParent(rig->Anchor(kFinishView), true);
            Tween::LocalMove(cameraObject, {0, 0, 0}, 2.0f);
            Tween::LocalRotate(cameraObject, {0, 0, 0}, 1.0f);
        }
    }

    // Gathers the enemies still alive before sending them, since the sending below spreads over
    // many steps. One without a DeadChecker counts as alive.
    std::vector<Ref<SceneObject>> enemies;
    for (auto& enemy : LevelManager::instance->sceneEnemyList) {
        if (!enemy || !enemy->ActiveInHierarchy()) continue;
        auto* checker = enemy->GetComponent<DeadChecker>();
        if (checker && checker->dead) continue;
        enemies.push_back(enemy);
    }
    for (auto& enemy : enemies) {
        if (enemy) {
            auto* agent = enemy->GetComponent<NavAgent>();
            // An enemy can be switched off between the gathering and its turn, so the agent gets a
            // destination only if both are still active.
            if (enemy->ActiveInHierarchy() && agent && agent->IsEnabled())
                agent->SetDestination(Owner().transform.Position());
            if (auto* animator = enemy->GetComponent<Animator>()) animator->SetTrigger("Run");
        }
        co_await NextFixedStep();
    }
    co_await Wait(1.0);
    GameManager::instance->LevelComplete();
}

Routine PlayerDisplay::Dead() {
    // Defeat needs an empty list, not merely a crowd without living members: a dead person still
    // listed keeps the leader in the run.
    if (isDead || waitInput || !myPersonList.empty()) co_return;
    if (_animator) _animator->SetTrigger("Dead");
    // Set before the wait, so another enemy contact during those 0.3 seconds cannot fail the level
    // a second time.
    isDead = true;
    if (_spline) {
        _spline->follow = false;
        _spline->SetEnabled(false);
    }
    co_await Wait(0.3);
    GameManager::instance->LevelFail();
}

// ---------------------------------------------------------------- enemy waves

Routine PlayerDisplay::OpenEnemy() {
    // OnStart launches this before play begins, so it polls once per fixed step until the game
    // runs.
    for (;;) {
        bool running = GameManager::instance->isGameRunning;
        if (running) break;
        co_await NextFixedStep();
    }
    co_await Wait(1.0);
    // Each pass refreshes size and damage, waits a random delay, then releases one wave. The loop
    // ends for good when the game is no longer running, so a later run needs the routine started
    // again.
    for (;;) {
        bool running = GameManager::instance->isGameRunning;
        if (!running) break;
        ScaleController();
        LevelManager& levels = *LevelManager::instance;
        auto* level = levels.currentLevel ? levels.currentLevel->GetComponent<LevelDisplay>() : nullptr;
        float delay = level ? Random::Range(level->enemySpawnMinDelay, level->enemySpawnMaxDelay) : 0.0f;
        co_await Wait(delay);
        if (openEnemyCount > 0) Audio::Play("wave");
        for (int i = 0; i < openEnemyCount; ++i) {
            SceneObject* pick = nullptr;
            // Enemies are reused rather than created: the first one that is switched off and not
            // dead is taken. When none is left, that place in the wave stays empty but still takes
            // its step.
            for (auto& candidate : levels.enemyList) {
                if (!candidate || candidate->ActiveSelf()) continue;
                auto* enemy = candidate->GetComponent<EnemyDisplay>();
                if (enemy && !enemy->dead) {
                    pick = candidate.Get();
                    break;
                }
            }
            if (pick && enemySpawnPosition) {
                Transform& spawn = enemySpawnPosition->transform;
                // Starts the enemy one forward vector behind the spawn point. The pose is set
                // while it is still switched off, so it does not appear at its old place first.
                pick->transform.SetPosition(spawn.Position() - spawn.Forward());
                pick->transform.SetRotation(spawn.Rotation());
                pick->GetComponent<EnemyDisplay>()->distanceAttack = false;
                pick->SetActive(true);
            }
            co_await NextFixedStep();
        }
        // Keeps a pause between passes even when the delay and the wave size are both zero.
        co_await Wait(0.2);
    }
}

// ---------------------------------------------------------------- weapon calls

// Places the called copy at the leader facing back along the path, switches
// it on and sends its crew out of the crowd, one member per fixed step.
Routine PlayerDisplay::GoWeapon(Ref<SceneObject> targetWeapon) {
    // One weapon call at a time: the flag stays set until the seats are shown or the call is
    // turned down.
    if (actived) co_return;
    actived = true;
    StartRoutine(*this, CameraActionForButtons());

    // A snapshot: members may join, die or leave during the waits below.
    std::vector<Ref<SceneObject>> candidates;
    for (auto& member : myPersonList) {
        if (!member || !member->ActiveInHierarchy()) continue;
        auto* person = member->GetComponent<PersonDisplay>();
        // A person already given to a weapon is passed over, so it cannot be counted for two
        // crews.
        if (person && !person->isDead && !person->weapon) candidates.push_back(member);
    }

    auto* weapon = targetWeapon ? targetWeapon->GetComponent<WeaponDisplay>() : nullptr;
    // The parent follows the path without the leader's sideways steering offset, so the weapon
    // lands on the path itself.
    SceneObject* rider = Owner().Parent() ? Owner().Parent() : &Owner();
    if (targetWeapon) {
        targetWeapon->transform.SetPosition(rider->transform.Position());
        // Turns the weapon to face back along the path, level in the other axes: a rider yaw of 30
        // gives -150.
        targetWeapon->transform.SetEuler({0, rider->transform.Euler().y - 180.0f, 0});
    }
    // This also bounds the crew loop: with openCount 5 and 4 candidates the call ends here, so
    // candidates[i] below cannot run past the end. Clearing the flag lets the next call through.
    if (!weapon || static_cast<int>(candidates.size()) < weapon->openCount) {
        actived = false;
        co_return;
    }

    targetWeapon->SetActive(true);
    ++RunStats::weaponsCalled;
    Audio::Play("weapon_call");
    StartRoutine(*this, weapon->Actived());

    // The copy's seats, held here: the copy may be destroyed under the waits.
    std::vector<Ref<SceneObject>> seats = weapon->pieceList;
    int crew = weapon->openCount;
    for (int i = 0; i < crew; ++i) {
        Ref<SceneObject> member = candidates[static_cast<size_t>(i)];
        if (member && member->ActiveInHierarchy()) {
            auto* person = member->GetComponent<PersonDisplay>();
            Ref<SceneObject> seat = static_cast<size_t>(i) < seats.size() ? seats[static_cast<size_t>(i)] : nullptr;
            if (person && seat) StartRoutine(*this, person->GoWeapon(seat));
            // Leaving the list at once means the member no longer counts for size, damage or the
            // empty-crowd test in Dead, even while it is still walking to its seat.
            RemovePerson(*member);
        } else if (member) {
            RemovePerson(*member);
            // The member may be inactive only through a parent; switching it off itself keeps it
            // from coming back when the parent does.
            member->SetActive(false);
        }
        co_await NextFixedStep();
    }
    for (auto& seat : seats) {
        if (seat)
            if (auto* figure = seat->GetComponentInChildren<CharacterMesh>()) figure->SetEnabled(true);
        co_await NextFixedStep();
    }
    actived = false;
}

// Takes the member off the crowd list only; the object itself is left as it is.
void PlayerDisplay::RemovePerson(SceneObject& member) {
    EraseReferencesTo(myPersonList, member);
}

// Swings the camera to the weapon-call view for a few seconds and back.
Routine PlayerDisplay::CameraActionForButtons() {
    // A full swing takes about 5 seconds: 1 to turn there, 3 held and 1 back. With cameraEffect
    // off the rig's speeds are left alone.
    LevelManager& levels = *LevelManager::instance;
    FollowCameraRig* rig = levels._camera.Get();
    Camera* camera = Camera::Main();
    if (!levels.cameraEffect || !rig || !camera) co_return;
    // The rig stands still during the swing; both speeds are given back below before the return
    // turn.
    rig->SetMoveSpeed(0);
    rig->SetTurnSpeed(0);
    Ref<SceneObject> cameraObject = &camera->Owner();
    if (SceneObject* view = rig->Anchor(kWeaponCallView)) cameraObject->SetParent(view, true);
    Tween::LocalMove(*cameraObject, {0, 0, 0}, kCameraSwingSeconds);
    TweenHandle turn = Tween::LocalRotate(*cameraObject, {0, 0, 0}, kCameraSwingSeconds);
    // The move and the turn last equally long, so waiting for the turn covers both.
    co_await turn;
    co_await Wait(kCameraHoldSeconds);
    // The camera object may have been destroyed during the waits, so the reference is tested
    // before it is used again.
    if (!cameraObject) co_return;
    // Once the finish run has begun the camera stays on the weapon-call mount.
    if (!waitInput)
        if (SceneObject* view = rig->Anchor(kRunningView)) cameraObject->SetParent(view, true);
    Tween::LocalMove(*cameraObject, {0, 0, 0}, kCameraSwingSeconds);
    // While a gate is held the followers must stay at zero speed, or the leader would run on
    // through it.
    if (!_gate) {
        if (_spline) _spline->followSpeed = movementSpeed;
        if (_enemySpline) _enemySpline->followSpeed = movementSpeed;
    }
    rig->SetMoveSpeed(kRigMoveSpeed);
    rig->SetTurnSpeed(levels.cameraTurnSpeed);
    TweenHandle back = Tween::LocalRotate(*cameraObject, {0, 0, 0}, kCameraSwingSeconds);
    co_await back;
}

}  // namespace game
