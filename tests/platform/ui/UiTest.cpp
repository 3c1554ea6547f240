// Overlay layout, hit testing, clicks, groups and widgets, all headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"
#include "platform/render/OverlayList.h"
#include "platform/render/Picture.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiDropdown.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiModule.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "tests/TestFolder.h"

using namespace platform;

namespace {

// A component with named operations, to see what a button's clicks call.
class Receiver : public Component {
    THRONG_COMPONENT(Receiver)
public:
    // One entry per operation run, in order, so a test can check both the count and the sequence.
    std::vector<std::string> calls;
};

const Vec2 kScreen(540, 960);  // half the reference resolution: 0.5 px per unit

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiComponents();
        // Operations are registered by component type and name; a UiCall later finds them by these
        // strings.
        Operations::Add<Receiver>("Ping", [](Receiver& r, const OperationArgument&) { r.calls.push_back("ping"); });
        Operations::Add<Receiver>("Take", [](Receiver& r, const OperationArgument& a) {
            r.calls.push_back("take " + std::to_string(a.intValue));
        });
        // Content paths such as ui/pictures/truck.png are resolved from here, in the source tree.
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
        Log::Clear();
        scene.MakeCurrent();
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<UiCanvas>();
    }

    // Adds a rect whose two anchors are the same point, so size is the full size and position the
    // offset of the pivot from that point. Without a parent it goes straight under the canvas.
    // Siblings made later lie on top of earlier ones.
    SceneObject* Widget(const char* name, SceneObject* parent, Vec2 anchor, Vec2 size, Vec2 position = {0, 0}) {
        SceneObject* o = scene.CreateObject(name, parent ? parent : canvas);
        auto* r = o->AddComponent<UiRect>();
        r->anchorMin = r->anchorMax = anchor;
        r->sizeDelta = size;
        r->anchoredPosition = position;
        return o;
    }
    // A button of 200 x 100 units, offset from the middle of its parent. On the canvas with
    // position {0, 0} it covers x 440 to 640 and y 910 to 1010. The image is there to be drawn and
    // hit.
    SceneObject* Button(const char* name, Vec2 position, SceneObject* parent = nullptr) {
        SceneObject* o = Widget(name, parent, {0.5f, 0.5f}, {200, 100}, position);
        o->AddComponent<UiImage>();
        o->AddComponent<UiButton>();
        return o;
    }
    // Pixel (top-left origin) of a canvas point on kScreen.
    static Vec2 Pixel(Vec2 canvasPoint) { return {canvasPoint.x * 0.5f, kScreen.y - canvasPoint.y * 0.5f}; }

    // The three flags are: went down this frame, is down, went up this frame. The result tells
    // whether the UI has taken the pointer.
    bool Press(Vec2 px) { return ui().SetPointer(true, true, false, px, kScreen); }
    bool Hold(Vec2 px) { return ui().SetPointer(false, true, false, px, kScreen); }
    // In the release frame the button is no longer held, so just the last flag is set.
    bool Release(Vec2 px) { return ui().SetPointer(false, false, true, px, kScreen); }
    // Fetched from the scene on each use, so no test has to store a reference.
    UiSystem& ui() { return scene.GetSystem<UiSystem>(); }

    Scene scene;
    SceneObject* canvas = nullptr;
};

// --- layout

TEST(UiCanvasTest, ScaleFollowsWidthHeightOrABlend) {
    UiCanvas c;
    // The reference size is 1080 x 1920 and by default the width decides: 540 / 1080 = 0.5.
    EXPECT_FLOAT_EQ(c.ScaleFactor({540, 960}), 0.5f);
    EXPECT_FLOAT_EQ(c.ScaleFactor({1080, 1080}), 1.0f);  // matching width
    c.matchWidthOrHeight = 1;
    // Now the height decides: 960 / 1920 = 0.5, although the width alone would give 1.
    EXPECT_FLOAT_EQ(c.ScaleFactor({1080, 960}), 0.5f);
    c.matchWidthOrHeight = 0.5f;
    // The blend is geometric, not a plain average: width gives 1 and height 0.5, so halfway is the
    // square root of 0.5, about 0.707 and not 0.75.
    EXPECT_NEAR(c.ScaleFactor({1080, 960}), std::sqrt(0.5f), 1e-5);
}

