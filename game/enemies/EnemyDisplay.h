#pragma once
// A chasing enemy. Its chase and attack come with the enemy waves; the pool
// and the wave routine already read its flags.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class EnemyDisplay : public Component {
    THRONG_COMPONENT(EnemyDisplay)
public:
    bool dead = false;
    bool distanceAttack = false;

    void Fields(FieldVisitor& v) override {
        v("dead", dead);
        v("distanceAttack", distanceAttack);
    }
    void Dead() { dead = true; }
};

}  // namespace game
