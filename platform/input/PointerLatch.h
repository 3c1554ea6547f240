#pragma once
// Keeps the primary pointer's events between two frames, so that a press
// and a release that both land before the next frame (a quick tap in a
// browser, whose events arrive whenever they like) are both seen by it.
// The window feeds the events as they come; each frame samples once.
#include "platform/core/Math.h"

namespace platform {

struct PointerSample {
    Vec2 position{0, 0};
    bool pressedThisFrame = false;
    bool held = false;
    bool releasedThisFrame = false;
};

class PointerLatch {
public:
    // A press while the pointer is down (a second finger) and a release
    // while it is up are not edges and are ignored.
    void Press(Vec2 at);
    void Move(Vec2 at);
    void Release(Vec2 at);

    // This frame's pointer: the edges seen since the last sample, whether it
    // is down now and where it was last. The edges start over. A press that
    // follows a release within one frame waits for the next one, since a
    // frame's edges read as press before release.
    PointerSample Sample();

private:
    Vec2 position_{0, 0};
    bool down_ = false;
    bool sawPress_ = false;
    bool sawRelease_ = false;
    bool laterPress_ = false;    // a press after this frame's release
    bool laterRelease_ = false;  // and its release, still before the frame
};

}  // namespace platform