struct LayoutCase {
    const char* name;
    // Copied straight into the fields of the same name on the UiRect.
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Vec2 boxMin, boxMax;  // expected, canvas units on a 1080 x 1920 canvas
};

class LayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PlacesTheBox) {
    const LayoutCase& c = GetParam();
    // Built by hand instead of through Widget, since these cases need two different anchors and
    // their own pivot.
    SceneObject* o = scene.CreateObject("W", canvas);
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    r->sizeDelta = c.sizeDelta;
    r->anchoredPosition = c.anchoredPosition;
    // Boxes are worked out here from the rect's fields, so CanvasBox is read after it.
    ui().Layout(kScreen);
    UiBox box = r->CanvasBox();
    EXPECT_NEAR(box.min.x, c.boxMin.x, 1e-3);
    EXPECT_NEAR(box.min.y, c.boxMin.y, 1e-3);
    EXPECT_NEAR(box.max.x, c.boxMax.x, 1e-3);
    EXPECT_NEAR(box.max.y, c.boxMax.y, 1e-3);
    // The Transform follows: world position is the pivot on the canvas.
    Vec3 p = o->transform.Position();
    // For top_bar the box runs from (20, 1760) to (1060, 1820) and the pivot is (0.5, 1), so the
    // object stands at (540, 1820).
    Vec2 pivotAt = box.min + (box.max - box.min) * c.pivot;
    EXPECT_NEAR(p.x, pivotAt.x, 1e-3);
    EXPECT_NEAR(p.y, pivotAt.y, 1e-3);
}

