/*
 * Holds one input frame and one pointer-taken flag for the whole program, in function-local
 * statics.
 */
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
    Current() = frame;  // copying into the kept lists reuses their room
    // Each new frame gives the pointer back, so an overlay claims it after SetFrame.
    Taken() = false;
}

const InputFrame& Input::Frame() { return Current(); }

bool& Input::Taken() {
    static bool taken = false;
    return taken;
}

}  // namespace platform
