#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Prefetch.h"

namespace platform {

void AnimatorSystem::Frame(float dt) {
    CloseManyHoles();
    // Animators added during the pass start with the next frame.
    const size_t n = slots_.size();
    const ViewVolume* view = DrawnView();
    const uint32_t turn = frame_++ % kCoastLookEvery;
    // How far ahead to prefetch: the next animators that step themselves,
    // and the roots of coasting ones looked at in this frame.
    constexpr size_t kAhead = 2;
    size_t ahead = 0;
    for (size_t i = 0; i < n; ++i) {
        for (ahead = std::max(ahead, i + 1); ahead < n && ahead <= i + kAhead; ++ahead)
            if (const Slot& next = slots_[ahead]; next.coasting) {
                if (next.phase == turn) __builtin_prefetch(next.root);
            } else if (next.animator) {
                // Animators lie far apart in memory: the lines a step reads.
                PrefetchLines(next.animator, sizeof(Animator));
            }
        // The next animator's lines were asked for a step ago; its bones,
        // if it wrote them last step (so it likely writes them again), are
        // asked for now, while this one steps.
        if (i + 1 < n)
            if (const Slot& next = slots_[i + 1]; !next.coasting && next.animator && !next.animator->poseOwed_)
                next.animator->FetchBones();
        Slot& slot = slots_[i];
        if (slot.coasting) {
            // The same sum Animator::Advance forms, so the clock reads the
            // same whether it ran here or there.
            const double next = slot.time + static_cast<double>(dt) * slot.speed;
            if (view && next < slot.until && (slot.phase != turn || Animator::OutOf(*slot.root, *view))) {
                slot.time = next;
                if (slot.fadeDuration > 0) StepFade(slot, dt);
                continue;
            }
            Land(slot);
        }
        Animator* a = slot.animator;
        if (!a) continue;
        a->Advance(dt, view);
        // Events may have removed it, or added animators (the vector may have grown).
        Slot& after = slots_[i];
        if (after.animator == a && a->CanCoast()) StartCoasting(after);
    }
    CloseManyHoles();
}

void AnimatorSystem::CloseManyHoles() {
    // Closing renumbers every animator after the first hole, and a frame
    // with a death or two would otherwise touch all of them.
    if (holes_ * kHolesPerSlot >= slots_.size()) Compact();
}

// Animator::Advance and Pose, for the fade alone: the same sums, so the
// weight reads the same whether the fade ran here or there.
void AnimatorSystem::StepFade(Slot& slot, float dt) {
    slot.fadeElapsed += dt;
    slot.weight = std::min(1.0f, slot.fadeElapsed / slot.fadeDuration);
    if (slot.weight >= 1) slot.fadeDuration = 0;
}

void AnimatorSystem::StartCoasting(Slot& slot) {
    Animator& a = *slot.animator;
    slot.root = &a.Owner().transform;
    slot.time = a.time_;
    slot.fadeElapsed = a.fadeElapsed_;
    slot.fadeDuration = a.fadeDuration_;
    slot.weight = a.pendingWeight_;
    slot.until = a.CoastUntil();
    slot.speed = a.StateSpeed();
    slot.coasting = true;
    a.coasting_ = true;
}

void AnimatorSystem::Land(Slot& slot) {
    if (!slot.coasting) return;
    slot.coasting = false;
    Animator& a = *slot.animator;
    a.coasting_ = false;
    a.time_ = slot.time;
    a.fadeElapsed_ = slot.fadeElapsed;
    a.fadeDuration_ = slot.fadeDuration;
    a.pendingWeight_ = slot.weight;
    a.NotePendingTime();
}

void AnimatorSystem::Land(Animator& animator) { Land(slots_[animator.systemSlot]); }

void AnimatorSystem::Add(Animator& animator) {
    if (animator.systemSlot < slots_.size() && slots_[animator.systemSlot].animator == &animator) return;
    animator.systemSlot = slots_.size();
    animator.system_ = this;
    Slot slot;
    slot.animator = &animator;
    // Turns dealt in order of adding, so each frame looks at an eighth.
    slot.phase = static_cast<uint8_t>(nextPhase_++ % kCoastLookEvery);
    slots_.push_back(slot);
    ++count_;
}

void AnimatorSystem::Remove(Animator& animator) {
    size_t index = animator.systemSlot;
    if (index >= slots_.size() || slots_[index].animator != &animator) return;
    Land(slots_[index]);
    slots_[index] = Slot{};
    animator.systemSlot = static_cast<size_t>(-1);
    --count_;
    ++holes_;
}

void AnimatorSystem::Compact() {
    if (holes_ == 0) return;
    size_t out = 0;
    for (const Slot& slot : slots_) {
        if (!slot.animator) continue;
        slot.animator->systemSlot = out;
        slots_[out++] = slot;
    }
    slots_.resize(out);
    holes_ = 0;
}

}  // namespace platform
