#pragma once
// A sphere or capsule as a trigger measures it: the segment at its core (a
// point for a sphere) with its radius around it. The narrow phase and the
// broad phase (which measures pairs of trigger volumes on the spot) both
// test overlaps with these, so they agree to the bit.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btTransform.h>

namespace platform {

struct RoundCore {
    btVector3 from, to;
    btScalar radius;
};

// The core of a sphere or capsule placed at `place`; false for other shapes.
bool CoreOf(const btCollisionShape& shape, const btTransform& place, RoundCore& out);
// Whether two cores come closer than their radii.
bool RoundsOverlap(const RoundCore& a, const RoundCore& b);
// Whether a core comes closer than its radius to a box: the box's core (the
// box shrunk by its margin) rounded off by the margin, as the library
// collides it.
bool RoundOverlapsBox(const RoundCore& core, const btBoxShape& box, const btTransform& place);

}  // namespace platform
