#pragma once
// A hand picture that mirrors the finger: it presses down when the finger
// touches the screen and slides after the finger's drag, a little way.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class TapTutorail : public Component {
    THRONG_COMPONENT(TapTutorail)
public:
    Ref<SceneObject> clickHandImage;
    Ref<SceneObject> basicHandImage;
    Ref<SceneObject> origin;
    bool alwaysFollow = false;
    bool resetMouse = false;
    float offset = 0;
    Vec2 firstMousePos{0, 0};
    Vec2 lastMousePos{0, 0};

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;

private:
    Vec2 ClampedDrag() const;
    void PlaceHands(Vec2 anchored);
    static void MoveTo(SceneObject& hand, Vec3 world);
};

}  // namespace game
