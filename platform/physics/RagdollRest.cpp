#include "platform/physics/RagdollRest.h"

#include <array>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBudget.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void RagdollRest::Begin() { Begin(RagdollBuilder::BoneReferencesOf(Owner())); }

void RagdollRest::Begin(const BoneReferences& bones) {
    bones_ = bones;
    age_ = 0;
    still_ = 0;
    frozen_ = false;
    SetEnabled(bones_.IsComplete());
    if (bones_.IsComplete()) GetScene()->GetSystem<RagdollBudget>().Enter(*this, layer, maxFalling);
}

void RagdollRest::OnFixedStep() {
    if (frozen_) return;
    const float dt = static_cast<float>(GetScene()->FixedDeltaTime());
    age_ += dt;
    still_ = AllPartsResting() ? still_ + dt : 0;
    if (age_ < settleSeconds) return;
    if (still_ >= stillSeconds || age_ >= freezeAfterSeconds) Freeze();
}

bool RagdollRest::AllPartsResting() const {
    for (const auto& ref : bones_.bones) {
        const SceneObject* bone = ref.Get();
        const Rigidbody* body = bone ? bone->GetComponent<Rigidbody>() : nullptr;
        if (body && body->IsActiveAndEnabled() && !body->IsResting()) return false;
    }
    return true;
}

void RagdollRest::MakeRoom() { GetScene()->GetSystem<RagdollBudget>().MakeRoom(layer, maxFalling); }

// Joints first, so that no joint is left waiting for its bodies; then each
// body together with its colliders.
void RagdollRest::Freeze(bool handOn) {
    if (frozen_) return;
    frozen_ = true;
    std::array<Rigidbody*, kHumanBoneCount> bodies{};
    std::array<Joint*, kHumanBoneCount> joints{};
    bool whole = true;
    for (size_t b = 0; b < bodies.size(); ++b) {
        SceneObject* bone = bones_.bones[b].Get();
        bodies[b] = bone ? bone->GetComponent<Rigidbody>() : nullptr;
        joints[b] = bone ? bone->GetComponent<Joint>() : nullptr;
        whole = whole && bodies[b];
    }
    if (handOn && whole) PhysicsSystem::Of(*GetScene()).KeepSpare(bodies, joints);
    for (Joint* joint : joints)
        if (joint) joint->SetEnabled(false);
    for (Rigidbody* body : bodies)
        if (body) body->Retire();
    SetEnabled(false);
}

}  // namespace platform
