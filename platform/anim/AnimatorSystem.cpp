#include "platform/anim/AnimatorSystem.h"

#include "platform/anim/Animator.h"

namespace platform {

ViewVolume ViewVolume::FromClip(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 planes[5] = {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2)};
    ViewVolume view;
    for (int i = 0; i < 5; ++i) {
        float length = glm::length(Vec3(planes[i]));
        view.planes[i] = length > 0 ? planes[i] / length : Vec4(0, 0, 0, 1);
    }
    return view;
}

void AnimatorSystem::Frame(float dt) {
    Compact();
    // Animators added during the pass start with the next frame.
    const size_t n = animators_.size();
    const ViewVolume* view = DrawnView();
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->Advance(dt, view);
    Compact();
}

void AnimatorSystem::Add(Animator& animator) {
    if (animator.systemSlot < animators_.size() && animators_[animator.systemSlot] == &animator) return;
    animator.systemSlot = animators_.size();
    animators_.push_back(&animator);
    ++count_;
}

void AnimatorSystem::Remove(Animator& animator) {
    size_t slot = animator.systemSlot;
    if (slot >= animators_.size() || animators_[slot] != &animator) return;
    animators_[slot] = nullptr;
    animator.systemSlot = static_cast<size_t>(-1);
    --count_;
    holes_ = true;
}

void AnimatorSystem::Compact() {
    if (!holes_) return;
    size_t out = 0;
    for (Animator* a : animators_) {
        if (!a) continue;
        a->systemSlot = out;
        animators_[out++] = a;
    }
    animators_.resize(out);
    holes_ = false;
}

}  // namespace platform
