/*
 * Keeps the chosen index within the options and copies its text to the caption.
 */
#include "platform/ui/UiDropdown.h"

#include <algorithm>

namespace platform {

void UiDropdown::SetValue(int v) {
    value = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void UiDropdown::Next() {
    if (options.empty()) return;
    // Clamping first brings a stale value into range: with three options, 7 becomes 2, then wraps
    // to 0.
    SetValue((std::clamp(value, 0, static_cast<int>(options.size()) - 1) + 1) % static_cast<int>(options.size()));
}

std::string UiDropdown::Caption() const {
    if (value < 0 || value >= static_cast<int>(options.size())) return "";
    return options[value];
}

void UiDropdown::UpdateCaption() {
    if (captionText) captionText->text = Caption();
}

}  // namespace platform
