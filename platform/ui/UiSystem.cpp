/*
 * Lays out the widget tree, finds what the pointer touches and emits the quads to draw. Layout
 * flattens the registered canvases into elements_, ordered back to front: drawing walks it
 * forwards and hit testing backwards, so the frontmost match wins. Both depend on that list being
 * current, which is why SetPointer and BuildOverlay lay out first. pressed_, pressedOver_ and
 * taken_ carry a press across frames until its release, and DrawImage reads the first two to
 * colour a button.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/Font.h"
#include "platform/render/OverlayList.h"
#include "platform/render/Picture.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiDropdown.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

namespace platform {
namespace {

// Distance between baselines, in font sizes.
constexpr float kLineSpacing = 1.2f;

// A canvas inside another one is laid out as part of the outer one.
bool InsideAnotherCanvas(const UiCanvas& canvas) {
    SceneObject* parent = canvas.Owner().Parent();
    return parent && parent->GetComponentInParent<UiCanvas>();
}

// A button answers for itself. A dropdown or slider must be active and enabled, have its own flag
// set and sit under no group that forbids interaction. Null gives false.
bool Interactable(Component* c) {
    if (auto* b = dynamic_cast<UiButton*>(c)) return b->IsInteractable();
    if (!c || !c->IsActiveAndEnabled()) return false;
    bool own = true;
    if (auto* d = dynamic_cast<UiDropdown*>(c)) own = d->interactable;
    if (auto* s = dynamic_cast<UiSlider*>(c)) own = s->interactable;
    return own && UiGroup::AllowsInteraction(c->Owner());
}

// The widget parts of one object, found in one walk over its components: the
// first of each kind, as GetComponent finds it. The kinds are final classes,
// so a component is of a kind exactly when its type is that kind.
struct UiParts {
    UiGroup* group = nullptr;
    UiRect* rect = nullptr;
    UiSlider* slider = nullptr;
    UiDropdown* dropdown = nullptr;
    UiImage* image = nullptr;
    UiText* text = nullptr;
};

// Fills the slot only while it is empty, so a second component of the same kind is ignored. The
// unchecked cast relies on the caller having matched the exact type first.
template <class T>
void Keep(T*& slot, Component* c) {
    if (!slot) slot = static_cast<T*>(c);
}

enum class UiKind : uint8_t { Other, Rect, Image, Text, Group, Slider, Dropdown };

UiKind KindOf(const std::type_info& type) {
    if (type == typeid(UiRect)) return UiKind::Rect;
    if (type == typeid(UiImage)) return UiKind::Image;
    if (type == typeid(UiText)) return UiKind::Text;
    if (type == typeid(UiGroup)) return UiKind::Group;
    if (type == typeid(UiSlider)) return UiKind::Slider;
    if (type == typeid(UiDropdown)) return UiKind::Dropdown;
    return UiKind::Other;
}

UiParts PartsOf(const SceneObject& object) {
    // The kind of each type, once: comparing type_info objects that differ
    // compares their names.
    static thread_local TypeVerdicts kinds;
    UiParts parts;
    for (const auto& owned : object.Components()) {
        Component* c = owned.get();
        const std::type_info* type = &typeid(*c);
        int kind = kinds.Find(type);
        if (kind < 0) {
            kind = static_cast<int>(KindOf(*type));
            kinds.Note(type, static_cast<uint8_t>(kind));
        }
        switch (static_cast<UiKind>(kind)) {
            case UiKind::Rect: Keep(parts.rect, c); break;
            case UiKind::Image: Keep(parts.image, c); break;
            case UiKind::Text: Keep(parts.text, c); break;
            case UiKind::Group: Keep(parts.group, c); break;
            case UiKind::Slider: Keep(parts.slider, c); break;
            case UiKind::Dropdown: Keep(parts.dropdown, c); break;
            case UiKind::Other: break;
        }
    }
    return parts;
}

}  // namespace

void UiSystem::Frame(float) { Layout(screen_); }

void UiSystem::Layout(Vec2 screenSize) {
    // A size with a zero or negative side is ignored and the last good one stays in use.
    if (screenSize.x > 0 && screenSize.y > 0) screen_ = screenSize;
    elements_.clear();
    drawOrder_.clear();
    for (UiCanvas* canvas : canvases_)
        if (!InsideAnotherCanvas(*canvas)) drawOrder_.push_back(canvas);
    // Insertion sort: stable, few canvases, and no buffer to allocate each frame.
    for (size_t i = 1; i < drawOrder_.size(); ++i)
        for (size_t j = i; j > 0 && drawOrder_[j - 1]->sortOrder > drawOrder_[j]->sortOrder; --j)
            std::swap(drawOrder_[j - 1], drawOrder_[j]);
    for (UiCanvas* canvas : drawOrder_) LayoutCanvas(*canvas);
}

// A canvas added twice is kept once; a second entry would be laid out and drawn twice.
void UiSystem::AddCanvas(UiCanvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

// Has to happen before the canvas is destroyed, because Layout follows the pointers in canvases_.
void UiSystem::RemoveCanvas(UiCanvas& canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
}

void UiSystem::LayoutCanvas(UiCanvas& canvas) {
    float scaleFactor = canvas.ScaleFactor(screen_);
    // With a 540 x 960 screen and a 1080 x 1920 reference, scaleFactor is 0.5, so the canvas
    // measures 1080 x 1920 units, its pivot is at (540, 960) and its local box runs from (-540,
    // -960) to (540, 960).
    Vec2 size = screen_ / scaleFactor;
    UiBox local{-size * 0.5f, size * 0.5f};
    Vec2 pivot = size * 0.5f;
    SceneObject& object = canvas.Owner();
    // Canvas space starts at the bottom left of the screen, so a widget's
    // world position is its place on the canvas.
    if (!object.Parent()) object.transform.SetLocalPosition(Vec3(pivot, 0));
    float alpha = 1;
    bool blocks = true;
    const UiParts parts = PartsOf(object);
    if (UiGroup* g = parts.group; g && g->IsEnabled()) {
        alpha = g->alpha;
        blocks = g->blocksRaycasts;
    }
    elements_.push_back({&object, {Vec2(0, 0), size}, parts.image, parts.text, alpha, blocks, scaleFactor});
    for (SceneObject* child : object.transform.Children())
        LayoutObject(*child, local, pivot, Vec2(1, 1), alpha, blocks, scaleFactor);
}

// Walks the tree depth first. Alpha and blocking are passed by value, so a group affects its own
// subtree and not its siblings. An inactive object drops out with everything below it.
void UiSystem::LayoutObject(SceneObject& object, const UiBox& parentLocal, Vec2 parentPivot, Vec2 parentScale,
                            float alpha, bool blocks, float scaleFactor) {
    if (!object.ActiveInHierarchy()) return;
    const UiParts parts = PartsOf(object);
    if (UiGroup* g = parts.group; g && g->IsEnabled()) {
        // Nested groups multiply, so 0.5 inside 0.5 gives 0.25. Blocking, once off, stays off
        // further down.
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
    }
    // Without an enabled UiRect the object adds no element, and its children are laid out against
    // the parent's rectangle.
    UiBox local = parentLocal;
    Vec2 pivot = parentPivot, scale = parentScale;
    if (UiRect* rect = parts.rect; rect && rect->IsEnabled()) {
        rect->Layout(parentLocal, parentPivot, parentScale);
        local = rect->LocalBox();
        pivot = rect->CanvasPivot();
        scale = rect->CanvasScale();
        // Done before the children are laid out, so a fill rectangle among them takes its new
        // anchors in this same pass.
        if (parts.slider) parts.slider->UpdateFill();
        if (parts.dropdown) parts.dropdown->UpdateCaption();
        elements_.push_back({&object, rect->CanvasBox(), parts.image, parts.text, alpha, blocks, scaleFactor});
    }
    for (SceneObject* child : object.transform.Children())
        LayoutObject(*child, local, pivot, scale, alpha, blocks, scaleFactor);
}

// Returns the index of the frontmost element that accepts the pointer, or -1. An element counts
// only with an enabled image or text that is a raycastTarget. Boxes are in canvas units, hence the
// division by the scale factor.
int UiSystem::HitElement(Vec2 pixelsBottomUp) const {
    for (int i = static_cast<int>(elements_.size()) - 1; i >= 0; --i) {
        const Element& e = elements_[i];
        if (!e.blocks) continue;
        bool target = (e.image && e.image->IsEnabled() && e.image->raycastTarget) ||
                      (e.text && e.text->IsEnabled() && e.text->raycastTarget);
        if (target && e.box.Contains(pixelsBottomUp / e.scaleFactor)) return i;
    }
    return -1;
}

// The nearest button, dropdown or slider at or above the hit widget.
Component* UiSystem::PressTargetAt(int element) const {
    if (element < 0) return nullptr;
    for (SceneObject* o = elements_[element].object; o; o = o->Parent()) {
        for (auto& c : o->Components()) {
            Component* comp = c.get();
            if (dynamic_cast<UiButton*>(comp) || dynamic_cast<UiDropdown*>(comp) || dynamic_cast<UiSlider*>(comp))
                return comp;
        }
        // The canvas's own components have been checked by now; the search does not go beyond it.
        if (o->GetComponent<UiCanvas>()) break;
    }
    return nullptr;
}

// Takes pixels measured from the top, flips y to match the bottom-up layout, and tests against the
// last layout without refreshing it.
SceneObject* UiSystem::HitTest(Vec2 pixels) {
    int hit = HitElement(Vec2(pixels.x, screen_.y - pixels.y));
    return hit < 0 ? nullptr : elements_[hit].object;
}

// Follows one press from start to release. The result says whether the press began on a widget, so
// it stays true when the pointer is dragged off, up to and including the release frame.
bool UiSystem::SetPointer(bool pressedThisFrame, bool held, bool releasedThisFrame, Vec2 pixels, Vec2 screenSize) {
    Layout(screenSize);
    Vec2 point(pixels.x, screen_.y - pixels.y);
    int hit = HitElement(point);
    Component* under = PressTargetAt(hit);
    if (pressedThisFrame) {
        // A press on a disabled control, or on an image with no control above it, is still taken
        // but leaves nothing to click.
        taken_ = hit >= 0;
        pressed_ = Interactable(under) ? under : nullptr;
    }
    pressedOver_ = pressed_ && pressed_.Get() == under;
    auto* slider = dynamic_cast<UiSlider*>(pressed_.Get());
    // Tests pressed_ and not what lies under the pointer, so a slider keeps following a drag that
    // has left it.
    if (slider && (pressedThisFrame || held) && Interactable(slider)) {
        float scaleFactor = hit >= 0 ? elements_[hit].scaleFactor : (elements_.empty() ? 1 : elements_[0].scaleFactor);
        slider->DragTo(point / scaleFactor);
    }
    bool result = taken_;
    if (releasedThisFrame) {
        Component* target = pressed_.Get();
        bool click = target && pressedOver_ && Interactable(target);
        // The press state is cleared before Click or Next, so whatever they set off finds the
        // press already finished.
        pressed_ = nullptr;
        pressedOver_ = false;
        taken_ = false;
        if (click) {
            if (auto* button = dynamic_cast<UiButton*>(target)) button->Click();
            else if (auto* dropdown = dynamic_cast<UiDropdown*>(target)) dropdown->Next();
        }
    }
    return result;
}

// SetFrame comes first because SetPointer may run a button's click, which should find this frame's
// input in place. The pointer position is multiplied by pixelRatio to be in the same pixels as
// screenPixels.
void UiSystem::DeliverInput(const InputFrame& frame, Vec2 screenPixels, float pixelRatio) {
    Input::SetFrame(frame);
    bool taken = SetPointer(frame.pointerPressed, frame.pointerHeld, frame.pointerReleased,
                            frame.pointerPosition * pixelRatio, screenPixels);
    Input::SetPointerTaken(taken);
    for (const std::string& name : frame.buttons)
        if (!ClickButtonByName(name)) Log::Warning("button " + name + " is not there to press");
}

// Picks the first active, interactable button on an object of this name, passing over hidden or
// disabled namesakes. The click waits until the walk has ended, since its calls may change the
// scene.
bool UiSystem::ClickButtonByName(const std::string& name) {
    UiButton* found = nullptr;
    scene_.ForEachObject([&](SceneObject& o) {
        if (found || o.Name() != name || !o.ActiveInHierarchy()) return;
        if (auto* b = o.GetComponent<UiButton>(); b && b->IsInteractable()) found = b;
    });
    if (!found) return false;
    found->Click();
    return true;
}

float UiSystem::EffectiveAlpha(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return 0;
    float alpha = 1;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<UiGroup>(); g && g->IsEnabled()) alpha *= g->alpha;
    return alpha;
}

// Lays out again so that changes since the last layout show. An object's text is added after its
// image and so lies on top of it.
void UiSystem::BuildOverlay(Vec2 screenSize, OverlayList& out) {
    Layout(screenSize);
    for (const Element& e : elements_) {
        if (e.alpha <= 0) continue;
        if (e.image && e.image->IsEnabled()) DrawImage(e, out);
        if (e.text && e.text->IsEnabled()) DrawText(e, out);
    }
}

void UiSystem::DrawImage(const Element& e, OverlayList& out) {
    UiImage& image = *e.image;
    OverlayQuad q;
    q.color = image.color;
    if (auto* button = e.object->GetComponent<UiButton>()) {
        bool down = pressed_.Get() == button && pressedOver_;
        q.color *= !button->IsInteractable() ? button->disabledColor : down ? button->pressedColor : button->normalColor;
    }
    q.color.a *= e.alpha;
    if (q.color.a <= 0) return;
    if (!image.picture.empty()) {
        const Picture* picture = image.LoadedPicture();
        if (!picture) return;  // missing: logged once, drawn as nothing
        q.fill = OverlayQuad::Fill::Picture;
        q.picture = picture;
    }
    q.min = e.box.min * e.scaleFactor;
    q.max = e.box.max * e.scaleFactor;
    if (image.filled) {
        float fill = Clamp(image.fillAmount, 0, 1);
        if (fill <= 0) return;
        // Quad and texture are cut by the same fraction, so the picture is cropped, not squeezed:
        // a quad from 100 to 300 with fill 0.25 ends at 150.
        q.max.x = q.min.x + (q.max.x - q.min.x) * fill;
        q.uvMax.x = fill;
    }
    out.quads.push_back(q);
}

namespace {
OverlayQuad GlyphOverlay(const GlyphQuad& g, Vec2 origin, Color color, OverlayQuad::Fill fill) {
    OverlayQuad q;
    q.min = origin + g.min;
    q.max = origin + g.max;
    q.uvMin = g.uvMin;
    q.uvMax = g.uvMax;
    q.color = color;
    q.fill = fill;
    return q;
}
}  // namespace

void UiSystem::AddGlyphs(Vec2 origin, Color color, OverlayList& out) const {
    for (const GlyphQuad& g : glyphs_) out.quads.push_back(GlyphOverlay(g, origin, color, OverlayQuad::Fill::Glyph));
}

void UiSystem::AddOutlines(const Font& font, float pixelSize, Vec2 origin, Color color, OverlayList& out) const {
    for (const GlyphQuad& glyph : glyphs_)
        out.quads.push_back(
            GlyphOverlay(font.Outlined(glyph, pixelSize), origin, color, OverlayQuad::Fill::GlyphOutline));
}

void UiSystem::DrawText(const Element& e, OverlayList& out) {
    const UiText& text = *e.text;
    const Font* font = Font::Default();
    if (!font || text.text.empty()) return;
    Color color = text.color, shadow = text.shadowColor, outline = text.outlineColor;
    color.a *= e.alpha;
    shadow.a *= e.alpha;
    outline.a *= e.alpha;
    if (color.a <= 0) return;
    auto* rect = e.object->GetComponent<UiRect>();
    // The vertical scale sets the letter size; abs keeps it positive when the widget is flipped.
    float widgetScale = rect ? std::abs(rect->CanvasScale().y) : 1;
    float px = text.fontSize * widgetScale * e.scaleFactor;
    UiBox box{e.box.min * e.scaleFactor, e.box.max * e.scaleFactor};

    lines_.clear();
    std::string_view all(text.text);
    for (;;) {
        // Without a newline, substr takes all that is left and the loop ends. An empty line still
        // gets an entry, so it keeps its height.
        size_t end = all.find('\n');
        lines_.push_back(all.substr(0, end));
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    float lineHeight = px * kLineSpacing;
    float blockHeight = lineHeight * lines_.size();
    int vertical = text.VerticalAlignment(), horizontal = text.HorizontalAlignment();
    // top is the upper edge of the text block. In a box from 0 to 100, two lines at px 20 have
    // lineHeight 24 and blockHeight 48, so centred text starts at 74 and ends at 26.
    float top = vertical > 0 ? box.max.y : vertical < 0 ? box.min.y + blockHeight : (box.min.y + box.max.y + blockHeight) * 0.5f;
    float capHeight = font->CapHeight() * px;
    for (size_t i = 0; i < lines_.size(); ++i) {
        glyphs_.clear();
        float width = font->Layout(lines_[i], px, glyphs_);
        float x = horizontal < 0 ? box.min.x : horizontal > 0 ? box.max.x - width : (box.min.x + box.max.x - width) * 0.5f;
        // Capitals sit centred in their line.
        Vec2 origin(x, top - lineHeight * i - (lineHeight + capHeight) * 0.5f);
        if (shadow.a > 0) AddGlyphs(origin + text.shadowOffset * widgetScale * e.scaleFactor, shadow, out);
        // The whole line's outline goes under all of its letters.
        if (outline.a > 0) AddOutlines(*font, px, origin, outline, out);
        AddGlyphs(origin, color, out);
    }
}

}  // namespace platform
