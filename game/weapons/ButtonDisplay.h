#pragma once
// One weapon call button: the weapon's picture, the count text and the
// tutorial hand; its click asks the weapon manager for the weapon.
#include <string>

#include "platform/core/Scene.h"

namespace platform {
class UiImage;
class UiText;
}

namespace game {

using namespace platform;
class PlayerDisplay;

class ButtonDisplay : public Component {
    THRONG_COMPONENT(ButtonDisplay)
public:
    int myIndex = 0;
    Ref<UiImage> myImage;
    int myCount = 0;
    Ref<UiText> myCountText;
    Ref<PlayerDisplay> _player;
    Ref<SceneObject> handImage;

    void Fields(FieldVisitor& v) override;

    void ClickAction();
    void SetImage(const std::string& targetImage, Vec2 rect);
    void WriteText();
};

}  // namespace game
