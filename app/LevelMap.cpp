/*
 * Draws a level template from above into an image file. A hidden window and a renderer are set up
 * once and then serve every map. For each map the level is copied into a temporary scene, labels
 * are added to the copy, the road is measured, and the picture size and the camera are derived
 * from that measure. Open must have succeeded before Write is called, since Write uses the library
 * and the renderer without checking them.
 */
#include "app/LevelMap.h"

#include <algorithm>
#include <cmath>

#include "game/player/CrowdDisplay.h"
#include "game/player/PersonDisplay.h"
#include "game/track/GateDisplay.h"
#include "game/track/TrackBuilder.h"
#include "game/track/TurnDisplay.h"
#include "platform/render/Camera.h"
#include "platform/render/WorldText.h"

namespace app {

using namespace platform;

namespace {

constexpr const char* kMapScene = "scenes/level_map";
// Sets the picture size from the road: 100 units of road plus a margin of 8 at both ends is 116
// units, or 928 pixels.
constexpr float kPixelsPerUnit = 8;
constexpr float kMargin = 8;        // world units around the road
constexpr float kTextScale = 3;     // gate numbers, so that they read from high above
// Limit for each side of the picture, reached at a span of 512 units; a longer road is drawn at a
// smaller scale.
constexpr int kMaxPixels = 4096;
constexpr float kGroupTextSize = 2.4f;
constexpr Color kGroupTextColor{0.08f, 0.35f, 0.12f, 1};
constexpr float kHazardTextSize = 1.6f;
constexpr Color kHazardTextColor{0.7f, 0.08f, 0.05f, 1};

// Starts inside out in x and z, so the first point added becomes both the minimum and the maximum.
// The height starts at 0 on both sides and is not used for the framing.
struct Bounds {
    Vec3 min{1e9f, 0, 1e9f};
    Vec3 max{-1e9f, 0, -1e9f};
    void Add(Vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// The level's road and what stands on it, seen from above.
Bounds Extent(const SceneObject& level) {
    // Walks the whole tree with a stack of its own but measures only the direct children of the
    // level's "Road" object and the level's own "Finish". Only their positions count, not their
    // sizes, so kMargin has to cover whatever reaches beyond them.
    Bounds b;
    std::vector<const SceneObject*> stack{&level};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (o->Parent() && o->Parent()->Parent() == &level && o->Parent()->Name() == "Road")
            b.Add(o->transform.Position());
        if (o->Parent() == &level && o->Name() == "Finish") b.Add(o->transform.Position());
        for (const SceneObject* child : o->transform.Children()) stack.push_back(child);
    }
    return b;
}

// The number stands upright on its board in the game; seen from above the
// board is laid flat under it so that it reads as a card.
void WriteGateNumbers(SceneObject& level) {
    // Changes the gates it finds in place, so it must be given the copy that Write makes and not
    // the shared template.
    std::vector<game::GateDisplay*> gates;
    level.GetComponentsInChildren(gates, true);
    for (game::GateDisplay* gate : gates) {
        if (!gate->myHealthText) continue;
        WorldText& text = *gate->myHealthText;
        text.SetText(game::GateDisplay::FormatHealth(gate->myHealth));
        text.size *= kTextScale;
        text.Owner().transform.SetLocalEuler({90, 0, 0});
        // The object's scale grows by 3 * 0.8 = 2.4, in addition to the text size that was tripled
        // above.
        text.Owner().transform.SetLocalScale(text.Owner().transform.LocalScale() * kTextScale * 0.8f);
    }
}

// Persons of a group are thin seen from above: the group gets its size.
void LabelGroups(SceneObject& level) {
    std::vector<game::CrowdDisplay*> groups;
    level.GetComponentsInChildren(groups, true);
    for (game::CrowdDisplay* group : groups) {
        // The persons below the group's object are counted, so a group of 7 is labelled "+7". The
        // label becomes a child of the group and takes its place from it.
        std::vector<game::PersonDisplay*> persons;
        group->Owner().GetComponentsInChildren(persons, true);
        SceneObject* label = level.GetScene().CreateObject("MapLabel", &group->Owner());
        label->transform.SetLocalPosition({0, 3, 0});
        auto* text = label->AddComponent<WorldText>();
        std::string size = "+";
        size += std::to_string(persons.size());
        text->SetText(size);
        text->size = kGroupTextSize;
        text->color = kGroupTextColor;
    }
}

// Hazards and the rest are small seen from above: each gets its kind's name.
void LabelHazards(SceneObject& level) {
    auto* builder = level.GetComponent<game::TrackBuilder>();
    if (!builder) return;
    for (size_t i = 0; i < builder->placements.size(); ++i) {
        // Placements are matched to their objects by name, so this works only once the builder has
        // laid out the track in this copy. A placement without an object is passed over.
        SceneObject* placed = level.Find(builder->PlacementName(i));
        // Gates and groups are left out because the two functions above have already labelled
        // them; turns get no label at all.
        if (!placed || placed->GetComponentInChildren<game::GateDisplay>(true) ||
            placed->GetComponentInChildren<game::CrowdDisplay>(true) || placed->GetComponent<game::TurnDisplay>())
            continue;
        SceneObject* label = level.GetScene().CreateObject("MapLabel", placed);
        label->transform.SetLocalPosition({0, 3, 0});
        auto* text = label->AddComponent<WorldText>();
        text->SetText(builder->placements[i].kind);
        text->size = kHazardTextSize;
        text->color = kHazardTextColor;
    }
}

}  // namespace

bool LevelMap::Open(ContentLibrary& library, std::string* why) {
    // Only the pointer is kept, so the library must outlive this object.
    library_ = &library;
    if (!library.Template(kMapScene)) {
        if (why) *why = std::string(kMapScene) + " cannot be loaded";
        return false;
    }
    // The window must exist before the renderer is initialised, as it provides the GL context. Its
    // size of 64 by 64 does not affect the maps, which are drawn into an offscreen buffer sized
    // for each level.
    window_ = std::make_unique<Window>();
    WindowOptions w;
    w.width = 64;
    w.height = 64;
    w.visible = false;
    if (!window_->Open(w, why)) return false;
    renderer_ = std::make_unique<Renderer>();
    return renderer_->Init(why);
}

bool LevelMap::Write(const SceneObject& level, const std::string& file, std::string* why) {
    // Remembered because the map's scene takes over as the current one; it is restored below on
    // success and failure alike.
    Scene* previous = Scene::Current();
    bool ok = false;
    {
        // Lives only inside this block, so it is destroyed before the previous scene becomes
        // current again.
        Scene scene;
        scene.MakeCurrent();
        SceneObject* root = library_->Instantiate(kMapScene, scene);
        SceneObject* copy = scene.Copy(level);
        Camera* camera = root ? root->GetComponentInChildren<Camera>(true) : nullptr;
        if (!camera) {
            if (why) *why = std::string(kMapScene) + " has no camera";
        } else {
            WriteGateNumbers(*copy);
            LabelGroups(*copy);
            LabelHazards(*copy);
            Bounds b = Extent(*copy);
            float spanX = b.max.x - b.min.x + 2 * kMargin, spanZ = b.max.z - b.min.z + 2 * kMargin;
            int width = std::clamp(static_cast<int>(spanX * kPixelsPerUnit), 16, kMaxPixels);
            // Length runs along z and becomes the picture's height. A span of 600 units would ask
            // for 4800 pixels and is held at 4096.
            int height = std::clamp(static_cast<int>(spanZ * kPixelsPerUnit), 16, kMaxPixels);
            // High enough that the vertical field of view spans the road's length.
            float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
            // Half the span divided by the tangent of half the view angle: for a span of 116 and a
            // field of view of 60 degrees, 58 / 0.577 puts the camera about 100 units up.
            float heightAbove = spanZ * 0.5f / tanHalf;
            Vec3 centre = (b.min + b.max) * 0.5f;
            camera->Owner().transform.SetPosition({centre.x, heightAbove, centre.z});
            // The ground at height 0 lies exactly heightAbove from the camera, so these planes
            // bracket it. With the camera at 100, what stands higher than 50 is cut off.
            camera->near = heightAbove * 0.5f;
            camera->far = heightAbove * 1.5f;
            ok = renderer_->SetOffscreen(width, height);
            if (!ok && why) *why = "no offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
            if (ok) {
                renderer_->Render(scene, width, height);
                ok = renderer_->SaveScreenshot(file, why);
            }
        }
    }
    if (previous) previous->MakeCurrent();
    return ok;
}

}  // namespace app
