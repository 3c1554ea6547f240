#pragma once
namespace platform {
// Registers SplinePath and PathFollower for content.
void RegisterPathComponents();
}  // namespace platform
