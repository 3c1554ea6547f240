/*
 * Starts, stops or flips the confetti effects held in one list. Play and Stop share a helper that
 * takes the effect's method as a pointer and skips empty references, while Toggle works on the
 * objects that own the effects.
 */
#include "game/presentation/ConfettiManager.h"

#include "platform/core/Log.h"
#include "platform/render/ParticleEffect.h"

namespace game {

namespace {
const char* const kNoConfetti = "<color=white><b>(!) Couldn't find confetti in the Confetti List.</b> </color>";

// Play and Stop act on every effect, and on an empty list only say so.
void ForEveryEffect(const std::vector<Ref<ParticleEffect>>& list, void (ParticleEffect::*action)()) {
    if (list.empty()) {
        Log::Write(kNoConfetti);
        return;
    }
    for (auto& effect : list)
        if (effect) (effect.Get()->*action)();
}
}  // namespace

void ConfettiManager::Fields(FieldVisitor& v) { v("confettiParticlesList", confettiParticlesList); }

void ConfettiManager::OnCreate() { RegisterInstance(*this, instance); }

void ConfettiManager::Play() { ForEveryEffect(confettiParticlesList, &ParticleEffect::Play); }

void ConfettiManager::Stop() { ForEveryEffect(confettiParticlesList, &ParticleEffect::Stop); }

void ConfettiManager::Toggle() {
    // Each object is flipped from its own state, so a mixed list stays mixed, and an empty list
    // passes without a log message.
    for (auto& effect : confettiParticlesList)
        if (effect) effect->Owner().SetActive(!effect->Owner().ActiveInHierarchy());
}

}  // namespace game
