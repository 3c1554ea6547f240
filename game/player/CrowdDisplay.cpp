#include "game/player/CrowdDisplay.h"

#include "game/player/PersonDisplay.h"
#include "platform/physics/Collider.h"

namespace game {

void CrowdDisplay::OnEnable() {
    openCount = 0;
    StabilizePerson();
}

std::vector<PersonDisplay*> CrowdDisplay::ActivePersons() const {
    std::vector<PersonDisplay*> persons;
    Owner().GetComponentsInChildren(persons);
    return persons;
}

void CrowdDisplay::StabilizePerson() {
    std::vector<PersonDisplay*> persons = ActivePersons();
    for (size_t i = 0; i < persons.size(); ++i)
        if (static_cast<size_t>(openCount) < i) persons[i]->Owner().SetActive(false);
}

void CrowdDisplay::Actived() {
    if (actived) return;
    actived = true;
    std::vector<PersonDisplay*> persons = ActivePersons();
    for (size_t i = 0; i < persons.size(); ++i) {
        if (openCount < 0 || static_cast<size_t>(openCount) < i) persons[i]->Owner().SetActive(false);
        else persons[i]->Open();
    }
    if (auto* collider = Owner().GetComponent<Collider>()) collider->SetEnabled(false);
}

}  // namespace game
