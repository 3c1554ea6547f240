#pragma once
// Base of the joints. A joint sits on an object with a Rigidbody and ties that
// body to `connectedBody` (or to its place in the world when there is none)
// at `anchor`, with limits about `axis` that the subclass defines. The joint
// is made in the physics world once both bodies are there, from their
// placement at that moment: that placement is the joint's rest pose.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class btTypedConstraint;
class btRigidBody;
class btTransform;

namespace platform {

class PhysicsSystem;
class Rigidbody;

class Joint : public Component {
public:
    static constexpr const char* kTypeName = "Joint";

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0, 0, 0};  // in the object's local space
    Vec3 axis{1, 0, 0};    // in the object's local space
    // Projection: after each step, a joint whose anchors have drifted more
    // than projectionDistance apart is put back together by moving this body.
    bool enableProjection = false;
    float projectionDistance = 0.1f;
    // Preprocessing: the joint is solved with extra iterations each step, so
    // one pulled beyond its limits comes back within a few steps.
    bool enablePreprocessing = true;
    int preprocessingIterations = 15;

    Joint();
    ~Joint() override;

    void Fields(FieldVisitor& v) override;

    void OnEnable() override;
    void OnDisable() override;

    // The joint's own body (the Rigidbody on its object), or nullptr.
    Rigidbody* Body() const;
    bool IsInWorld() const { return inWorld_; }
    // How far apart the two ends of the joint are now, in world units.
    float AnchorSeparation() const;
    // The angle between the two bodies' joint frames now, in degrees: how far
    // the joint is bent from its rest pose.
    float BendDegrees() const;
    // Drops the joint from the world; it is made again from the bodies'
    // current placement at the next step (after limits or bodies change).
    void Rebuild();

protected:
    // The library constraint for bodies already in the world; frames are given
    // as (origin, rotation) in each body's own space.
    virtual std::unique_ptr<btTypedConstraint> MakeConstraint() = 0;
    // Orientation of the joint in world space: x along `axis`, z along the
    // part of `secondaryAxis` square to it.
    Quat WorldFrameRotation(Vec3 secondaryAxis) const;
    // The joint frame (origin at the anchor, the given world orientation) in
    // the own body's space and in the connected body's (or the world's).
    void LocalFrames(Quat worldRotation, btTransform& inOwn, btTransform& inConnected) const;
    btRigidBody& OwnBody() const;
    btRigidBody* ConnectedBody() const;  // nullptr: fixed to the world
    // The library constraint C between the two bodies, or between the own
    // body and the world when there is no connected body.
    template <class C>
    std::unique_ptr<C> MakeBetween(const btTransform& inOwn, const btTransform& inConnected) const {
        if (btRigidBody* other = ConnectedBody()) return std::make_unique<C>(OwnBody(), *other, inOwn, inConnected);
        return std::make_unique<C>(OwnBody(), inOwn);
    }
    const btTypedConstraint* Constraint() const { return constraint_.get(); }
    // Fits a constraint of this kind, taken over from another ragdoll, to the
    // bodies' placement now, as MakeConstraint would make it; false when it
    // is of another kind.
    virtual bool Refit(btTypedConstraint&) { return false; }

private:
    friend class PhysicsSystem;
    friend class RagdollBuilder;
    void Sync();
    // What a joint just made or refitted takes from its fields.
    void Joined(Rigidbody& own, Rigidbody* other);
    void Project();
    void Remove();

    PhysicsSystem* system_ = nullptr;
    bool registered_ = false;
    bool inWorld_ = false;
    bool refit_ = false;  // the constraint was taken over and is fitted at the next step
    Rigidbody* madeWithConnected_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    mutable Ref<Rigidbody> firstBody_;  // the first Rigidbody on the object, looked up once
    Vec3 anchorInA_{0}, anchorInB_{0};  // the constraint's anchor in each body's space
};

}  // namespace platform
