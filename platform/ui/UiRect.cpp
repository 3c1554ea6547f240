#include "platform/ui/UiRect.h"

#include <algorithm>

#include "platform/core/SceneObject.h"

namespace platform {

void UiRect::Layout(const UiBox& parentLocal, Vec2 parentPivot, Vec2 parentScale) {
    Transform& t = Owner().transform;
    Vec3 current = t.LocalPosition();
    // Whoever moved the Transform since the last layout moved the widget.
    if (laidOut_) anchoredPosition += Vec2(current) - lastLocalPosition_;

    Vec2 parentSize = parentLocal.Size();
    Vec2 anchorLow = parentLocal.min + anchorMin * parentSize;
    Vec2 anchorHigh = parentLocal.min + anchorMax * parentSize;
    Vec2 size = (anchorHigh - anchorLow) + sizeDelta;
    Vec2 offset = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    local_.min = -size * pivot;
    local_.max = size * (Vec2(1, 1) - pivot);

    canvasPivot_ = parentPivot + parentScale * offset;
    canvasScale_ = parentScale * Vec2(t.LocalScale());
    // Only a move is written: a write marks the widget's subtree for its
    // world placement to be worked out again, which comes out the same.
    if (Vec2(current) != offset) t.SetLocalPosition(Vec3(offset, current.z));
    lastLocalPosition_ = offset;
    laidOut_ = true;
}

UiBox UiRect::CanvasBox() const {
    Vec2 a = canvasPivot_ + canvasScale_ * local_.min, b = canvasPivot_ + canvasScale_ * local_.max;
    return {glm::min(a, b), glm::max(a, b)};
}

}  // namespace platform
