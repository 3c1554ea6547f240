#pragma once
// Text standing in the world (a gate's health number), centred on its object
// and always turned to face the camera. size is the height of a capital
// letter in world units.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Tintable.h"

namespace platform {

class WorldText : public Component, public Tintable {
    THRONG_COMPONENT(WorldText)
public:
    std::string text;
    float size = 1;
    Color color{1, 1, 1, 1};
    // An outline from the font round every glyph; none while its alpha is 0.
    Color outlineColor{0, 0, 0, 0};

    void Fields(FieldVisitor& v) override {
        v("text", text);
        v("size", size);
        v("color", color);
        v("outlineColor", outlineColor);
    }

    void SetText(std::string t) { text = std::move(t); }
    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }
};

}  // namespace platform
