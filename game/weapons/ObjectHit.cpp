/*
 * Destroys an entering object tagged as a bullet; the blast is copied only when both effect and
 * area are set.
 */
#include "game/weapons/ObjectHit.h"

#include "platform/physics/Collider.h"

namespace game {

void ObjectHit::OnTriggerEnter(Collider& other) {
    SceneObject& bullet = other.Owner();
    if (!bullet.CompareTag("Bullet")) return;
    if (hitBlast && hitArea) {
        SceneObject* blast = Copy(*hitBlast);
        blast->transform.SetPosition(hitArea->transform.Position());
        blast->transform.SetRotation(Quat(1, 0, 0, 0));
    }
    platform::Destroy(bullet);
}

}  // namespace game
