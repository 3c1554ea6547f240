/*
 * Enters the follow-camera rig in the component registry that content draws on.
 */
#include "platform/services/ServicesModule.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/services/FollowCameraRig.h"

namespace platform {

void RegisterServicesComponents() { ComponentRegistry::Add<FollowCameraRig>(); }

}  // namespace platform
