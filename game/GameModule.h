#pragma once
namespace game {
// Registers every game component and the operations scene bindings and
// animation events call.
void RegisterGameComponents();
}  // namespace game
