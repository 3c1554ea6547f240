/*
 * Adds up the time since the last shot and, on a key press after the delay, copies the two effects
 * to the gun's position. Either effect may be unset; the other is still copied.
 */
#include "game/weapons/Fire.h"

#include "platform/input/Input.h"

namespace game {

void Fire::Fields(FieldVisitor& v) {
    v("bulletParticleLine", bulletParticleLine);
    v("blastParticleLine", blastParticleLine);
    v("gunBulletObject", gunBulletObject);
    v("shotDelay", shotDelay);
    v("timer", timer);
}

void Fire::OnFrame() {
    timer += static_cast<float>(Time::DeltaTime());
    if (Input::GetKeyDown("F") && timer >= shotDelay) FireBullet();
}

void Fire::FireBullet() {
    // Reset before the check below, so a press with no gun object also costs a full delay.
    timer = 0;
    if (!gunBulletObject) return;
    Vec3 at = gunBulletObject->transform.Position();
    for (const Ref<SceneObject>& effect : {bulletParticleLine, blastParticleLine}) {
        if (!effect) continue;
        SceneObject* copy = Copy(*effect);
        copy->transform.SetPosition(at);
        copy->transform.SetRotation(Quat(1, 0, 0, 0));
    }
}

}  // namespace game
