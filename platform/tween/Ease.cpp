/*
 * Turns progress from 0 to 1 into an eased fraction, and maps curves to and from their names.
 * EvaluateEase pins both ends and then uses a formula per curve; the in-out curves other than
 * InOutSine come from their in half through InOut, and the bounces all come from OutBounce. The
 * table kEases serves both EaseName and ParseEase, so a new curve needs an entry there and a case
 * in the switch.
 */
#include "platform/tween/Ease.h"

#include <cctype>
#include <cmath>

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
// Overshoot of the Back curves: about 10 % past the end.
constexpr float kBackOvershoot = 1.70158f;
// InOut halves the dip, so the curve must start with twice as much: 2.595 dips about 0.20, halved
// to 0.10.
constexpr float kBackOvershootInOut = kBackOvershoot * 1.525f;

struct EaseEntry {
    Ease ease;
    const char* name;
};

constexpr EaseEntry kEases[] = {
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},       {Ease::OutSine, "OutSine"},       {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},       {Ease::OutQuad, "OutQuad"},       {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},     {Ease::OutCubic, "OutCubic"},     {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},     {Ease::OutQuart, "OutQuart"},     {Ease::InOutQuart, "InOutQuart"},
    {Ease::InExpo, "InExpo"},       {Ease::OutExpo, "OutExpo"},       {Ease::InOutExpo, "InOutExpo"},
    {Ease::InBack, "InBack"},       {Ease::OutBack, "OutBack"},       {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},   {Ease::OutBounce, "OutBounce"},   {Ease::InOutBounce, "InOutBounce"},
};

float OutBounce(float t) {
    // Four parabolic hops, each lower than the last, landing on 1.
    constexpr float n = 7.5625f, d = 2.75f;
    // n is d squared, so the hops meet at 1: at t = 1/d this gives 7.5625 / 7.5625. The offsets
    // 0.75, 0.9375 and 0.984375 are the low points between.
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// An in-out curve from its "in" half: the first half runs `in` at double
// speed, the second half mirrors it.
template <class F>
float InOut(float t, F in) {
    // With in = x * x, t = 0.75 gives 1 - 0.25 * 0.5 = 0.875; the halves meet at 0.5 because in(1)
    // is 1.
    return t < 0.5f ? in(2 * t) * 0.5f : 1 - in(2 - 2 * t) * 0.5f;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together, so "InOut" does not match "InOutSine".
    return i == a.size() && !b[i];
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
    // Pinned because some curves miss their ends: InExpo at 0 would give 2^-10, about 0.001.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return (1 - std::cos(t * kPi)) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return InOut(t, [](float x) { return x * x; });
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return InOut(t, [](float x) { return x * x * x; });
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart: return InOut(t, [](float x) { return x * x * x * x; });
        case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo: return InOut(t, [](float x) { return x <= 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); });
        case Ease::InBack: return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
        case Ease::OutBack: {
            // u runs from -1 to 0; at t = 0.5 the result is about 1.088, already past the end.
            float u = t - 1;
            return 1 + u * u * ((kBackOvershoot + 1) * u + kBackOvershoot);
        }
        case Ease::InOutBack:
            return InOut(t, [](float x) { return x * x * ((kBackOvershootInOut + 1) * x - kBackOvershootInOut); });
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOut(t, [](float x) { return 1 - OutBounce(1 - x); });
    }
    return t;
}

const char* EaseName(Ease ease) {
    for (const EaseEntry& e : kEases)
        if (e.ease == ease) return e.name;
    return "Linear";
}

// `out` is left as it was when no name matches, so a caller can set its default first.
bool ParseEase(const std::string& name, Ease& out) {
    for (const EaseEntry& e : kEases) {
        if (SameIgnoringCase(name, e.name)) {
            out = e.ease;
            return true;
        }
    }
    return false;
}

}  // namespace platform
