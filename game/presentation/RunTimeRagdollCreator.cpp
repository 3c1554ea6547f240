#include "game/presentation/RunTimeRagdollCreator.h"

#include "platform/core/Log.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/RagdollRest.h"

namespace game {

void RunTimeRagdollCreator::CreateRagdolll(SceneObject& character) {
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(character);
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    options.totalWeight = kTotalWeight;
    options.jointKind = RagdollJointKind::CharacterJoint;
    options.enableProjection = true;
    options.enablePreprocessing = true;
    // A character that says how its ragdoll comes to rest has it taken out
    // of the simulation once it lies still. Room under its bound is made
    // first, so that a ragdoll frozen for it can hand on its parts.
    RagdollRest* rest = character.GetComponent<RagdollRest>();
    if (rest) {
        options.layer = rest->layer;
        rest->MakeRoom();
    }
    RagdollParts parts;
    bool built = RagdollBuilder::Build(bones, options, &parts);
    if (built && rest) rest->Begin(bones, parts);
    Log::Write("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>");
}

}  // namespace game
