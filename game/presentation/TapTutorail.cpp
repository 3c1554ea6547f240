/*
 * Swaps between two hand pictures as the pointer goes down and up, and moves both by the same
 * limited drag so that the swap causes no jump. The drag runs from firstMousePos, set on the
 * press, to lastMousePos, updated while the pointer is held. On release the hands can be sent back
 * to the origin object's position.
 */
#include "game/presentation/TapTutorail.h"

#include "platform/input/Input.h"
#include "platform/ui/UiRect.h"

namespace game {

void TapTutorail::Fields(FieldVisitor& v) {
    v("clickHandImage", clickHandImage);
    v("basicHandImage", basicHandImage);
    v("origin", origin);
    v("alwaysFollow", alwaysFollow);
    v("resetMouse", resetMouse);
    v("offset", offset);
    v("firstMousePos", firstMousePos);
    v("lastMousePos", lastMousePos);
}

// Screen pixels run y down, the overlay's units y up: the drag is flipped so
// the hand moves the way the finger does.
Vec2 TapTutorail::ClampedDrag() const {
    Vec2 drag = lastMousePos - firstMousePos;
    drag.y = -drag.y;
    float length = glm::length(drag);
    // Shortens the drag to offset but keeps its direction: with offset 50, a drag of (60, 80) is
    // 100 long and becomes (30, 40). The second test prevents a division by zero when offset is
    // negative.
    if (length > offset && length > 0) drag *= offset / length;
    return drag;
}

void TapTutorail::PlaceHands(Vec2 anchored) {
    for (SceneObject* hand : {clickHandImage.Get(), basicHandImage.Get()})
        if (hand)
            if (auto* rect = hand->GetComponent<UiRect>()) rect->anchoredPosition = anchored;
}

// Places a hand on a world position through its anchored position, which the
// overlay's layout turns into the hand's placement.
void TapTutorail::MoveTo(SceneObject& hand, Vec3 world) {
    auto* rect = hand.GetComponent<UiRect>();
    SceneObject* parent = hand.Parent();
    auto* parentRect = parent ? parent->GetComponent<UiRect>() : nullptr;
    if (!rect || !parentRect) {
        // Without a rect on both the hand and its parent there is no anchor to measure from, so
        // the world position is set directly.
        hand.transform.SetPosition(world);
        return;
    }
    Vec3 local = parent->transform.InverseTransformPoint(world);
    const UiBox& box = parentRect->LocalBox();
    // The anchored position is the distance from this point in the parent's box. For a box from
    // (-100, -50) with size (200, 100) and both anchors at (0, 0), the point is (-100, -50), so a
    // local target of (30, 20) gives (130, 70).
    Vec2 anchorPoint = rect->anchorMin + (rect->anchorMax - rect->anchorMin) * rect->pivot;
    rect->anchoredPosition = Vec2(local.x, local.y) - (box.min + anchorPoint * box.Size());
}

void TapTutorail::OnFrame() {
    if (Input::GetPointerDown()) {
        if (basicHandImage) basicHandImage->SetActive(false);
        if (clickHandImage) clickHandImage->SetActive(true);
        firstMousePos = Input::PointerPosition();
    }
    if (Input::GetPointer()) {
        lastMousePos = Input::PointerPosition();
        PlaceHands(ClampedDrag());
    }
    if (Input::GetPointerUp()) {
        if (basicHandImage) basicHandImage->SetActive(true);
        if (clickHandImage) clickHandImage->SetActive(false);
        if (!alwaysFollow && resetMouse && origin) {
            for (SceneObject* hand : {clickHandImage.Get(), basicHandImage.Get()})
                if (hand) MoveTo(*hand, origin->transform.Position());
        }
        return;
    }
    // With no pointer held, both stored positions keep their last values, so the hands rest at the
    // end of the last drag.
    if (alwaysFollow) PlaceHands(ClampedDrag());
}

}  // namespace game
