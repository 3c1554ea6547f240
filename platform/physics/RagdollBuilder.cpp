#include "platform/physics/RagdollBuilder.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace platform {
namespace {

// A human body weighs about as much as the water it displaces, kg per m³.
constexpr float kBodyDensity = 1000.0f;

// A bone's capsule, as its collider will have it, at the bone's scale.
float CapsuleVolume(const BoneShape& s, Vec3 scale) {
    scale = glm::abs(scale);
    float r = s.radius * std::max(scale.x, scale.z);
    float cylinder = std::max(0.0f, s.length * scale.y - 2 * r);
    return 3.14159265f * r * r * (cylinder + 4.0f / 3.0f * r);
}

// The part of type T on `o` that an earlier build left, or a new one (in
// `made`) to be set up before it is attached.
template <class T>
T& Existing(SceneObject& o, std::unique_ptr<T>& made) {
    if (T* existing = o.GetComponent<T>()) return *existing;
    made = std::make_unique<T>();
    return *made;
}

RagdollLimits LimitsFor(HumanBone bone) {
    switch (bone) {
        case HumanBone::Spine:
        case HumanBone::Chest: return {20, 20, 15};
        case HumanBone::Head: return {35, 35, 30};
        // Limbs twist enough that one lying bent under the body (a lizard on
        // its legs) settles short of its twist limit rather than rocking
        // against it.
        case HumanBone::LeftUpperArm:
        case HumanBone::RightUpperArm: return {70, 60, 35};
        case HumanBone::LeftLowerArm:
        case HumanBone::RightLowerArm: return {70, 20, 20};
        case HumanBone::LeftUpperLeg:
        case HumanBone::RightUpperLeg: return {50, 30, 35};
        case HumanBone::LeftLowerLeg:
        case HumanBone::RightLowerLeg: return {70, 15, 20};
        default: return {};
    }
}

// The joint from `bone` to its parent's body, with its fields set; a new one
// is left in `made` for the caller to attach.
// A joint handed on with its bones (`handedOn`) keeps its constraint, which is
// fitted to the new pose at the next step.
Joint& JoinToParent(SceneObject& bone, Rigidbody& parentBody, const RagdollLimits& limits, const RagdollOptions& options,
                    bool handedOn, std::unique_ptr<Joint>& made) {
    Joint* joint = nullptr;
    if (options.jointKind == RagdollJointKind::CharacterJoint) {
        std::unique_ptr<CharacterJoint> fresh;
        auto& j = Existing(bone, fresh);
        j.axis = Vec3(0, 1, 0);       // twist about the bone's length
        j.swingAxis = Vec3(1, 0, 0);  // swing1 forward and back
        j.lowTwistLimit = -limits.twist;
        j.highTwistLimit = limits.twist;
        j.swing1Limit = limits.swing1;
        j.swing2Limit = limits.swing2;
        joint = &j;
        made = std::move(fresh);
    } else {
        std::unique_ptr<ConfigurableJoint> fresh;
        auto& j = Existing(bone, fresh);
        j.axis = Vec3(1, 0, 0);  // bending forward and back is the widest range
        j.secondaryAxis = Vec3(0, 1, 0);
        j.lowAngularXLimit = -limits.swing1;
        j.highAngularXLimit = limits.swing1;
        j.angularYLimit = limits.twist;
        j.angularZLimit = limits.swing2;
        joint = &j;
        made = std::move(fresh);
    }
    joint->anchor = Vec3(0);
    joint->connectedBody = &parentBody;
    joint->enableProjection = options.enableProjection;
    joint->enablePreprocessing = options.enablePreprocessing;
    joint->preprocessingIterations = options.preprocessingIterations;
    if (!made && !handedOn) joint->Rebuild();  // limits may have changed on a second build
    return *joint;
}

}  // namespace

bool BoneReferences::IsComplete() const {
    if (!rig) return false;
    for (const auto& b : bones)
        if (!b) return false;
    return true;
}

BoneReferences RagdollBuilder::BoneReferencesOf(const SceneObject& character) {
    HumanoidRig* rig = character.GetComponentInChildren<HumanoidRig>(true);
    return rig ? BoneReferencesOf(*rig) : BoneReferences{};
}

BoneReferences RagdollBuilder::BoneReferencesOf(const HumanoidRig& rig) {
    BoneReferences refs;
    refs.rig = const_cast<HumanoidRig*>(&rig);
    for (int b = 0; b < kHumanBoneCount; ++b) refs.bones[b] = rig.Bone(static_cast<HumanBone>(b));
    return refs;
}

RagdollOptions RagdollBuilder::DetectOptions(const BoneReferences& bones) {
    RagdollOptions options;
    if (!bones.rig) return options;
    float volume = 0;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        HumanBone bone = static_cast<HumanBone>(b);
        options.shapes[b] = bones.rig->Shape(bone);
        options.limits[b] = LimitsFor(bone);
        if (SceneObject* o = bones.Bone(bone)) volume += CapsuleVolume(options.shapes[b], o->transform.LossyScale());
    }
    if (volume > 0) options.totalWeight = volume * kBodyDensity;
    return options;
}

