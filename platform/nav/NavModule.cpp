/*
 * Adds the two navigation component types to the component registry, the surface before the agent.
 */
#include "platform/nav/NavModule.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavSurface.h"

namespace platform {

void RegisterNavComponents() {
    ComponentRegistry::Add<NavSurface>();
    ComponentRegistry::Add<NavAgent>();
}

}  // namespace platform
