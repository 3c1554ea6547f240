#pragma once
// The root of an overlay. Its widgets are laid out in canvas units against a
// reference resolution (1080 x 1920 by default); one canvas unit is
// scaleFactor screen pixels, where scaleFactor blends the width ratio
// (matchWidthOrHeight 0) and the height ratio (1) geometrically, so a layout
// made for one phone shape keeps its proportions on others.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class UiCanvas : public Component {
    THRONG_COMPONENT(UiCanvas)
public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0 width, 1 height
    int sortOrder = 0;             // higher draws on top

    void Fields(FieldVisitor& v) override {
        v("referenceResolution", referenceResolution);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("sortOrder", sortOrder);
    }

    // Screen pixels per canvas unit on a screen of this size.
    float ScaleFactor(Vec2 screenSize) const;

    // Active canvases are known to the scene's UiSystem, so layout need not
    // search the whole scene for them.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
