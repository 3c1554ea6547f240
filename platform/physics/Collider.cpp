#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/LibraryMath.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/ShapePool.h"

namespace platform {
namespace {
uint64_t nextSerial = 1;
constexpr float kPi = 3.14159265f;

}  // namespace

Collider::Collider() : serial_(nextSerial++) {}

// A collider leaves the world in OnDisable, which the scene always sends
// before it frees an enabled component; the library objects go with it here.
Collider::~Collider() = default;

// The system is looked up once: the scene finds its systems by type, which
// costs a hash of the type's name (a ragdoll enables and disables dozens).
void Collider::OnEnable() { (system_ ? *system_ : PhysicsSystem::Of(*GetScene())).AddCollider(*this); }

// Out of the world, the collider holds no library objects: its shape goes
// back to the pool and its object to the library's memory, for whatever
// enters next. It makes them again when it is enabled again.
void Collider::OnDisable() {
    if (!registered_) return;
    system_->RemoveCollider(*this);
    ReleaseLibraryObjects();
}

float Collider::Volume() const {
    Vec3 scale = glm::abs(Owner().transform.LossyScale());
    ColliderShape s = Shape();
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            return s.size.x * s.size.y * s.size.z * scale.x * scale.y * scale.z;
        case ColliderShape::Kind::Sphere: {
            float r = s.radius * std::max({scale.x, scale.y, scale.z});
            return 4.0f / 3.0f * kPi * r * r * r;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r = s.radius * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float cylinder = std::max(0.0f, s.height * scale[axis] - 2 * r);
            return kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
        }
    }
    return 0;
}

Vec3 Collider::ScaledCenter() const { return center * Owner().transform.LossyScale(); }

Collider::ShapeChange Collider::EnsureShape(bool resize) {
    ColliderShape s = Shape();
    Vec3 scale = glm::abs(Owner().transform.LossyScale());
    if (shape_ && s == builtShape_ && scale == builtScale_) return ShapeChange::None;
    builtShape_ = s;
    builtScale_ = scale;
    // A shape made again goes back to the pool, and the new one comes from it.
    ShapePool& pool = ShapePool::Local();
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 half = glm::max(glm::abs(s.size) * scale * 0.5f, Vec3(1e-4f));
            // The default margin would round off small boxes; keep it inside them.
            float margin = std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z}));
            pool.Give(std::move(shape_));
            shape_ = pool.Box(ToBt(half), margin);
            return ShapeChange::Rebuilt;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::max(1e-4f, std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}));
            if (resize && shape_ && ShapePool::ResizeSphere(*shape_, r)) return ShapeChange::Resized;
            pool.Give(std::move(shape_));
            shape_ = pool.Sphere(r);
            return ShapeChange::Rebuilt;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r = std::max(1e-4f, std::abs(s.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]));
            float cylinder = std::max(0.0f, std::abs(s.height) * scale[axis] - 2 * r);
            if (resize && shape_ && ShapePool::ResizeCapsule(*shape_, axis, r, cylinder)) return ShapeChange::Resized;
            pool.Give(std::move(shape_));
            shape_ = pool.Capsule(axis, r, cylinder);
            return ShapeChange::Rebuilt;
        }
    }
    return ShapeChange::None;
}

void Collider::ReleaseLibraryObjects() {
    ShapePool::Local().Give(std::move(shape_));
    object_.reset();
    resized_ = false;
    builtShape_ = ColliderShape{};
    builtScale_ = Vec3(0);
}

}  // namespace platform
