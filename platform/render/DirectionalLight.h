#pragma once
// The sun: shines along its object's +z. Shading is wrapped (half-Lambert),
// so faces turned away stay readable instead of going black.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class DirectionalLight : public Component {
    THRONG_COMPONENT(DirectionalLight)
public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1.0f;
    Color ambient{0.42f, 0.45f, 0.55f, 1};

    void Fields(FieldVisitor& v) override {
        v("color", color);
        v("intensity", intensity);
        v("ambient", ambient);
    }
};

}  // namespace platform
