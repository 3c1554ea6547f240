#include "platform/render/RenderList.h"

#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "platform/core/Prefetch.h"
#include "platform/core/Scene.h"
#include "platform/core/ViewVolume.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/Font.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshData.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/WorldText.h"
#ifdef THRONG_RENDER_HAS_ANIM
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/anim/CharacterMesh.h"
#endif

namespace platform {
namespace {

OverlaySource& Source() {
    static OverlaySource source;
    return source;
}

// Shadows sit just above the ground they are cast on, so they never flicker
// into it.
constexpr float kShadowLift = 0.02f;
// Characters' own shadows: about as wide as their shoulders.
constexpr float kCharacterShadowRadius = 0.4f;
constexpr float kCharacterShadowOpacity = 0.35f;

// The longest of a matrix's three axes: how much it stretches a sphere.
float LargestScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                               glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// What the draw list takes from a component.
enum class Drawn { Nothing, Mesh, Shadow, Line, Text, Character, Rig, Light };

Drawn Classify(Component& c) {
    if (dynamic_cast<MeshRenderer*>(&c)) return Drawn::Mesh;
    if (dynamic_cast<DirectionalLight*>(&c)) return Drawn::Light;
    if (dynamic_cast<BlobShadow*>(&c)) return Drawn::Shadow;
    if (dynamic_cast<LineRenderer*>(&c)) return Drawn::Line;
    if (dynamic_cast<WorldText*>(&c)) return Drawn::Text;
#ifdef THRONG_RENDER_HAS_ANIM
    if (dynamic_cast<CharacterMesh*>(&c)) return Drawn::Character;
    if (dynamic_cast<HumanoidRig*>(&c)) return Drawn::Rig;
#endif
    return Drawn::Nothing;
}

// The answer depends only on the component's class, so it is worked out by
// casting once per class and then found by the class's type_info in a small
// open-addressed table: the walk over every component of the scene each
// frame makes no casts and no long searches. Past the table's room (more
// classes than any scene has) a class is simply cast each time.
Drawn DrawnAs(Component& c) {
    struct Known {
        const std::type_info* type = nullptr;
        Drawn drawn = Drawn::Nothing;
    };
    constexpr size_t kSlots = 512;  // a power of two, well above the classes in use
    static std::array<Known, kSlots> known{};
    const std::type_info* type = &typeid(c);
    size_t slot = (reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1);
    for (size_t probe = 0; probe < kSlots; ++probe, slot = (slot + 1) & (kSlots - 1)) {
        Known& k = known[slot];
        if (k.type == type) return k.drawn;
        if (!k.type) {
            k = {type, Classify(c)};
            return k.drawn;
        }
    }
    return Classify(c);
}

// An object on the walk down the scene, with its world matrix once asked
// for: worked out from its parent's, the same product Transform::WorldMatrix
// forms, so an ancestor's matrix is made once per frame rather than once per
// descendant that asks. The walk starts at the top objects.
struct Placed {
    const SceneObject& object;
    Placed* parent;
    Mat4 world;
    bool known = false;

    Placed(const SceneObject& o, Placed* above) : object(o), parent(above) {}
    const Mat4& World() {
        if (!known) {
            Mat4 local = object.transform.LocalMatrix();
            world = parent ? parent->World() * local : local;
            known = true;
        }
        return world;
    }
    // Transform::Position, from the parent's matrix.
    Vec3 Position() {
        Vec3 local = object.transform.LocalPosition();
        return parent ? Vec3(parent->World() * Vec4(local, 1)) : local;
    }
};

struct Collector {
    RenderList& list;
    const Camera* camera;
    std::vector<Vec3>& points;
    std::vector<GlyphQuad>& glyphs;
    bool lightFound = false;
    // The last body mesh looked up, by rig file, and its batch: a crowd
    // shares one, so most characters find theirs without a map.
    const std::string* lastBodyRig = nullptr;
    BodyBatch* lastBodyBatch = nullptr;
    const MeshData* lastMesh = nullptr;
    MeshBatch* lastMeshBatch = nullptr;
    const EffectAsset* lastParticleAsset = nullptr;
    MeshBatch* lastParticleBatch = nullptr;
    const MeshData* lastParticleMesh = nullptr;
#ifdef THRONG_RENDER_HAS_ANIM
    const ViewVolume* view = nullptr;  // this frame's, when there is a camera
#endif
    // What the camera sees: anything whose bounding sphere lies wholly
    // outside it is left out. Without a camera nothing is.
    ViewVolume seen;
    bool culling = false;

    bool Seen(Vec3 center, float radius) {
        if (!culling || seen.Reaches(center, radius)) return true;
        ++list.culled;
        return false;
    }

