// The persistent store, analytics and the follow-camera rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A scratch folder for one test, made on construction and deleted with everything in it when the
// test returns. The process id and the test name are both in the path, so runs side by side and
// different tests don't write into each other's files.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold a slash
        path = fs::temp_directory_path() / ("throng-test-" + std::to_string(::getpid()) + "-" + name);
        // A folder of the same name may be left from a run that died before its destructor; its
        // files would otherwise be read as this test's own. Removing a path that isn't there is no
        // error.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
};

// A file that can't be opened gives an empty string, the same as an empty file, so a check for
// absence needs fs::exists instead.
std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller's next line. Earlier contents are replaced.
void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

TEST(PrefsStoreTest, WritesAndReadsBackIntegers) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 0);
    PrefsStore::SetInt("Level", 3);
    PrefsStore::SetInt("TutorialStep", 1);
    // Opening the path again drops what is in memory, so the values below must have come through
    // the file.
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
    // The counter is a global, because the flush is a plain function that can't carry state, so it
    // starts from zero here.
    flushes = 0;
    PrefsStore::Open(dir.File("prefs.json"));
    PrefsStore::SetInt("Level", 1);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(Read(dir.File("prefs.json")), "{\n  \"Level\": 1\n}\n");
    PrefsStore::SetInt("Level", 2);
    PrefsStore::DeleteAll();
    // One flush for the first save, then one each for the second save and for DeleteAll: 1 + 2 =
    // 3.
    EXPECT_EQ(flushes, 3);
    // The parent folder doesn't exist, so the next save can't reach its file and the count has to
    // stay at 3.
    PrefsStore::Open(dir.File("no-such-folder/prefs.json"));
    PrefsStore::SetInt("Level", 3);
    EXPECT_EQ(flushes, 3);
    // The store's state is static and outlives the test; a flush left in place would go on
    // counting the saves of later tests.
    PrefsStore::SetFlush(nullptr);
    PrefsStore::Open("");
}

// The name becomes the end of the test's name, where gtest takes only letters, digits and
// underscores, and no two cases may share one.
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
    // The fallback -5 is in none of the files and differs from the usual 0, so getting it back
    // shows that no value was taken from the file.
    EXPECT_EQ(PrefsStore::GetInt("Level", -5), -5);
    EXPECT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Read(file), GetParam().contents) << "a read never overwrites";
    // The first save is what moves the bad contents aside; until then, opening and reading leave
    // the file as it was.
    PrefsStore::SetInt("Level", 1);
    EXPECT_EQ(Read(file + ".corrupt"), GetParam().contents) << "the unreadable file is kept aside";
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 1);
}

// The first text fails to parse; the others are valid JSON without a usable integer. 99999999999
// is beyond a 32-bit int, and 18446744073709551615 is 2^64 - 1, which a plain conversion to a
// signed int would turn into -1.
INSTANTIATE_TEST_SUITE_P(Services, PrefsStoreBadFile,
                         ::testing::Values(BadFileCase{"truncated", "{\"Level\": 3"},
                                           BadFileCase{"not_an_object", "[1, 2]"},
                                           BadFileCase{"not_an_integer", "{\"Level\": \"three\"}"},
                                           BadFileCase{"too_large", "{\"Level\": 99999999999}"},
                                           BadFileCase{"unsigned_that_would_wrap", "{\"Level\": 18446744073709551615}"},
                                           BadFileCase{"fraction", "{\"Level\": 1.5}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsStoreTest, AGoodKeyBesideABadOneIsReadAndTheFileIsKeptAside) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    const std::string text = "{\"Level\": 4294967296, \"TutorialStep\": 2}";
    Write(file, text);
    Log::Clear();
    PrefsStore::Open(file);
    // 4294967296 is 2^32, which cut to 32 bits is 0. GetInt also gives 0 for a missing key, so
    // only HasKey can tell a refused value from a wrapped one.
    EXPECT_FALSE(PrefsStore::HasKey("Level"));
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 2);
    // An assertion rather than an expectation, since the next line indexes the first entry.
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].find("\"Level\" (4294967296)"), std::string::npos) << Log::Lines()[0];
    PrefsStore::SetInt("Level", 1);
    EXPECT_EQ(Read(file + ".corrupt"), text);
    PrefsStore::Open(file);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 1);
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 2);
}

