#pragma once
// Base of the collision volumes. A collider on an object with a Rigidbody is
// part of that body's shape; any other collider is a fixed volume that
// follows its object's world placement. A trigger collider has no physical
// response: it only reports OnTriggerEnter / Stay / Exit to both objects.
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class btCollisionShape;
class btCollisionObject;
struct btBroadphaseProxy;

namespace platform {

class PhysicsSystem;
class Rigidbody;

// A collider's shape in its own terms, in the object's local space before scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};  // box edges
    float radius = 0.5f;  // sphere and capsule
    float height = 2.0f;  // capsule, end to end
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    static constexpr const char* kTypeName = "Collider";

    bool isTrigger = false;
    Vec3 center{0, 0, 0};
    // Collision layer, 0 to 31; PhysicsLayers tells which layers ignore each other.
    int layer = 0;

    Collider();
    ~Collider() override;

    void Fields(FieldVisitor& v) override {
        v("isTrigger", isTrigger);
        v("center", center);
        v("layer", layer, FieldRange{0, 31});
    }

    virtual ColliderShape Shape() const = 0;
    // Volume of the shape at the object's current scale.
    float Volume() const;

    // Unique per collider made, in creation order; orders contact delivery.
    uint64_t Serial() const { return serial_; }
    // The body this collider is part of, or nullptr when it is a fixed volume
    // (or a trigger, which is always its own volume).
    Rigidbody* AttachedRigidbody() const { return body_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    friend class LayeredBroadphase;
    friend class RagdollBuilder;

    // Builds the library shape, or builds it again when the fields or the
    // object's scale changed. With `resize` a sphere or capsule that only
    // changed size keeps its library shape and takes the new size, which
    // spares a volume that grows or shrinks (a scale tween) leaving the world
    // and entering it again each step. Center is not part of the shape.
    enum class ShapeChange { None, Resized, Rebuilt };
    ShapeChange EnsureShape(bool resize = false);
    // Whether the library shape is that of the fields at `scale` (the
    // object's lossy scale), so that EnsureShape has nothing to do.
    bool ShapeCurrent(Vec3 scale) const { return shape_ && glm::abs(scale) == builtScale_ && Shape() == builtShape_; }
    // Gives the shape and the fixed volume's object back, once the collider
    // has left the world (nothing in the library refers to them then).
    void ReleaseLibraryObjects();
    // The centre in the object's space with the object's scale applied.
    Vec3 ScaledCenter() const;

    uint64_t serial_;
    PhysicsSystem* system_ = nullptr;  // the scene's, once registered
    bool registered_ = false;
    bool inWorld_ = false;
    bool awake_ = false;    // the library tests its pairs
    bool resized_ = false;  // its shape took a new size at the last step (it grows in)
    uint32_t generation_ = 0;  // counts registrations; stale contacts see a new one
    uint32_t slot_ = 0;        // index in the system's collider list
    int32_t round_ = -1;       // a trigger sphere or capsule's entry in the broad phase, or -1
    Rigidbody* body_ = nullptr;
    // Runtime only: the library's shape and, for a fixed volume, its object.
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;
    // A fixed volume's broad-phase volume while it is in the world, kept
    // here so that fetching it ahead needs no look at the object or the
    // broad phase's entry.
    btBroadphaseProxy* proxy_ = nullptr;
    int objectFlags_ = 0;  // the flags and layer the object was last given
    int objectLayer_ = 0;
    ColliderShape builtShape_;
    Vec3 builtScale_{0, 0, 0};
    // How far a fixed volume's shape reaches from its placement, taken from
    // the library shape when it is built or resized, so that the volume's
    // bounds are worked out without a look at the shape: all round for a
    // sphere, along the volume's own axes (turning with it) for a box or a
    // capsule. Other shapes ask the library.
    enum class Reach : uint8_t { Library, Round, Turned };
    Reach reachKind_ = Reach::Library;
    Vec3 reach_{0, 0, 0};
    uint64_t lastMoveStep_ = 0;   // the step it last moved before or in
    Vec3 lastPosition_{NAN, NAN, NAN};
    Quat lastRotation_{0, 0, 0, 0};
};

}  // namespace platform
