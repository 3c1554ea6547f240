#pragma once
// A horizontal slider: value between minValue and maxValue, shown by
// stretching fillRect from the left to the value's fraction. Dragging across
// it sets the value when it is interactable.
#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace platform {

class UiSlider final : public Component {
    THRONG_COMPONENT(UiSlider)
public:
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<UiRect> fillRect;

    void Fields(FieldVisitor& v) override {
        v("value", value);
        v("minValue", minValue);
        v("maxValue", maxValue);
        v("wholeNumbers", wholeNumbers);
        v("interactable", interactable);
        v("fillRect", fillRect);
    }

    void SetValue(float v);
    // The value's place between min and max, 0..1 (0 when the range is empty).
    float NormalizedValue() const;
    // Sets the value from a canvas point's place across the slider's rect.
    void DragTo(Vec2 canvasPoint);
    // Stretches the fill to the value; the overlay calls it before drawing.
    void UpdateFill();
};

}  // namespace platform
