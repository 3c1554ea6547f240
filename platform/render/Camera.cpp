/*
 * Picks the camera to draw with and turns world positions into view, clip and pixel coordinates.
 * Main searches the scene's object trees through FindCamera, while WorldToScreen chains the
 * projection and view matrices, so picking and drawing agree as long as both use them.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"

namespace platform {
namespace {

Camera* FindCamera(const SceneObject& object, bool wantTagged) {
    // An inactive object ends the search for its whole subtree.
    if (!object.ActiveInHierarchy()) return nullptr;
    if (!wantTagged || object.CompareTag("MainCamera")) {
        for (auto& c : object.Components()) {
            auto* camera = dynamic_cast<Camera*>(c.get());
            if (camera && camera->IsEnabled()) return camera;
        }
    }
    for (SceneObject* child : object.transform.Children())
        if (Camera* found = FindCamera(*child, wantTagged)) return found;
    return nullptr;
}

}  // namespace

Camera* Camera::Main(const Scene& scene) {
    // Two full passes, so a tagged camera late in the scene still wins over an untagged one before
    // it.
    for (bool tagged : {true, false})
        for (SceneObject* root : scene.Roots())
            if (Camera* found = FindCamera(*root, tagged)) return found;
    return nullptr;
}

Camera* Camera::Main() {
    Scene* scene = Scene::Current();
    return scene ? Main(*scene) : nullptr;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = Owner().transform;
    // Rigid part only: a scaled camera parent must not squash the view.
    Mat4 world = glm::translate(Mat4(1), t.Position()) * glm::mat4_cast(t.Rotation());
    Mat4 flipZ = glm::scale(Mat4(1), Vec3(1, 1, -1));
    return flipZ * glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect, near, far);
}

Vec3 Camera::WorldToScreen(Vec3 world, Vec2 screenSize) const {
    Vec4 clip = ProjectionMatrix(screenSize.x / screenSize.y) * ViewMatrix() * Vec4(world, 1);
    // A point in the camera's own plane cannot be divided by w; the negative z marks it as not in
    // front.
    if (clip.w == 0) return Vec3(0, 0, -1);
    Vec3 ndc = Vec3(clip) / clip.w;
    // On an 800 by 600 screen, ndc (0, 0.5) lands on pixel (400, 150): y is flipped because pixels
    // count downwards.
    return Vec3((ndc.x * 0.5f + 0.5f) * screenSize.x, (0.5f - ndc.y * 0.5f) * screenSize.y, clip.w);
}

}  // namespace platform
