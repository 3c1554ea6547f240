// `throng sim --input SCRIPT --dump T:FILE`: a scripted tap on play and drags,
// read back from the dumps as the leader's sideways placement.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Both time helpers and all expected positions below count in these frames.
constexpr double kFrame = 1.0 / 60;  // the sim's frame time

// An event time that falls into sim frame `frame` and no other.
std::string InFrame(int frame) {
    char text[32];
    // Frame 30 gives 0.5 - 0.0042 = 0.4958. The quarter frame of margin is far more than the
    // rounding to four decimals can shift, so the event can't slip into a neighbouring frame.
    std::snprintf(text, sizeof text, "%.4f", frame * kFrame - kFrame / 4);
    return text;
}
// A dump time written after frame `frame` has run.
std::string AfterFrame(int frame) {
    char text[32];
    // Half a frame past the boundary: frame 12 gives 12.5 / 60 = 0.2083.
    std::snprintf(text, sizeof text, "%.4f", (frame + 0.5) * kFrame);
    return text;
}

struct Leader {
    float x = 0, y = 0, z = 0;
    float xClamp = 0;
    float sensitivity = 0;
};

// Finds the object carrying a PlayerDisplay; the position comes from the object and the tuning
// values from the component's fields.
Leader ReadLeader(const std::string& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << "no dump " << file;
    Leader leader;
    // Parsing a stream that failed to open would throw; the failure is already noted, so an
    // all-zero Leader is enough.
    if (!in) return leader;
    Json dump = Json::parse(in);
    int found = 0;
    for (const Json& object : dump["objects"]) {
        for (const Json& component : object["components"]) {
            if (component["type"] != "PlayerDisplay") continue;
            ++found;
            leader.x = object["localPosition"][0];
            leader.y = object["localPosition"][1];
            leader.z = object["localPosition"][2];
            leader.xClamp = component["fields"]["xClamp"];
            leader.sensitivity = component["fields"]["sensitivity"];
        }
    }
    // With several matches the last would win, so the count has to be exactly one for the values
    // to mean anything.
    EXPECT_EQ(found, 1) << file;
    return leader;
}

TEST(SimDumpTest, ScriptedDragPlacesTheLeaderAsTheSteeringRuleSays) {
    fs::path dir = fs::temp_directory_path() / ("throng-simdump-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto file = [&](const char* name) { return (dir / name).string(); };

    // The first drag is over by frame 9 and the tap comes in frame 18, so the dump after frame 12
    // sees a drag that must have had no effect.
    std::vector<std::string> lines = {
        // A drag before the run has started.
        InFrame(3) + " down 100 400", InFrame(6) + " move 600 400", InFrame(9) + " up",
        InFrame(18) + " button TapToPlay",
        // Press, then one frame moving 100 px right; then held still.
        InFrame(30) + " down 270 700", InFrame(31) + " move 370 700",
        // One huge step right.
        InFrame(54) + " move 100000 700"};
    // Keep dragging right, then far left, one step a frame.
    for (int i = 0; i < 30; ++i) lines.push_back(InFrame(60 + i) + " move " + std::to_string(101000 + 1000 * i) + " 700");
    // These moves fill frames 96 to 125 and the finger stays down until 130, so the dump after
    // frame 127 still falls within the press.
    for (int i = 0; i < 30; ++i) lines.push_back(InFrame(96 + i) + " move " + std::to_string(-100000 - 1000 * i) + " 700");
    lines.push_back(InFrame(130) + " up");
    {
        // The inner scope closes the script, and so flushes it, before the session reads it.
        std::ofstream script(file("drag.txt"));
        for (auto& line : lines) script << line << "\n";
    }

    // 2.5 seconds are 150 frames, enough to pass the release in frame 130 and the last dump.
    std::vector<std::string> args = {"throng", "sim",
                                     "--content", THRONG_SOURCE_DIR "/content",
                                     "--prefs", file("prefs.json"),
                                     "--input", file("drag.txt"),
                                     "--max-seconds", "2.5",
                                     "--dump", AfterFrame(12) + ":" + file("before.json"),
                                     "--dump", AfterFrame(48) + ":" + file("step.json"),
                                     "--dump", AfterFrame(54) + ":" + file("huge.json"),
                                     "--dump", AfterFrame(90) + ":" + file("right.json"),
                                     "--dump", AfterFrame(127) + ":" + file("left.json")};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not be changed or resized from here
    // on.
    for (auto& a : args) argv.push_back(a.data());
    app::Options options;
    std::string error;
    ASSERT_TRUE(app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
    options.logToTerminal = false;
    {
        // The session is destroyed at the end of this scope, before the dumps are read.
        app::Session session(options);
        std::vector<std::string> errors;
        ASSERT_TRUE(session.Start(errors));
        EXPECT_EQ(session.RunHeadless(), 0);
    }

    Leader before = ReadLeader(file("before.json"));
    EXPECT_FLOAT_EQ(before.x, 0) << "nothing steers before the start";

    Leader step = ReadLeader(file("step.json"));
    // The numbers below rest on these two values: 100 px at 0.01 make a target of 1, which an
    // xClamp under 1 would cut short.
    ASSERT_FLOAT_EQ(step.sensitivity, 0.01f);
    ASSERT_GE(step.xClamp, 1.0f);
    // The leader covers half of the distance to 1 in the frame that moves, giving 0.5. The finger
    // then rests until the dump after frame 48, and the leader must not creep on.
    EXPECT_FLOAT_EQ(step.x, 0.5f) << "100 px at 0.01, half way to the target";

    Leader huge = ReadLeader(file("huge.json"));
    // From 0.5 the leader goes half way to xClamp, not to the far larger raw target; an xClamp of
    // 2.5 would give 0.5 + 2 * 0.5 = 1.5.
    EXPECT_NEAR(huge.x, 0.5f + (huge.xClamp - 0.5f) * 0.5f, 1e-5) << "half way to the clamped target";

    Leader right = ReadLeader(file("right.json"));
    EXPECT_LE(right.x, right.xClamp);
    // Thirty more moves each halve the gap that is left, shrinking it to about a billionth, so
    // 1e-4 is ample.
    EXPECT_GT(right.x, right.xClamp - 1e-4f);

    Leader left = ReadLeader(file("left.json"));
    EXPECT_GE(left.x, -left.xClamp);
    // The same approach from the other side: it settles at -xClamp without passing it.
    EXPECT_LT(left.x, -left.xClamp + 1e-4f);

    for (const Leader& l : {before, step, huge, right, left}) {
        EXPECT_FLOAT_EQ(l.y, 0) << "only the local x changes";
        EXPECT_FLOAT_EQ(l.z, 0);
    }
    fs::remove_all(dir);
}

}  // namespace
