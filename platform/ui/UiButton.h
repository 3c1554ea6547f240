#pragma once
// A clickable widget. A press that lands on it and is released over it
// clicks it, when it is interactable (itself and every group above it).
// A click performs the onClick calls in order. The image on the same object
// is tinted by the button's state: normal, pressed or disabled.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiCall.h"

namespace platform {

class UiButton : public Component {
    THRONG_COMPONENT(UiButton)
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    std::vector<UiCall> onClick;

    void Fields(FieldVisitor& v) override {
        v("interactable", interactable);
        v("normalColor", normalColor);
        v("pressedColor", pressedColor);
        v("disabledColor", disabledColor);
        v("onClick", onClick);
    }

    void SetInteractable(bool on) { interactable = on; }
    // Its own flag, the groups above it, and being active and enabled.
    bool IsInteractable() const;
    // Performs the onClick calls in order, whatever the state (scripted use
    // goes through UiSystem, which checks IsInteractable first). A call that
    // cannot be made logs one line and the rest still run.
    void Click();
};

}  // namespace platform
