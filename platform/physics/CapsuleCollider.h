#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A capsule `height` long end to end (caps included) and `radius` thick,
// along the object's x (direction 0), y (1) or z (2) axis.
class CapsuleCollider : public Collider {
    THRONG_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    void Fields(FieldVisitor& v) override {
        Collider::Fields(v);
        v("radius", radius, FieldRange::NonNegative());
        v("height", height, FieldRange::NonNegative());
        v("direction", direction, FieldRange{0, 2});  // the x, y or z axis
    }
    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Capsule;
        s.radius = radius;
        s.height = height;
        s.direction = direction;
        return s;
    }
};

}  // namespace platform
