#include "game/presentation/RunTimeRagdollCreator.h"

#include "platform/core/Log.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/RagdollBuilder.h"

namespace game {

void RunTimeRagdollCreator::CreateRagdolll(SceneObject& character) {
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(character);
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    options.totalWeight = kTotalWeight;
    options.jointKind = RagdollJointKind::CharacterJoint;
    RagdollBuilder::Build(bones, options);
    std::vector<CharacterJoint*> joints;
    character.GetComponentsInChildren(joints);
    for (CharacterJoint* joint : joints) {
        joint->enableProjection = true;
        joint->enablePreprocessing = true;
    }
    Log::Write("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>");
}

}  // namespace game
