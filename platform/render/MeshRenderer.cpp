/*
 * Caches the library's answer by name, so a non-empty name that failed is not looked up again.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/MeshData.h"

namespace platform {

const MeshData* MeshRenderer::Mesh() {
    if (resolvedName_ != mesh || (!resolved_ && resolvedName_.empty())) {
        resolvedName_ = mesh;
        resolved_ = MeshLibrary::Get(mesh);
    }
    return resolved_;
}

}  // namespace platform