bool RagdollBuilder::Build(const BoneReferences& bones, const RagdollOptions& options, RagdollParts* parts) {
    if (!bones.IsComplete()) {
        std::string who = bones.rig ? bones.rig->Owner().Name() : std::string("a character");
        Log::Warning("(!) No ragdoll for " + who +
                     (bones.rig ? ": its humanoid rig is missing bones." : ": it has no humanoid rig."));
        return false;
    }
    PhysicsSystem& physics = PhysicsSystem::Of(*bones.rig->GetScene());
    // A ragdoll frozen to make room for this one may have left its parts
    // (RagdollBudget::MakeRoom): they move onto these bones, bone for bone,
    // and are set up below as a second build's would be.
    std::array<SceneObject*, kHumanBoneCount> objects{};
    std::array<size_t, kHumanBoneCount> parents{};
    for (int b = 0; b < kHumanBoneCount; ++b) {
        objects[b] = bones.bones[b].Get();
        parents[b] = static_cast<size_t>(bones.rig->Parent(static_cast<HumanBone>(b)));
    }
    const bool handedOn = options.jointKind == RagdollJointKind::CharacterJoint &&
                          physics.TakeSpareParts(objects, parents, options.layer);
    std::array<float, kHumanBoneCount> volumes{};
    float totalVolume = 0;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject& bone = *bones.bones[b].Get();
        const BoneShape& shape = options.shapes[b];
        std::unique_ptr<CapsuleCollider> made;
        auto& collider = Existing(bone, made);
        collider.isTrigger = false;
        collider.direction = 1;
        collider.radius = shape.radius;
        collider.height = std::max(shape.length, 2 * shape.radius);
        collider.center = shape.center;
        collider.layer = options.layer;
        collider.SetEnabled(true);
        if (made) {
            Introduce(collider, physics);
            bone.AttachComponent(std::move(made));
        }
        volumes[b] = collider.Volume();
        totalVolume += volumes[b];
    }
    // New bodies are set up before they are attached, so that each enters
    // the world once, as it will be; bodies left by an earlier build take the
    // settings at their refresh.
    const int group = options.selfCollision ? 0 : physics.NewPassThroughGroup();
    std::array<Rigidbody*, kHumanBoneCount> bodies{};
    std::array<std::unique_ptr<Rigidbody>, kHumanBoneCount> made;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject& bone = *bones.bones[b].Get();
        Rigidbody* body = bone.GetComponent<Rigidbody>();
        if (!body) {
            made[b] = std::make_unique<Rigidbody>();
            body = made[b].get();
        }
        body->isKinematic = false;
        body->useGravity = true;
        body->drag = options.drag;
        body->angularDrag = options.angularDrag;
        body->constraints = RigidbodyConstraints::None;
        body->mass = options.totalWeight * (totalVolume > 0 ? volumes[b] / totalVolume : 1.0f / kHumanBoneCount);
        body->SetRollingFriction(options.rollingFriction);
        body->SetSleepingSpeeds(Rigidbody::kSleepLinearSpeed, options.sleepAngularSpeed);
        body->SetPassThroughGroup(group);
        bodies[b] = body;
    }
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject& bone = *bones.bones[b].Get();
        const size_t parent = parents[b];
        if (made[b]) {
            Introduce(*made[b], physics, bone, bodies[parent], *objects[parent]);
            bone.AttachComponent(std::move(made[b]));
            continue;
        }
        if (handedOn) Introduce(*bodies[b], physics, bone, bodies[parent], *objects[parent]);
        bodies[b]->Refresh();
    }
    std::array<Joint*, kHumanBoneCount> joints{};
    for (int b = 0; b < kHumanBoneCount; ++b) {
        HumanBone bone = static_cast<HumanBone>(b);
        HumanBone parent = bones.rig->Parent(bone);
        if (parent == bone) continue;  // the hips: the root of the chain
        SceneObject& object = *bones.bones[b].Get();
        std::unique_ptr<Joint> made;
        joints[b] = &JoinToParent(object, *bodies[static_cast<size_t>(parent)], options.limits[b], options, handedOn, made);
        if (made) {
            Introduce(*made, physics, *bodies[b]);
            object.AttachComponent(std::move(made));
        }
    }
    if (parts) {
        parts->bodies = bodies;
        parts->joints = joints;
    }
    return true;
}

void RagdollBuilder::Introduce(Collider& collider, PhysicsSystem& physics) { collider.system_ = &physics; }

// The write-back looks up the body on the bone's parent once; a bone whose
// parent is its rig parent has that bone's body there (the hips' parent is
// the character, looked up as before).
void RagdollBuilder::Introduce(Rigidbody& body, PhysicsSystem& physics, SceneObject& bone, Rigidbody* parentBody,
                               const SceneObject& parentBone) {
    body.system_ = &physics;
    if (parentBody && &parentBone != &bone && bone.Parent() == &parentBone) {
        body.parentSeen_ = bone.Parent();
        body.parentBody_.Set(parentBody);
    }
}

void RagdollBuilder::Introduce(Joint& joint, PhysicsSystem& physics, Rigidbody& body) {
    joint.system_ = &physics;
    joint.firstBody_.Set(&body);
}

}  // namespace platform
