#pragma once
namespace app {
// Registers the component classes, operations and content validators of every
// engine module and of the game, once.
void RegisterEverything();
}  // namespace app
