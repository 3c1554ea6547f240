#pragma once
// Library shapes given back by colliders that left the world, kept by kind
// and handed out again with new sizes. A dead character's ragdoll parts and
// contact volumes stay in the scene, disabled, for the rest of the level;
// were their shapes kept with them, every death would take a dozen new
// shapes from the heap.
//
// The shapes hold one another in a list through their user pointer, so the
// pool itself never allocates. It belongs to the thread that runs the
// physics. Under the address sanitizer (LibraryMemory::Pooled() false) it
// keeps nothing: a shape given back is freed.
#include <LinearMath/btScalar.h>

#include <memory>

class btCollisionShape;
class btVector3;

namespace platform {

class ShapePool {
public:
    ~ShapePool();

    static ShapePool& Local();

    // A box, sphere or capsule of these sizes: a pooled one resized, or a
    // new one when the pool has none of that kind.
    std::unique_ptr<btCollisionShape> Box(const btVector3& halfExtents, btScalar margin);
    std::unique_ptr<btCollisionShape> Sphere(btScalar radius);
    std::unique_ptr<btCollisionShape> Capsule(int axis, btScalar radius, btScalar cylinder);

    // Resizes a shape these functions made, in place; false when it is of
    // another kind (or a capsule along another axis).
    static bool ResizeSphere(btCollisionShape& shape, btScalar radius);
    static bool ResizeCapsule(btCollisionShape& shape, int axis, btScalar radius, btScalar cylinder);

    // Takes back a shape these functions made once nothing in the library
    // refers to it any more.
    void Give(std::unique_ptr<btCollisionShape> shape);

    // Shapes waiting, of all kinds.
    int Count() const { return count_; }

private:
    enum Kind { kBox, kSphere, kCapsule, kKindCount };
    btCollisionShape* Take(Kind kind);

    btCollisionShape* free_[kKindCount] = {};
    int count_ = 0;
};

}  // namespace platform
