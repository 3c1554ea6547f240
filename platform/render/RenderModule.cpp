/*
 * Connects the render classes to the registries that find them by type or name. Each validator
 * reports by appending to the fault list it is handed, and an empty list means the file passed its
 * checks.
 */
#include "platform/render/RenderModule.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Operations.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshData.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/WorldText.h"

namespace platform {

void RegisterRenderComponents() {
    ComponentRegistry::Add<Camera>();
    ComponentRegistry::Add<MeshRenderer>();
    ComponentRegistry::Add<BlobShadow>();
    ComponentRegistry::Add<DirectionalLight>();
    ComponentRegistry::Add<ParticleEffect>();
    ComponentRegistry::Add<LineRenderer>();
    ComponentRegistry::Add<WorldText>();

    // These three take no input, so the operation's argument is ignored.
    Operations::Add<ParticleEffect>("Play", [](ParticleEffect& e, const OperationArgument&) { e.Play(); });
    Operations::Add<ParticleEffect>("Stop", [](ParticleEffect& e, const OperationArgument&) { e.Stop(); });
    Operations::Add<ParticleEffect>("Clear", [](ParticleEffect& e, const OperationArgument&) { e.Clear(); });

    Assets::AddValidator("effects", [](const std::string& file, std::vector<ContentFault>& faults) {
        // The test is case-sensitive: smoke.json goes on to the loader, while smoke.JSON gets this
        // one fault and is never parsed.
        if (!file.ends_with(".json")) {
            faults.push_back({file, "", "expected an effect description (.json)"});
            return;
        }
        // Loaded only for the faults it raises; the effect itself is dropped on return, and so is
        // Load's result.
        EffectAsset scratch;
        EffectAsset::Load(file, scratch, faults);
    });
    Assets::AddValidator("meshes", [](const std::string& file, std::vector<ContentFault>& faults) {
        if (!file.ends_with(".json")) {
            faults.push_back({file, "", "expected a mesh as a vertex list (.json)"});
            return;
        }
        MeshLibrary::Validate(file, faults);
    });
}

}  // namespace platform
