#pragma once
// Steps every enabled animator of a scene once per frame, after tweens and
// navigation. Animators enter on OnEnable and leave on OnDisable.
#include <cstddef>
#include <vector>

#include "platform/core/System.h"

namespace platform {

class Animator;
class Scene;

class AnimatorSystem : public System {
public:
    explicit AnimatorSystem(Scene&) {}
    int Order() const override { return order::Animation; }
    void Frame(float dt) override;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t Count() const { return count_; }

private:
    void Compact();

    // Removal leaves a hole, closed after the pass, so that an event that
    // disables or destroys animators does not disturb the walk.
    std::vector<Animator*> animators_;
    size_t count_ = 0;
    bool holes_ = false;
};

}  // namespace platform
