#pragma once
// A lizard waiting along the track.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class LizzardDisplay : public Component {
    THRONG_COMPONENT(LizzardDisplay)
public:
    bool dead = false;

    void Fields(FieldVisitor& v) override { v("dead", dead); }
    void Dead() { dead = true; }
};

}  // namespace game
