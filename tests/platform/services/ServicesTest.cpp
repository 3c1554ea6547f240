// The persistent store, analytics and the follow-camera rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Analytics.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/services/PrefsStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold a slash
        path = fs::temp_directory_path() / ("throng-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
};

std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

TEST(PrefsStoreTest, WritesAndReadsBackIntegers) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 0);
    PrefsStore::SetInt("Level", 3);
    PrefsStore::SetInt("TutorialStep", 1);
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 3);
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 1);
    EXPECT_FALSE(PrefsStore::HasKey("Other"));
}

// The flush copies a browser's in-memory files to its lasting storage: it
// must follow every save that reached the file, so a reload keeps it, and
// no failed one.
int flushes = 0;
void CountFlush() { ++flushes; }

TEST(PrefsStoreTest, FlushFollowsEverySaveThatReachedTheFile) {
    TempDir dir;
    PrefsStore::SetFlush(CountFlush);
    flushes = 0;
    PrefsStore::Open(dir.File("prefs.json"));
    PrefsStore::SetInt("Level", 1);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(Read(dir.File("prefs.json")), "{\n  \"Level\": 1\n}\n");
    PrefsStore::SetInt("Level", 2);
    PrefsStore::DeleteAll();
    EXPECT_EQ(flushes, 3);
    PrefsStore::Open(dir.File("no-such-folder/prefs.json"));
    PrefsStore::SetInt("Level", 3);
    EXPECT_EQ(flushes, 3);
    PrefsStore::SetFlush(nullptr);
    PrefsStore::Open("");
}

struct BadFileCase {
    const char* name;
    const char* contents;
};

class PrefsStoreBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(PrefsStoreBadFile, ReadsAsEmptyWithOneWarningAndKeepsTheFile) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    Write(file, GetParam().contents);
    Log::Clear();
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level", -5), -5);
    EXPECT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Read(file), GetParam().contents) << "a read never overwrites";
    PrefsStore::SetInt("Level", 1);
    EXPECT_EQ(Read(file + ".corrupt"), GetParam().contents) << "the unreadable file is kept aside";
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 1);
}

INSTANTIATE_TEST_SUITE_P(Services, PrefsStoreBadFile,
                         ::testing::Values(BadFileCase{"truncated", "{\"Level\": 3"},
                                           BadFileCase{"not_an_object", "[1, 2]"},
                                           BadFileCase{"not_an_integer", "{\"Level\": \"three\"}"},
                                           BadFileCase{"too_large", "{\"Level\": 99999999999}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsStoreTest, MissingFileReadsAsEmptyWithOneWarning) {
    TempDir dir;
    Log::Clear();
    PrefsStore::Open(dir.File("none.json"));
    EXPECT_EQ(PrefsStore::GetInt("Level"), 0);
    EXPECT_EQ(Log::Lines().size(), 1u);
    EXPECT_FALSE(fs::exists(dir.File("none.json")));
}

TEST(AtomicFileTest, WriteFailingHalfWayLeavesTheOldFileReadable) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    ASSERT_TRUE(WriteFileAtomically(file, "{\"Level\": 2}\n"));
    std::string why;
    EXPECT_FALSE(WriteFileAtomically(file, "{\"Level\": 3, \"TutorialStep\": 4}\n", &why, 7));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Read(file), "{\"Level\": 2}\n");
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(AnalyticsTest, KeepsEventsAndSurvivesAFailingLog) {
    TempDir dir;
    Analytics::Clear();
    Analytics::SetLogFile(dir.File("events.jsonl"));
    Analytics::LevelStarted(0);
    Analytics::LevelCompleted(0);
    EXPECT_EQ(Read(dir.File("events.jsonl")),
              "{\"event\":\"level_started\",\"level\":0,\"time\":0.0}\n"
              "{\"event\":\"level_completed\",\"level\":0,\"time\":0.0}\n");
    Log::Clear();
    Analytics::SetLogFile(dir.File("no-such-folder/events.jsonl"));
    Analytics::LevelFailed(2);
    Analytics::LevelFailed(2);
    EXPECT_EQ(Log::Lines().size(), 1u);
    ASSERT_EQ(Analytics::Events().size(), 4u);
    EXPECT_EQ(Analytics::Events()[3].name, "level_failed");
    EXPECT_EQ(Analytics::Events()[3].level, 2);
    Analytics::SetLogFile("");
}

TEST(LogTest, KeepsEveryLineInTheFileAndOnlyTheRecentOnesInMemory) {
    TempDir dir;
    Log::Clear();
    ASSERT_TRUE(Log::SetFile(dir.File("game.log").c_str()));
    const size_t written = Log::kKeptLines + 5;
    for (size_t i = 0; i < written; ++i) Log::Write("<color=white>line " + std::to_string(i) + "</color>");
    Log::SetFile(nullptr);
    ASSERT_EQ(Log::Lines().size(), Log::kKeptLines);
    EXPECT_EQ(Log::Lines().front(), "<color=white>line 5</color>");
    EXPECT_EQ(Log::Lines().back(), "<color=white>line " + std::to_string(written - 1) + "</color>");
    std::string file = Read(dir.File("game.log"));
    EXPECT_EQ(static_cast<size_t>(std::count(file.begin(), file.end(), '\n')), written);
    EXPECT_EQ(file.rfind("<color=white>line 0</color>\n", 0), 0u);
    Log::Clear();
}

TEST(LogTest, TerminalLinesLoseTheColourMarkupAndNothingElse) {
    struct Case {
        const char* line;
        const char* shown;
    };
    for (const Case& c : {Case{"<color=#5fe769><b>Game is started!</b> </color>", "Game is started! "},
                          Case{"<size=40>big</size> <i>slanted</i>", "big slanted"},
                          Case{"a < b and <big> stays, <color= and <b", "a < b and <big> stays, <color= and <b"},
                          Case{"<color=white>unclosed <b", "unclosed <b"}})
        EXPECT_EQ(Log::StripMarkup(c.line), c.shown) << c.line;
}

TEST(FollowCameraRigTest, FollowsTargetAndTurnsOnlyWithTurnSpeed) {
    Scene scene;
    SceneObject* leader = scene.CreateObject("Leader");
    leader->SetTag("Player");
    leader->transform.SetPosition({0, 0, 10});
    leader->transform.SetEuler({0, 90, 0});
    SceneObject* rigObject = scene.CreateObject("Rig");
    scene.CreateObject("Running", rigObject);
    scene.CreateObject("WeaponCall", rigObject);
    scene.CreateObject("Finish", rigObject);
    auto* rig = rigObject->AddComponent<FollowCameraRig>();
    rig->SetTurnSpeed(0);
    scene.RunFor(3);
    EXPECT_NEAR(rigObject->transform.Position().z, 10, 0.01);
    EXPECT_NEAR(rigObject->transform.Euler().y, 0, 0.01);
    rig->SetTurnSpeed(5);
    scene.RunFor(3);
    EXPECT_NEAR(rigObject->transform.Euler().y, 90, 0.5);
    EXPECT_EQ(rig->Anchor(2)->Name(), "Finish");
}

}  // namespace
