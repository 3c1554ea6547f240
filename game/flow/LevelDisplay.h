#pragma once
// The level's own script and settings: its track path, the two weapons its
// call buttons offer, the bounds of the wait between enemy waves and how
// many enemies a wave brings.
#include "platform/core/Scene.h"

namespace platform {
class SplinePath;
}

namespace game {

using namespace platform;

class LevelDisplay : public Component {
    THRONG_COMPONENT(LevelDisplay)
public:
    int firstOpenIndex = 0;
    int secondOpenIndex = 0;
    float enemySpawnMinDelay = 0;
    float enemySpawnMaxDelay = 0;
    Ref<SplinePath> _spline;
    // Enemies per wave on this level, handed to the leader when it starts;
    // below 0 the player template's own count stands. A wave takes a fixed
    // step per enemy, so a count is bounded well above any pool.
    int openEnemyCount = -1;
    static constexpr int kMaxWaveSize = 1000;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    Routine StartAction();
};

}  // namespace game
