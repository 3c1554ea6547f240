#pragma once
// Easing curves: map a tween's linear progress in [0, 1] to the eased one.
// Every curve starts at 0 and ends at 1; Back and Bounce leave [0, 1] on the way.
#include <string>

namespace platform {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

// The curve a tween uses unless it is given another.
constexpr Ease kDefaultEase = Ease::OutQuad;

float EvaluateEase(Ease ease, float t);

// The name content files use ("OutQuad"); case is ignored when parsing.
const char* EaseName(Ease ease);
bool ParseEase(const std::string& name, Ease& out);

}  // namespace platform
