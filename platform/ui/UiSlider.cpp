/*
 * Converts between a slider's value, its 0..1 fraction and a pointer position.
 */
#include "platform/ui/UiSlider.h"

#include <cmath>

#include "platform/core/SceneObject.h"

namespace platform {

void UiSlider::SetValue(float v) {
    // Sorted because minValue may be the larger, which makes the slider run backwards.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Clamp(v, lo, hi);
    value = wholeNumbers ? std::round(v) : v;
}

float UiSlider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // This also holds for a reversed range: value 2 between 10 and 0 gives -8 / -10 = 0.8.
    return Clamp((value - minValue) / (maxValue - minValue), 0, 1);
}

void UiSlider::DragTo(Vec2 canvasPoint) {
    auto* rect = Owner().GetComponent<UiRect>();
    if (!rect) return;
    UiBox box = rect->CanvasBox();
    float width = box.Size().x;
    float t = width > 0 ? Clamp((canvasPoint.x - box.min.x) / width, 0, 1) : 0;
    SetValue(Lerp(minValue, maxValue, t));
}

void UiSlider::UpdateFill() {
    if (!fillRect) return;
    fillRect->anchorMin.x = 0;
    fillRect->anchorMax.x = NormalizedValue();
}

}  // namespace platform
