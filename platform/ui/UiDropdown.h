#pragma once
// A choice among options, shown as the chosen option's text in captionText.
// On a phone-sized overlay a click steps to the next option (wrapping), which
// keeps the widget one rectangle with no pop-up list.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiText.h"

namespace platform {

class UiDropdown final : public Component {
    THRONG_COMPONENT(UiDropdown)
public:
    std::vector<std::string> options;
    int value = 0;
    bool interactable = true;
    Ref<UiText> captionText;

    void Fields(FieldVisitor& v) override {
        v("options", options);
        v("value", value);
        v("interactable", interactable);
        v("captionText", captionText);
    }

    // Clamped to the options (0 when there are none).
    void SetValue(int v);
    void Next();
    // The chosen option's text, or "" when there are no options.
    std::string Caption() const;
    void UpdateCaption();
};

}  // namespace platform
