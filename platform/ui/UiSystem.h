#pragma once
// Runs the overlay: lays out every canvas, turns the primary pointer into
// presses and clicks, and draws the widgets into the renderer's overlay list.
// All of it works headless; only the final drawing needs GL.
//
// Pointer rules: a press is taken by the UI when it lands on a widget that
// takes presses (an image with raycastTarget, under groups that block
// raycasts); the game should then not treat it as steering. A press on an
// interactable button (or dropdown) clicks it when it is released over the
// same widget. A press on a slider drags its value until release.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/render/Font.h"
#include "platform/ui/UiRect.h"

namespace platform {

class Scene;
class SceneObject;
class UiButton;
class UiCanvas;
class UiDropdown;
class UiImage;
class UiSlider;
class UiText;
struct InputFrame;
struct OverlayList;

class UiSystem : public System {
public:
    explicit UiSystem(Scene& scene) : scene_(scene) {}
    int Order() const override { return order::Overlay; }
    // Keeps the layout (and the widgets' Transforms) current each frame.
    void Frame(float dt) override;

    // The input stage of the frame: makes `frame` the input the game reads,
    // hands its pointer to the overlay (marking it taken when a widget has
    // the press) and clicks the buttons it names. The pointer is in the
    // window's own units (CSS pixels on the web); `pixelRatio` of them make
    // one pixel of the `screenPixels` screen the overlay is laid out on.
    void DeliverInput(const InputFrame& frame, Vec2 screenPixels, float pixelRatio);

    // Feeds this frame's pointer: `pixels` from the top left of a screen of
    // `screenSize` pixels. Returns whether the UI has the current press.
    bool SetPointer(bool pressedThisFrame, bool held, bool releasedThisFrame, Vec2 pixels, Vec2 screenSize);
    bool PointerTaken() const { return taken_; }

    // Clicks the first active button with this object name, when it is
    // interactable (scripted input); false when there is none or it is not.
    bool ClickButtonByName(const std::string& name);

    // Lays out every canvas for a screen of this size.
    void Layout(Vec2 screenSize);
    // The topmost widget object that takes a press at `pixels` (top-left
    // origin), or nullptr.
    SceneObject* HitTest(Vec2 pixels);
    // Appends the overlay's quads for a screen of this size, in drawing order.
    void BuildOverlay(Vec2 screenSize, OverlayList& out);
    // The alpha a widget is drawn with: the product of the groups above it
    // (1 with none); 0 when it is inactive.
    static float EffectiveAlpha(const SceneObject& object);

    // Called by UiCanvas as it is enabled and disabled.
    void AddCanvas(UiCanvas& canvas);
    void RemoveCanvas(UiCanvas& canvas);

private:
    struct Element {
        SceneObject* object;
        UiBox box;         // on the canvas, scaled
        UiImage* image;
        UiText* text;
        float alpha;       // product of the groups above
        bool blocks;       // every group above blocks raycasts
        float scaleFactor; // pixels per canvas unit
    };

    void LayoutCanvas(UiCanvas& canvas);
    void LayoutObject(SceneObject& object, const UiBox& parentLocal, Vec2 parentPivot, Vec2 parentScale, float alpha,
                      bool blocks, float scaleFactor);
    int HitElement(Vec2 pixelsBottomUp) const;
    Component* PressTargetAt(int element) const;
    void DrawImage(const Element& e, OverlayList& out);
    void DrawText(const Element& e, OverlayList& out);
    void AddGlyphs(Vec2 origin, Color color, OverlayList& out) const;
    void AddOutlines(const Font& font, float pixelSize, Vec2 origin, Color color, OverlayList& out) const;

    Scene& scene_;
    Vec2 screen_{540, 960};
    std::vector<Element> elements_;
    std::vector<UiCanvas*> canvases_;  // enabled ones, in the order they came
    std::vector<UiCanvas*> drawOrder_; // the roots among them, by sortOrder
    std::vector<std::string_view> lines_;  // scratch for text
    std::vector<GlyphQuad> glyphs_;
    bool taken_ = false;
    bool pressedOver_ = false;
    Ref<Component> pressed_;  // the button, dropdown or slider the press landed on
};

}  // namespace platform
