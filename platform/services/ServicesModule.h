#pragma once
namespace platform {
// Registers the services' components (the follow-camera rig) for content.
void RegisterServicesComponents();
}  // namespace platform
