#pragma once
// Registers the render components, their named operations and the
// validators of content/effects and content/meshes.
namespace platform {
void RegisterRenderComponents();
}
