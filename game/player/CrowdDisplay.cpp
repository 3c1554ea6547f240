#include "game/player/CrowdDisplay.h"

#include "game/player/PersonDisplay.h"
#include "platform/physics/Collider.h"

namespace game {
namespace {
// The persons of the group being handled: one list for every group, kept
// between calls, so a group joining gathers its members without allocating.
// It is taken out while in use, so a call made from inside another works on
// a list of its own.
thread_local std::vector<PersonDisplay*> gathered;

struct BorrowedList {
    std::vector<PersonDisplay*> persons;
    BorrowedList() { persons.swap(gathered); }
    ~BorrowedList() {
        persons.clear();
        gathered.swap(persons);
    }
};
}  // namespace

void CrowdDisplay::OnEnable() {
    openCount = 0;
    StabilizePerson();
}

void CrowdDisplay::ActivePersons(std::vector<PersonDisplay*>& persons) const {
    persons.clear();
    Owner().GetComponentsInChildren(persons);
}

void CrowdDisplay::StabilizePerson() {
    BorrowedList list;
    std::vector<PersonDisplay*>& persons = list.persons;
    ActivePersons(persons);
    for (size_t i = 0; i < persons.size(); ++i)
        if (static_cast<size_t>(openCount) < i) persons[i]->Owner().SetActive(false);
}

void CrowdDisplay::Actived() {
    if (actived) return;
    actived = true;
    BorrowedList list;
    std::vector<PersonDisplay*>& persons = list.persons;
    ActivePersons(persons);
    for (size_t i = 0; i < persons.size(); ++i) {
        if (openCount < 0 || static_cast<size_t>(openCount) < i) persons[i]->Owner().SetActive(false);
        else persons[i]->Open();
    }
    if (auto* collider = Owner().GetComponent<Collider>()) collider->SetEnabled(false);
}

}  // namespace game
