#pragma once
// A gate across the track: a health number, loose pieces that wobble when
// punched and fly apart when it breaks, and five persons waiting behind it.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class Rigidbody;
class WorldText;
}  // namespace platform

namespace game {

using namespace platform;
class PlayerDisplay;

class GateDisplay : public Component {
    THRONG_COMPONENT(GateDisplay)
public:
    float myHealth = 0;
    Ref<SceneObject> positions;
    Ref<SceneObject> personTemplate;
    std::vector<Ref<SceneObject>> personList;
    Ref<WorldText> myHealthText;
    Ref<PlayerDisplay> _player;
    Vec3 startScale{1, 1, 1};
    std::vector<Ref<Rigidbody>> myPieceList;
    int spawnCount = 0;
    bool boing = false;
    bool hitted = false;
    bool destroyed = false;
    bool isGameFinish = false;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    void OnDestroy() override { isGameFinish = true; }

    void DecreaseHealth(float damage);
    Routine SpawnMyPerson();
    Routine Stabilazier();
    Routine CheckForOpenPerson();
    Routine BoingEffect();
    Routine DestroyYourSelf();

    // The health as the text shows it before the first punch: 10, 7.5.
    static std::string FormatHealth(float health);

private:
    void FindPlayer();
    void Break();
};

}  // namespace game
