#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LibraryMath.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {
namespace {

// A body with no collider yet still falls; it needs some inertia to turn.
constexpr float kBareInertia = 0.1f;

}  // namespace

// Hands the library a kinematic body's placement from its object each step,
// so that the library knows how fast it moves and pushes dynamic bodies.
class Rigidbody::FollowObject : public btMotionState {
public:
    explicit FollowObject(Rigidbody& body) : body_(body) {}
    // Made with each body, so from the block pool like the body's component.
    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Free(block, size); }
    void getWorldTransform(btTransform& out) const override {
        const Transform& t = body_.Owner().transform;
        Quat rotation = t.Rotation();
        out = btTransform(ToBt(rotation), ToBt(t.Position() + rotation * body_.comLocal_));
    }
    void setWorldTransform(const btTransform&) override {}  // dynamic bodies are read directly

private:
    Rigidbody& body_;
};

Rigidbody::Rigidbody() = default;

// The library keeps ignored bodies by address: a partner must forget this
// one before its address can be used again.
Rigidbody::~Rigidbody() {
    while (!ignored_.empty()) IgnoreCollision(*ignored_.back(), false);
}

void Rigidbody::IgnoreCollision(Rigidbody& other, bool ignore) {
    if (&other == this) return;
    auto listed = std::find(ignored_.begin(), ignored_.end(), &other);
    if (ignore == (listed != ignored_.end())) return;
    MakeLibraryBody();
    other.MakeLibraryBody();
    body_->setIgnoreCollisionCheck(other.body_.get(), ignore);
    other.body_->setIgnoreCollisionCheck(body_.get(), ignore);
    if (ignore) {
        ignored_.push_back(&other);
        other.ignored_.push_back(this);
    } else {
        ignored_.erase(listed);
        other.ignored_.erase(std::find(other.ignored_.begin(), other.ignored_.end(), this));
    }
}

void Rigidbody::SetPassThroughGroup(int group) {
    passThroughGroup_ = std::max(0, group);
}

void Rigidbody::SetRollingFriction(float friction) {
    rollingFriction_ = std::max(0.0f, friction);
    if (body_) body_->setRollingFriction(rollingFriction_);
}

void Rigidbody::SetSleepingSpeeds(float linear, float angular) {
    sleepLinearSpeed_ = std::max(0.0f, linear);
    sleepAngularSpeed_ = std::max(0.0f, angular);
    if (body_) body_->setSleepingThresholds(sleepLinearSpeed_, sleepAngularSpeed_);
}

void Rigidbody::OnEnable() { (system_ ? *system_ : PhysicsSystem::Of(*GetScene())).AddBody(*this); }

void Rigidbody::OnDisable() {
    if (registered_) system_->RemoveBody(*this);
}

void Rigidbody::MakeLibraryBody() {
    if (body_) return;
    // The shape until the first rebuild; no bounds tree of its own.
    compound_ = std::make_unique<btCompoundShape>(false, 0);
    motion_ = std::make_unique<FollowObject>(*this);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound_.get());
    body_ = std::make_unique<btRigidBody>(info);
    body_->setRollingFriction(rollingFriction_);
    body_->setSleepingThresholds(sleepLinearSpeed_, sleepAngularSpeed_);
    body_->setUserPointer(this);
    body_->setUserIndex(PhysicsSystem::kStandsForBody);
}

void Rigidbody::Reseat() {
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    body_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body_->setDeactivationTime(0);
    handedOn_ = true;
    shapeDirty_ = true;
    awakeUntilStep_ = 0;
    placedThisStep_ = false;
    movedByJoint_ = false;
    worldKnown_ = false;
    pulledScale_ = Vec3(NAN);
    writtenPosition_ = Vec3(NAN);
    parentSeen_ = nullptr;
    parentBody_.Reset();
    parentWorldKnown_ = false;
}

void Rigidbody::BuildBody() {
    MakeLibraryBody();
    settingsApplied_ = false;
    shapeDirty_ = true;
    Refresh();
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
}

