// Scripted input: parsing, frame-by-frame playback and record/replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/input/InputScript.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Exercises scripted input end to end: text is parsed into timed events, a player turns those
// events into per-frame input, and a recorder turns frames back into a script that can be written
// out and parsed again. Parsing reports faults through a caller's list of messages, so tests
// compare that list or check that it is empty before using the script. Reading from disk is tested
// apart, with paths that are not ordinary files. Playback tests ask for frames in rising time
// order, because pointer state carries over from one frame to the next.
TEST(InputScriptTest, BadLinesAreReportedWithTheirNumber) {
    std::vector<std::string> errors;
    InputScript::Parse("0.5 button TapToPlay\nsoon down 1 2\n1.0 jump\n1.2 down 5\n# note\n\n2 up now\n", errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 2: expected a time in seconds, got 'soon'",
                                                "line 3: expected button, down, move, up or key, got 'jump'",
                                                "line 4: expected two pixel coordinates after 'down'",
                                                "line 7: unexpected 'now' at the end"}));
}

// The name becomes part of the test's name, so it must be unique in the list and use only letters,
// digits and underscores.
struct BadTimeCase {
    const char* name;
    const char* text;
    const char* error;
};

class InputScriptBadTime : public ::testing::TestWithParam<BadTimeCase> {};

TEST_P(InputScriptBadTime, IsRefusedWithItsLine) {
    std::vector<std::string> errors;
    InputScript::Parse(GetParam().text, errors);
    // Comparing the whole list also proves that the valid lines around the bad one add no message
    // of their own.
    EXPECT_EQ(errors, (std::vector<std::string>{GetParam().error}));
}

