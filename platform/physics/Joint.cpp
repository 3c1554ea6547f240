/*
 * Holds one library constraint for a joint and keeps it matched to the bodies that are present.
 * Sync drops a constraint whose bodies have changed, refits one taken over, or has the subclass's
 * MakeConstraint build one, which can call back into WorldFrameRotation and LocalFrames for its
 * frames. Joined then applies the joint's settings and stores the anchors that Project uses to
 * close a gap. The world is given a bare pointer while the joint owns the constraint, so every
 * teardown goes through Remove.
 */
#include "platform/physics/Joint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/LibraryMath.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace platform {
namespace {

// Bodies just joined stay awake this long, however still they are: a ragdoll
// is often built standing or lands on its feet, and it may stand still for a
// moment before it starts to topple.
constexpr float kJoinedStayAwakeSeconds = 2.0f;

// The constraint's own frames in each body's space, whatever its kind. The
// kind is told by the constraint's type rather than a cast: this runs for
// every joint made or taken over.
bool ConstraintFrames(const btTypedConstraint& c, btTransform& frameA, btTransform& frameB) {
    switch (c.getConstraintType()) {
        case CONETWIST_CONSTRAINT_TYPE: {
            const auto& cone = static_cast<const btConeTwistConstraint&>(c);
            frameA = cone.getAFrame();
            frameB = cone.getBFrame();
            return true;
        }
        case HINGE_CONSTRAINT_TYPE: {
            const auto& hinge = static_cast<const btHingeConstraint&>(c);
            frameA = hinge.getAFrame();
            frameB = hinge.getBFrame();
            return true;
        }
        case D6_SPRING_2_CONSTRAINT_TYPE: {
            const auto& generic = static_cast<const btGeneric6DofSpring2Constraint&>(c);
            frameA = generic.getFrameOffsetA();
            frameB = generic.getFrameOffsetB();
            return true;
        }
        default: return false;
    }
}

void WorldFrames(const btTypedConstraint& c, const btTransform& a, const btTransform& b, btTransform& worldA,
                 btTransform& worldB) {
    btTransform frameA, frameB;
    // A kind without known frames is measured between the bodies' own origins; frameA and frameB
    // were never filled in.
    if (!ConstraintFrames(c, frameA, frameB)) {
        worldA = a;
        worldB = b;
        return;
    }
    worldA = a * frameA;
    worldB = b * frameB;
}

}  // namespace

Joint::Joint() = default;
// Defined here because unique_ptr needs the complete btTypedConstraint to delete it, and the
// header only declares that type.
Joint::~Joint() = default;

void Joint::Fields(FieldVisitor& v) {
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("axis", axis);
    v("enableProjection", enableProjection);
    v("projectionDistance", projectionDistance);
    v("enablePreprocessing", enablePreprocessing);
    v("preprocessingIterations", preprocessingIterations, FieldRange{0, 1000});  // solver passes a step
}

void Joint::OnEnable() { (system_ ? *system_ : PhysicsSystem::Of(*GetScene())).AddJoint(*this); }

void Joint::OnDisable() {
    if (registered_) system_->RemoveJoint(*this);
}

Rigidbody* Joint::Body() const {
    Rigidbody* body = firstBody_.Get();
    if (!body) {
        body = Owner().GetComponent<Rigidbody>();
        firstBody_.Set(body);
    }
    // The lookup is cached but the registration is checked on each call, so a body that is not
    // registered counts as absent without being forgotten.
    return body && body->registered_ ? body : nullptr;
}

Quat Joint::WorldFrameRotation(Vec3 secondaryAxis) const {
    Quat objectRotation = Owner().transform.Rotation();
    Vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
    Vec3 z = secondaryAxis - x * glm::dot(secondaryAxis, x);
    // A secondary axis parallel to x leaves nothing to project, so any perpendicular serves. With
    // both at (0,1,0), x.y is 1, the cross product is taken with (1,0,0), and z becomes (0,0,-1).
    if (glm::length(z) < 1e-4f) z = std::abs(x.y) < 0.9f ? glm::cross(x, Vec3(0, 1, 0)) : glm::cross(x, Vec3(1, 0, 0));
    z = glm::normalize(z);
    // z cross x, in that order, keeps the basis right-handed, as quat_cast needs a pure rotation.
    Vec3 y = glm::cross(z, x);
    glm::mat3 basis(x, y, z);
    return glm::normalize(objectRotation * glm::quat_cast(basis));
}

void Joint::Sync() {
    Rigidbody* own = Body();
    Rigidbody* other = connectedBody.Get();
    if (other && !other->registered_) other = nullptr;
    // Asks the reference, not `other`, which may just have been cleared: a joint whose connected
    // body is unregistered waits instead of being pinned to the world.
    bool wantsOther = static_cast<bool>(connectedBody);
    bool ready = own && own->inWorld_ && (!wantsOther || (other && other->inWorld_));
    if (constraint_ && (!ready || madeWithConnected_ != other)) Remove();
    if (constraint_ && refit_) {
        refit_ = false;
        // After a failed refit constraint_ is empty and the bodies are still ready, so the code
        // below makes a new one in this same call.
        if (!Refit(*constraint_)) Remove();
        else Joined(*own, other);
    }
    if (constraint_ || !ready) return;
    // Set before MakeConstraint, because ConnectedBody reads it while the frames are worked out.
    madeWithConnected_ = other;
    constraint_ = MakeConstraint();
    if (!constraint_) {
        madeWithConnected_ = nullptr;
        return;
    }
    // `true` stops the two joined bodies from colliding with each other.
    system_->World().addConstraint(constraint_.get(), true);
    inWorld_ = true;
    Joined(*own, other);
}