    MeshBatch& BatchFor(const MeshData* mesh) {
        if (mesh != lastMesh) {
            lastMeshBatch = &list.BatchFor(mesh);
            lastMesh = mesh;
        }
        return *lastMeshBatch;
    }

    // A shadow under world position `p`.
    void AddShadow(Vec3 p, float radius, float opacity) {
        p.y += kShadowLift;
        if (!Seen(p, std::abs(radius))) return;
        Mat4 m = glm::translate(Mat4(1), p) * glm::scale(Mat4(1), Vec3(radius * 2));
        list.shadows.push_back({m, Color(0, 0, 0, opacity)});
    }

#ifdef THRONG_RENDER_HAS_ANIM
    // One instance per character: the body mesh of its rig, and a matrix per bone.
    void AddCharacter(CharacterMesh& body, HumanoidRig* rig, Placed& owner) {
        if (!rig) return;
        // A character its animator left unposed, out of the last view, may
        // have come into this one.
        if (Animator* poser = rig->Poser(); poser && poser->PoseOwed()) {
            const Mat4& world = owner.World();
            if (!view || view->Reaches(Vec3(world[3]), ViewVolume::kCharacterReach * LargestScale(world))) poser->SettlePose();
        }
        // Its shadow lies under the root, tested on its own: a ragdoll may
        // have fallen away from where its root stands.
        float scale = body.Owner().transform.LossyScale().x;
        AddShadow(owner.Position(), kCharacterShadowRadius * scale, kCharacterShadowOpacity);
        // The body is tested once, round its hips (which a ragdoll's limbs
        // stay jointed to), before any other bone is read.
        SceneObject* hips = rig->Bone(HumanBone::Hips);
        if (culling && hips && hips->ActiveInHierarchy()) {
            const Mat4 placed = hips->Parent() == &owner.object ? owner.World() * hips->transform.LocalMatrix()
                                                                : hips->transform.WorldMatrix();
            if (!Seen(Vec3(placed[3]), ViewVolume::kCharacterReach * LargestScale(placed))) return;
        }
        if (!lastBodyRig || rig->rig != *lastBodyRig) {
            const MeshData* mesh = MeshLibrary::FindBody(rig->rig);
            if (!mesh) mesh = MeshLibrary::Body(rig->rig, BodyParts(*rig));
            lastBodyRig = &rig->rig;
            lastBodyBatch = &list.BodiesFor(mesh);
        }
        auto first = static_cast<float>(list.boneMatrices.size());
        // Rigs list parents before children: a bone under the character or
        // an earlier bone starts from that one's world matrix (the same
        // product WorldMatrix forms) instead of walking up to the root again.
        const SceneObject* placed[kHumanBoneCount] = {};
        const Mat4* world[kHumanBoneCount] = {};
        const size_t start = list.boneMatrices.size();
        list.boneMatrices.resize(start + kHumanBoneCount);
        Mat4* out = list.boneMatrices.data() + start;
        // The bones are found first and their objects fetched ahead, so that
        // the misses on a dozen scattered objects overlap instead of queueing
        // one behind the other's matrix product.
        SceneObject* bones[kHumanBoneCount];
        for (int b = 0; b < kHumanBoneCount; ++b) {
            bones[b] = rig->Bone(static_cast<HumanBone>(b));
            // The bone's placement, flags and component list, read below.
            if (bones[b]) PrefetchLines(bones[b], sizeof(SceneObject));
        }
        for (int b = 0; b < kHumanBoneCount; ++b) {
            SceneObject* bone = bones[b];
            // A missing or hidden bone collapses its part to nothing.
            if (!bone || !bone->ActiveInHierarchy()) {
                out[b] = Mat4(0);
                continue;
            }
            const SceneObject* parent = bone->Parent();
            const Mat4* above = parent == &owner.object ? &owner.World() : nullptr;
            for (int a = b - 1; !above && a >= 0; --a)
                if (placed[a] == parent) above = world[a];
            out[b] = above ? *above * bone->transform.LocalMatrix() : bone->transform.WorldMatrix();
            placed[b] = bone;
            world[b] = &out[b];
        }
        lastBodyBatch->instances.push_back({body.color, first});
    }

    static std::vector<BodyPart> BodyParts(const HumanoidRig& rig) {
        std::vector<BodyPart> parts;
        for (int b = 0; b < kHumanBoneCount; ++b) {
            BoneShape shape = rig.Shape(static_cast<HumanBone>(b));
            parts.push_back({shape.length, shape.radius, shape.center});
        }
        return parts;
    }
#endif

