#include "platform/physics/ShapePool.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/LibraryMemory.h"

namespace platform {
namespace {

// The library's box, whose size can be changed in place. Its sizes are
// worked out exactly as the library's constructor and setMargin do, so a
// resized box collides bit for bit as a new one would.
class ResizableBox : public btBoxShape {
public:
    ResizableBox(const btVector3& halfExtents, btScalar margin) : btBoxShape(halfExtents) { setMargin(margin); }
    void Resize(const btVector3& halfExtents, btScalar margin) {
        const btVector3 initial(CONVEX_DISTANCE_MARGIN, CONVEX_DISTANCE_MARGIN, CONVEX_DISTANCE_MARGIN);
        m_collisionMargin = CONVEX_DISTANCE_MARGIN;
        m_implicitShapeDimensions = halfExtents * m_localScaling - initial;
        setMargin(margin);
    }
};

// The library's capsule along any axis, with the same dimensions its x, y
// and z capsules set, whose axis and size can also be changed in place.
class ResizableCapsule : public btCapsuleShape {
public:
    ResizableCapsule(int axis, btScalar radius, btScalar cylinder) { Resize(axis, radius, cylinder); }
    void Resize(int axis, btScalar radius, btScalar cylinder) {
        m_upAxis = axis;
        m_collisionMargin = radius;  // a capsule is its core segment with its radius as margin
        m_implicitShapeDimensions.setValue(radius, radius, radius);
        m_implicitShapeDimensions[m_upAxis] = 0.5f * cylinder;
    }
};

// A shape waiting in the pool points at the next one of its kind.
btCollisionShape* NextOf(btCollisionShape* shape) { return static_cast<btCollisionShape*>(shape->getUserPointer()); }

}  // namespace

ShapePool::~ShapePool() {
    for (btCollisionShape*& list : free_)
        while (btCollisionShape* shape = list) {
            list = NextOf(shape);
            delete shape;
        }
}

ShapePool& ShapePool::Local() {
    static thread_local ShapePool pool;
    return pool;
}

btCollisionShape* ShapePool::Take(Kind kind) {
    btCollisionShape* shape = free_[kind];
    if (!shape) return nullptr;
    free_[kind] = NextOf(shape);
    shape->setUserPointer(nullptr);
    --count_;
    return shape;
}

std::unique_ptr<btCollisionShape> ShapePool::Box(const btVector3& halfExtents, btScalar margin) {
    if (auto* box = static_cast<ResizableBox*>(Take(kBox))) {
        box->Resize(halfExtents, margin);
        return std::unique_ptr<btCollisionShape>(box);
    }
    return std::make_unique<ResizableBox>(halfExtents, margin);
}

std::unique_ptr<btCollisionShape> ShapePool::Sphere(btScalar radius) {
    if (btCollisionShape* sphere = Take(kSphere)) {
        ResizeSphere(*sphere, radius);
        return std::unique_ptr<btCollisionShape>(sphere);
    }
    return std::make_unique<btSphereShape>(radius);
}

std::unique_ptr<btCollisionShape> ShapePool::Capsule(int axis, btScalar radius, btScalar cylinder) {
    if (auto* capsule = static_cast<ResizableCapsule*>(Take(kCapsule))) {
        capsule->Resize(axis, radius, cylinder);
        return std::unique_ptr<btCollisionShape>(capsule);
    }
    return std::make_unique<ResizableCapsule>(axis, radius, cylinder);
}

bool ShapePool::ResizeSphere(btCollisionShape& shape, btScalar radius) {
    if (shape.getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
    static_cast<btSphereShape&>(shape).setUnscaledRadius(radius);
    return true;
}

bool ShapePool::ResizeCapsule(btCollisionShape& shape, int axis, btScalar radius, btScalar cylinder) {
    if (shape.getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    auto& capsule = static_cast<ResizableCapsule&>(shape);
    if (capsule.getUpAxis() != axis) return false;
    capsule.Resize(axis, radius, cylinder);
    return true;
}

void ShapePool::Give(std::unique_ptr<btCollisionShape> shape) {
    // Under the address sanitizer shapes are freed, as the library's blocks
    // are, so that a use after the collider gave its shape back is caught.
    if (!shape || !LibraryMemory::Pooled()) return;
    Kind kind;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: kind = kBox; break;
        case SPHERE_SHAPE_PROXYTYPE: kind = kSphere; break;
        case CAPSULE_SHAPE_PROXYTYPE: kind = kCapsule; break;
        default: return;  // not one of ours: freed
    }
    btCollisionShape* raw = shape.release();
    raw->setUserPointer(free_[kind]);
    free_[kind] = raw;
    ++count_;
}

}  // namespace platform
