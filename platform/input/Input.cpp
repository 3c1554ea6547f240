#include "platform/input/Input.h"

#include <algorithm>

namespace platform {
namespace {
InputFrame& Current() {
    static InputFrame frame;
    return frame;
}
}  // namespace

bool Input::GetKeyDown(const std::string& key) {
    auto& keys = Current().keys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void Input::SetFrame(const InputFrame& frame) {
    InputFrame& current = Current();
    current.pointerPressed = frame.pointerPressed;
    current.pointerHeld = frame.pointerHeld;
    current.pointerReleased = frame.pointerReleased;
    current.pointerPosition = frame.pointerPosition;
    current.keys.assign(frame.keys.begin(), frame.keys.end());
    current.buttons.assign(frame.buttons.begin(), frame.buttons.end());
    Taken() = false;
}

const InputFrame& Input::Frame() { return Current(); }

bool& Input::Taken() {
    static bool taken = false;
    return taken;
}

}  // namespace platform