void Rigidbody::SolidColliders(const SceneObject& owner, ColliderList& out) {
    out.clear();
    for (auto& c : owner.Components())
        if (auto* collider = ComponentCast<Collider>(c.get()); collider && collider->registered_ && !collider->isTrigger)
            out.push_back(collider);
}

void Rigidbody::Refresh() {
    if (!registered_) return;
    if (!shapeDirty_) {
        // Colliders may have been added or taken away since the last step.
        static thread_local ColliderList wanted;
        SolidColliders(Owner(), wanted);
        shapeDirty_ = wanted != parts_;
    }
    SyncForStep();
}

void Rigidbody::KeepAwakeFor(float seconds) {
    if (!system_) return;
    uint64_t steps = static_cast<uint64_t>(std::ceil(seconds / std::max(system_->StepSeconds(), 1e-4f)));
    awakeUntilStep_ = std::max(awakeUntilStep_, system_->stepIndex_ + steps);
}

void Rigidbody::SyncForStep() {
    if (!registered_) return;
    // The library puts a body to sleep once it has been slow for long enough;
    // its count of that time starts again here.
    if (system_->stepIndex_ < awakeUntilStep_ && body_) body_->setDeactivationTime(0);
    if (!shapeDirty_) {
        // Fields may have been written directly since the last step.
        Vec3 scale = glm::abs(Owner().transform.LossyScale());
        for (Collider* c : parts_)
            if (c->isTrigger || c->Shape() != c->builtShape_ || scale != c->builtScale_) shapeDirty_ = true;
    }
    if (shapeDirty_) RebuildShape();
    if (!settingsApplied_ || appliedMass_ != mass || appliedDrag_ != drag || appliedAngularDrag_ != angularDrag ||
        appliedGravity_ != useGravity || appliedKinematic_ != isKinematic || appliedConstraints_ != constraints)
        ApplySettings();
    if (!isKinematic) {
        // A placement written by the game since the last step moves the body there.
        const Transform& t = Owner().transform;
        if (t.LocalPosition() != writtenPosition_ || t.LocalRotation() != writtenRotation_) PushTransform();
    }
}

void Rigidbody::RebuildShape() {
    shapeDirty_ = false;
    if (!body_) return;
    static thread_local ColliderList wanted;
    SolidColliders(Owner(), wanted);
    // Out of the world before any shape it holds is made again; but a body
    // handed on from another ragdoll, built as that one was, stays in it and
    // only drops its pairs, which sparing the bounds tree a removal and an
    // insertion for each part of a ragdoll.
    const bool stays = handedOn_ && inWorld_ && !isKinematic && wanted.size() == 1 &&
                       body_->getUserIndex2() == wanted.front()->layer;
    handedOn_ = false;
    bool wasInWorld = inWorld_;
    if (!stays) RemoveFromWorld();
    for (Collider* old : parts_)
        if (std::find(wanted.begin(), wanted.end(), old) == wanted.end()) old->body_ = nullptr;
    parts_ = wanted;

    // Centre of mass: the parts' centres weighted by their volumes.
    float total = 0;
    Vec3 weighted(0);
    for (Collider* c : parts_) {
        c->EnsureShape();
        if (c->inWorld_) system_->RemoveColliderObject(*c);
        c->body_ = this;
        float volume = std::max(c->Volume(), 1e-9f);
        weighted += c->ScaledCenter() * volume;
        total += volume;
    }
    comLocal_ = total > 0 ? weighted / total : Vec3(0);

    // A single collider sits at the centre of mass: the body takes its shape
    // as it is, which the library collides faster than a compound of one.
    if (parts_.size() == 1) {
        body_->setCollisionShape(parts_[0]->shape_.get());
    } else {
        compound_ = std::make_unique<btCompoundShape>(false, static_cast<int>(parts_.size()));
        for (Collider* c : parts_) {
            btTransform local(btQuaternion::getIdentity(), ToBt(c->ScaledCenter() - comLocal_));
            compound_->addChildShape(local, c->shape_.get());
        }
        body_->setCollisionShape(compound_.get());
    }
    settingsApplied_ = false;  // mass properties follow the new shape
    ApplySettings();
    if (stays) system_->ForgetPairsOf(*body_);
    if (wasInWorld || registered_) AddToWorld();
    PushTransform();
}

