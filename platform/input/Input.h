#pragma once
// The one primary pointer and the keys, as the game reads them this frame.
// Whoever drives the frame (window, script, replay) fills an InputFrame and
// hands it over before the scene steps.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct InputFrame {
    bool pointerPressed = false;   // went down this frame
    bool pointerHeld = false;      // down during this frame
    bool pointerReleased = false;  // went up this frame
    Vec2 pointerPosition{0, 0};    // pixels, origin at the top left
    std::vector<std::string> keys;     // pressed this frame
    std::vector<std::string> buttons;  // overlay buttons clicked by name this frame
};

class Input {
public:
    static bool GetPointerDown() { return Frame().pointerPressed; }
    static bool GetPointer() { return Frame().pointerHeld; }
    static bool GetPointerUp() { return Frame().pointerReleased; }
    static Vec2 PointerPosition() { return Frame().pointerPosition; }
    static bool GetKeyDown(const std::string& key);
    static const std::vector<std::string>& ButtonClicks() { return Frame().buttons; }

    // The pointer belongs to the overlay this frame (a press on a button):
    // the game's own steering ignores it.
    static void SetPointerTaken(bool taken) { Taken() = taken; }
    static bool PointerTaken() { return Taken(); }

    static void SetFrame(const InputFrame& frame);
    static const InputFrame& Frame();

private:
    static bool& Taken();
};

}  // namespace platform
