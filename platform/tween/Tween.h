#pragma once
// Starting tweens. Each call animates one value of its target from what it is
// now to the given end over `seconds`, with the default ease (out-quad), and
// returns a handle for easing, delay, callback, killing and awaiting:
//
//   Tween::LocalMoveY(*button, -0.5f, 1.0f);                  // not waited
//   co_await Tween::LocalScale(Owner(), startScale, 0.1f);    // waited
//
// Targets are held weakly: a tween whose target is destroyed ends quietly,
// without its completion callback. Tweens advance in the frame phase, after
// the frame hooks; a routine awaiting one resumes in the frame it completes.
#include "platform/core/Math.h"
#include "platform/tween/TweenHandle.h"

namespace platform {

class Component;
class SceneObject;

class Tween {
public:
    // World position, all axes or one.
    static TweenHandle Move(SceneObject& target, Vec3 to, float seconds);
    static TweenHandle MoveX(SceneObject& target, float to, float seconds);
    static TweenHandle MoveY(SceneObject& target, float to, float seconds);
    static TweenHandle MoveZ(SceneObject& target, float to, float seconds);
    // Local position, all axes or one.
    static TweenHandle LocalMove(SceneObject& target, Vec3 to, float seconds);
    static TweenHandle LocalMoveX(SceneObject& target, float to, float seconds);
    static TweenHandle LocalMoveY(SceneObject& target, float to, float seconds);
    static TweenHandle LocalMoveZ(SceneObject& target, float to, float seconds);
    // Rotation to Euler angles in degrees, by the shortest way round.
    static TweenHandle Rotate(SceneObject& target, Vec3 euler, float seconds);
    static TweenHandle LocalRotate(SceneObject& target, Vec3 euler, float seconds);
    // Local scale, all axes or one.
    static TweenHandle LocalScale(SceneObject& target, Vec3 to, float seconds);
    static TweenHandle LocalScaleX(SceneObject& target, float to, float seconds);
    static TweenHandle LocalScaleY(SceneObject& target, float to, float seconds);
    static TweenHandle LocalScaleZ(SceneObject& target, float to, float seconds);
    // The material colour of a component that is Tintable, the alpha of one
    // that is Fadable. Any other component gets a warning and no tween.
    static TweenHandle Color(Component& tintable, platform::Color to, float seconds);
    static TweenHandle Alpha(Component& fadable, float to, float seconds);

    // Shakes the local position around where it is now and puts it back there
    // at the end. `strength` is the largest offset, `vibrato` the changes of
    // direction per second, `randomness` how far (degrees) each new direction
    // may stray from straight back; `fadeOut` shrinks the offsets to nothing.
    static TweenHandle ShakePosition(SceneObject& target, float seconds, float strength, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true);

    // Every tween of the object and of its components.
    static void Pause(SceneObject& target);
    static void Resume(SceneObject& target);
    static void Kill(SceneObject& target);
};

}  // namespace platform
