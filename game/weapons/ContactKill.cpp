/*
 * Picks the kill by the object's tag. The tag alone decides the result, so a tagged object without
 * the matching display component still counts as a hit.
 */
#include "game/weapons/ContactKill.h"

#include "game/enemies/EnemyDisplay.h"
#include "game/enemies/LizzardDisplay.h"

namespace game {

bool KillOnContact(platform::SceneObject& other) {
    bool hit = false;
    if (other.CompareTag("Enemy")) {
        if (auto* enemy = other.GetComponent<EnemyDisplay>()) enemy->Dead();
        hit = true;
    }
    if (other.CompareTag("Lizzard")) {
        if (auto* lizard = other.GetComponent<LizzardDisplay>()) lizard->Dead();
        hit = true;
    }
    return hit;
}

}  // namespace game