    void AddLine(const LineRenderer& line) {
        line.WorldPoints(points);
        if (points.size() < 2 || !camera) return;
        Vec3 eye = list.cameraPosition;
        float half = line.width * 0.5f;
        auto sideAt = [&](size_t i) {
            Vec3 along = points[std::min(i + 1, points.size() - 1)] - points[i > 0 ? i - 1 : 0];
            Vec3 side = glm::cross(along, eye - points[i]);
            float len = glm::length(side);
            return len > 1e-6f ? side / len * half : Vec3(0);
        };
        Vec3 prevSide = sideAt(0);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            Vec3 nextSide = sideAt(i + 1);
            Vec3 a = points[i] - prevSide, b = points[i] + prevSide;
            Vec3 c = points[i + 1] + nextSide, d = points[i + 1] - nextSide;
            for (Vec3 v : {a, b, c, a, c, d}) list.lineTriangles.push_back({v, line.color});
            prevSide = nextSide;
        }
    }

    void AddText(const WorldText& text, const Font& font) {
        if (text.text.empty() || !camera) return;
        glyphs.clear();
        // size is the capital height; the font lays out by line height.
        float pixelSize = text.size / font.CapHeight();
        float width = font.Layout(text.text, pixelSize, glyphs);
        Vec3 centre = text.Owner().transform.Position();
        // Billboard: the camera's own right and up, so text reads straight on.
        Quat camRot = camera->Owner().transform.Rotation();
        Vec3 right = camRot * Vec3(1, 0, 0), up = camRot * Vec3(0, 1, 0);
        Vec2 origin(-width * 0.5f, -text.size * 0.5f);
        auto add = [&](const GlyphQuad& g, Color color, std::vector<TextVertex>& out) {
            auto at = [&](float x, float y) { return centre + right * (origin.x + x) + up * (origin.y + y); };
            TextVertex v0{at(g.min.x, g.min.y), {g.uvMin.x, g.uvMax.y}, color};
            TextVertex v1{at(g.max.x, g.min.y), {g.uvMax.x, g.uvMax.y}, color};
            TextVertex v2{at(g.max.x, g.max.y), {g.uvMax.x, g.uvMin.y}, color};
            TextVertex v3{at(g.min.x, g.max.y), {g.uvMin.x, g.uvMin.y}, color};
            for (const TextVertex& v : {v0, v1, v2, v0, v2, v3}) out.push_back(v);
        };
        for (const GlyphQuad& g : glyphs) {
            if (text.outlineColor.a > 0) add(font.Outlined(g, pixelSize), text.outlineColor, list.textOutlineTriangles);
            add(g, text.color, list.textTriangles);
        }
    }

    // The character's rig: its first HumanoidRig, enabled or not.
    static HumanoidRig* RigOf(const SceneObject& object) {
        for (auto& c : object.Components())
            if (DrawnAs(*c) == Drawn::Rig) return static_cast<HumanoidRig*>(c.get());
        return nullptr;
    }

    void Visit(const SceneObject& object, Placed* parent) {
        if (!object.ActiveInHierarchy()) return;
        Placed placed(object, parent);
        for (auto& c : object.Components()) {
            Component& component = *c;
            const Drawn drawn = DrawnAs(component);
            // The first light of the walk lights the frame, switched on or not.
            if (drawn == Drawn::Light && !lightFound) {
                auto& light = static_cast<DirectionalLight&>(component);
                list.lightDirection = object.transform.Forward();
                list.lightColor = light.color * light.intensity;
                list.ambient = light.ambient;
                lightFound = true;
            }
            if (!component.IsEnabled()) continue;
            switch (drawn) {
                case Drawn::Mesh: {
                    auto& renderer = static_cast<MeshRenderer&>(component);
                    if (const MeshData* mesh = renderer.Mesh()) {
                        const Mat4& world = placed.World();
                        if (Seen(Vec3(world[3]), mesh->Reach() * LargestScale(world)))
                            BatchFor(mesh).instances.push_back({world, renderer.color});
                    }
                    break;
                }
                case Drawn::Shadow: {
                    auto& shadow = static_cast<BlobShadow&>(component);
                    AddShadow(placed.Position(), shadow.radius, shadow.opacity);
                    break;
                }
                case Drawn::Line: AddLine(static_cast<LineRenderer&>(component)); break;
                case Drawn::Text:
                    if (const Font* font = Font::Default()) AddText(static_cast<WorldText&>(component), *font);
                    break;
#ifdef THRONG_RENDER_HAS_ANIM
                case Drawn::Character: AddCharacter(static_cast<CharacterMesh&>(component), RigOf(object), placed); break;
#endif
                default: break;
            }
        }
        for (const SceneObject* child : object.transform.Children()) Visit(*child, &placed);
    }

