#include "platform/anim/AnimModule.h"

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/anim/RigDescription.h"
#include "platform/core/Assets.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Operations.h"

namespace platform {

void RegisterAnimComponents() {
    ComponentRegistry::Add<HumanoidRig>();
    ComponentRegistry::Add<CharacterMesh>();
    ComponentRegistry::Add<Animator>();
    // Scene bindings (a button, an event of another clip) can drive an
    // animator by trigger name.
    Operations::Add<Animator>("SetTrigger", [](Animator& a, const OperationArgument& arg) {
        a.SetTrigger(arg.stringValue);
    });
    Operations::Add<Animator>("ResetTrigger", [](Animator& a, const OperationArgument& arg) {
        a.ResetTrigger(arg.stringValue);
    });
    Assets::AddValidator("rigs", [](const std::string& file, std::vector<ContentFault>& faults) {
        RigDescription::Load(file, faults);
    });
    // Controllers check the clips they play as well; a clip file on its own
    // is checked by itself.
    Assets::AddValidator("animation", [](const std::string& file, std::vector<ContentFault>& faults) {
        const std::string suffix = ".controller.json";
        bool isController = file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (isController) AnimatorController::Load(file, faults);
        else AnimationClip::Load(file, faults);
    });
}

}  // namespace platform
