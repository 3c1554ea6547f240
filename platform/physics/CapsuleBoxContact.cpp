/*
 * Makes contacts for a capsule against a box by reducing the pair to a segment and a smaller box
 * core, both in box space. The registered create function builds one algorithm per pair, and its
 * processCollision tests up to three points of the segment through PointToBox. Each distance is
 * then reduced by the capsule's radius and the box's margin, and points close enough go into the
 * pair's manifold, which the result must be given first.
 */
#include "platform/physics/CapsuleBoxContact.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/physics/OwnManifoldAlgorithm.h"
#include "platform/physics/SegmentBox.h"

namespace platform {
namespace {

// The point of the box of half extents `half` about the origin closest to
// `p`, the normal from there towards `p`, and the distance between them; for
// a point inside, the nearest face, with the distance to it negative.
btScalar PointToBox(const btVector3& p, const btVector3& half, btVector3& onBox, btVector3& normal) {
    const btVector3 clamped(btClamped(p.x(), -half.x(), half.x()), btClamped(p.y(), -half.y(), half.y()),
                            btClamped(p.z(), -half.z(), half.z()));
    const btVector3 out = p - clamped;
    const btScalar distance2 = out.length2();
    // The squared length is compared with a squared tolerance. Below it there is no direction to
    // normalise, so a point on the surface takes the face search too.
    if (distance2 > SIMD_EPSILON * SIMD_EPSILON) {
        const btScalar distance = btSqrt(distance2);
        normal = out / distance;
        onBox = clamped;
        return distance;
    }
    int axis = 0;
    btScalar nearest = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) {
        // With half extents of 1 and p at (0.9, 0, 0), x has 0.1 left and the others 1, so the
        // normal is +x and the result -0.1. On a tie the lower axis wins.
        const btScalar toFace = half[i] - btFabs(p[i]);
        if (toFace < nearest) {
            nearest = toFace;
            axis = i;
        }
    }
    const btScalar side = p[axis] < 0 ? btScalar(-1) : btScalar(1);
    normal.setValue(0, 0, 0);
    normal[axis] = side;
    onBox = p;
    onBox[axis] = side * half[axis];
    return -nearest;
}

class CapsuleBoxContact : public OwnManifoldAlgorithm {
public:
    using OwnManifoldAlgorithm::OwnManifoldAlgorithm;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        const bool capsuleFirst = a->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper& capsuleSide = capsuleFirst ? *a : *b;
        const btCollisionObjectWrapper& boxSide = capsuleFirst ? *b : *a;
        const auto& capsule = static_cast<const btCapsuleShape&>(*capsuleSide.getCollisionShape());
        const auto& box = static_cast<const btBoxShape&>(*boxSide.getCollisionShape());
        const btTransform& capsulePlace = capsuleSide.getWorldTransform();
        const btTransform& boxPlace = boxSide.getWorldTransform();
        // The half height leaves out the caps, so the segment ends at the cap centres.
        const btVector3 along = capsulePlace.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
        const btVector3 p0 = boxPlace.invXform(capsulePlace.getOrigin() - along);
        const btVector3 p1 = boxPlace.invXform(capsulePlace.getOrigin() + along);
        const btVector3 core = box.getHalfExtentsWithoutMargin();
        // A segment point 0.5 from the core, with radius 0.3 and margin 0.04, leaves a gap of 0.16
        // between the surfaces.
        const btScalar reach = capsule.getRadius() + box.getMargin();
        const btScalar t = ClosestApproach(p0, p1, core).along;

        result->setPersistentManifold(manifold_);
        // The result wants the normal on its second object and the point on it.
        const bool boxIsSecond = result->getBody1Wrap()->getCollisionObject() == boxSide.getCollisionObject();
        auto touch = [&](const btVector3& p) {
            btVector3 onCore, normal;
            const btScalar distance = PointToBox(p, core, onCore, normal) - reach;
            // Points with a small positive gap still pass, so contacts exist shortly before the
            // surfaces meet.
            if (distance > manifold_->getContactBreakingThreshold()) return;
            const btVector3 outward = boxPlace.getBasis() * normal;  // from the box towards the capsule
            const btVector3 onBox = boxPlace(onCore + normal * box.getMargin());
            // With the box first, the second object is the capsule: the normal flips and the point
            // moves by the signed distance onto the capsule's surface.
            if (boxIsSecond) result->addContactPoint(outward, onBox, distance);
            else result->addContactPoint(-outward, onBox + outward * distance, distance);
        };
        constexpr btScalar kEnd = 1e-3f;  // the closest point is an end: no second point there
        touch(p0 + (p1 - p0) * t);
        // At t = 0.5 both ends are tried as well; at t = 0 only p1 is, since p0 was the closest
        // point.
        if (t > kEnd) touch(p0);
        if (t < 1 - kEnd) touch(p1);
        // Points kept from earlier steps are brought up to the bodies' present placement, and
        // those that have parted are dropped.
        if (manifold_->getNumContacts()) result->refreshContactPoints();
    }
};

struct CreateCapsuleBoxContact : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        // The memory comes from the dispatcher because the dispatcher also frees its algorithms.
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxContact));
        return new (memory) CapsuleBoxContact(ci, a, b);
    }
};

}  // namespace

void RegisterCapsuleBoxContacts(btCollisionDispatcher& dispatcher) {
    // Static because the dispatcher keeps the bare pointer. One object serves both orders, as
    // processCollision finds out which side is the capsule.
    static CreateCapsuleBoxContact create;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &create);
}

}  // namespace platform
