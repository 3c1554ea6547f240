/*
 * Fills the engine's registries with the game's types. Component types go to ComponentRegistry,
 * two state behaviour types go to StateBehaviours, and methods that content may call by name go to
 * Operations as small callables keyed by type and string. A call that arrives with an
 * OperationArgument is unpacked here into the plain parameters the method takes, so the game
 * classes need not know about that type. RegisterGameComponents is the single entry point and
 * finishes by registering the content checks as well.
 */
#include "game/GameModule.h"

#include "game/GameChecks.h"
#include "game/enemies/EnemyDisplay.h"
#include "game/enemies/LizzardDisplay.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelDisplay.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunnerSetupManager.h"
#include "game/player/CrowdDisplay.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/AnimationSystem.h"
#include "game/presentation/AnimatorDisplay.h"
#include "game/presentation/CameraDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "game/presentation/GameSettings.h"
#include "game/presentation/PauseMenu.h"
#include "game/presentation/ConfettiManager.h"
#include "game/presentation/DeadChecker.h"
#include "game/presentation/IoCanvasManager.h"
#include "game/presentation/SplinePlayerController.h"
#include "game/presentation/TapTutorail.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/TutorialTrigger.h"
#include "game/presentation/TriggerCleaner.h"
#include "game/track/FinishPlatform.h"
#include "game/track/GateDisplay.h"
#include "game/track/HazardDisplay.h"
#include "game/track/ObstacleDisplay.h"
#include "game/track/TrapMotion.h"
#include "game/track/TurnDisplay.h"
#include "game/track/TrapDisplay.h"
#include "game/weapons/AimLineDriver.h"
#include "game/weapons/AimLineManager.h"
#include "game/track/TrackBuilder.h"
#include "game/track/TrackKit.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/Destroy.h"
#include "game/weapons/Fire.h"
#include "game/weapons/FireSpeed.h"
#include "game/weapons/HitDisplay.h"
#include "game/weapons/ObjectHit.h"
#include "game/weapons/SoldierDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/anim/StateBehaviours.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Operations.h"
#include "platform/ui/UiImage.h"