void Rigidbody::ApplySettings() {
    if (!body_) return;
    bool kinematicChanged = settingsApplied_ && appliedKinematic_ != isKinematic;
    settingsApplied_ = true;
    appliedMass_ = mass;
    appliedDrag_ = drag;
    appliedAngularDrag_ = angularDrag;
    appliedGravity_ = useGravity;
    appliedKinematic_ = isKinematic;
    appliedConstraints_ = constraints;

    bool wasInWorld = inWorld_;
    if (kinematicChanged) RemoveFromWorld();

    btVector3 inertia(0, 0, 0);
    float m = ShapeMass();
    if (m > 0) {
        if (parts_.empty()) inertia = btVector3(1, 1, 1) * (m * kBareInertia);
        else body_->getCollisionShape()->calculateLocalInertia(m, inertia);
    }
    body_->setMassProps(m, inertia);
    body_->updateInertiaTensor();
    body_->setDamping(std::clamp(drag, 0.0f, 1.0f), std::clamp(angularDrag, 0.0f, 1.0f));

    int flags = body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body_->setCollisionFlags(flags);
    body_->setMotionState(isKinematic ? motion_.get() : nullptr);
    if (isKinematic) {
        body_->setActivationState(DISABLE_DEACTIVATION);
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body_->forceActivationState(ACTIVE_TAG);
        body_->activate(true);
    }

    body_->setFlags(useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    Vec3 g = useGravity ? system_->Gravity() : Vec3(0);
    body_->setGravity(ToBt(g));

    auto free = [this](RigidbodyConstraints flag) { return HasFlag(constraints, flag) ? 0.0f : 1.0f; };
    body_->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                     free(RigidbodyConstraints::FreezePositionY),
                                     free(RigidbodyConstraints::FreezePositionZ)));
    body_->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                      free(RigidbodyConstraints::FreezeRotationY),
                                      free(RigidbodyConstraints::FreezeRotationZ)));
    if (kinematicChanged && wasInWorld) {
        AddToWorld();
        PushTransform();
    }
}

void Rigidbody::AddToWorld() {
    if (inWorld_ || !body_) return;
    int group = isKinematic ? PhysicsSystem::kGroupFixed : PhysicsSystem::kGroupDynamic;
    int mask = isKinematic ? (PhysicsSystem::kGroupDynamic | PhysicsSystem::kGroupTrigger) : -1;
    if (parts_.empty()) mask = 0;  // nothing to touch with
    body_->setUserIndex2(parts_.empty() ? 0 : parts_.front()->layer);
    system_->World().addRigidBody(body_.get(), group, mask);
    // Adding resets the body's gravity to the world's.
    body_->setGravity(ToBt(useGravity ? system_->Gravity() : Vec3(0)));
    inWorld_ = true;
}

void Rigidbody::RemoveFromWorld() {
    worldKnown_ = false;
    if (!inWorld_) return;
    system_->World().removeRigidBody(body_.get());
    inWorld_ = false;
}

void Rigidbody::PushTransform() {
    if (!body_) return;
    const Transform& t = Owner().transform;
    Quat rotation = t.Rotation();
    btTransform placement(ToBt(rotation), ToBt(t.Position() + rotation * comLocal_));
    body_->setWorldTransform(placement);
    body_->setInterpolationWorldTransform(placement);
    body_->activate(true);
    writtenPosition_ = t.LocalPosition();
    writtenRotation_ = t.LocalRotation();
    worldKnown_ = false;
}

bool Rigidbody::UpdateParent() {
    SceneObject* parent = Owner().Parent();
    if (parent == parentSeen_) return false;
    parentSeen_ = parent;
    parentBody_.Set(parent ? parent->GetComponent<Rigidbody>() : nullptr);
    parentWorldKnown_ = false;
    return true;
}

