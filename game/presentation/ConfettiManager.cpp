#include "game/presentation/ConfettiManager.h"

#include "platform/core/Log.h"
#include "platform/render/ParticleEffect.h"

namespace game {

namespace {
const char* const kNoConfetti = "<color=white><b>(!) Couldn't find confetti in the Confetti List.</b> </color>";
}

void ConfettiManager::Fields(FieldVisitor& v) { v("confettiParticlesList", confettiParticlesList); }

void ConfettiManager::OnCreate() { RegisterInstance(*this, instance); }

void ConfettiManager::Play() {
    if (confettiParticlesList.empty()) {
        Log::Write(kNoConfetti);
        return;
    }
    for (auto& effect : confettiParticlesList)
        if (effect) effect->Play();
}

void ConfettiManager::Stop() {
    if (confettiParticlesList.empty()) {
        Log::Write(kNoConfetti);
        return;
    }
    for (auto& effect : confettiParticlesList)
        if (effect) effect->Stop();
}

void ConfettiManager::Toggle() {
    for (auto& effect : confettiParticlesList)
        if (effect) effect->Owner().SetActive(!effect->Owner().ActiveInHierarchy());
}

}  // namespace game