TEST(PrefsStoreTest, ASecondCorruptionKeepsTheFirstBackup) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    // Round one sets the text with 3 aside as .corrupt and saves a good file. Round two spoils
    // that file again, finds .corrupt taken, and its text with 7 must go to .corrupt.1.
    for (const char* broken : {"{\"Level\": 3", "{\"Level\": 7"}) {
        Write(file, broken);
        PrefsStore::Open(file);
        PrefsStore::SetInt("Level", 1);
    }
    EXPECT_EQ(Read(file + ".corrupt"), "{\"Level\": 3");
    EXPECT_EQ(Read(file + ".corrupt.1"), "{\"Level\": 7");
}

TEST(PrefsStoreTest, ASymlinkedSaveFileKeepsItsLink) {
    TempDir dir;
    fs::create_directories(dir.path / "real");
    std::string target = dir.File("real/save.json");
    std::string link = dir.File("prefs.json");
    Write(target, "{\"Level\": 2}");
    fs::create_symlink(target, link);
    PrefsStore::Open(link);
    PrefsStore::SetInt("Level", 3);
    // Renaming a new file over the link's own path would leave an ordinary file there and the old
    // value in the target. So the link is checked first, then the target is opened directly to
    // find the 3.
    EXPECT_TRUE(fs::is_symlink(link));
    PrefsStore::Open(target);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 3);
}

// The path comes from a function because the cases are built when the tests are registered, before
// the test's TempDir exists.
struct NotAFileCase {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // the path to open
};

class PrefsStoreNotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Refused at once, never read (a pipe would block, a device never end).
TEST_P(PrefsStoreNotAFile, IsRefusedAndTheStoreStaysInMemory) {
    TempDir dir;
    std::string path = GetParam().make(dir);
    std::string why;
    EXPECT_FALSE(PrefsStore::Open(path, &why));
    EXPECT_NE(why.find(path), std::string::npos) << why;
    // After a refusal the store still takes and returns values, but has no path to save them to.
    PrefsStore::SetInt("Level", 2);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 2);
    EXPECT_EQ(PrefsStore::Path(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Services, PrefsStoreNotAFile,
    ::testing::Values(NotAFileCase{"named_pipe",
                                   [](const TempDir& d) {
                                       std::string p = d.File("pipe");
                                       // An ASSERT can't be used here: it returns without a value,
                                       // and this lambda must return a string.
                                       EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
                                       return p;
                                   }},
                      NotAFileCase{"folder", [](const TempDir& d) { return d.path.string(); }},
                      NotAFileCase{"device", [](const TempDir&) { return std::string("/dev/zero"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two processes write their own keys into one file at once: every key of
// both is there at the end, and a reader never finds the file empty or torn.
TEST(PrefsStoreTest, TwoInstancesOnOneFileLoseNothing) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    constexpr int kWrites = 40;
    // The folder and the file name are settled before the fork, so both processes work on the same
    // path although their ids differ.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* prefix = child == 0 ? "Child" : "Parent";
    PrefsStore::Open(file);
    bool sawBadFile = false;
    for (int i = 0; i < kWrites; ++i) {
        PrefsStore::SetInt(std::string(prefix) + std::to_string(i), i);
        std::string now = Read(file);
        // With exceptions turned off, a text that doesn't parse comes back as a discarded value.
        // An empty text counts as one too, so this catches both an emptied and a half-written
        // file.
        sawBadFile = sawBadFile || nlohmann::json::parse(now, nullptr, false).is_discarded();
    }
    // Leaving by _exit skips the destructors, so the child doesn't delete the folder the parent
    // still uses, nor go on to run the remaining tests. Its exit status carries its finding, as
    // the parent can't see the child's variables.
    if (child == 0) ::_exit(sawBadFile ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other instance saw a torn file";
    EXPECT_FALSE(sawBadFile);
    // Read afresh once the child has ended, so that its last keys are in the file. The fallback -1
    // is never a written value, so even a lost key 0 shows up.
    PrefsStore::Open(file);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(PrefsStore::GetInt("Child" + std::to_string(i), -1), i);
        EXPECT_EQ(PrefsStore::GetInt("Parent" + std::to_string(i), -1), i);
    }
}

TEST(PrefsStoreTest, MissingFileReadsAsEmptyWithOneWarning) {
    TempDir dir;
    Log::Clear();
    PrefsStore::Open(dir.File("none.json"));
    EXPECT_EQ(PrefsStore::GetInt("Level"), 0);
    EXPECT_EQ(Log::Lines().size(), 1u);
    // Opening alone doesn't create the file.
    EXPECT_FALSE(fs::exists(dir.File("none.json")));
}

TEST(AtomicFileTest, WriteFailingHalfWayLeavesTheOldFileReadable) {
    TempDir dir;
    std::string file = dir.File("prefs.json");
    ASSERT_TRUE(WriteFileAtomically(file, "{\"Level\": 2}\n"));
    std::string why;
    // The old contents are in place from the first call. This one must report failure with a
    // reason, leave those bytes unchanged and clear away its partial file, which the loop over the
    // folder checks.
    EXPECT_FALSE(WriteFileAtomically(file, "{\"Level\": 3, \"TutorialStep\": 4}\n", &why, 7));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Read(file), "{\"Level\": 2}\n");
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename(), "prefs.json") << "no temporary is left behind";
}

TEST(AnalyticsTest, KeepsEventsAndSurvivesAFailingLog) {
    TempDir dir;
    // The event list is shared by the whole process, and the count of 4 below holds only from an
    // empty start.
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
    // Two events fail to reach the file but give a single warning between them, and both are still
    // kept in memory: 2 logged + 2 unlogged = 4, the last at index 3.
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
    // Tags go one by one, without needing their partner: the unclosed colour tag is removed as
    // well. An unknown tag such as <big>, or one with no closing bracket, stays as text. The blank
    // between </b> and </color> is kept, hence the trailing space in the first result.
    for (const Case& c : {Case{"<color=#5fe769><b>Game is started!</b> </color>", "Game is started! "},
                          Case{"<size=40>big</size> <i>slanted</i>", "big slanted"},
                          Case{"a < b and <big> stays, <color= and <b", "a < b and <big> stays, <color= and <b"},
                          Case{"<color=white>unclosed <b", "unclosed <b"}})
        EXPECT_EQ(Log::StripMarkup(c.line), c.shown) << c.line;
}

TEST(FollowCameraRigTest, FollowsTargetAndTurnsOnlyWithTurnSpeed) {
    Scene scene;
    SceneObject* leader = scene.CreateObject("Leader");
    // No call hands the leader to the rig, so the rig has to find its target in the scene by
    // itself.
    leader->SetTag("Player");
    leader->transform.SetPosition({0, 0, 10});
    leader->transform.SetEuler({0, 90, 0});
    SceneObject* rigObject = scene.CreateObject("Rig");
    // The three children exist before the rig component is added, and their order matters: Anchor
    // counts from 0, so Anchor(2) is the third one, "Finish".
    scene.CreateObject("Running", rigObject);
    scene.CreateObject("WeaponCall", rigObject);
    scene.CreateObject("Finish", rigObject);
    auto* rig = rigObject->AddComponent<FollowCameraRig>();
    // With no turn speed the rig must reach the leader's z of 10 yet keep its own yaw of 0, which
    // shows that moving and turning are separate. Only after the speed is raised does it come
    // round to the leader's 90 degrees.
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
