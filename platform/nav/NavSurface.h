#pragma once
// A piece of walkable ground: a box on its object, whose top face agents walk
// on. A road is laid out of several; a curve is a chain of segments turned
// about y. The walkable region is the union of every active, enabled surface.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class NavSurface : public Component {
    THRONG_COMPONENT(NavSurface)
public:
    Vec3 center{0, 0, 0};  // local to the object
    Vec3 size{1, 0, 1};    // local extents; agents walk on the top face

    void Fields(FieldVisitor& v) override {
        v("center", center);
        v("size", size);
    }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
