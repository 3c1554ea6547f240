#pragma once
// A perspective camera. It looks along its object's +z with +x to the right
// of the screen and +y up. It also paints the sky behind the scene as a
// vertical gradient from skyBottom (horizon) to skyTop.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Scene;

class Camera : public Component {
    THRONG_COMPONENT(Camera)
public:
    float fieldOfView = 60;   // vertical, degrees
    float near = 0.3f;
    float far = 500;
    Color skyTop{0.36f, 0.62f, 0.98f, 1};
    Color skyBottom{0.80f, 0.91f, 1.0f, 1};

    void Fields(FieldVisitor& v) override {
        v("fieldOfView", fieldOfView);
        v("near", near);
        v("far", far);
        v("skyTop", skyTop);
        v("skyBottom", skyBottom);
    }

    // The first active camera on an object tagged "MainCamera", else the
    // first active camera, in depth-first scene order; nullptr when none.
    static Camera* Main(const Scene& scene);
    static Camera* Main();  // in the current scene

    // World to GL view space (GL looks down -z, so the camera's +z is flipped).
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
    // The pixel (origin top left) a world point lands on; z > 0 when in front.
    Vec3 WorldToScreen(Vec3 world, Vec2 screenSize) const;
};

}  // namespace platform
