#include "platform/physics/RagdollRest.h"

#include <array>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBudget.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

namespace {
constexpr size_t kHips = static_cast<size_t>(HumanBone::Hips);
}  // namespace

void RagdollRest::Begin() { Begin(RagdollBuilder::BoneReferencesOf(Owner())); }

void RagdollRest::Begin(const BoneReferences& bones) {
    RagdollParts parts;
    for (size_t b = 0; b < parts.bodies.size(); ++b) {
        SceneObject* bone = bones.bones[b].Get();
        parts.bodies[b] = bone ? bone->GetComponent<Rigidbody>() : nullptr;
        parts.joints[b] = bone ? bone->GetComponent<Joint>() : nullptr;
    }
    Begin(bones, parts);
}

// The parts are kept by reference: looking them up on the bones again each
// step, and at the freeze, would cost two component searches per bone.
void RagdollRest::Begin(const BoneReferences& bones, const RagdollParts& parts) {
    bones_ = bones;
    for (size_t b = 0; b < parts.bodies.size(); ++b) {
        if (bodies_[b] != parts.bodies[b]) bodies_[b] = parts.bodies[b];
        if (joints_[b] != parts.joints[b]) joints_[b] = parts.joints[b];
    }
    SceneObject* hips = bones_.bones[kHips].Get();
    startHeight_ = hips ? hips->transform.Position().y : 0;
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
    // Stillness counts only towards a freeze, which comes no sooner than
    // settleSeconds: it is watched from stillSeconds (and two steps) before
    // then. Most ragdolls under the budget are frozen before that, and are
    // never looked at part by part.
    if (age_ + stillSeconds + 2 * dt >= settleSeconds) still_ = AllPartsStill() ? still_ + dt : 0;
    if (FallenOut()) {
        Freeze();
        Owner().SetActive(false);
        return;
    }
    if (age_ < settleSeconds) return;
    // Past its time a ragdoll is taken out only once its hips lie still, so
    // that none is ever left hanging in the air; one still falling goes on
    // until it lands or falls out of sight.
    if (still_ >= stillSeconds || (age_ >= freezeAfterSeconds && HipsLying())) Freeze();
}

bool RagdollRest::AllPartsStill() const {
    const float lying2 = lyingSpeed * lyingSpeed;
    bool resting = true, lying = lyingSpeed > 0;
    for (const auto& ref : bodies_) {
        const Rigidbody* body = ref.Get();
        if (!body || !body->IsActiveAndEnabled()) continue;
        if (resting && !body->IsResting()) resting = false;
        if (lying) {
            const Vec3 v = body->Velocity();
            lying = glm::dot(v, v) < lying2;
        }
        if (!resting && !lying) return false;
    }
    return true;
}

bool RagdollRest::HipsLying() const {
    if (lyingSpeed <= 0) return true;
    const Rigidbody* hips = bodies_[kHips].Get();
    if (!hips) return true;
    const Vec3 v = hips->Velocity();
    return glm::dot(v, v) < lyingSpeed * lyingSpeed;
}

bool RagdollRest::FallenOut() const {
    if (fallOutDepth <= 0) return false;
    const SceneObject* hips = bones_.bones[kHips].Get();
    return hips && hips->transform.Position().y < startHeight_ - fallOutDepth;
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
        bodies[b] = bodies_[b].Get();
        joints[b] = joints_[b].Get();
        whole = whole && bodies[b];
    }
    // Parts kept for the next ragdoll stay as they are until it takes them.
    if (handOn && whole && PhysicsSystem::Of(*GetScene()).KeepSpare(bodies, joints)) {
        for (size_t b = 0; b < bodies.size(); ++b) {
            joints_[b].Reset();
            bodies_[b].Reset();
        }
        SetEnabled(false);
        return;
    }
    for (Joint* joint : joints)
        if (joint) joint->SetEnabled(false);
    for (Rigidbody* body : bodies)
        if (body) body->Retire();
    RemoveParts(bodies, joints);
    SetEnabled(false);
}

// A frozen ragdoll never moves again, and its character stays for the level:
// its joints, bodies and part colliders leave the bones, so that the blocks
// they held serve the next death's parts instead of piling up with the dead.
void RagdollRest::RemoveParts(const std::array<Rigidbody*, kHumanBoneCount>& bodies,
                              const std::array<Joint*, kHumanBoneCount>& joints) {
    for (size_t b = 0; b < bodies.size(); ++b) {
        joints_[b].Reset();
        bodies_[b].Reset();
        if (joints[b]) joints[b]->Owner().RemoveComponent(*joints[b]);
    }
    for (Rigidbody* body : bodies) {
        if (!body) continue;
        SceneObject& bone = body->Owner();
        if (auto* collider = bone.GetComponent<CapsuleCollider>()) bone.RemoveComponent(*collider);
        bone.RemoveComponent(*body);
    }
}

}  // namespace platform