// The size is the span between the anchors plus sizeDelta, and the pivot sits at the anchor point
// plus anchoredPosition. For top_bar the width is 1080 - 40 = 1040 and the height 60; the pivot,
// middle of the top edge, is at (540, 1920 - 100). That gives x from 540 - 520 = 20 to 1060 and y
// from 1760 to 1820.
INSTANTIATE_TEST_SUITE_P(
    Ui, LayoutTest,
    ::testing::Values(
        LayoutCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {440, 910}, {640, 1010}},
        LayoutCase{"top_left_corner", {0, 1}, {0, 1}, {0, 1}, {300, 80}, {20, -30}, {20, 1810}, {320, 1890}},
        LayoutCase{"stretched_full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1080, 1920}},
        LayoutCase{"stretched_inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -200}, {0, 0}, {50, 100}, {1030, 1820}},
        LayoutCase{"top_bar", {0, 1}, {1, 1}, {0.5f, 1}, {-40, 60}, {0, -100}, {20, 1760}, {1060, 1820}},
        LayoutCase{"bottom_right_pivot", {1, 0}, {1, 0}, {1, 0}, {100, 100}, {-10, 10}, {970, 10}, {1070, 110}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ChildrenNestAndScaleAboutThePivot) {
    // Centred at (640, 960), so its bottom left corner is at (440, 760).
    SceneObject* panel = Widget("Panel", nullptr, {0.5f, 0.5f}, {400, 400}, {100, 0});
    SceneObject* child = Widget("Child", panel, {0, 0}, {100, 100});  // at the panel's bottom left corner
    ui().Layout(kScreen);
    UiBox box = child->GetComponent<UiRect>()->CanvasBox();
    // The child is centred on that corner: 440 - 50 = 390 and 760 - 50 = 710.
    EXPECT_NEAR(box.min.x, 540 + 100 - 200 - 50, 1e-3);
    EXPECT_NEAR(box.min.y, 960 - 200 - 50, 1e-3);

    panel->transform.SetLocalScale({1.5f, 1.5f, 1});  // a pulse
    ui().Layout(kScreen);
    box = child->GetComponent<UiRect>()->CanvasBox();
    EXPECT_NEAR(box.Size().x, 150, 1e-3);
    // The panel's pivot stays at x = 640. The child's left edge was 250 units from it and is now
    // 375 away, at 265.
    EXPECT_NEAR(box.min.x, 640 - 1.5f * 250, 1e-3);
}

TEST_F(UiTest, MovingTheTransformMovesTheWidget) {
    SceneObject* hand = Widget("Hand", nullptr, {0.5f, 0.5f}, {100, 100});
    SceneObject* origin = Widget("Origin", nullptr, {0, 0}, {10, 10}, {100, 200});
    // Needed before the positions are used: it is layout that gives both transforms their place on
    // the canvas.
    ui().Layout(kScreen);
    // Written to the Transform, not the rect. The next layout must take this over as the widget's
    // new place instead of putting the old one back.
    hand->transform.SetPosition(origin->transform.Position());
    ui().Layout(kScreen);
    EXPECT_NEAR(hand->GetComponent<UiRect>()->CanvasPivot().x, 100, 1e-3);
    EXPECT_NEAR(hand->GetComponent<UiRect>()->CanvasPivot().y, 200, 1e-3);
    // The other direction: after a Transform move the rect's own field still works, and the pivot
    // goes to 540 + 30 = 570.
    hand->GetComponent<UiRect>()->anchoredPosition = {30, 40};
    ui().Layout(kScreen);
    EXPECT_NEAR(hand->transform.Position().x, 570, 1e-3);
}

// --- pointer

TEST_F(UiTest, TopmostRaycastTargetIsHit) {
    // Covers x 240 to 840, while the front widget made after it covers 440 to 640 and lies on top.
    SceneObject* back = Widget("Back", nullptr, {0.5f, 0.5f}, {600, 600});
    back->AddComponent<UiImage>();
    SceneObject* front = Widget("Front", nullptr, {0.5f, 0.5f}, {200, 200});
    auto* frontImage = front->AddComponent<UiImage>();
    SceneObject* label = Widget("Label", nullptr, {0.5f, 0.5f}, {200, 200});
    label->AddComponent<UiText>()->text = "Hi";  // texts let presses through
    ui().Layout(kScreen);
    Vec2 centre = Pixel({540, 960});
    EXPECT_EQ(ui().HitTest(centre), front);
    // At x = 790 the point is past the front widget's edge at 640 but still inside the back one.
    EXPECT_EQ(ui().HitTest(Pixel({540 + 250, 960})), back);
    EXPECT_EQ(ui().HitTest(Pixel({10, 10})), nullptr);
    // The front image is still drawn but no longer catches the pointer, so the hit falls through
    // to the one behind.
    frontImage->raycastTarget = false;
    EXPECT_EQ(ui().HitTest(centre), back);
    // Switches off hits for the group's own object too, not just for its children. With the front
    // image already off, nothing is left to hit.
    back->AddComponent<UiGroup>()->blocksRaycasts = false;
    ui().Layout(kScreen);
    EXPECT_EQ(ui().HitTest(centre), nullptr);
}

struct ClickCase {
    const char* name;
    Vec2 press, release;  // canvas points
    // Either of these set to false must be enough to stop the click.
    bool interactable, groupInteractable;
    // Whether the UI claims the press, which is separate from whether a click follows.
    bool tookPress;
    int clicks;
};

class ClickTest : public UiTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, ClicksOnReleaseOverTheSameButton) {
    const ClickCase& c = GetParam();
    SceneObject* panel = Widget("Panel", nullptr, {0, 0}, {0, 0});
    // Stretches the panel over the whole canvas; with both anchors at the corner and no size it
    // would be a point, and the buttons would be centred there.
    panel->GetComponent<UiRect>()->anchorMax = {1, 1};
    panel->AddComponent<UiGroup>()->interactable = c.groupInteractable;
    SceneObject* button = Button("Play", {0, 0}, panel);
    // Spans y 1210 to 1310, so it is the button under the release point (540, 1260) in one of the
    // cases.
    Button("Other", {0, 300}, panel);
    auto* receiver = scene.CreateObject("Game")->AddComponent<Receiver>();
    auto* b = button->GetComponent<UiButton>();
    b->interactable = c.interactable;
    UiCall call;
    // A call names its target object, a component on it and an operation, and is looked up when
    // the click happens.
    call.target = &receiver->Owner();
    call.component = "Receiver";
    call.operation = "Ping";
    b->onClick.push_back(call);

    EXPECT_EQ(Press(Pixel(c.press)), c.tookPress);
    // The press decides who owns the pointer until release. Dragging off the button does not give
    // it up, and dragging onto one after pressing elsewhere does not claim it.
    EXPECT_EQ(Hold(Pixel(c.release)), c.tookPress);
    Release(Pixel(c.release));
    EXPECT_EQ(static_cast<int>(receiver->calls.size()), c.clicks);
    // After the release the UI must let go of the pointer in all cases, clicked or not.
    EXPECT_FALSE(ui().PointerTaken());
}

// A disabled button, or one in a disabled group, still takes the press; it just does not click. In
// release_outside the point y = 1400 lies above both buttons, and in release_on_another_button it
// hits one that was not pressed.
INSTANTIATE_TEST_SUITE_P(
    Ui, ClickTest,
    ::testing::Values(ClickCase{"press_and_release_inside", {540, 960}, {560, 970}, true, true, true, 1},
                      ClickCase{"release_outside", {540, 960}, {540, 1400}, true, true, true, 0},
                      ClickCase{"release_on_another_button", {540, 960}, {540, 1260}, true, true, true, 0},
                      ClickCase{"press_outside_release_inside", {100, 100}, {540, 960}, true, true, false, 0},
                      ClickCase{"not_interactable", {540, 960}, {540, 960}, false, true, true, 0},
                      ClickCase{"group_not_interactable", {540, 960}, {540, 960}, true, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, PressAndReleaseInOneFrameClicks) {
    SceneObject* button = Button("Tap", {0, 0});
    int clicks = 0;
    Operations::Add<Receiver>("Count", [&](Receiver&, const OperationArgument&) { ++clicks; });
    auto* receiver = button->AddComponent<Receiver>();
    UiCall call;
    call.target = &receiver->Owner();
    call.operation = "Count";  // no component named: every component that has it
    button->GetComponent<UiButton>()->onClick.push_back(call);
    // Down and up arrive in the same frame, with the held flag already false, as a quick tap does
    // at a low frame rate. Handling just one of the two flags would lose the click.
    EXPECT_TRUE(ui().SetPointer(true, false, true, Pixel({540, 960}), kScreen));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, OnClickCallsRunInOrderWithArgumentsAndSetActive) {
    SceneObject* button = Button("Next", {0, 0});
    SceneObject* finish = scene.CreateObject("Finish");
    SceneObject* menu = scene.CreateObject("Menu");
    // Starts hidden, so that the last call has a visible effect.
    menu->SetActive(false);
    auto* receiver = scene.CreateObject("Game")->AddComponent<Receiver>();
    SceneObject* gone = scene.CreateObject("Gone");
    auto& calls = button->GetComponent<UiButton>()->onClick;
    // Sized once up front, so the entries can be filled by index and keep their order.
    calls.resize(5);
    calls[0].target = finish;
    calls[0].operation = "SetActive";  // boolValue false: hide
    calls[1].target = gone;            // destroyed below: logged, the rest still run
    calls[1].operation = "Ping";
    calls[2].target = &receiver->Owner();
    calls[2].component = "Receiver";
    calls[2].operation = "Take";
    calls[2].argument = "int";
    calls[2].intValue = 7;
    calls[3].target = &receiver->Owner();
    calls[3].component = "Receiver";
    calls[3].operation = "Ping";
    calls[4].target = menu;
    calls[4].operation = "SetActive";
    calls[4].boolValue = true;
    Destroy(*gone);
    // Destruction takes effect in a step; without it the target would still exist when the button
    // is clicked.
    scene.Step();

    EXPECT_TRUE(ui().ClickButtonByName("Next"));
    EXPECT_FALSE(finish->ActiveSelf());
    EXPECT_TRUE(menu->ActiveSelf());
    // The call to the destroyed object sits between the others in the list, so this also shows
    // that it does not end the run.
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"take 7", "ping"}));
    ASSERT_EQ(Log::Lines().size(), 1u);
    // The message gives the index of the failing call, counted from 0.
    EXPECT_NE(Log::Lines()[0].find("onClick 1"), std::string::npos);
}

TEST_F(UiTest, ClickButtonByNameNeedsAnActiveInteractableButton) {
    SceneObject* button = Button("TapToPlay", {0, 0});
    auto* receiver = button->AddComponent<Receiver>();
    UiCall call;
    call.target = button;
    // The button's object is its own target, and no component is named, so the Receiver on it is
    // found by the operation.
    call.operation = "Ping";
    button->GetComponent<UiButton>()->onClick.push_back(call);
    EXPECT_FALSE(ui().ClickButtonByName("NoSuchButton"));
    button->GetComponent<UiButton>()->interactable = false;
    EXPECT_FALSE(ui().ClickButtonByName("TapToPlay"));
    button->GetComponent<UiButton>()->interactable = true;
    button->SetActive(false);
    EXPECT_FALSE(ui().ClickButtonByName("TapToPlay"));
    button->SetActive(true);
    EXPECT_TRUE(ui().ClickButtonByName("TapToPlay"));
    // The refused attempts must not have run the operation, so just the last one counts.
    EXPECT_EQ(receiver->calls.size(), 1u);
}

// --- groups and drawing

TEST_F(UiTest, GroupAlphaMultipliesDownTheTree) {
    SceneObject* outer = Widget("Outer", nullptr, {0.5f, 0.5f}, {400, 400});
    outer->AddComponent<UiGroup>()->alpha = 0.5f;
    SceneObject* inner = Widget("Inner", outer, {0.5f, 0.5f}, {200, 200});
    inner->AddComponent<UiGroup>()->alpha = 0.5f;
    SceneObject* dot = Widget("Dot", inner, {0.5f, 0.5f}, {50, 50});
    dot->AddComponent<UiImage>()->color = {1, 0, 0, 0.8f};
    // Product of the two groups, 0.5 * 0.5. The image's own alpha is not part of it.
    EXPECT_FLOAT_EQ(UiSystem::EffectiveAlpha(*dot), 0.25f);

    OverlayList out;
    ui().BuildOverlay(kScreen, out);
    // Groups and bare rects draw nothing, so the dot is the single quad.
    ASSERT_EQ(out.quads.size(), 1u);
    // Here the image's alpha joins in: 0.25 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(out.quads[0].color.a, 0.2f);
    // Quads are in pixels: the left edge at 540 - 25 = 515 units is 257.5 px at half scale.
    EXPECT_FLOAT_EQ(out.quads[0].min.x, (540 - 25) * 0.5f);

    // Set through the Fadable interface, the same way an alpha tween reaches a group. A fully
    // transparent widget yields no quad at all.
    static_cast<Fadable*>(outer->GetComponent<UiGroup>())->SetAlpha(0);
    out.Clear();
    ui().BuildOverlay(kScreen, out);
    EXPECT_TRUE(out.quads.empty());
}

TEST_F(UiTest, CanvasesDrawBySortOrderAndOnlyWhileActive) {
    Widget("Under", nullptr, {0.5f, 0.5f}, {10, 10})->AddComponent<UiImage>()->color = {1, 0, 0, 1};
    // Higher orders draw later. The second canvas keeps 0, so it goes underneath even though it
    // was created afterwards.
    canvas->GetComponent<UiCanvas>()->sortOrder = 5;
    SceneObject* second = scene.CreateObject("Popup");
    second->AddComponent<UiCanvas>();
    Widget("Over", second, {0.5f, 0.5f}, {10, 10})->AddComponent<UiImage>()->color = {0, 0, 1, 1};
    OverlayList out;
    ui().BuildOverlay(kScreen, out);
    ASSERT_EQ(out.quads.size(), 2u);
    EXPECT_EQ(out.quads[0].color, Color(0, 0, 1, 1));  // sortOrder 0 first, under the other
    // Hit testing follows the same order as drawing, so the widget seen on top is the one that is
    // pressed.
    EXPECT_EQ(ui().HitTest(Pixel({540, 960}))->Name(), "Under");
    canvas->SetActive(false);
    out.Clear();
    ui().BuildOverlay(kScreen, out);
    ASSERT_EQ(out.quads.size(), 1u);
    EXPECT_EQ(out.quads[0].color, Color(0, 0, 1, 1));
}

TEST_F(UiTest, AnOutlinedLineDrawsItsGrownGlyphsUnderItsLetters) {
    SceneObject* label = Widget("Label", nullptr, {0.5f, 0.5f}, {600, 200});
    auto* text = label->AddComponent<UiText>();
    text->text = "AB";
    text->outlineColor = {0, 0, 0.2f, 1};
    OverlayList out;
    ui().BuildOverlay(kScreen, out);
    // Two letters with one outline and one letter quad each.
    ASSERT_EQ(out.quads.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const OverlayQuad& outline = out.quads[static_cast<size_t>(i)];
        // The outlines of the whole line come first and the letters after them, so the pair of
        // outline i is at i + 2. Drawing them letter by letter would let an outline cover the
        // letter before it.
        const OverlayQuad& letter = out.quads[static_cast<size_t>(i) + 2];
        EXPECT_EQ(outline.fill, OverlayQuad::Fill::GlyphOutline);
        EXPECT_EQ(letter.fill, OverlayQuad::Fill::Glyph);
        EXPECT_EQ(outline.color, Color(0, 0, 0.2f, 1));
        // The outline is larger than the letter on the screen, and its part of the glyph texture
        // starts further out to match.
        EXPECT_LT(outline.min.x, letter.min.x);
        EXPECT_GT(outline.max.y, letter.max.y);
        EXPECT_LT(outline.uvMin.x, letter.uvMin.x);
    }
}

TEST_F(UiTest, FilledImageDrawsItsFillFromTheLeft) {
    SceneObject* bar = Widget("Progress", nullptr, {0.5f, 0.5f}, {800, 40});
    auto* image = bar->AddComponent<UiImage>();
    image->filled = true;
    image->SetFillAmount(0.4f);
    OverlayList out;
    ui().BuildOverlay(kScreen, out);
    ASSERT_EQ(out.quads.size(), 1u);
    // 800 units * 0.4 filled * 0.5 px per unit = 160 px.
    EXPECT_NEAR(out.quads[0].max.x - out.quads[0].min.x, 800 * 0.4f * 0.5f, 1e-3);
    // The picture is cut off at the same fraction, not squeezed into the shorter quad.
    EXPECT_FLOAT_EQ(out.quads[0].uvMax.x, 0.4f);
    image->SetFillAmount(0);
    out.Clear();
    ui().BuildOverlay(kScreen, out);
    EXPECT_TRUE(out.quads.empty());
    // Amounts above 1 are clamped when set.
    image->SetFillAmount(3);
    EXPECT_FLOAT_EQ(image->fillAmount, 1);
}

TEST_F(UiTest, ButtonStateTintsItsImage) {
    SceneObject* button = Button("Call", {0, 0});
    auto* b = button->GetComponent<UiButton>();
    b->disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    b->pressedColor = {0.8f, 0.8f, 0.8f, 1};
    OverlayList out;
    // Rebuilds the overlay and returns the image's colour. The use of at() makes a missing quad
    // throw instead of reading past the end.
    auto colour = [&] {
        out.Clear();
        ui().BuildOverlay(kScreen, out);
        return out.quads.at(0).color;
    };
    EXPECT_EQ(colour(), Color(1, 1, 1, 1));
    Press(Pixel({540, 960}));
    EXPECT_EQ(colour(), Color(0.8f, 0.8f, 0.8f, 1));
    // Let go first, so the disabled colour is not mixed up with a press that is still going on.
    Release(Pixel({540, 960}));
    b->SetInteractable(false);
    EXPECT_EQ(colour(), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(UiTest, TextIsLaidOutByAlignment) {
    SceneObject* label = Widget("Level", nullptr, {0.5f, 0.5f}, {1000, 200});
    auto* text = label->AddComponent<UiText>();
    text->text = "Level 3";
    text->fontSize = 100;
    // Lays the line out again with the given alignment and returns the left edge of its first
    // glyph in pixels.
    auto firstGlyphX = [&](const char* alignment) {
        text->alignment = alignment;
        OverlayList out;
        ui().BuildOverlay(kScreen, out);
        EXPECT_EQ(out.quads.size(), 6u) << alignment;  // no quad for the space
        return out.quads.empty() ? 0.f : out.quads[0].min.x;
    };
    float left = firstGlyphX("MiddleLeft"), centre = firstGlyphX("MiddleCenter"), right = firstGlyphX("MiddleRight");
    // The 1000 unit box centred on 1080 starts at 40 units, which is 20 px. The wide tolerance
    // leaves room for the gap before the glyph itself.
    EXPECT_NEAR(left, 40 * 0.5f, 10);
    EXPECT_LT(left, centre);
    EXPECT_LT(centre, right);
}

TEST_F(UiTest, MissingPictureDrawsNothingAndIsLoggedOnce) {
    // Pictures are cached across tests, so a failure remembered from earlier could keep the
    // expected message from being logged.
    Picture::ClearCache();
    SceneObject* icon = Widget("Icon", nullptr, {0.5f, 0.5f}, {100, 100});
    icon->AddComponent<UiImage>()->picture = "ui/pictures/no_such_picture.png";
    OverlayList out;
    ui().BuildOverlay(kScreen, out);
    // Built twice on purpose: the second frame must not log the missing file again.
    ui().BuildOverlay(kScreen, out);
    EXPECT_TRUE(out.quads.empty());
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].find("ui/pictures/no_such_picture.png"), std::string::npos);

    // The validator finds the same missing file without drawing anything.
    std::vector<ContentFault> faults;
    (*Assets::FindValidator("ui"))("ui/pictures/no_such_picture.png", faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].file, "ui/pictures/no_such_picture.png");
}

