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
    // Most animators coast, so the ones that step themselves lie a dozen
    // slots apart: the prefetches run over those, in stages. A scan ahead
    // keeps the next kAhead of them queued and asks for their lines as it
    // finds them; the first of the queue has its bones asked for while the
    // one before it steps. The roots of coasting ones looked at in this
    // frame are asked for as the scan passes them, so it runs at most
    // kReach slots ahead. Only hints: a queued slot is read afresh before
    // its bones are fetched, as events may change it.
    constexpr size_t kAhead = 2, kReach = 32;
    size_t queued[kAhead] = {};
    size_t queueLength = 0;
    size_t scan = 0;
    size_t bonesAskedFor = n;  // the slot whose bones were asked for last
    for (size_t i = 0; i < n; ++i) {
        if (queueLength > 0 && queued[0] <= i) {
            std::copy(queued + 1, queued + queueLength, queued);
            --queueLength;
        }
        for (scan = std::max(scan, i + 1); queueLength < kAhead && scan < std::min(n, i + kReach); ++scan)
            if (const Slot& next = slots_[scan]; next.coasting) {
                if (next.phase == turn) __builtin_prefetch(next.root);
            } else if (next.animator) {
                // Animators lie far apart in memory: the lines a step reads.
                PrefetchLines(next.animator, sizeof(Animator));
                queued[queueLength++] = scan;
            }
        // Its lines were asked for a stepping animator ago; its bones, if it
        // wrote them last step (so it likely writes them again), now.
        if (queueLength > 0 && queued[0] != bonesAskedFor) {
            bonesAskedFor = queued[0];
            if (const Slot& next = slots_[bonesAskedFor]; !next.coasting && next.animator && !next.animator->poseOwed_)
                next.animator->FetchBones();
        }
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
