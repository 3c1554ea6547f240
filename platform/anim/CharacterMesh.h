#pragma once
// The visible body of a character: one part per bone of its HumanoidRig,
// drawn in one material colour. Disabling the component hides the body.
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Tintable.h"

namespace platform {

class CharacterMesh : public Component, public Tintable {
    THRONG_COMPONENT(CharacterMesh)
public:
    Color color{0.15f, 0.45f, 1.0f, 1.0f};

    void Fields(FieldVisitor& v) override { v("color", color); }

    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }
    // The rig on the same object (nullptr when there is none).
    HumanoidRig* Rig() const { return Owner().GetComponent<HumanoidRig>(); }
};

}  // namespace platform
