#pragma once
// A soft round shadow on the ground under its object (characters, weapons).
// Characters drawn by CharacterMesh get one without this component.
#include "platform/core/Component.h"

namespace platform {

class BlobShadow : public Component {
    THRONG_COMPONENT(BlobShadow)
public:
    float radius = 0.35f;
    float opacity = 0.35f;

    void Fields(FieldVisitor& v) override {
        v("radius", radius);
        v("opacity", opacity);
    }
};

}  // namespace platform
