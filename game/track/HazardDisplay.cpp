/*
 * Checks a touching collider on entry and again while it stays, so a person activated inside the
 * volume is still killed.
 */
#include "game/track/HazardDisplay.h"

#include "game/player/PersonDisplay.h"
#include "platform/physics/Collider.h"

namespace game {

void HazardDisplay::OnTriggerEnter(Collider& other) {
    if (!other.Owner().CompareTag("Person")) return;
    auto* person = other.Owner().GetComponent<PersonDisplay>();
    // Persons already dead are skipped, since staying contacts run this same check again.
    if (!person || !person->actived || person->isDead || person->weapon) return;
    person->Dead();
    ++killCount;
}

}  // namespace game
