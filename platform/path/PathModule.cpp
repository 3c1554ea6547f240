/*
 * Adds the path component types to the component registry, the spline first and then its follower.
 */
#include "platform/path/PathModule.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/path/PathFollower.h"
#include "platform/path/SplinePath.h"

namespace platform {

void RegisterPathComponents() {
    ComponentRegistry::Add<SplinePath>();
    ComponentRegistry::Add<PathFollower>();
}

}  // namespace platform
