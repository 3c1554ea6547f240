#pragma once
// A label in the default font (DejaVu Sans Bold), placed in its UiRect by
// alignment; lines break at '\n' only. fontSize is in canvas units (the
// font's em size, like a point size).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Tintable.h"

namespace platform {

class UiText : public Component, public Tintable {
    THRONG_COMPONENT(UiText)
public:
    std::string text;
    float fontSize = 60;
    // "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    // "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight".
    std::string alignment = "MiddleCenter";
    Color color{1, 1, 1, 1};
    bool raycastTarget = false;

    void Fields(FieldVisitor& v) override {
        v("text", text);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("color", color);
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
