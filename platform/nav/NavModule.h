#pragma once
// The navigation module: walkable surfaces and the agents that steer over them.
namespace platform {

// Registers NavSurface and NavAgent with the component registry.
void RegisterNavComponents();

}  // namespace platform
