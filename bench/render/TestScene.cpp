/*
 * Builds a fixed showcase scene in code, so that drawing can be measured and looked at without a
 * level file. BuildTestScene places camera, light and track, then splits the requested number of
 * characters into crowd, idle persons and enemies, adds the effects and ends with the overlay.
 * World objects go through Block and Character; the overlay is put together from Widget, on which
 * Label and CallButton build. Nothing is shared between the helpers except the scene passed in,
 * and each position follows from constants and loop indices, so the same count gives the same
 * layout.
 */
#include "TestScene.h"

#include <cmath>

#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/WorldText.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace platform {
namespace {

const Color kCrowd{0.15f, 0.45f, 1, 1};
const Color kIdle{0.62f, 0.64f, 0.68f, 1};
const Color kEnemy{0.93f, 0.2f, 0.2f, 1};
const Color kRoad{0.95f, 0.92f, 0.86f, 1};
// Persons are small next to the road, as in a level.
constexpr float kCharacterScale = 0.55f;
// Scale of the crowd's spiral: person i stands 0.24 * sqrt(i) from the centre, so person 100 is
// 2.4 away and the last of 250 about 3.8.
constexpr float kSpacing = 0.24f;

SceneObject* Block(Scene& scene, const char* name, const char* mesh, Vec3 at, Vec3 scale, Color color) {
    SceneObject* o = scene.CreateObject(name);
    o->transform.SetPosition(at);
    o->transform.SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return o;
}

// Adds a person and bends its bones by hand; no Animator is attached, so nothing here plays a clip
// over the pose. The rig file has to be named before bones are asked for.
void Character(Scene& scene, Vec3 at, float yaw, Color color) {
    SceneObject* o = scene.CreateObject("Person");
    o->transform.SetPosition(at);
    o->transform.SetEuler({0, yaw, 0});
    o->transform.SetLocalScale(Vec3(kCharacterScale));
    o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
    o->AddComponent<CharacterMesh>()->color = color;
    // A running pose: arms forward and back, legs apart.
    auto* rig = o->GetComponent<HumanoidRig>();
    auto swing = [&](HumanBone bone, float pitch) {
        // A bone the rig doesn't have is left out instead of being dereferenced.
        if (SceneObject* b = rig->Bone(bone)) b->transform.SetLocalEuler({pitch, 0, 0});
    };
    // The swing is taken from the position, so neighbours differ but every run gives the same
    // picture. At (0, 0, 9) it is sin(15.3) * 40, about 15.9: the arms get 15.9 and -15.9, the
    // upper legs -12.7 and 12.7, each leg opposed to the arm on its side.
    float phase = std::sin(at.x * 3.1f + at.z * 1.7f) * 40;
    swing(HumanBone::LeftUpperArm, phase);
    swing(HumanBone::RightUpperArm, -phase);
    swing(HumanBone::LeftUpperLeg, -phase * 0.8f);
    swing(HumanBone::RightUpperLeg, phase * 0.8f);
    swing(HumanBone::LeftLowerLeg, 30);
    swing(HumanBone::RightLowerLeg, 30);
}

// Both anchors are set to the same point of the parent, which makes size the widget's whole size.
// A caller that wants it to stretch with its parent moves anchorMax afterwards, as the progress
// bar's fill does.
SceneObject* Widget(Scene& scene, const char* name, SceneObject* parent, Vec2 anchor, Vec2 size, Vec2 position) {
    SceneObject* o = scene.CreateObject(name, parent);
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->sizeDelta = size;
    r->anchoredPosition = position;
    return o;
}

// Centres a text on its parent in a box 1.4 times the font size high, 126 for size 90. The text
// component is returned so that callers can change its colours.
UiText* Label(Scene& scene, SceneObject* parent, const char* text, float size, Vec2 position = {0, 0}) {
    SceneObject* o = Widget(scene, "Text", parent, {0.5f, 0.5f}, {900, size * 1.4f}, position);
    auto* t = o->AddComponent<UiText>();
    t->text = text;
    t->fontSize = size;
    t->shadowColor = {0.1f, 0.15f, 0.35f, 0.45f};
    return t;
}

void CallButton(Scene& scene, SceneObject* canvas, const char* name, float x, const char* picture, const char* count,
                bool interactable) {
    SceneObject* b = Widget(scene, name, canvas, {0.5f, 0}, {300, 300}, {x, 230});
    auto* image = b->AddComponent<UiImage>();
    image->picture = "ui/pictures/button.png";
    image->color = {1, 0.78f, 0.2f, 1};
    // Replaces the 300 x 300 given to Widget. Within the half height of 100, the icon reaches from
    // -43 to 87 and the count from about -98 to -26, so both stay on the button.
    b->GetComponent<UiRect>()->sizeDelta = {320, 200};
    auto* button = b->AddComponent<UiButton>();
    button->interactable = interactable;
    button->disabledColor = {0.6f, 0.62f, 0.68f, 0.9f};
    SceneObject* icon = Widget(scene, "Icon", b, {0.5f, 0.5f}, {130, 130}, {0, 22});
    icon->AddComponent<UiImage>()->picture = picture;
    // The icon lies over the button and would otherwise be what the pointer hits.
    icon->GetComponent<UiImage>()->raycastTarget = false;
    UiText* countText = Label(scene, b, count, 52, {0, -62});
    countText->color = {0.13f, 0.15f, 0.22f, 1};
    // Takes away the shadow that Label gives every text.
    countText->shadowColor.a = 0;
}

void Overlay(Scene& scene) {
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<UiCanvas>();

    Label(scene, Widget(scene, "Top", canvas, {0.5f, 1}, {1000, 120}, {0, -150}), "Level 3", 90);

    SceneObject* bar = Widget(scene, "ProgressBar", canvas, {0.5f, 1}, {760, 56}, {0, -260});
    auto* back = bar->AddComponent<UiImage>();
    back->picture = "ui/pictures/bar.png";
    back->color = {0.1f, 0.15f, 0.3f, 0.35f};
    SceneObject* fill = Widget(scene, "Fill", bar, {0, 0}, {0, 0}, {0, 0});
    // Anchors from {0, 0} to {1, 1} with no extra size make the fill cover the whole bar; how much
    // of it shows is left to fillAmount, here 0.4.
    fill->GetComponent<UiRect>()->anchorMax = {1, 1};
    auto* fillImage = fill->AddComponent<UiImage>();
    fillImage->picture = "ui/pictures/bar.png";
    fillImage->color = {0.3f, 0.85f, 0.4f, 1};
    fillImage->filled = true;
    fillImage->fillAmount = 0.4f;

    CallButton(scene, canvas, "CallButton0", -220, "ui/pictures/truck.png", "12/5", true);
    CallButton(scene, canvas, "CallButton1", 220, "ui/pictures/soldier_squad.png", "3/10", false);

    SceneObject* hand = Widget(scene, "TutorialHand", canvas, {0.5f, 0}, {170, 170}, {-110, 90});
    hand->AddComponent<UiImage>()->picture = "ui/pictures/tutorial_hand.png";
    // The hand overlaps the first call button, so it must let the pointer through as well.
    hand->GetComponent<UiImage>()->raycastTarget = false;

    SceneObject* panel = Widget(scene, "FinishPanel", canvas, {0.5f, 0.5f}, {820, 420}, {0, 180});
    panel->AddComponent<UiGroup>()->alpha = 0.6f;  // part way through its fade
    auto* panelImage = panel->AddComponent<UiImage>();
    panelImage->picture = "ui/pictures/panel.png";
    panelImage->color = {0.12f, 0.2f, 0.45f, 0.85f};
    Label(scene, panel, "Congratulations", 80, {0, 60});
    Label(scene, panel, "Tap to continue", 50, {0, -70})->color = {1, 0.85f, 0.3f, 1};
}

}  // namespace

