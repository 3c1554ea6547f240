#pragma once
// Small capability interfaces that tweens and effects use without knowing the
// module that implements them: a material colour, and an alpha over a subtree.
#include "platform/core/Math.h"

namespace platform {

class Tintable {
public:
    virtual ~Tintable() = default;
    virtual Color GetTint() const = 0;
    virtual void SetTint(Color color) = 0;
};

class Fadable {
public:
    virtual ~Fadable() = default;
    virtual float GetAlpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

}  // namespace platform
