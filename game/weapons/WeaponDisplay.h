#pragma once
// A weapon unit: one called copy of a weapon template with seats for its
// crew, optionally a squad of soldiers, and a behaviour chosen by its kind.
#include <string>
#include <vector>

#include "platform/core/Scene.h"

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

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
};

}  // namespace game
