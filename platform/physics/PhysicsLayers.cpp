/*
 * Passes the scene's flat list of ignored layer pairs to its PhysicsSystem on creation.
 */
#include "platform/physics/PhysicsLayers.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {

void PhysicsLayers::OnCreate() {
    if (ignoredPairs.size() % 2 != 0) Log::Warning("PhysicsLayers.ignoredPairs holds an odd count; the last is left out");
    PhysicsSystem& physics = PhysicsSystem::Of(Owner().GetScene());
    // Stopping at i + 1 leaves an odd last entry unread: [3, 3, 5] only makes layer 3 ignore
    // itself.
    for (size_t i = 0; i + 1 < ignoredPairs.size(); i += 2) physics.SetLayersIgnore(ignoredPairs[i], ignoredPairs[i + 1], true);
}

}  // namespace platform
