#pragma once
// Registers the animation module's components, its named operations and the
// validators of its content folders ("rigs", "animation").
namespace platform {

void RegisterAnimComponents();

}  // namespace platform
