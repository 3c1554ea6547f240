/*
 * Sorts pointer events into edges for the next sample, and holds a press that follows a release,
 * with its own release, for the sample after.
 */
#include "platform/input/PointerLatch.h"

namespace platform {

void PointerLatch::Press(Vec2 at) {
    position_ = at;
    if (down_) return;
    down_ = true;
    if (sawRelease_) laterPress_ = true;
    else sawPress_ = true;
}

void PointerLatch::Move(Vec2 at) { position_ = at; }

void PointerLatch::Release(Vec2 at) {
    position_ = at;
    if (!down_) return;
    down_ = false;
    if (laterPress_) laterRelease_ = true;
    else sawRelease_ = true;
}

PointerSample PointerLatch::Sample() {
    PointerSample s;
    s.position = position_;
    s.pressedThisFrame = sawPress_;
    s.releasedThisFrame = sawRelease_;
    // With a press waiting, this frame ends with the pointer up.
    s.held = down_ && !laterPress_;
    // Down, up, down before one sample gives pressed and released but not held; the next sample
    // gives pressed and held.
    sawPress_ = laterPress_;
    sawRelease_ = laterRelease_;
    laterPress_ = laterRelease_ = false;
    return s;
}

}  // namespace platform
