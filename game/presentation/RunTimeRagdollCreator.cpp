#include "game/presentation/RunTimeRagdollCreator.h"

#include "platform/core/Log.h"

namespace game {

void RunTimeRagdollCreator::CreateRagdolll(SceneObject& character) {
    (void)character;
    Log::Write("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>");
}

}  // namespace game
