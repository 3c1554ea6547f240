#pragma once
// A dead flag on a character's object, for readers that hold only the object.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class DeadChecker : public Component {
    THRONG_COMPONENT(DeadChecker)
public:
    bool dead = false;

    void Fields(FieldVisitor& v) override { v("dead", dead); }
    void Dead() { dead = true; }
};

}  // namespace game
