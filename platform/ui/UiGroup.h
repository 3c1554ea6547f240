#pragma once
// A transparency group: its alpha multiplies into everything below it
// (groups nest by product), and at alpha 0 nothing below it is drawn. With
// interactable false no button below it can be clicked; with blocksRaycasts
// false nothing below it takes the pointer at all. Alpha alone does not stop
// presses: a faded-out panel that should let them through clears
// blocksRaycasts.
#include "platform/core/Component.h"
#include "platform/core/Tintable.h"

namespace platform {

class SceneObject;

class UiGroup final : public Component, public Fadable {
    THRONG_COMPONENT(UiGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Fields(FieldVisitor& v) override {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
    }

    float GetAlpha() const override { return alpha; }
    void SetAlpha(float a) override { alpha = Clamp(a, 0, 1); }

    // False when an enabled group on `object` or above it is not interactable.
    static bool AllowsInteraction(const SceneObject& object);
};

}  // namespace platform
