// The session at its edges: input in the very first frame, runs that never
// begin, a refused start, and dumps asked for out of time order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "tests/FixtureContent.h"
#include "tests/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class SessionEdgeTest : public ::testing::Test {
protected:
    fs::path dir = testfolder::Unique("throng-session");
    void TearDown() override { fs::remove_all(dir); }

    std::string File(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
    static Json Read(const std::string& file) {
        std::ifstream in(file);
        EXPECT_TRUE(in) << "no file " << file;
        return in ? Json::parse(in, nullptr, false) : Json();
    }

    // Runs `throng sim ARGS` in-process; the exit code, or -1 when Start refused.
    int Sim(std::vector<std::string> args, std::vector<std::string>* errors = nullptr,
            const std::string& content = THRONG_SOURCE_DIR "/content") {
        args.insert(args.begin(), {"throng", "sim", "--content", content, "--prefs", File("prefs.json")});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        app::Options options;
        std::string error;
        EXPECT_TRUE(app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
        options.logToTerminal = false;
        app::Session session(options);
        std::vector<std::string> startErrors;
        if (!session.Start(startErrors)) {
            session.ReportRefused(startErrors);
            if (errors) *errors = startErrors;
            return -1;
        }
        return session.RunHeadless();
    }
};

// Input due at time 0 falls into the first frame, before any OnStart has
// run; the tap must still reach the play button of a started game.
TEST_F(SessionEdgeTest, ATapInTheFirstFrameStartsTheRun) {
    Write("tap.txt", "0 button TapToPlay\n");
    EXPECT_EQ(Sim({"--input", File("tap.txt"), "--max-seconds", "2", "--report", File("report.json")}), 0);
    Json report = Read(File("report.json"));
    EXPECT_EQ(report["result"], "timeout") << report.dump();
    ASSERT_FALSE(report["analytics"].empty()) << report.dump();
    EXPECT_EQ(report["analytics"][0]["event"], "level_started");
}

TEST_F(SessionEdgeTest, AReportIsWrittenWhenNoRunBegins) {
    EXPECT_EQ(Sim({"--max-seconds", "1", "--report", File("report.json")}), 0);
    Json report = Read(File("report.json"));
    EXPECT_EQ(report["result"], "not started");
    EXPECT_NE(report["why"].get<std::string>().find("no run began"), std::string::npos);
    for (const char* key : {"level", "levelLabel", "simSeconds", "frames", "analytics", "crowdMax", "crowdFinal",
                            "gatesBroken", "personsKilled", "enemiesKilled", "weaponsCalled", "liveObjects"})
        EXPECT_TRUE(report.contains(key)) << key;
}

TEST_F(SessionEdgeTest, ARefusedStartWritesAReportSayingWhy) {
    Write("bad.txt", "nan up\n");
    std::vector<std::string> errors;
    EXPECT_EQ(Sim({"--input", File("bad.txt"), "--report", File("report.json")}, &errors), -1);
    ASSERT_FALSE(errors.empty());
    Json report = Read(File("report.json"));
    EXPECT_EQ(report["result"], "refused");
    EXPECT_EQ(report["why"], errors[0]);
}

TEST_F(SessionEdgeTest, DumpsGivenOutOfOrderAreEachTakenAtTheirOwnTime) {
    EXPECT_EQ(Sim({"--max-seconds", "3", "--dump", "2:" + File("late.json"), "--dump", "1:" + File("early.json"),
                   "--dump", "0.5:" + File("first.json")}),
              0);
    EXPECT_NEAR(Read(File("first.json"))["time"].get<double>(), 0.5, 1.0 / 60);
    EXPECT_NEAR(Read(File("early.json"))["time"].get<double>(), 1.0, 1.0 / 60);
    EXPECT_NEAR(Read(File("late.json"))["time"].get<double>(), 2.0, 1.0 / 60);
}

// The autopilot that plays to lose (the fail-and-retry soak): it neither
// steers nor calls a weapon, fails a level with enemies and retries it (the
// tests' own "chase" level: waves of five and waiting enemies).
TEST_F(SessionEdgeTest, TheLosingAutopilotFailsAndRetries) {
    fixturecontent::FixtureContent content({"chase"});
    Write("prefs.json", "{\"Level\": 3}");
    EXPECT_EQ(Sim({"--bot-lose", "--runs", "2", "--seed", "11", "--report", File("report.json")}, nullptr, content.Dir()),
              0);
    Json report = Read(File("report.json"));
    ASSERT_EQ(report["runs"].size(), 2u) << report.dump();
    for (const Json& run : report["runs"]) {
        EXPECT_EQ(run["result"], "fail");
        EXPECT_EQ(run["level"], 3);
        EXPECT_EQ(run["weaponsCalled"], 0);
    }
}

}  // namespace
