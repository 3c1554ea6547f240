#pragma once
// A body moved by the physics world. Dynamic bodies move their object (world
// position and rotation are written back after every fixed step); kinematic
// bodies follow their object and push dynamic ones. The solid colliders on
// the same object form the body's shape.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class btRigidBody;
class btCompoundShape;
class btMotionState;

namespace platform {

class Collider;
class PhysicsSystem;
class SceneObject;

// Freezes per axis, as bit flags; content writes the sum of the bits it wants.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePositionZ = 4,
    FreezeRotationX = 8,
    FreezeRotationY = 16,
    FreezeRotationZ = 32,
    FreezePosition = 7,
    FreezeRotation = 56,
    FreezeAll = 63,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

enum class ForceMode {
    Force,           // newtons, over one fixed step
    Acceleration,    // mass ignored, over one fixed step
    Impulse,         // instant change of momentum
    VelocityChange,  // instant, mass ignored
};

class Rigidbody final : public Component {
    THRONG_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;
    float drag = 0.0f;         // linear damping, per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Rigidbody();
    ~Rigidbody() override;

    void Fields(FieldVisitor& v) override {
        v("mass", mass, FieldRange::NonNegative());
        v("drag", drag, FieldRange::NonNegative());
        v("angularDrag", angularDrag, FieldRange::NonNegative());
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
        v("constraints", constraints, FieldRange{0, static_cast<int>(RigidbodyConstraints::FreezeAll)});
    }

    void OnEnable() override;
    void OnDisable() override;

    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);
    void SetKinematic(bool kinematic) { isKinematic = kinematic; Refresh(); }
    void SetConstraints(RigidbodyConstraints c) { constraints = c; Refresh(); }
    void ClearConstraints() { SetConstraints(RigidbodyConstraints::None); }

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // A push away from `position`, falling off linearly to nothing at
    // `radius`; `upwardsModifier` lifts the apparent centre below the body.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Lets this body pass through `other` (or stops that again); both keep it
    // until either goes.
    void IgnoreCollision(Rigidbody& other, bool ignore = true);
    // Bodies that share a group other than 0 pass through one another (the
    // parts of one ragdoll), which takes one setting per body rather than one
    // IgnoreCollision per pair. PhysicsSystem::NewPassThroughGroup hands out
    // groups; 0, the default, is none. Pairs found from then on follow it.
    void SetPassThroughGroup(int group);
    int PassThroughGroup() const { return passThroughGroup_; }

    // Resistance to rolling on whatever it rests on, in metres (the rolling
    // torque per newton pressing the two together); 0, the default, rolls
    // freely. Round limbs given a little come to rest instead of rocking.
    void SetRollingFriction(float friction);
    float RollingFriction() const { return rollingFriction_; }

    // A dynamic body falls asleep (the physics world leaves it be until
    // something touches or moves it) once it has stayed below both speeds
    // for the world's sleep time. The angular speed is low by default: a box
    // slowly tipping off its edge would otherwise stop half way.
    static constexpr float kSleepLinearSpeed = 0.8f;   // m/s
    static constexpr float kSleepAngularSpeed = 0.2f;  // rad/s
    void SetSleepingSpeeds(float linear, float angular);

    // Asleep, or moving slower than both its sleeping speeds.
    bool IsResting() const;
    // Disables this body and its solid colliders together: all leave the
    // physics world and the object keeps its placement. (Disabling the body
    // alone leaves its colliders behind as fixed volumes.)
    void Retire();

    // The world point the body turns about (its centre of mass).
    Vec3 WorldCenterOfMass() const;
    // Applies changed fields and shapes now rather than at the next step.
    void Refresh();

private:
    friend class PhysicsSystem;
    friend class Collider;
    friend class Joint;
    friend class RagdollBuilder;
    class FollowObject;

    // The solid colliders on this object that are in the world, in component order.
    // Lists made and dropped with each body take their room from the block
    // pool, so a ragdoll built at a death takes nothing from the heap.
    using BodyList = std::vector<Rigidbody*, PoolAllocator<Rigidbody*>>;
    using ColliderList = std::vector<Collider*, PoolAllocator<Collider*>>;
    static void SolidColliders(const SceneObject& owner, ColliderList& out);
    void MakeLibraryBody();
    // Moved to another bone with its library body still in the world (a
    // ragdoll handed on): starts as a body just built there would, at rest,
    // its shape and placement refreshed, its parent looked up again.
    void Reseat();
    void BuildBody();
    void RebuildShape();
    void ApplySettings();
    // Keeps the body from falling asleep for the next `seconds`.
    void KeepAwakeFor(float seconds);
    // The per-step part of Refresh: colliders that come or go mark the shape
    // themselves, so only the parts' own fields and the scale are checked.
    void SyncForStep();
    void PushTransform();   // object -> body
    void PullTransform();   // body -> object
    // Whether the object must be placed again after this step: the body moved,
    // or a resting body's object would be carried off by its parent.
    bool NeedsPull();
    // Follows the object's parent; true when it is another one than before.
    bool UpdateParent();
    void AddToWorld();
    void RemoveFromWorld();
    float ShapeMass() const { return isKinematic ? 0.0f : (mass > 1e-3f ? mass : 1e-3f); }

    PhysicsSystem* system_ = nullptr;
    bool registered_ = false;
    bool retiring_ = false;  // in Retire(): the parts go with the body
    BodyList ignored_;  // bodies this one passes through
    bool inWorld_ = false;
    bool handedOn_ = false;  // the library body came in the world from another ragdoll
    ColliderList parts_;  // solid colliders in the compound, in order
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btMotionState> motion_;
    std::unique_ptr<btRigidBody> body_;
    Vec3 comLocal_{0, 0, 0};  // centre of mass in the object's scaled space
    bool shapeDirty_ = true;
    // The settings last applied, to notice fields written directly.
    float appliedMass_ = -1, appliedDrag_ = -1, appliedAngularDrag_ = -1;
    bool appliedGravity_ = true, appliedKinematic_ = false;
    RigidbodyConstraints appliedConstraints_ = RigidbodyConstraints::None;
    bool settingsApplied_ = false;
    // Where the body last put its object; a different placement is a teleport.
    Vec3 writtenPosition_{NAN, NAN, NAN};
    Quat writtenRotation_{0, 0, 0, 0};
    float rollingFriction_ = 0;
    int passThroughGroup_ = 0;
    float sleepLinearSpeed_ = kSleepLinearSpeed, sleepAngularSpeed_ = kSleepAngularSpeed;
    uint64_t awakeUntilStep_ = 0;  // the system's step index from which it may sleep
    // Write-back, parents before children. world_ is the object's world
    // matrix as of the last write; a child body's write reads its parent
    // body's rather than working it out again.
    bool placedThisStep_ = false;    // the object was written in this step's write-back
    bool movedByJoint_ = false;      // projection moved the body after the step
    bool worldKnown_ = false;
    Mat4 world_{1};
    Vec3 pulledScale_{NAN, NAN, NAN};
    SceneObject* parentSeen_ = nullptr;
    Ref<Rigidbody> parentBody_;      // the Rigidbody on parentSeen_, if any
    bool parentWorldKnown_ = false;  // parentWorld_ holds a parent's placement at the last write
    Mat4 parentWorld_{1};
};

}  // namespace platform
