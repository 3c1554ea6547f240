/*
 * Works out a canvas's scale and keeps the UiSystem's list of enabled canvases current.
 */
#include "platform/ui/UiCanvas.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"

namespace platform {

float UiCanvas::ScaleFactor(Vec2 screenSize) const {
    if (screenSize.x <= 0 || screenSize.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blending logarithms averages ratios evenly: width ratio 2, height ratio 1 and match 0.5 give
    // exp2(0.5), about 1.41, not 1.5.
    float byWidth = std::log2(screenSize.x / referenceResolution.x);
    float byHeight = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(Lerp(byWidth, byHeight, Clamp(matchWidthOrHeight, 0, 1)));
}

void UiCanvas::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetSystem<UiSystem>().AddCanvas(*this);
}

void UiCanvas::OnDisable() {
    if (Scene* scene = GetScene())
        if (auto* ui = scene->FindSystem<UiSystem>()) ui->RemoveCanvas(*this);
}

}  // namespace platform
