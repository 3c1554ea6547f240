#include "platform/ui/UiCanvas.h"

#include <cmath>

namespace platform {

float UiCanvas::ScaleFactor(Vec2 screenSize) const {
    if (screenSize.x <= 0 || screenSize.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float byWidth = std::log2(screenSize.x / referenceResolution.x);
    float byHeight = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(Lerp(byWidth, byHeight, Clamp(matchWidthOrHeight, 0, 1)));
}

}  // namespace platform
