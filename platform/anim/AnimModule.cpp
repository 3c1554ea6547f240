#include "platform/anim/AnimModule.h"

#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/anim/RigDescription.h"
#include "platform/core/Assets.h"
#include "platform/core/ComponentRegistry.h"

namespace platform {

void RegisterAnimComponents() {
    ComponentRegistry::Add<HumanoidRig>();
    ComponentRegistry::Add<CharacterMesh>();
    Assets::AddValidator("rigs", [](const std::string& file, std::vector<ContentFault>& faults) {
        RigDescription::Load(file, faults);
    });
}

}  // namespace platform