    // One particle of the scene's store, of an effect described by `asset`.
    void AddParticle(const EffectAsset& asset, const ParticleStore& p, uint32_t i) {
        // Particles of one effect kind come in runs: look the batch up once a run.
        if (&asset != lastParticleAsset) {
            lastParticleMesh = MeshLibrary::Get(asset.shape == "sphere" ? "sphere" : "box");
            lastParticleBatch = &BatchFor(lastParticleMesh);
            lastParticleAsset = &asset;
        }
        float t = p.age[i] / p.lifetime[i];
        float size = p.size[i] * Lerp(1, asset.endSize, t);
        // Tested before its turn is worked out, which one out of view never needs.
        if (!Seen(p.position[i], lastParticleMesh->Reach() * std::abs(size) * std::max(1.0f, std::abs(asset.flatness))))
            return;
        MeshBatch& batch = *lastParticleBatch;
        // Translation * rotation * scale, written straight into the columns:
        // the same values without two matrix products.
        Mat4 m = glm::rotate(Mat4(1), glm::radians(p.angle[i]), p.axis[i]);
        m[0] *= size;
        m[1] *= size;
        m[2] *= size * asset.flatness;
        m[3] = Vec4(p.position[i], 1);
        batch.instances.push_back({m, p.color[i]});
    }
};

// The batch of `mesh`, added on first use and kept between frames.
template <class Instance>
Batch<Instance>& FindOrAdd(std::vector<Batch<Instance>>& batches,
                           std::unordered_map<const MeshData*, size_t>& index, const MeshData* mesh) {
    auto [it, added] = index.try_emplace(mesh, batches.size());
    if (added) batches.push_back({mesh, {}});
    return batches[it->second];
}

template <class Instance>
size_t CountInstances(const std::vector<Batch<Instance>>& batches) {
    size_t n = 0;
    for (auto& b : batches) n += b.instances.size();
    return n;
}

template <class Instance>
size_t CountNonEmpty(const std::vector<Batch<Instance>>& batches) {
    size_t n = 0;
    for (auto& b : batches) n += b.instances.empty() ? 0 : 1;
    return n;
}

}  // namespace

MeshBatch& RenderList::BatchFor(const MeshData* mesh) { return FindOrAdd(batches, batchIndex_, mesh); }
BodyBatch& RenderList::BodiesFor(const MeshData* body) { return FindOrAdd(bodies, bodyIndex_, body); }

void RenderList::Clear() {
    for (auto& b : batches) b.instances.clear();
    for (auto& b : bodies) b.instances.clear();
    boneMatrices.clear();
    shadows.clear();
    lineTriangles.clear();
    textTriangles.clear();
    textOutlineTriangles.clear();
    overlay.Clear();
    hasCamera = false;
    culled = 0;
}

size_t RenderList::InstanceCount() const { return CountInstances(batches) + CountInstances(bodies); }
size_t RenderList::NonEmptyBatches() const { return CountNonEmpty(batches) + CountNonEmpty(bodies); }

void CollectRenderList(Scene& scene, Vec2 screenSize, RenderList& list) {
    list.Clear();
    Camera* camera = Camera::Main(scene);
    if (camera) {
        list.hasCamera = true;
        list.view = camera->ViewMatrix();
        list.projection = camera->ProjectionMatrix(screenSize.y > 0 ? screenSize.x / screenSize.y : 1);
        list.cameraPosition = camera->Owner().transform.Position();
        list.skyTop = camera->skyTop;
        list.skyBottom = camera->skyBottom;
    }
    Collector collector{list, camera, list.scratchPoints, list.scratchGlyphs};
    if (camera) {
        collector.seen = ViewVolume::FromClip(list.projection * list.view);
        collector.culling = true;
    }
    // Brief particles far outside this view are not made until the next.
    ParticleSystem* particles = scene.FindSystem<ParticleSystem>();
    if (particles) {
        if (camera) particles->SetDrawnView(collector.seen);
        else particles->ClearDrawnView();
    }
#ifdef THRONG_RENDER_HAS_ANIM
    // Animators leave the bones of characters far outside this view unposed
    // until they come near it.
    if (auto* animators = scene.FindSystem<AnimatorSystem>()) {
        if (camera) {
            animators->SetDrawnView(collector.seen);
            collector.view = animators->DrawnView();
        } else {
            animators->ClearDrawnView();
        }
    }
#endif
    for (SceneObject* root : scene.Roots()) collector.Visit(*root, nullptr);
    if (particles)
        particles->ForEachDrawn([&](const EffectAsset& asset, const ParticleStore& store, uint32_t i) {
            collector.AddParticle(asset, store, i);
        });
    if (Source()) Source()(scene, screenSize, list.overlay);
}

void SetOverlaySource(OverlaySource source) { Source() = std::move(source); }

}  // namespace platform
