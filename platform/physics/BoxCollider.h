#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A box of `size` edges centred at `center` in the object's space.
class BoxCollider : public Collider {
    THRONG_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};

    void Fields(FieldVisitor& v) override {
        Collider::Fields(v);
        v("size", size, FieldRange::NonNegative());
    }
    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.size = size;
        return s;
    }
};

}  // namespace platform
