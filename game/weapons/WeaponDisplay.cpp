#include "game/weapons/WeaponDisplay.h"

#include "game/flow/LevelManager.h"
#include "platform/anim/CharacterMesh.h"

namespace game {

void WeaponDisplay::Fields(FieldVisitor& v) {
    v("myIndex", myIndex);
    v("used", used);
    v("pieceList", pieceList);
    v("soldierList", soldierList);
    v("myImage", myImage);
    v("imageRect", imageRect);
    v("fistVfx", fistVfx);
    v("openCount", openCount);
    v("truckMovementSpeed", truckMovementSpeed);
    v("bulletForce", bulletForce);
    v("wait", wait);
    v("bulletPos", bulletPos);
    v("bulletOffset", bulletOffset);
    v("startRot", startRot);
    v("shootDelay", shootDelay);
    v("bulletPosList", bulletPosList);
}

// Seat figures and soldiers stay hidden until the crew arrives or the
// soldiers show themselves.
void WeaponDisplay::OnEnable() {
    if (LevelManager::instance) LevelManager::instance->currentLevelObjectsList.push_back(&Owner());
    std::vector<CharacterMesh*> meshes;
    Owner().GetComponentsInChildren(meshes);
    for (CharacterMesh* mesh : meshes) mesh->SetEnabled(false);
}

}  // namespace game
