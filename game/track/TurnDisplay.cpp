#include "game/track/TurnDisplay.h"

#include "platform/physics/Collider.h"

namespace game {

// The leader is told apart from other visitors, and nothing follows either way.
void TurnDisplay::OnTriggerEnter(Collider& other) { (void)other.Owner().CompareTag("Player"); }

}  // namespace game
