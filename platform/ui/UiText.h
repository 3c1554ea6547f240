#pragma once
// A label in the default font (DejaVu Sans Bold), placed in its UiRect by
// alignment; lines break at '\n' only. fontSize is in canvas units (the
// font's em size, like a point size).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Tintable.h"

namespace platform {

class UiText final : public Component, public Tintable {
    THRONG_COMPONENT(UiText)
public:
    std::string text;
    float fontSize = 60;
    // "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    // "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight".
    std::string alignment = "MiddleCenter";
    Color color{1, 1, 1, 1};
    // A drop shadow under the glyphs keeps white text readable over a pale
    // sky or road; none while its alpha is 0.
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{4, -6};
    // An outline drawn from the font round every glyph, so the text reads
    // on any background; none while its alpha is 0.
    Color outlineColor{0, 0, 0, 0};
    bool raycastTarget = false;

    void Fields(FieldVisitor& v) override {
        v("text", text);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("color", color);
        v("shadowColor", shadowColor);
        v("shadowOffset", shadowOffset);
        v("outlineColor", outlineColor);
        v("raycastTarget", raycastTarget);
    }

    void SetText(std::string t) { text = std::move(t); }
    // -1 left / bottom, 0 centre, 1 right / top; unknown names centre.
    int HorizontalAlignment() const;
    int VerticalAlignment() const;

    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }
};

}  // namespace platform
