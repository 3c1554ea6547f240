#pragma once
// Turns a humanoid character into a ragdoll on the spot: a Rigidbody with a
// capsule collider on every bone of its HumanoidRig, a joint from every bone
// to its parent bone, and the total weight spread over the bodies in
// proportion to their volumes.
//
//   BoneReferences bones = RagdollBuilder::BoneReferencesOf(character);
//   RagdollOptions options = RagdollBuilder::DetectOptions(bones);
//   options.totalWeight = 75;
//   RagdollBuilder::Build(bones, options);
//
// From then on physics moves the bones, not their parents or the animation:
// the caller disables whatever else drives the bones (the animator, a path
// follower or navigation agent moving the character's root is harmless, the
// bones no longer follow it) and the character's own contact collider.
#include <array>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Object.h"

namespace platform {

class Collider;
class Joint;
class PhysicsSystem;
class Rigidbody;
class SceneObject;

struct BoneReferences {
    Ref<HumanoidRig> rig;
    std::array<Ref<SceneObject>, kHumanBoneCount> bones;

    SceneObject* Bone(HumanBone b) const { return bones[static_cast<size_t>(b)].Get(); }
    // A rig with every bone there: only such a character can be built.
    bool IsComplete() const;
};

enum class RagdollJointKind { CharacterJoint, ConfigurableJoint };

// How far a bone may turn from its pose at the moment of building, degrees.
struct RagdollLimits {
    float swing1 = 30;  // about the bone's x axis (forward and back)
    float swing2 = 30;  // about the bone's z axis (sideways)
    float twist = 20;   // either way about the bone's length (y)
};

struct RagdollOptions {
    float totalWeight = 70;
    RagdollJointKind jointKind = RagdollJointKind::CharacterJoint;
    std::array<BoneShape, kHumanBoneCount> shapes{};
    std::array<RagdollLimits, kHumanBoneCount> limits{};
    bool enableProjection = true;
    bool enablePreprocessing = true;
    // Joint::preprocessingIterations of every joint. Fewer than the world's
    // eight, so a ragdoll's island is solved with four passes (see
    // IslandSolverWorld); fifteen left limbs trembling at their limits, so
    // that some ragdolls never fell asleep.
    int preprocessingIterations = 4;
    // Whether the parts collide with one another (joined parts never do).
    // Off by default: limbs resting against the body otherwise fight their
    // joints and never come to rest.
    bool selfCollision = false;
    float drag = 0.05f;
    float angularDrag = 0.3f;
    // Rigidbody::SetRollingFriction of every part. Without it a limb lying on
    // the floor keeps rolling to and fro about its length at the ends of its
    // twist range, and the ragdoll never comes to rest (nor to sleep).
    float rollingFriction = 0.05f;
    // The angular sleeping speed of every part (Rigidbody::SetSleepingSpeeds),
    // rad/s. Limbs at their joint limits keep trembling a little faster than
    // a loose body may to count as resting.
    float sleepAngularSpeed = 1.0f;
    // The collision layer of every part.
    int layer = 0;
};

// The bodies and joints of a ragdoll, bone for bone (the hips have no joint).
struct RagdollParts {
    std::array<Rigidbody*, kHumanBoneCount> bodies{};
    std::array<Joint*, kHumanBoneCount> joints{};
};

class RagdollBuilder {
public:
    // The bones of the HumanoidRig on `character` or below it; empty
    // references when there is none.
    static BoneReferences BoneReferencesOf(const SceneObject& character);
    static BoneReferences BoneReferencesOf(const HumanoidRig& rig);

    // Options suited to that skeleton: the rig's body part shapes, a weight
    // from the bodies' volume at a human's density, joint limits per bone.
    static RagdollOptions DetectOptions(const BoneReferences& bones);

    // Adds the bodies, colliders and joints (reusing any a previous build
    // left). A character without a complete rig gets one log line and no
    // ragdoll; returns whether it was built. `parts`, when given, receives
    // the bodies and joints, which spares the caller looking them up.
    static bool Build(const BoneReferences& bones, const RagdollOptions& options, RagdollParts* parts = nullptr);

private:
    // A part made by this build learns, before it is attached, what it would
    // otherwise look up when it registers and at its first steps: its
    // physics system (found by type name), a joint its own body and a body
    // its parent bone's body (found by walking the bone's components).
    static void Introduce(Collider& collider, PhysicsSystem& physics);
    static void Introduce(Rigidbody& body, PhysicsSystem& physics, SceneObject& bone, Rigidbody* parentBody,
                          const SceneObject& parentBone);
    static void Introduce(Joint& joint, PhysicsSystem& physics, Rigidbody& body);
};

}  // namespace platform
