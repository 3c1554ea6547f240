#pragma once
// Draws one mesh (a built-in shape or a content mesh) at its object's
// placement in one flat colour. All renderers of a mesh are drawn together in
// one instanced draw call.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Tintable.h"

namespace platform {

struct MeshData;

class MeshRenderer : public Component, public Tintable {
    THRONG_COMPONENT(MeshRenderer)
public:
    std::string mesh = "box";
    Color color{1, 1, 1, 1};

    void Fields(FieldVisitor& v) override {
        v("mesh", mesh);
        v("color", color);
    }

    Color GetTint() const override { return color; }
    void SetTint(Color c) override { color = c; }

    // The mesh by name, looked up again when the name changes; nullptr when
    // it is missing (logged once by the mesh library).
    const MeshData* Mesh();

private:
    std::string resolvedName_;
    const MeshData* resolved_ = nullptr;
};

}  // namespace platform
