#pragma once
// Shows the aim line while a weapon of one kind (the volley launcher) is on
// the field: from the weapon to the wave it fires at (the nearest living
// enemy, else the point the waves come from), hidden again once it is gone.
// It only moves the aim line's start and end points and calls SetLine and
// HideLine, as any scene binding would.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class AimLineDriver : public Component {
    THRONG_COMPONENT(AimLineDriver)
public:
    int weaponIndex = 0;  // the WeaponDisplay.myIndex that shows the line
    float startHeight = 2;  // above the weapon's base
    bool shown = false;
    // The launcher the line follows: a called unit leaves the pool's list one
    // second into its run, so it is held here until it goes.
    Ref<SceneObject> weapon;

    void Fields(FieldVisitor& v) override {
        v("weaponIndex", weaponIndex, FieldRange::NonNegative());
        v("startHeight", startHeight);
        v("shown", shown);
        v("weapon", weapon);
    }

    void OnLateFrame() override;

private:
    SceneObject* ActiveWeapon();
    bool FindTarget(Vec3 from, Vec3& target) const;
};

}  // namespace game
