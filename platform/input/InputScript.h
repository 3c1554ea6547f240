#pragma once
// Scripted input, one event a line, times in sim seconds:
//   0.50 button TapToPlay      click the overlay button with that object name
//   1.00 down 270 700          pointer pressed at pixel (270, 700)
//   1.20 move 370 700          pointer held, moved
//   1.40 up                    pointer released
//   2.00 key F                 key pressed this frame
// Blank lines and lines starting with '#' are ignored. Times are finite, not
// negative, and never go back; a button's name is the rest of its line.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Input.h"

namespace platform {

struct InputEvent {
    enum class Type { Button, Down, Move, Up, Key };
    double time = 0;
    Type type = Type::Down;
    std::string name;  // button or key
    Vec2 position{0, 0};
};

class InputScript {
public:
    // A script file is read whole up to this size; larger is refused.
    static constexpr size_t kMaxBytes = 64u << 20;

    // Reads a script file: false, with `why`, for a file that cannot be
    // read, is not a regular file (a folder, a device, a named pipe) or is
    // larger than kMaxBytes. Never blocks.
    static bool ReadFile(const std::string& path, std::string& text, std::string& why);
    // Parses the text; every bad line adds "line N: what was expected" to errors.
    static InputScript Parse(const std::string& text, std::vector<std::string>& errors);
    static std::string FormatEvent(const InputEvent& e);

    const std::vector<InputEvent>& Events() const { return events_; }
    void Add(const InputEvent& e) { events_.push_back(e); }
    std::string ToText() const;

private:
    std::vector<InputEvent> events_;
};

// Plays a script frame by frame: every event due by the frame's time applies
// to that frame, in order. The pointer stays held between down and up.
class ScriptPlayer {
public:
    explicit ScriptPlayer(InputScript script) : script_(std::move(script)) {}
    // The input of the frame whose sim time is `frameTime`.
    const InputFrame& FrameAt(double frameTime);
    bool Finished() const { return next_ >= script_.Events().size(); }

private:
    InputScript script_;
    size_t next_ = 0;
    bool held_ = false;
    Vec2 position_{0, 0};
    InputFrame frame_;
};

// Turns the frames actually played into a script that replays them.
class InputRecorder {
public:
    void Record(double frameTime, const InputFrame& frame);
    const InputScript& Script() const { return script_; }

private:
    InputScript script_;
    bool held_ = false;
    Vec2 last_{-1, -1};
};

}  // namespace platform