// A resting body is moved neither by the library nor by projection, so its
// object keeps its world placement unless its parent moves it. A parent that
// is itself a dynamic body was written back just before (parents come first)
// and tells whether it moved; any other parent is compared with its
// placement at the last write.
bool Rigidbody::NeedsPull() {
    const Transform& t = Owner().transform;
    bool moved = body_->isActive() || movedByJoint_ || t.LocalScale() != pulledScale_ || !worldKnown_;
    movedByJoint_ = false;
    if (UpdateParent()) moved = true;
    if (!moved && parentSeen_) {
        Rigidbody* parentBody = parentBody_.Get();
        if (parentBody && parentBody->inWorld_ && !parentBody->isKinematic)
            moved = parentBody->placedThisStep_;
        else
            moved = !parentWorldKnown_ || parentSeen_->transform.WorldMatrix() != parentWorld_;
    }
    placedThisStep_ = moved;
    return moved;
}

void Rigidbody::PullTransform() {
    const btTransform& placement = body_->getWorldTransform();
    Quat rotation = glm::normalize(FromBt(placement.getRotation()));
    Transform& t = Owner().transform;
    t.SetRotation(rotation);
    Vec3 position = FromBt(placement.getOrigin()) - rotation * comLocal_;
    UpdateParent();
    if (!parentSeen_) {
        t.SetPosition(position);
        world_ = t.LocalMatrix();
    } else {
        // Transform::SetPosition, with the parent's world matrix at hand.
        Rigidbody* parentBody = parentBody_.Get();
        Mat4 parentWorld;
        if (parentBody && parentBody->inWorld_ && !parentBody->isKinematic && parentBody->worldKnown_) {
            parentWorld = parentBody->world_;
            parentWorldKnown_ = false;
        } else {
            parentWorld = parentSeen_->transform.WorldMatrix();
            parentWorld_ = parentWorld;
            parentWorldKnown_ = true;
        }
        t.SetLocalPosition(Vec3(glm::inverse(parentWorld) * Vec4(position, 1)));
        world_ = parentWorld * t.LocalMatrix();
    }
    worldKnown_ = true;
    writtenPosition_ = t.LocalPosition();
    writtenRotation_ = t.LocalRotation();
    pulledScale_ = t.LocalScale();
}

Vec3 Rigidbody::Velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : Vec3(0); }
Vec3 Rigidbody::AngularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : Vec3(0); }

void Rigidbody::SetVelocity(Vec3 v) {
    Refresh();
    if (!body_ || isKinematic) return;
    body_->setLinearVelocity(ToBt(v) * body_->getLinearFactor());
    body_->activate(true);
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    Refresh();
    if (!body_ || isKinematic) return;
    body_->setAngularVelocity(ToBt(w) * body_->getAngularFactor());
    body_->activate(true);
}

bool Rigidbody::IsResting() const {
    if (!body_ || !inWorld_ || isKinematic || !body_->isActive()) return true;
    return body_->getLinearVelocity().length() < sleepLinearSpeed_ &&
           body_->getAngularVelocity().length() < sleepAngularSpeed_;
}

void Rigidbody::Retire() {
    retiring_ = true;
    SetEnabled(false);
    retiring_ = false;
}

Vec3 Rigidbody::WorldCenterOfMass() const {
    const Transform& t = Owner().transform;
    return t.Position() + t.Rotation() * comLocal_;
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    Refresh();
    if (!body_ || !inWorld_ || isKinematic) return;
    body_->activate(true);
    switch (mode) {
        case ForceMode::Force: body_->applyCentralForce(ToBt(force)); break;
        case ForceMode::Acceleration: body_->applyCentralForce(ToBt(force * ShapeMass())); break;
        case ForceMode::Impulse: body_->applyCentralImpulse(ToBt(force)); break;
        case ForceMode::VelocityChange: body_->applyCentralImpulse(ToBt(force * ShapeMass())); break;
    }
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    Vec3 center = WorldCenterOfMass();
    Vec3 from = position - Vec3(0, upwardsModifier, 0);
    Vec3 away = center - from;
    float distance = glm::length(away);
    float fromPosition = Distance(center, position);
    if (radius > 0 && fromPosition > radius) return;
    Vec3 direction = distance > 1e-5f ? away / distance : Vec3(0, 1, 0);
    float falloff = radius > 0 ? 1.0f - std::min(1.0f, fromPosition / radius) : 1.0f;
    AddForce(direction * (force * falloff), mode);
}

}  // namespace platform
