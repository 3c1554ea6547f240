#pragma once
// Bounds how many ragdolls of one collision layer fall at once. Each falling
// ragdoll costs the physics world a dozen bodies and as many joints; when
// characters die faster than their ragdolls come to rest, the ragdolls that
// have fallen longest are taken out of the simulation early, in the pose
// they have reached, so the newest always fall and the cost stays bounded.
//
// RagdollRest::Begin enters each new ragdoll here with its own bound; the
// scene makes the budget on first use.
#include <array>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/System.h"

namespace platform {

class RagdollRest;
class Scene;

class RagdollBudget : public System {
public:
    static constexpr int kLayerCount = 32;

    explicit RagdollBudget(Scene&) {}

    int Order() const override { return order::Physics; }

    // Before a ragdoll is built on `layer`: with `maxFalling` > 0, freezes the
    // oldest ragdolls still falling there until one more has room. The first
    // one frozen leaves its parts in the world for the new ragdoll to take
    // over (PhysicsSystem::KeepSpare).
    void MakeRoom(int layer, int maxFalling);
    // `rest` starts falling on `layer`; with `maxFalling` > 0, the oldest
    // ragdolls still falling on that layer are frozen until it has room.
    void Enter(RagdollRest& rest, int layer, int maxFalling);
    // Ragdolls on `layer` entered and neither frozen nor removed since.
    int FallingOn(int layer);

private:
    void Prune(std::vector<Ref<RagdollRest>>& falling);
    void FreezeOver(std::vector<Ref<RagdollRest>>& falling, int maxFalling, bool handOn);

    std::array<std::vector<Ref<RagdollRest>>, kLayerCount> falling_;
};

}  // namespace platform
