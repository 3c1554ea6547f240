// A recorded run replays exactly: same seed, same input, same report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "app/RunReport.h"
#include "app/Session.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, without an error.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Played {
    std::string report;
    std::string recording;
};

// Plays up to 12 seconds with a fixed seed and returns what the session wrote. The file names come
// from `name`, so each run has its own prefs and nothing saved by the first reaches the second.
Played Play(const std::string& input, const std::string& dir, const std::string& name, bool bot) {
    app::Options o;
    o.command = app::Options::Command::Sim;
    o.content = THRONG_SOURCE_DIR "/content";
    o.prefs = dir + "/" + name + ".prefs.json";
    o.input = input;
    o.bot = bot;
    o.record = dir + "/" + name + ".rec";
    o.report = dir + "/" + name + ".report.json";
    o.maxSeconds = 12;
    o.seed = 7;
    o.logToTerminal = false;
    app::Session session(o);
    std::vector<std::string> errors;
    bool started = session.Start(errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    // ASSERT macros can't be used in a function that returns a value, so a throw ends the test
    // instead.
    if (!started) throw std::runtime_error("the game did not start");  // stops the test
    EXPECT_EQ(session.RunHeadless(), 0);
    return {Read(o.report), Read(o.record)};
}

TEST(ReplayTest, RecordingOfABotRunReplaysToTheSameReport) {
    fs::path dir = fs::temp_directory_path() / ("throng-replay-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Played original = Play("", dir.string(), "original", true);
    // Without this, two unreadable files would compare as equal below.
    ASSERT_FALSE(original.recording.empty());
    // The replay runs without the bot, so the tap that starts the run has to come from the
    // recording.
    EXPECT_NE(original.recording.find("button TapToPlay"), std::string::npos);
    Played replay = Play((dir / "original.rec").string(), dir.string(), "replay", false);
    EXPECT_EQ(replay.report, original.report);
    // The replay records itself too, so its input must come out the same as it went in.
    EXPECT_EQ(replay.recording, original.recording);
    fs::remove_all(dir);
}

}  // namespace