struct UiFileCase {
    const char* name;
    const char* file;
    // Written up to the terminating zero, so these contents cannot hold a zero byte.
    const char* bytes;
    const char* expected;  // part of the message
};

class UiValidatorTest : public ::testing::TestWithParam<UiFileCase> {};

TEST_P(UiValidatorTest, BadPicturesAndFontsAreFaultsNamingTheFile) {
    const UiFileCase& c = GetParam();
    RegisterUiComponents();
    // A folder of its own for each run, so leftovers or parallel tests cannot add files.
    std::filesystem::path root = testfolder::Unique("throng-ui-validator");
    std::filesystem::create_directories(root / "ui" / "pictures");
    std::filesystem::create_directories(root / "ui" / "fonts");
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the validator opens the file.
    std::ofstream(root / c.file, std::ios::binary) << c.bytes;
    Assets::SetRoot(root.string());
    std::vector<ContentFault> faults;
    (*Assets::FindValidator("ui"))(c.file, faults);
    // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
    // the folder behind.
    std::filesystem::remove_all(root);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].file, c.file);
    EXPECT_NE(faults[0].message.find(c.expected), std::string::npos) << faults[0].Line();
}

// The first two have the right extension but the wrong content; the third is refused for its
// extension, and the message names the one expected.
INSTANTIATE_TEST_SUITE_P(Ui, UiValidatorTest,
                         ::testing::Values(UiFileCase{"text_as_png", "ui/pictures/a.png", "hello", "PNG"},
                                           UiFileCase{"text_as_font", "ui/fonts/a.ttf", "hello there!", "TrueType"},
                                           UiFileCase{"other_file", "ui/pictures/a.txt", "x", ".png"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ShippedPicturesAndFontPassTheValidator) {
    const char* files[] = {"ui/fonts/DejaVuSans-Bold.ttf", "ui/pictures/truck.png", "ui/pictures/volley_launcher.png",
                           "ui/pictures/slam_contraption.png", "ui/pictures/soldier_squad.png",
                           "ui/pictures/tutorial_hand.png", "ui/pictures/button.png", "ui/pictures/panel.png",
                           "ui/pictures/bar.png"};
    for (const char* file : files) {
        // A new list per file, so a fault is reported against the file that caused it.
        std::vector<ContentFault> faults;
        (*Assets::FindValidator("ui"))(file, faults);
        EXPECT_TRUE(faults.empty()) << file << ": " << (faults.empty() ? "" : faults[0].Line());
    }
}

// --- slider and dropdown

TEST_F(UiTest, SliderDragsAndFills) {
    SceneObject* track = Widget("Sensitivity", nullptr, {0.5f, 0.5f}, {800, 60});
    track->AddComponent<UiImage>();
    auto* slider = track->AddComponent<UiSlider>();
    slider->minValue = 10;
    slider->maxValue = 20;
    // Has no size of its own; the slider gives it one during layout, according to its value.
    SceneObject* fill = Widget("Fill", track, {0, 0}, {0, 0});
    slider->fillRect = fill->GetComponent<UiRect>();
    slider->SetValue(12.5f);
    ui().Layout(kScreen);
    // 12.5 lies a quarter of the way from 10 to 20, so the fill is 200 of the 800 units wide.
    EXPECT_NEAR(fill->GetComponent<UiRect>()->CanvasBox().Size().x, 800 * 0.25f, 1e-3);

    // The track runs from 140 to 940, so x = 740 is 600 of 800 units along and the value is 10 +
    // 0.75 * 10 = 17.5. A press sets the value at once, without a drag.
    EXPECT_TRUE(Press(Pixel({540 - 400 + 600, 960})));  // 75 % across
    EXPECT_NEAR(slider->value, 17.5f, 1e-4);
    // Far outside the track, but the slider owns the press and keeps following; the value stops at
    // the maximum.
    Hold(Pixel({5000, 960}));
    EXPECT_FLOAT_EQ(slider->value, 20);
    Release(Pixel({5000, 960}));
    slider->SetValue(-3);
    EXPECT_FLOAT_EQ(slider->value, 10);
}

TEST_F(UiTest, DropdownStepsThroughOptionsAndShowsTheCaption) {
    SceneObject* box = Widget("Country", nullptr, {0.5f, 0.5f}, {400, 100});
    box->AddComponent<UiImage>();
    auto* dropdown = box->AddComponent<UiDropdown>();
    dropdown->options = {"TR", "DE", "US"};
    SceneObject* caption = Widget("Caption", box, {0.5f, 0.5f}, {400, 100});
    // The caption lies over the box, but texts let presses through, so the image below still
    // receives the click.
    dropdown->captionText = caption->AddComponent<UiText>();
    dropdown->SetValue(2);
    ui().Layout(kScreen);
    EXPECT_EQ(dropdown->captionText->text, "US");
    Press(Pixel({540, 960}));
    Release(Pixel({540, 960}));
    // A click goes to the next option and wraps from the last, 2, back to 0.
    EXPECT_EQ(dropdown->value, 0);
    // The caption text is refreshed during layout, not by the click itself.
    ui().Layout(kScreen);
    EXPECT_EQ(dropdown->captionText->text, "TR");
    // An index past the end becomes the last option, 2.
    dropdown->SetValue(99);
    EXPECT_EQ(dropdown->value, 2);
    dropdown->options.clear();
    // With no options there is no valid index, so the caption must come back empty instead of
    // reading the list.
    dropdown->SetValue(1);
    EXPECT_EQ(dropdown->Caption(), "");
}

TEST_F(UiTest, SliderAndDropdownDoNothingUnderANonInteractableGroup) {
    SceneObject* panel = Widget("Settings", nullptr, {0, 0}, {0, 0});
    panel->GetComponent<UiRect>()->anchorMax = {1, 1};
    auto* group = panel->AddComponent<UiGroup>();
    // Set on the panel, so both widgets get it from their parent and not from a flag of their own.
    group->interactable = false;
    SceneObject* track = Widget("Volume", panel, {0.5f, 0.5f}, {800, 60}, {0, 200});
    track->AddComponent<UiImage>();
    auto* slider = track->AddComponent<UiSlider>();
    SceneObject* box = Widget("Country", panel, {0.5f, 0.5f}, {400, 100});
    box->AddComponent<UiImage>();
    auto* dropdown = box->AddComponent<UiDropdown>();
    dropdown->options = {"TR", "DE"};

    Press(Pixel({540 + 300, 1160}));
    Release(Pixel({540 + 300, 1160}));
    Press(Pixel({540, 960}));
    Release(Pixel({540, 960}));
    // Both still hold their starting values, so neither the press nor the release got through.
    EXPECT_FLOAT_EQ(slider->value, 0);
    EXPECT_EQ(dropdown->value, 0);

    // The same presses are repeated, which shows that the group was what held them back and not
    // the chosen points.
    group->interactable = true;
    Press(Pixel({540 + 300, 1160}));
    Release(Pixel({540 + 300, 1160}));
    Press(Pixel({540, 960}));
    Release(Pixel({540, 960}));
    // The press at x = 840 is 700 of 800 units along the track, and the slider's default range is
    // 0 to 1.
    EXPECT_NEAR(slider->value, 0.875f, 1e-4);
    EXPECT_EQ(dropdown->value, 1);
}

}  // namespace
