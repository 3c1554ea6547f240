/*
 * Each static call is turned into a goal or shake settings and handed to the TweenSystem of the
 * target's own scene, which steps the tween and gives back the id that the returned handle wraps.
 * Moves and scales go through StartOn, single axes through StartAxis first, rotations through
 * StartRotation. Nothing is stored here, so later changes go through the handle's id or, for
 * Pause, Resume and Kill, through the target object.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Tintable.h"
#include "platform/tween/TweenSystem.h"

namespace platform {
namespace {

TweenSystem& SystemOf(SceneObject& object) { return object.GetScene().GetSystem<TweenSystem>(); }

TweenHandle StartOn(SceneObject& target, TweenKind kind, Vec3 to, float seconds, int axis = 0) {
    TweenSystem::Goal goal;
    goal.kind = kind;
    goal.axis = axis;
    // Position and scale use only x, y and z; w is padding that the system drops when it writes
    // the transform.
    goal.to = Vec4(to, 0);
    return TweenHandle(SystemOf(target).Start(target, goal, seconds));
}

TweenHandle StartAxis(SceneObject& target, TweenKind kind, int axis, float to, float seconds) {
    Vec3 v(0.0f);
    // MoveY to 3 gives (0, 3, 0) with axis 1. Start then keeps only v[1], so the zeros never reach
    // the target's x and z.
    v[axis] = to;
    return StartOn(target, kind, v, seconds, axis);
}

TweenHandle StartRotation(SceneObject& target, TweenKind kind, Vec3 euler, float seconds) {
    TweenSystem::Goal goal;
    goal.kind = kind;
    // The system slerps between two quaternions, so whole turns are lost: going from 0 to 360
    // degrees shows no spin.
    goal.toRotation = EulerDegrees(euler);
    return TweenHandle(SystemOf(target).Start(target, goal, seconds));
}

void WarnNotA(const char* what, const Component& c) {
    Log::Warning(std::string("Tween: ") + c.TypeName() + " on " + c.Owner().Path() + " is not " + what +
                 "; no tween started");
}

}  // namespace

TweenHandle Tween::Move(SceneObject& t, Vec3 to, float s) { return StartOn(t, TweenKind::Position, to, s); }
TweenHandle Tween::MoveX(SceneObject& t, float to, float s) { return StartAxis(t, TweenKind::PositionAxis, 0, to, s); }
TweenHandle Tween::MoveY(SceneObject& t, float to, float s) { return StartAxis(t, TweenKind::PositionAxis, 1, to, s); }
TweenHandle Tween::MoveZ(SceneObject& t, float to, float s) { return StartAxis(t, TweenKind::PositionAxis, 2, to, s); }

TweenHandle Tween::LocalMove(SceneObject& t, Vec3 to, float s) { return StartOn(t, TweenKind::LocalPosition, to, s); }
TweenHandle Tween::LocalMoveX(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalPositionAxis, 0, to, s);
}
TweenHandle Tween::LocalMoveY(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalPositionAxis, 1, to, s);
}
TweenHandle Tween::LocalMoveZ(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalPositionAxis, 2, to, s);
}

TweenHandle Tween::Rotate(SceneObject& t, Vec3 euler, float s) {
    return StartRotation(t, TweenKind::Rotation, euler, s);
}
TweenHandle Tween::LocalRotate(SceneObject& t, Vec3 euler, float s) {
    return StartRotation(t, TweenKind::LocalRotation, euler, s);
}

TweenHandle Tween::LocalScale(SceneObject& t, Vec3 to, float s) { return StartOn(t, TweenKind::LocalScale, to, s); }
TweenHandle Tween::LocalScaleX(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalScaleAxis, 0, to, s);
}
TweenHandle Tween::LocalScaleY(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalScaleAxis, 1, to, s);
}
TweenHandle Tween::LocalScaleZ(SceneObject& t, float to, float s) {
    return StartAxis(t, TweenKind::LocalScaleAxis, 2, to, s);
}

TweenHandle Tween::Color(Component& c, platform::Color to, float s) {
    // The goal keeps this as a raw pointer. That works because Advance checks the target's
    // reference before each step and drops the tween once the component is gone.
    auto* tintable = dynamic_cast<Tintable*>(&c);
    if (!tintable) {
        WarnNotA("tintable", c);
        // An empty handle has id 0, which no tween ever gets: setters do nothing and awaiting it
        // counts as finished, so callers need no check.
        return {};
    }
    TweenSystem::Goal goal;
    goal.kind = TweenKind::Color;
    goal.to = to;
    goal.tintable = tintable;
    return TweenHandle(SystemOf(c.Owner()).Start(c, goal, s));
}

TweenHandle Tween::Alpha(Component& c, float to, float s) {
    auto* fadable = dynamic_cast<Fadable*>(&c);
    if (!fadable) {
        WarnNotA("fadable", c);
        return {};
    }
    TweenSystem::Goal goal;
    goal.kind = TweenKind::Alpha;
    // Alpha travels in x alone, where the system also puts the starting alpha.
    goal.to = Vec4(to, 0, 0, 0);
    goal.fadable = fadable;
    return TweenHandle(SystemOf(c.Owner()).Start(c, goal, s));
}

TweenHandle Tween::ShakePosition(SceneObject& t, float seconds, float strength, int vibrato, float randomness,
                                 bool fadeOut) {
    TweenSystem::ShakeSettings settings;
    settings.strength = strength;
    settings.vibrato = vibrato;
    settings.randomness = randomness;
    settings.fadeOut = fadeOut;
    // StartShake turns vibrato into a number of legs, at least two: 10 per second over 0.5 seconds
    // makes 5.
    return TweenHandle(SystemOf(t).StartShake(t, settings, seconds));
}

void Tween::Pause(SceneObject& t) {
    // Without a system no tween was started in this scene. Tweens started after this call are not
    // paused by it.
    if (auto* system = t.GetScene().FindSystem<TweenSystem>()) system->Pause(t);
}
void Tween::Resume(SceneObject& t) {
    if (auto* system = t.GetScene().FindSystem<TweenSystem>()) system->Resume(t);
}
void Tween::Kill(SceneObject& t) {
    if (auto* system = t.GetScene().FindSystem<TweenSystem>()) system->Kill(t);
}

}  // namespace platform
