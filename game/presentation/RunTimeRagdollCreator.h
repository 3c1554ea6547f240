#pragma once
// Turns a dead character's animated body into a physics ragdoll on the spot.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class RunTimeRagdollCreator {
public:
    static constexpr float kTotalWeight = 75.0f;
    static void CreateRagdolll(SceneObject& character);
};

}  // namespace game
