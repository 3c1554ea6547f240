#pragma once
// Removes its object a number of seconds after it starts (effects that are
// copied and left to themselves).
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class Destroy : public Component {
    THRONG_COMPONENT(Destroy)
public:
    float timer = 2;

    void Fields(FieldVisitor& v) override { v("timer", timer); }
    void OnStart() override { platform::Destroy(Owner(), timer); }
};

}  // namespace game