void Joint::Joined(Rigidbody& own, Rigidbody* other) {
    // -1 leaves the world's pass count in force. A setting of 0 is raised to 1, since
    // IslandSolverWorld takes 0 or less as no request.
    constraint_->setOverrideNumSolverIterations(enablePreprocessing ? std::max(1, preprocessingIterations) : -1);
    constraint_->setUserConstraintPtr(this);
    constraint_->setUserConstraintType(PhysicsSystem::kStandsForJoint);
    btTransform frameA, frameB;
    if (ConstraintFrames(*constraint_, frameA, frameB)) {
        anchorInA_ = FromBt(frameA.getOrigin());
        anchorInB_ = FromBt(frameB.getOrigin());
    } else {
        anchorInA_ = anchorInB_ = Vec3(0);
    }
    own.KeepAwakeFor(kJoinedStayAwakeSeconds);
    if (other) other->KeepAwakeFor(kJoinedStayAwakeSeconds);
}

void Joint::Remove() {
    // Must come before the reset below, or the world would keep a pointer to a freed constraint.
    if (inWorld_) system_->World().removeConstraint(constraint_.get());
    inWorld_ = false;
    refit_ = false;
    constraint_.reset();
    madeWithConnected_ = nullptr;
}

void Joint::Rebuild() { Remove(); }

// Needs a registered own body; Sync calls MakeConstraint only once that holds.
btRigidBody& Joint::OwnBody() const { return *Body()->body_; }

btRigidBody* Joint::ConnectedBody() const { return madeWithConnected_ ? madeWithConnected_->body_.get() : nullptr; }

void Joint::LocalFrames(Quat worldRotation, btTransform& inOwn, btTransform& inConnected) const {
    btTransform world(ToBt(worldRotation), ToBt(Owner().transform.TransformPoint(anchor)));
    inOwn = OwnBody().getWorldTransform().inverse() * world;
    btRigidBody* other = ConnectedBody();
    // Both frames describe the same world point, so the joint starts without error. Unrotated
    // bodies at x = 2 and x = 5 with the anchor at x = 3 get offsets of 1 and -2.
    inConnected = other ? other->getWorldTransform().inverse() * world : world;
}

float Joint::AnchorSeparation() const {
    if (!constraint_) return 0;
    btTransform worldA, worldB;
    WorldFrames(*constraint_, constraint_->getRigidBodyA().getWorldTransform(),
                constraint_->getRigidBodyB().getWorldTransform(), worldA, worldB);
    return (worldA.getOrigin() - worldB.getOrigin()).length();
}

float Joint::BendDegrees() const {
    if (!constraint_) return 0;
    btTransform worldA, worldB;
    WorldFrames(*constraint_, constraint_->getRigidBodyA().getWorldTransform(),
                constraint_->getRigidBodyB().getWorldTransform(), worldA, worldB);
    btQuaternion relative = worldA.getRotation().inverse() * worldB.getRotation();
    // A quaternion and its negative are the same rotation, hence abs; min keeps rounding from
    // pushing acos out of its domain. A 90 degree bend has w near 0.707, whose acos is 45 degrees,
    // doubled below.
    float w = std::min(1.0f, std::abs(static_cast<float>(relative.getW())));
    return glm::degrees(2.0f * std::acos(w));
}

// Puts a joint whose ends drifted apart back together by moving this body,
// and keeps it from flying on along the drift. Two resting bodies have not
// moved since the last step, when the joint was already put right.
void Joint::Project() {
    if (!inWorld_ || !enableProjection) return;
    btRigidBody& a = constraint_->getRigidBodyA();
    btRigidBody& b = constraint_->getRigidBodyB();
    if (!a.isActive() && !b.isActive()) return;
    btVector3 drift = b.getWorldTransform() * ToBt(anchorInB_) - a.getWorldTransform() * ToBt(anchorInA_);
    btScalar length = drift.length();
    if (length <= projectionDistance) return;
    // Closes only the excess: a drift of 0.5 with a distance of 0.1 moves the body 0.4 and leaves
    // 0.1.
    btVector3 move = drift * ((length - projectionDistance) / length);
    btTransform placement = a.getWorldTransform();
    placement.setOrigin(placement.getOrigin() + move);
    a.setWorldTransform(placement);
    // The library places motion states from the interpolation transform, so it has to move too.
    a.setInterpolationWorldTransform(placement);
    static_cast<Rigidbody*>(a.getUserPointer())->movedByJoint_ = true;
    btVector3 direction = drift / length;
    btVector3 relative = a.getLinearVelocity() - b.getLinearVelocity();
    btScalar along = relative.dot(direction);
    // `direction` points from A to B, so a negative `along` means A is leaving B. At -3 against a
    // still B, adding 3 along `direction` cancels the separation; sideways and closing speed stay.
    if (along < 0) a.setLinearVelocity(a.getLinearVelocity() - direction * along);
}

}  // namespace platform
