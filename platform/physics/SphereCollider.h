#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A sphere of `radius` centred at `center` in the object's space.
class SphereCollider : public Collider {
    THRONG_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;

    void Fields(FieldVisitor& v) override {
        Collider::Fields(v);
        v("radius", radius, FieldRange::NonNegative());
    }
    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Sphere;
        s.radius = radius;
        return s;
    }
};

}  // namespace platform
