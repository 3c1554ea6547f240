#pragma once
// Registers the physics components (colliders, rigid bodies, joints) with the
// component registry.
namespace platform {

void RegisterPhysicsComponents();

}  // namespace platform
