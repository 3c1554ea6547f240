#pragma once
// A volume that kills the crowd members touching it: the spikes of an
// obstacle, the blades a sprung trap swings. Idle persons and persons on
// their way into a weapon are left alone.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class HazardDisplay : public Component {
    THRONG_COMPONENT(HazardDisplay)
public:
    int killCount = 0;  // persons this volume has killed

    void Fields(FieldVisitor& v) override { v("killCount", killCount); }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override { OnTriggerEnter(other); }
};

}  // namespace game
