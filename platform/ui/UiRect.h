#pragma once
// The rectangle of a widget inside its parent's rectangle. Anchors are
// fractions of the parent's rectangle (equal anchors pin a point, different
// ones stretch); sizeDelta is added to the anchored span; anchoredPosition
// places the pivot relative to the anchors' reference point. Units are canvas
// units, y up. The object's Transform follows the layout (its local position
// is the pivot relative to the parent's pivot), and moving the Transform
// moves anchoredPosition, so tweens and world placement work on widgets too.
// The Transform's local scale scales the widget and its children about the pivot.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

struct UiBox {
    Vec2 min{0, 0}, max{0, 0};
    Vec2 Size() const { return max - min; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class UiRect final : public Component {
    THRONG_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};

    void Fields(FieldVisitor& v) override {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("sizeDelta", sizeDelta);
        v("anchoredPosition", anchoredPosition);
    }

    // The rectangle's size ("width, height") as the layout sees it when both
    // anchors are equal.
    void SetSize(Vec2 size) { sizeDelta = size; }

    // Lays this rectangle out inside a parent whose own rectangle, relative to
    // its pivot, is `parentLocal`, whose pivot sits at `parentPivot` on the
    // canvas and whose accumulated scale is `parentScale`.
    void Layout(const UiBox& parentLocal, Vec2 parentPivot, Vec2 parentScale);

    // Results of the last layout, in canvas units.
    const UiBox& LocalBox() const { return local_; }   // relative to the pivot, unscaled
    Vec2 CanvasPivot() const { return canvasPivot_; }
    Vec2 CanvasScale() const { return canvasScale_; }
    UiBox CanvasBox() const;                            // scaled, on the canvas

private:
    UiBox local_;
    Vec2 canvasPivot_{0, 0}, canvasScale_{1, 1};
    Vec2 lastLocalPosition_{0, 0};
    bool laidOut_ = false;
};

}  // namespace platform
