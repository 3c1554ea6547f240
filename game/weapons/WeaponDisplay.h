#pragma once
// A weapon unit: one called copy of a weapon template with seats for its
// crew, optionally a squad of soldiers, and a behaviour chosen by its kind.
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class Collider;
}

namespace game {

using namespace platform;

class WeaponDisplay : public Component {
    THRONG_COMPONENT(WeaponDisplay)
public:
    int myIndex = 0;
    bool used = false;
    std::vector<Ref<SceneObject>> pieceList;
    std::vector<Ref<SceneObject>> soldierList;
    std::string myImage;  // the picture shown on the call button
    Vec2 imageRect{0, 0};
    Ref<SceneObject> fistVfx;
    int openCount = 0;
    float truckMovementSpeed = 0;
    float bulletForce = 0;
    bool wait = false;
    Ref<SceneObject> bulletPos;
    Vec3 bulletOffset{0, 0, 0};
    Quat startRot{1, 0, 0, 0};
    float shootDelay = 0;
    std::vector<Ref<SceneObject>> bulletPosList;

    // The kinds with a behaviour of their own; any other kind stands still.
    static constexpr int kLauncher = 0;
    static constexpr int kSlam = 1;
    static constexpr int kTruck = 3;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;

    Routine Actived();
    Routine Movement();

private:
    Routine LauncherCycle();
    void Volley();
    Routine SlamCycle();
};

}  // namespace game
