#pragma once
// What every weapon does to what it touches: an enemy ("Enemy") or a lizard
// ("Lizzard") dies; anything else is left alone.
#include "platform/core/Scene.h"

namespace game {

// True when the object was an enemy or a lizard (dead now, or already).
bool KillOnContact(platform::SceneObject& other);

}  // namespace game
