#pragma once
// A body moved by the physics world. Dynamic bodies move their object (world
// position and rotation are written back after every fixed step); kinematic
// bodies follow their object and push dynamic ones. The solid colliders on
// the same object form the body's shape.
#include <memory>
#include <vector>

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

class Rigidbody : public Component {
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
        v("mass", mass);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
        v("constraints", constraints);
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

    bool IsDynamic() const { return !isKinematic; }
    // The world point the body turns about (its centre of mass).
    Vec3 WorldCenterOfMass() const;
    // Applies changed fields and shapes now rather than at the next step.
    void Refresh();

private:
    friend class PhysicsSystem;
    friend class Collider;
    friend class Joint;
    class FollowObject;

    // The solid colliders on this object that are in the world, in component order.
    static void SolidColliders(const SceneObject& owner, std::vector<Collider*>& out);
    void MakeLibraryBody();
    void BuildBody();
    void RebuildShape();
    void ApplySettings();
    void PushTransform();   // object -> body
    void PullTransform();   // body -> object
    void AddToWorld();
    void RemoveFromWorld();
    float ShapeMass() const { return isKinematic ? 0.0f : (mass > 1e-3f ? mass : 1e-3f); }

    PhysicsSystem* system_ = nullptr;
    bool registered_ = false;
    std::vector<Rigidbody*> ignored_;  // bodies this one passes through
    bool inWorld_ = false;
    std::vector<Collider*> parts_;  // solid colliders in the compound, in order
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
};

}  // namespace platform
