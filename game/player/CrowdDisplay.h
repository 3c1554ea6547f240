#pragma once
// A group of idle persons that joins the crowd as a whole when the leader or
// a crowd member runs into its volume.
#include <vector>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;
class PersonDisplay;

class CrowdDisplay : public Component {
    THRONG_COMPONENT(CrowdDisplay)
public:
    bool actived = false;
    int openCount = 2;

    void Fields(FieldVisitor& v) override {
        v("actived", actived);
        v("openCount", openCount);
    }
    void OnEnable() override;

    void Actived();
    void StabilizePerson();

private:
    // The group's active persons, depth first, into `persons`.
    void ActivePersons(std::vector<PersonDisplay*>& persons) const;
};

}  // namespace game
