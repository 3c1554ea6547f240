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
    if (length > offset && length > 0) drag *= offset / length;
    return drag;
}

void TapTutorail::PlaceHands(Vec2 anchored) {
    for (SceneObject* hand : {clickHandImage.Get(), basicHandImage.Get()})
        if (hand)
            if (auto* rect = hand->GetComponent<UiRect>()) rect->anchoredPosition = anchored;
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
                if (hand) hand->transform.SetPosition(origin->transform.Position());
        }
        return;
    }
    if (alwaysFollow) PlaceHands(ClampedDrag());
}

}  // namespace game