namespace game {

namespace {

// Wraps a method with no parameters and no result as an operation on T; whatever argument the
// caller supplies is ignored. The lambda copies the member pointer, so nothing has to outlive the
// call to Bind. Callers spell out T instead of leaving it to deduction, which also lets a method
// inherited from a base class be registered under the derived type. A method that takes values or
// returns something needs its own lambda, as further down.
template <class T>
void Bind(const char* name, void (T::*operation)()) {
    Operations::Add<T>(name, [operation](T& t, const OperationArgument&) { (t.*operation)(); });
}

// The string, not the C++ identifier, is the name that scene bindings and animation events use.
// Renaming a method only needs its member pointer updated here, while changing the string also
// means changing the content that refers to it. A new operation needs a line here as well as the
// method itself.
void RegisterOperations() {
    Bind<GameManager>("StartGame", &GameManager::StartGame);
    Bind<GameManager>("FinishTheGame", &GameManager::FinishTheGame);
    Bind<LevelManager>("SetLevel", &LevelManager::SetLevel);
    Bind<LevelManager>("IncreaseLevel", &LevelManager::IncreaseLevel);
    Bind<LevelManager>("ResetCamera", &LevelManager::ResetCamera);
    Bind<CanvasManager>("TapToPlayButtonClick", &CanvasManager::TapToPlayButtonClick);
    Bind<CanvasManager>("NextLevel", &CanvasManager::NextLevel);
    Bind<CanvasManager>("RestartGame", &CanvasManager::RestartGame);
    Bind<PauseMenu>("Pause", &PauseMenu::Pause);
    Bind<PauseMenu>("Resume", &PauseMenu::Resume);
    Bind<PauseMenu>("Retry", &PauseMenu::Retry);
    Bind<GameSettings>("ToggleSound", &GameSettings::ToggleSound);
    Bind<GameSettings>("ToggleMusic", &GameSettings::ToggleMusic);
    Bind<GameSettings>("ToggleVibration", &GameSettings::ToggleVibration);
    Bind<ConfettiManager>("Play", &ConfettiManager::Play);
    Bind<ConfettiManager>("Stop", &ConfettiManager::Stop);
    Bind<ConfettiManager>("Toggle", &ConfettiManager::Toggle);
    Bind<CameraDisplay>("GoToRunnerCamPos", &CameraDisplay::GoToRunnerCamPos);
    Bind<CameraDisplay>("GoToMazePos", &CameraDisplay::GoToMazePos);
    Bind<CameraDisplay>("GoToPlatformerCamPos", &CameraDisplay::GoToPlatformerCamPos);
    Bind<CameraDisplay>("GoToFpsCamPos", &CameraDisplay::GoToFpsCamPos);
    Bind<ButtonDisplay>("ClickAction", &ButtonDisplay::ClickAction);
    Bind<ButtonDisplay>("WriteText", &ButtonDisplay::WriteText);
    Bind<PlayerDisplay>("HitGate", &PlayerDisplay::HitGate);
    Bind<SoldierDisplay>("SendBullet", &SoldierDisplay::SendBullet);
    Bind<Fire>("FireBullet", &Fire::FireBullet);
    Bind<PlayerDisplay>("FingerDown", &PlayerDisplay::FingerDown);
    Bind<PlayerDisplay>("FingerUp", &PlayerDisplay::FingerUp);
    Bind<DeadChecker>("Dead", &DeadChecker::Dead);
    Bind<TutorialManager>("OpenTutorialAction", &TutorialManager::OpenTutorialAction);
    Bind<TutorialManager>("ComplateTutorialAction", &TutorialManager::ComplateTutorialAction);
    Bind<AimLineManager>("SetLine", &AimLineManager::SetLine);
    Bind<AimLineManager>("HideLine", &AimLineManager::HideLine);
    Bind<AimLineManager>("ResetEndPoint", &AimLineManager::ResetEndPoint);
    // These two names are also bound for CanvasManager above. The type argument is what tells the
    // pairs apart, so a binding reaches the version belonging to the component it targets.
    Bind<IoCanvasManager>("NextLevel", &IoCanvasManager::NextLevel);
    Bind<IoCanvasManager>("RestartGame", &IoCanvasManager::RestartGame);
    // The method's result has to be handed to StartRoutine together with the component it runs
    // for, so Bind, which accepts only void methods, does not fit. Calling the method alone would
    // leave its result unused.
    Operations::Add<IoCanvasManager>("WaitingForOppenent", [](IoCanvasManager& m, const OperationArgument&) {
        StartRoutine(m, m.WaitingForOppenent());
    });
    // The winner's name comes as the string and the flag's image as the object.
    Operations::Add<IoCanvasManager>("OpenFinishRectAfterRace", [](IoCanvasManager& m, const OperationArgument& x) {
        // The image is passed on by reference, so it must exist first. With no object, or an
        // object on which no UiImage is found, the operation does nothing at all, and the finish
        // rect is not opened with the name alone.
        UiImage* image = x.objectValue ? x.objectValue->GetComponent<UiImage>() : nullptr;
        if (image) m.OpenFinishRectAfterRace(x.stringValue, *image);
    });
    // The animator operations from here on take their number from the argument's float field. A
    // value placed in the string or object field has no effect on them.
    Operations::Add<AnimatorDisplay>("ForwardMovement",
                                     [](AnimatorDisplay& a, const OperationArgument& x) { a.ForwardMovement(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartJump", [](AnimatorDisplay& a, const OperationArgument& x) { a.StartJump(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartAttack",
                                     [](AnimatorDisplay& a, const OperationArgument& x) { a.StartAttack(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartSlide", [](AnimatorDisplay& a, const OperationArgument& x) { a.StartSlide(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartDodge", [](AnimatorDisplay& a, const OperationArgument& x) { a.StartDodge(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartBlock", [](AnimatorDisplay& a, const OperationArgument& x) { a.StartBlock(x.floatValue); });
    Operations::Add<AnimatorDisplay>("StartFly", [](AnimatorDisplay& a, const OperationArgument& x) { a.StartFly(x.floatValue); });
    // The only animator operation that reads two fields: the string selects the state and the
    // float goes along as its second parameter.
    Operations::Add<AnimatorDisplay>("StartState", [](AnimatorDisplay& a, const OperationArgument& x) {
        a.StartState(x.stringValue, x.floatValue);
    });
}

}  // namespace

// A component class added to the game needs its own line here, plus lines in RegisterOperations if
// content is to call its methods. Components are added by type alone, with no name given at this
// point.
void RegisterGameComponents() {
    ComponentRegistry::Add<GameManager>();
    ComponentRegistry::Add<LevelManager>();
    ComponentRegistry::Add<LevelDisplay>();
    ComponentRegistry::Add<RunnerSetupManager>();
    ComponentRegistry::Add<PlayerDisplay>();
    ComponentRegistry::Add<PersonDisplay>();
    ComponentRegistry::Add<CrowdDisplay>();
    ComponentRegistry::Add<GateDisplay>();
    ComponentRegistry::Add<FinishPlatform>();
    ComponentRegistry::Add<TrapDisplay>();
    ComponentRegistry::Add<ObstacleDisplay>();
    ComponentRegistry::Add<TurnDisplay>();
    ComponentRegistry::Add<HazardDisplay>();
    ComponentRegistry::Add<AimLineManager>();
    ComponentRegistry::Add<AimLineDriver>();
    ComponentRegistry::Add<TutorialManager>();
    ComponentRegistry::Add<TutorialTrigger>();
    ComponentRegistry::Add<TapTutorail>();
    ComponentRegistry::Add<IoCanvasManager>();
    ComponentRegistry::Add<SplinePlayerController>();
    ComponentRegistry::Add<TrackKit>();
    ComponentRegistry::Add<TrackBuilder>();
    ComponentRegistry::Add<WeaponManager>();
    ComponentRegistry::Add<WeaponDisplay>();
    ComponentRegistry::Add<ButtonDisplay>();
    ComponentRegistry::Add<SoldierDisplay>();
    ComponentRegistry::Add<FireSpeed>();
    ComponentRegistry::Add<HitDisplay>();
    ComponentRegistry::Add<ObjectHit>();
    ComponentRegistry::Add<Destroy>();
    ComponentRegistry::Add<Fire>();
    ComponentRegistry::Add<EnemyDisplay>();
    ComponentRegistry::Add<LizzardDisplay>();
    ComponentRegistry::Add<CanvasManager>();
    ComponentRegistry::Add<PauseMenu>();
    ComponentRegistry::Add<GameSettings>();
    ComponentRegistry::Add<ConfettiManager>();
    ComponentRegistry::Add<CameraDisplay>();
    ComponentRegistry::Add<DeadChecker>();
    ComponentRegistry::Add<AnimatorDisplay>();
    ComponentRegistry::Add<AnimationSystem>();
    // State behaviours are registered with an explicit name, unlike the components above. The
    // literal is independent of the class name, so renaming the class does not change it.
    StateBehaviours::Add<TriggerCleaner>("TriggerCleaner");
    StateBehaviours::Add<TrapMotion>("TrapMotion");
    RegisterOperations();
    RegisterGameChecks();
}

}  // namespace game
