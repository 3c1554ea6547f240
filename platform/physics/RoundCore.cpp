/*
 * Reduces spheres and capsules to a core segment with a radius, then decides overlap by comparing
 * the squared distance between cores with the square of the summed radii, so no square root is
 * needed. CoreOf prepares the input for both tests, and its result must be checked, since on false
 * it leaves `out` as it was. Both tests are strict: two spheres of radius 0.5 whose centres lie
 * exactly 1 apart do not overlap.
 */
#include "platform/physics/RoundCore.h"

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "platform/physics/SegmentBox.h"

namespace platform {
namespace {

// The squared distance between segments p0-p1 and q0-q1: the closest points
// on the two lines, each clamped to its segment and the other worked out again.
btScalar SegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kPoint = SIMD_EPSILON;
    btScalar s = 0, t = 0;
    if (a <= kPoint && e <= kPoint) return r.length2();
    if (a <= kPoint) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kPoint) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denominator = a * e - b * b;  // 0 for parallel segments: start from p0
            // For p (0,0,0)-(2,0,0) and q (3,1,0)-(3,3,0), s is 24/16, clamped to 1, and t is
            // -0.5; t becomes 0, s is worked out again as 1, and the squared distance is 2.
            s = denominator > 0 ? btClamped((b * f - c * e) / denominator, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

}  // namespace

bool CoreOf(const btCollisionShape& shape, const btTransform& place, RoundCore& out) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        out = {place.getOrigin(), place.getOrigin(), static_cast<const btSphereShape&>(shape).getRadius()};
        return true;
    }
    if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        // The half height leaves out the round caps, which the radius covers.
        btVector3 half = place.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
        out = {place.getOrigin() - half, place.getOrigin() + half, capsule.getRadius()};
        return true;
    }
    return false;
}

bool RoundsOverlap(const RoundCore& a, const RoundCore& b) {
    const btScalar reach = a.radius + b.radius;
    return SegmentDistance2(a.from, a.to, b.from, b.to) < reach * reach;
}

bool RoundOverlapsBox(const RoundCore& core, const btBoxShape& box, const btTransform& place) {
    const btScalar reach = core.radius + box.getMargin();
    const btVector3 half = box.getHalfExtentsWithoutMargin();
    // ClosestApproach expects a box centred on the origin, so the core is moved into the box's
    // frame.
    return ClosestApproach(place.invXform(core.from), place.invXform(core.to), half).distance2 < reach * reach;
}

}  // namespace platform
