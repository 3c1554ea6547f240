/*
 * Turns timed lines of text into input events, plays them back as one InputFrame per step, and
 * records frames as events again. Parse and FormatEvent share one line format, so a recording can
 * be written out and replayed. The player walks the events once, in order, and carries the
 * pointer's position and held state from frame to frame.
 */
#include "platform/input/InputScript.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/core/RegularFile.h"

namespace platform {

bool InputScript::ReadFile(const std::string& path, std::string& text, std::string& why) {
    using Status = RegularFileRead::Status;
    RegularFileRead read = ReadRegularFile(path, kMaxBytes, text);
    switch (read.status) {
        case Status::Read:
            return true;
        case Status::CannotOpen:
        case Status::CannotStat:
            why = "cannot read the input script " + path + ": " + std::strerror(read.error);
            return false;
        case Status::NotAFile:
            why = "the input script " + path + " is not a regular file";
            return false;
        case Status::TooLarge:
            why = "the input script " + path + " is larger than " + std::to_string(kMaxBytes) + " bytes";
            return false;
    }
    return false;
}

// A bad line adds one message to errors and is dropped while the others still parse, so the caller
// must look at errors to know whether the script is whole. Blank lines and '#' lines are skipped
// but counted in the line numbers.
InputScript InputScript::Parse(const std::string& text, std::vector<std::string>& errors) {
    InputScript script;
    double previous = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string timeWord;
        if (!(words >> timeWord) || timeWord[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            errors.push_back("line " + std::to_string(number) + ": " + why);
        };
        InputEvent e;
        char* end = nullptr;
        e.time = std::strtod(timeWord.c_str(), &end);
        // strtod stops at the first character it cannot use, so "1.5s" leaves end on the 's' and
        // is refused. It does accept "inf" and "nan", which the finite test turns away.
        if (*end != '\0' || !std::isfinite(e.time) || e.time < 0) {
            fail("expected a time in seconds, got '" + timeWord + "'");
            continue;
        }
        // Equal times pass, so several events can fall on one frame.
        if (e.time < previous) {
            fail("time " + timeWord + " is before the line above; lines go in time order");
            continue;
        }
        // Set before the verb is checked, so a refused line still counts for the order: after "5
        // jump", a line at 3 fails too.
        previous = e.time;
        std::string verb;
        words >> verb;
        if (verb == "button") {
            // A button's object name is the rest of the line, spaces and all.
            e.type = InputEvent::Type::Button;
            std::getline(words >> std::ws, e.name);
            while (!e.name.empty() && std::isspace(static_cast<unsigned char>(e.name.back()))) e.name.pop_back();
            if (e.name.empty()) {
                fail("expected a name after 'button'");
                continue;
            }
        } else if (verb == "key") {
            e.type = InputEvent::Type::Key;
            if (!(words >> e.name)) {
                fail("expected a name after 'key'");
                continue;
            }
        } else if (verb == "down" || verb == "move") {
            e.type = verb == "down" ? InputEvent::Type::Down : InputEvent::Type::Move;
            if (!(words >> e.position.x >> e.position.y) || !std::isfinite(e.position.x) ||
                !std::isfinite(e.position.y)) {
                fail("expected two pixel coordinates after '" + verb + "'");
                continue;
            }
        } else if (verb == "up") {
            e.type = InputEvent::Type::Up;
        } else {
            fail("expected button, down, move, up or key, got '" + verb + "'");
            continue;
        }
        // A button's name has already taken the whole line, so this catches extra words after the
        // other verbs only.
        std::string extra;
        if (words >> extra) {
            fail("unexpected '" + extra + "' at the end");
            continue;
        }
        script.events_.push_back(e);
    }
    return script;
}

// Nine significant digits are enough to read a float coordinate back exactly. Names are appended
// outside the buffer, so their length is not bound by it.
std::string InputScript::FormatEvent(const InputEvent& e) {
    char numbers[96];
    switch (e.type) {
    case InputEvent::Type::Button: std::snprintf(numbers, sizeof numbers, "%.9f button ", e.time); return numbers + e.name;
    case InputEvent::Type::Key: std::snprintf(numbers, sizeof numbers, "%.9f key ", e.time); return numbers + e.name;
    case InputEvent::Type::Down:
        std::snprintf(numbers, sizeof numbers, "%.9f down %.9g %.9g", e.time, e.position.x, e.position.y);
        break;
    case InputEvent::Type::Move:
        std::snprintf(numbers, sizeof numbers, "%.9f move %.9g %.9g", e.time, e.position.x, e.position.y);
        break;
    case InputEvent::Type::Up: std::snprintf(numbers, sizeof numbers, "%.9f up", e.time); break;
    }
    return numbers;
}

std::string InputScript::ToText() const {
    std::string out;
    for (const InputEvent& e : events_) out += FormatEvent(e) + "\n";
    return out;
}

// Clears what lasts one frame, then applies every event now due; when several moves fall together,
// the last position wins. The result refers to the player's own frame, which the next call
// overwrites.
const InputFrame& ScriptPlayer::FrameAt(double frameTime) {
    frame_.pointerPressed = frame_.pointerReleased = false;
    frame_.keys.clear();
    frame_.buttons.clear();
    const auto& events = script_.Events();
    bool releasedThisFrame = false;
    // The margin absorbs the rounding of written times: a frame at 1/60 is written as 0.016666667,
    // slightly later than the frame itself, yet still plays in it.
    while (next_ < events.size() && events[next_].time <= frameTime + 1e-6) {
        const InputEvent& e = events[next_++];
        switch (e.type) {
        case InputEvent::Type::Button: frame_.buttons.push_back(e.name); break;
        case InputEvent::Type::Key: frame_.keys.push_back(e.name); break;
        case InputEvent::Type::Down:
            frame_.pointerPressed = true;
            held_ = true;
            position_ = e.position;
            break;
        case InputEvent::Type::Move: position_ = e.position; break;
        case InputEvent::Type::Up:
            frame_.pointerReleased = true;
            releasedThisFrame = true;
            held_ = false;
            break;
        }
    }
    // A press and release in one frame still counts as held for that frame.
    frame_.pointerHeld = held_ || (releasedThisFrame && frame_.pointerPressed);
    frame_.pointerPosition = position_;
    return frame_;
}

// All events of one frame get the same time, and the press is added before the release, so a click
// within one frame replays as pressed, held and released together.
void InputRecorder::Record(double frameTime, const InputFrame& frame) {
    for (const std::string& b : frame.buttons) script_.Add({frameTime, InputEvent::Type::Button, b, {}});
    for (const std::string& k : frame.keys) script_.Add({frameTime, InputEvent::Type::Key, k, {}});
    if (frame.pointerPressed) {
        script_.Add({frameTime, InputEvent::Type::Down, "", frame.pointerPosition});
        held_ = true;
        last_ = frame.pointerPosition;
    } else if (frame.pointerHeld && held_ && frame.pointerPosition != last_) {
        // Only a changed position is written, and only after a recorded press: a recording begun
        // in the middle of a drag has no moves until the next press.
        script_.Add({frameTime, InputEvent::Type::Move, "", frame.pointerPosition});
        last_ = frame.pointerPosition;
    }
    if (frame.pointerReleased) {
        script_.Add({frameTime, InputEvent::Type::Up, "", {}});
        held_ = false;
    }
}

}  // namespace platform