// Standard C number parsing accepts "nan" and "inf", so being readable as a number is not enough.
// 1e999 is beyond the range of a double, and as its time is valid the fault is put on the
// coordinates.
INSTANTIATE_TEST_SUITE_P(
    Input, InputScriptBadTime,
    ::testing::Values(BadTimeCase{"nan", "0.5 up\nnan up\n", "line 2: expected a time in seconds, got 'nan'"},
                      BadTimeCase{"infinite", "inf down 1 2\n", "line 1: expected a time in seconds, got 'inf'"},
                      BadTimeCase{"negative", "-0.5 up\n", "line 1: expected a time in seconds, got '-0.5'"},
                      BadTimeCase{"out_of_order", "1.0 up\n0.5 down 1 2\n",
                                  "line 2: time 0.5 is before the line above; lines go in time order"},
                      BadTimeCase{"coordinate_not_finite", "0.5 down 1e999 2\n",
                                  "line 1: expected two pixel coordinates after 'down'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NotAScriptCase {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; it runs inside the test, once
    // the folder exists.
    std::string (*make)(const std::string& folder);  // the path to read
    const char* says;
};

class InputScriptNotAFile : public ::testing::TestWithParam<NotAScriptCase> {};

// Refused at once: a pipe would block the game, a device never end.
TEST_P(InputScriptNotAFile, IsRefusedWithoutReading) {
    // The process id and case name keep test processes running side by side out of each other's
    // folders.
    fs::path folder = fs::temp_directory_path() /
                      ("throng-input-" + std::to_string(::getpid()) + "-" + GetParam().name);
    // A leftover pipe from an earlier run with the same id would make mkfifo fail.
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string text, why;
    // EXPECT rather than ASSERT lets a failing case still reach the clean-up at the end.
    EXPECT_FALSE(InputScript::ReadFile(GetParam().make(folder.string()), text, why));
    EXPECT_NE(why.find(GetParam().says), std::string::npos) << why;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Input, InputScriptNotAFile,
    ::testing::Values(NotAScriptCase{"named_pipe",
                                     [](const std::string& folder) {
                                         std::string pipe = folder + "/pipe";
                                         // The owner may read the pipe, so a refusal comes from
                                         // the kind of file and not from its permissions.
                                         EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
                                         return pipe;
                                     },
                                     "not a regular file"},
                      NotAScriptCase{"folder", [](const std::string& folder) { return folder; }, "not a regular file"},
                      NotAScriptCase{"device", [](const std::string&) { return std::string("/dev/zero"); },
                                     "not a regular file"},
                      NotAScriptCase{"missing", [](const std::string& folder) { return folder + "/none"; },
                                     "cannot read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputScriptTest, ButtonNamesAreKeptWholeInRecordings) {
    const std::string longName(300, 'B');
    // One name is very long, the other holds spaces and ends in a digit; both must come back from
    // the text as a single name.
    for (const std::string& name : {longName, std::string("Call Button 0")}) {
        InputScript script;
        script.Add({0.5, InputEvent::Type::Button, name, {}});
        std::vector<std::string> errors;
        InputScript reread = InputScript::Parse(script.ToText(), errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        // Must stop the test on failure, since the next line indexes the first event.
        ASSERT_EQ(reread.Events().size(), 1u);
        EXPECT_EQ(reread.Events()[0].name, name);
    }
}

TEST(InputScriptTest, PlaysEventsInTheFrameTheyFallDue) {
    std::vector<std::string> errors;
    InputScript script = InputScript::Parse(
        "0.50 button TapToPlay\n1.00 down 270 700\n1.20 move 370 700\n1.40 up\n2.00 key F\n", errors);
    ASSERT_TRUE(errors.empty());
    ScriptPlayer player(script);
    struct Expect {
        double time;
        bool pressed, held, released;
        float x;
        size_t buttons, keys;
    };
    // Rows must stay in time order, as one player runs through them all. An event due exactly at
    // the frame's time is included: the press at 1.00 shows at 1.00, is only held at 1.10, and x
    // stays 270 until the move at 1.20. Buttons and keys last one frame, while the position
    // outlives the release.
    const Expect table[] = {
        {0.49, false, false, false, 0, 0, 0},   {0.51, false, false, false, 0, 1, 0},
        {1.00, true, true, false, 270, 0, 0},   {1.10, false, true, false, 270, 0, 0},
        {1.20, false, true, false, 370, 0, 0},  {1.40, false, false, true, 370, 0, 0},
        {1.50, false, false, false, 370, 0, 0}, {2.00, false, false, false, 370, 0, 1},
    };
    for (const Expect& e : table) {
        const InputFrame& f = player.FrameAt(e.time);
        EXPECT_EQ(f.pointerPressed, e.pressed) << e.time;
        EXPECT_EQ(f.pointerHeld, e.held) << e.time;
        EXPECT_EQ(f.pointerReleased, e.released) << e.time;
        EXPECT_FLOAT_EQ(f.pointerPosition.x, e.x) << e.time;
        EXPECT_EQ(f.buttons.size(), e.buttons) << e.time;
        EXPECT_EQ(f.keys.size(), e.keys) << e.time;
    }
    EXPECT_TRUE(player.Finished());
}

TEST(InputScriptTest, RecordingOfPlayedFramesReplaysTheSameFrames) {
    std::vector<std::string> errors;
    InputScript script = InputScript::Parse(
        "0.1 button TapToPlay\n0.2 down 100 800\n0.25 move 140 800\n0.3 move 180 790\n0.5 up\n0.6 key F\n", errors);
    ScriptPlayer original(script);
    InputRecorder recorder;
    std::vector<InputFrame> played;
    for (int frame = 1; frame <= 60; ++frame) {
        // The script's times fall on frames, such as 12 / 60 = 0.2, so a recorded time that came
        // back even slightly later would slip its event into the next frame.
        double t = frame / 60.0;
        // Stores a copy, so later calls to the player cannot alter the frames kept for comparison.
        played.push_back(original.FrameAt(t));
        recorder.Record(t, played.back());
    }
    // Going through text also tests that times and coordinates survive being written and read,
    // which the exact position comparison below relies on.
    InputScript reread = InputScript::Parse(recorder.Script().ToText(), errors);
    ASSERT_TRUE(errors.empty());
    ScriptPlayer replay(reread);
    for (int frame = 1; frame <= 60; ++frame) {
        const InputFrame& f = replay.FrameAt(frame / 60.0);
        // Frames count from 1, the stored list from 0.
        const InputFrame& o = played[frame - 1];
        EXPECT_EQ(f.pointerPressed, o.pointerPressed) << frame;
        EXPECT_EQ(f.pointerHeld, o.pointerHeld) << frame;
        EXPECT_EQ(f.pointerReleased, o.pointerReleased) << frame;
        EXPECT_EQ(f.pointerPosition, o.pointerPosition) << frame;
        EXPECT_EQ(f.buttons, o.buttons) << frame;
        EXPECT_EQ(f.keys, o.keys) << frame;
    }
}

}  // namespace