// Expects a count of zero or more. The scene should be fresh, since everything is added to what is
// already there.
void BuildTestScene(Scene& scene, int characters) {
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->fieldOfView = 60;
    cam->transform.SetPosition({0, 11, -5});
    // LookAt depends on where the camera stands, so the position has to be set first.
    cam->transform.LookAt({0, 0, 11});

    SceneObject* sun = scene.CreateObject("Sun");
    sun->transform.SetEuler({50, -35, 0});
    sun->AddComponent<DirectionalLight>();

    // Centred at -0.1 and 0.2 thick, the road has its top at y = 0, the height at which all
    // characters are placed.
    Block(scene, "Road", "box", {0, -0.1f, 40}, {9, 0.2f, 110}, kRoad);
    Block(scene, "RailLeft", "box", {-4.7f, 0.15f, 40}, {0.4f, 0.5f, 110}, {1, 0.55f, 0.25f, 1});
    Block(scene, "RailRight", "box", {4.7f, 0.15f, 40}, {0.4f, 0.5f, 110}, {1, 0.55f, 0.25f, 1});
    Block(scene, "Ramp", "ramp", {-2.5f, 0, 20}, {2, 0.8f, 3}, {0.4f, 0.8f, 1, 1});
    Block(scene, "Pillar", "cylinder", {2.8f, 1, 17}, {0.8f, 1, 0.8f}, {1, 0.8f, 0.2f, 1});
    Block(scene, "Ball", "sphere", {-3, 0.6f, 13}, {1.2f, 1.2f, 1.2f}, {0.6f, 0.4f, 1, 1});
    // Raised by 0.01 so that the flat pad doesn't share a plane with the road's top and flicker.
    Block(scene, "Pad", "plane", {2.5f, 0.01f, 8}, {2, 1, 2}, {0.3f, 0.9f, 0.5f, 1});

    // The gate: a wall across the road with its health number over it.
    Block(scene, "Gate", "box", {0, 1.2f, 24}, {8.6f, 2.4f, 0.5f}, {0.95f, 0.35f, 0.45f, 1});
    SceneObject* number = scene.CreateObject("GateHealth");
    number->transform.SetPosition({0, 1.3f, 23.6f});  // on the wall's face
    auto* text = number->AddComponent<WorldText>();
    text->text = "25";
    text->size = 1.4f;

    // The crowd: a packed disc behind the leader; idle persons ahead; enemies behind.
    int idle = characters / 15, enemies = characters / 10;
    // The crowd takes what the two integer divisions leave, so the three groups always add up to
    // characters: 300 gives 20 idle, 30 enemies and 250 in the crowd, while 10 gives 0, 1 and 9.
    int crowd = characters - idle - enemies;
    // The radius grows with the square root of i, which gives each person the same area, and
    // 2.39996 radians is the golden angle. The factor 0.8 flattens the disc along the road.
    for (int i = 0; i < crowd; ++i) {
        // A sunflower spiral packs them evenly.
        float r = kSpacing * std::sqrt(static_cast<float>(i)), a = i * 2.39996f;
        Character(scene, {r * std::cos(a), 0, 9 + r * std::sin(a) * 0.8f}, 0, kCrowd);
    }
    // Rows of five, turned round to face the crowd: number 7 stands at x = 0, z = 17.8.
    for (int i = 0; i < idle; ++i) Character(scene, {-1.6f + (i % 5) * 0.8f, 0, 17 + (i / 5) * 0.8f}, 180, kIdle);
    // Rows of ten that go back from z = 2.5, away from the crowd: number 12 stands at x = -1.8, z
    // = 1.7.
    for (int i = 0; i < enemies; ++i)
        Character(scene, {-3.2f + (i % 10) * 0.7f, 0, 2.5f - (i / 10) * 0.8f}, 0, kEnemy);

    SceneObject* confetti = scene.CreateObject("Confetti");
    confetti->transform.SetPosition({0, 1, 14});
    auto* effect = confetti->AddComponent<ParticleEffect>();
    effect->effect = "confetti_burst";
    effect->Play();

    // The aim line: a raised curve from the crowd to the gate.
    auto* line = scene.CreateObject("AimLine")->AddComponent<LineRenderer>();
    line->width = 0.18f;
    line->color = {1, 0.9f, 0.2f, 1};
    std::vector<Vec3> points;
    Vec3 s(1.5f, 0.5f, 9), p(1.5f, 5, 16), e(1.5f, 0.5f, 23);
    // 21 points on a quadratic Bezier curve from s to e. The curve is pulled towards p without
    // touching it: halfway, at z = 16, it is 2.75 high, not 5.
    for (int i = 0; i <= 20; ++i) {
        float t = i / 20.0f;
        points.push_back((1 - t) * (1 - t) * s + 2 * (1 - t) * t * p + t * t * e);
    }
    line->SetPositions(points);

    Overlay(scene);
}

}  // namespace platform
