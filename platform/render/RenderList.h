#pragma once
// Everything one frame draws, gathered from the scene without touching GL:
// mesh instances grouped by mesh, blob shadows, particles, line ribbons,
// world text and the overlay. The renderer turns each group into one draw
// call, so the number of calls does not grow with the number of objects.
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Font.h"
#include "platform/render/OverlayList.h"

namespace platform {

class Scene;
class SceneObject;
class Camera;
struct MeshData;

struct MeshInstance {
    Mat4 model;
    Color color;
};

// A character drawn as one instance of its body mesh: its parts' matrices
// are boneMatrices[firstMatrix, firstMatrix + part count).
struct BodyInstance {
    Color color;
    float firstMatrix;
};

// The instances of one mesh in a frame: one instanced draw call.
template <class Instance>
struct Batch {
    const MeshData* mesh = nullptr;
    std::vector<Instance> instances;
};
using MeshBatch = Batch<MeshInstance>;
using BodyBatch = Batch<BodyInstance>;

struct ColorVertex {
    Vec3 position;
    Color color;
};

struct TextVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

struct RenderList {
    // Camera and light of the frame.
    bool hasCamera = false;
    Mat4 view{1}, projection{1};
    Vec3 cameraPosition{0, 0, 0};
    Color skyTop{0.36f, 0.62f, 0.98f, 1}, skyBottom{0.8f, 0.91f, 1, 1};
    Vec3 lightDirection{0.3f, -0.8f, 0.5f};  // the way the light travels
    Color lightColor{1, 1, 1, 1}, ambient{0.45f, 0.45f, 0.5f, 1};

    std::vector<MeshBatch> batches;   // one per mesh in use; empty ones skipped
    std::vector<BodyBatch> bodies;    // one per character body mesh
    std::vector<Mat4> boneMatrices;
    std::vector<MeshInstance> shadows;
    std::vector<ColorVertex> lineTriangles;
    std::vector<TextVertex> textTriangles;
    std::vector<TextVertex> textOutlineTriangles;  // drawn under all the text
    OverlayList overlay;
    // Instances and shadows left out this frame: wholly outside the view.
    size_t culled = 0;

    // Reused between frames so collecting does not allocate once warm.
    std::vector<Vec3> scratchPoints;
    std::vector<GlyphQuad> scratchGlyphs;

    // Instances of `mesh` for this frame (the batch is kept between frames).
    MeshBatch& BatchFor(const MeshData* mesh);
    BodyBatch& BodiesFor(const MeshData* body);
    void Clear();
    // Mesh instances plus character bodies.
    size_t InstanceCount() const;
    size_t NonEmptyBatches() const;

private:
    std::unordered_map<const MeshData*, size_t> batchIndex_;
    std::unordered_map<const MeshData*, size_t> bodyIndex_;
};

// Fills `list` from the active, enabled render components of the scene, as
// seen by its main camera on a screen of `screenSize` pixels; the overlay
// comes from the source set with SetOverlaySource.
void CollectRenderList(Scene& scene, Vec2 screenSize, RenderList& list);

using OverlaySource = std::function<void(Scene&, Vec2 screenSize, OverlayList&)>;
// The overlay module installs itself here; the renderer knows no widgets.
void SetOverlaySource(OverlaySource source);

}  // namespace platform
