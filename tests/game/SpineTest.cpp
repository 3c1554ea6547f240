// The game's spine beyond the ordinary road: content that breaks the setup
// rules, an empty level list, weapon costs, a duplicate game controller, the
// weapon watcher across runs, confetti on the finish screen and the camera
// placements.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/Modules.h"
#include "game/flow/LevelDisplay.h"
#include "game/player/CrowdDisplay.h"
#include "game/presentation/CameraDisplay.h"
#include "game/presentation/ConfettiManager.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/content/CheckContent.h"
#include "platform/render/ParticleEffect.h"
#include "platform/services/DeviceSettings.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "tests/game/ContentCopy.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// ---------------------------------------------------------------- content checks

// Starts a sim session on the content and expects it refused; its errors.
std::vector<std::string> RefusedStart(const ContentCopy& content) {
    // Runs the same session start as the sim command, so the test sees the refusal a real start
    // would give.
    app::Options options;
    options.command = app::Options::Command::Sim;
    options.content = content.Dir();
    // The save file goes beside the content folder, not into it, which keeps it out of the folder
    // under test.
    options.prefs = content.Dir() + "/../prefs.json";
    options.logToTerminal = false;
    app::Session session(options);
    std::vector<std::string> errors;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. The errors collected so far are returned either way.
    EXPECT_FALSE(session.Start(errors));
    return errors;
}

// One row of the fault tables: an edit to a good copy of the content and the fault it must cause.
// The pointers refer to string literals, so rows can be copied freely.
struct BrokenContent {
    // Also becomes part of the test's name, so it must be unique within its table and hold
    // letters, digits and underscores alone.
    const char* name;
    const char* file;   // the file the patch edits
    const char* patch;  // JSON Patch
    // Where the fault is reported, which need not be where the edit was made: a rule about a whole
    // object or component names the object, such as /children/0, while a bad single value names
    // the field itself. A lone / is the root object of the file.
    const char* faultFile;
    const char* faultPath;
    const char* says;   // part of the fault's message
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const BrokenContent& c, std::ostream* os) { *os << c.name; }

class SpineChecks : public ::testing::TestWithParam<BrokenContent> {
protected:
    // The component types must be registered before CheckContent can read the files. This runs
    // before every test in the suite, so repeating the registration has to be harmless.
    void SetUp() override { app::RegisterEverything(); }

    // As `throng check` prints it: "file: path: message".
    static bool Names(const std::string& line, const BrokenContent& c) {
        // The colon after the path makes the match exact: a fault expected at /children/0 isn't
        // satisfied by one at /children/0/components/2.
        std::string where = std::string(c.faultFile) + ": " + c.faultPath + ": ";
        // rfind with position 0 tests for a prefix. The message is then searched from the end of
        // that prefix, so a word that occurs in the file name or path can't count as a match.
        return line.rfind(where, 0) == 0 && line.find(c.says, where.size()) != std::string::npos;
    }
    // Serves the failure messages, which show what the checker did find.
    static std::string Listed(const std::vector<ContentFault>& faults) {
        std::string out;
        for (auto& f : faults) out += "\n  " + f.Line();
        return out.empty() ? " none" : out;
    }
};

// The baseline for the tables below: since the unedited copy has no faults, one that appears in a
// patched copy comes from the patch. It is a TEST_F on a parameterised fixture, so it has no row
// and must not call GetParam.
TEST_F(SpineChecks, UneditedCopyIsClean) {
    ContentCopy content;
    std::vector<ContentFault> faults = CheckContent(content.Dir(), {});
    EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// Reported by the checker over the whole folder and again when the game
// loads the main scene, which refuses to start.
TEST_P(SpineChecks, FaultNamesFileAndPathInCheckAndAtLoad) {
    const BrokenContent& c = GetParam();
    ContentCopy content;
    // A fatal failure inside Patch leaves only Patch, so the wrapper is needed to stop the test
    // here. The "test" operations in many patches fail when the content has been rearranged, which
    // prevents an index path from quietly editing the wrong component.
    ASSERT_NO_FATAL_FAILURE(content.Patch(c.file, c.patch));

    std::vector<ContentFault> faults = CheckContent(content.Dir(), {});
    // One matching fault is enough, since a single edit may break further rules as well.
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](auto& f) { return Names(f.Line(), c); }))
        << "expected " << c.faultFile << ": " << c.faultPath << ": ..." << c.says << "...; found:" << Listed(faults);

    // The same folder goes through the real start, so the checker and the loader have to word the
    // fault identically.
    std::vector<std::string> errors = RefusedStart(content);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return Names(e, c); }))
        << "the load did not report it";
}

// Paths into scenes/main.json: /children/0 is Managers (LevelManager is its
// component 1, WeaponManager component 2); /children/4/children/0 is the
// in-game screen, whose children 3 and 4 are the call buttons.
INSTANTIATE_TEST_SUITE_P(
    Spine, SpineChecks,
    ::testing::Values(
        BrokenContent{"one_call_button", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/2/type", "value": "WeaponManager"},
                          {"op": "remove", "path": "/children/0/components/2/fields/buttonList/1"}])",
                      "scenes/main.json", "/children/0", "at least two call buttons"},
        BrokenContent{"call_button_path_unresolved", "scenes/main.json",
                      R"([{"op": "replace", "path": "/children/0/components/2/fields/buttonList/1",
                           "value": "../Canvas/InGame/NoSuchButton"}])",
                      "scenes/main.json", "/children/0/components/2/fields/buttonList/1", "no object at"},
        BrokenContent{"call_button_without_button_display", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/4/children/0/children/4/name", "value": "CallButton1"},
                          {"op": "test", "path": "/children/4/children/0/children/4/components/3/type",
                           "value": "ButtonDisplay"},
                          {"op": "remove", "path": "/children/4/children/0/children/4/components/3"}])",
                      "scenes/main.json", "/children/0", "buttonList[1] needs an object with a ButtonDisplay"},
        BrokenContent{"call_button_without_ui_button", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/4/children/0/children/3/name", "value": "CallButton0"},
                          {"op": "test", "path": "/children/4/children/0/children/3/components/2/type",
                           "value": "UiButton"},
                          {"op": "remove", "path": "/children/4/children/0/children/3/components/2"}])",
                      "scenes/main.json", "/children/0", "buttonList[0] needs an object with a ButtonDisplay and a UiButton"},
        BrokenContent{"finish_screen_text_unset", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/4/components/1/type", "value": "CanvasManager"},
                          {"op": "remove", "path": "/children/4/components/1/fields/finishInfoText"}])",
                      "scenes/main.json", "/children/4", "CanvasManager.finishInfoText must be set"},
        BrokenContent{"open_index_past_the_catalogue", "levels/level2.json",
                      R"([{"op": "replace", "path": "/components/0/fields/secondOpenIndex", "value": 4}])",
                      "levels/level2.json", "/", "open index 4"},
        BrokenContent{"level_without_level_display", "levels/level3.json",
                      R"([{"op": "test", "path": "/components/0/type", "value": "LevelDisplay"},
                          {"op": "replace", "path": "/components", "value": []}])",
                      "levels/level3.json", "/", "LevelDisplay"},
        BrokenContent{"level_without_path", "levels/level3.json",
                      R"([{"op": "replace", "path": "/components/0/fields/_spline", "value": null}])",
                      "levels/level3.json", "/", "LevelDisplay._spline"},
        BrokenContent{"enemy_speed_zero", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
                          {"op": "replace", "path": "/children/0/components/1/fields/enemyMovementSpeed", "value": 0}])",
                      "scenes/main.json", "/children/0", "LevelManager.enemyMovementSpeed must be positive, is 0"},
        BrokenContent{"enemy_speed_negative", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
                          {"op": "replace", "path": "/children/0/components/1/fields/enemyMovementSpeed", "value": -2}])",
                      "scenes/main.json", "/children/0", "enemyMovementSpeed must be positive, is -2"},
        BrokenContent{"enemy_template_without_enemy_display", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
                          {"op": "replace", "path": "/children/0/components/1/fields/enemyTemplateList/1",
                           "value": {"template": "templates/person"}}])",
                      "scenes/main.json", "/children/0", "enemyTemplateList[1] needs an EnemyDisplay"},
        BrokenContent{"enemy_without_agent", "templates/enemy_runner.json",
                      R"([{"op": "test", "path": "/components/6/type", "value": "NavAgent"},
                          {"op": "remove", "path": "/components/6"}])",
                      "templates/enemy_runner.json", "/", "an enemy needs a NavAgent"},
        BrokenContent{"lizard_without_landing_mark", "templates/lizard.json",
                      R"([{"op": "test", "path": "/children/0/components/0/type", "value": "LizzardDisplay"},
                          {"op": "remove", "path": "/children/0/components/0/fields/targetPos"}])",
                      "templates/lizard.json", "/children/0", "LizzardDisplay.targetPos"},
        BrokenContent{"tutorial_level_unset", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
                          {"op": "replace", "path": "/children/0/components/1/fields/tutorialLevel", "value": null}])",
                      "scenes/main.json", "/children/0", "tutorialLevel"},
        BrokenContent{"level_without_finish_platform", "levels/level1.json",
                      R"([{"op": "test", "path": "/components/1/type", "value": "TrackBuilder"},
                          {"op": "remove", "path": "/components/1/fields/finish"}])",
                      "levels/level1.json", "/components/1/fields/finish", "a level needs a finish"},
        BrokenContent{"finish_platform_at_zero_z", "levels/level1.json",
                      R"([{"op": "test", "path": "/children/0/name", "value": "Track"},
                          {"op": "replace", "path": "/children/0/components/0/fields/points",
                           "value": [[0, 0, 0], [0, 0, -190]]}])",
                      "levels/level1.json", "/components/1/fields/finish", "positive z"},
        BrokenContent{"leader_parent_without_follower", "templates/player.json",
                      R"([{"op": "test", "path": "/children/0/components/0/type", "value": "PathFollower"},
                          {"op": "remove", "path": "/children/0/components/0"}])",
                      "templates/player.json", "/children/0/children/0", "the leader's parent needs a PathFollower"},
        BrokenContent{"enemy_spawn_without_follower", "templates/player.json",
                      R"([{"op": "test", "path": "/children/0/children/0/children/0/name", "value": "EnemySpawn"},
                          {"op": "remove", "path": "/children/0/children/0/children/0/components/0"}])",
                      "templates/player.json", "/children/0/children/0", "enemySpawnPosition needs an object with a PathFollower"},
        BrokenContent{"obstacle_field_copying_itself", "templates/obstacles/field_fixed.json",
                      R"([{"op": "test", "path": "/components/0/type", "value": "ObstacleDisplay"},
                          {"op": "replace", "path": "/components/0/fields/spawnObjectTemplateList/0", "value": "/"}])",
                      "templates/obstacles/field_fixed.json", "/",
                      "ObstacleDisplay.spawnObjectTemplateList[0] copies \"ObstacleFieldFixed\", which holds this object itself"},
        BrokenContent{"aim_markers_copying_their_manager", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/5/components/0/type", "value": "AimLineManager"},
                          {"op": "replace", "path": "/children/5/components/0/fields/sphereTemplate", "value": ".."}])",
                      "scenes/main.json", "/children/5", "AimLineManager.sphereTemplate copies"},
        BrokenContent{"gate_tagged_collider_without_gate_display", "levels/level1.json",
                      R"([{"op": "test", "path": "/children/0/name", "value": "Track"},
                          {"op": "add", "path": "/children/-", "value":
                            {"name": "FakeGate", "tag": "Gate", "position": [0, 0, 60],
                             "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [6, 3, 1]}}]}}])",
                      "levels/level1.json", "/children/1", "GateDisplay"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values the game divides by, loops over or indexes with: each field declares
// the values it takes, and a value outside them is refused with the field's
// own path. One row per class of fault.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SpineChecks,
    ::testing::Values(
        BrokenContent{"zero_divisor", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/2/type", "value": "WeaponManager"},
                          {"op": "replace", "path": "/children/0/components/2/fields/decreaseValue", "value": 0}])",
                      "scenes/main.json", "/children/0/components/2/fields/decreaseValue",
                      "out of range for WeaponManager.decreaseValue: expected 1 to 1000, found 0"},
        BrokenContent{"negative_delay", "levels/level1.json",
                      R"([{"op": "test", "path": "/components/0/type", "value": "LevelDisplay"},
                          {"op": "replace", "path": "/components/0/fields/enemySpawnMinDelay", "value": -3}])",
                      "levels/level1.json", "/components/0/fields/enemySpawnMinDelay",
                      "out of range for LevelDisplay.enemySpawnMinDelay: expected 0 to 100000, found -3"},
        BrokenContent{"huge_count", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/5/components/0/type", "value": "AimLineManager"},
                          {"op": "replace", "path": "/children/5/components/0/fields/vertexCount", "value": 1e9}])",
                      "scenes/main.json", "/children/5/components/0/fields/vertexCount",
                      "out of range for AimLineManager.vertexCount: expected 0 to 1000, found 1e+09"},
        BrokenContent{"huge_wave", "templates/player.json",
                      R"([{"op": "test", "path": "/children/0/children/0/components/0/type", "value": "PlayerDisplay"},
                          {"op": "replace", "path": "/children/0/children/0/components/0/fields/openEnemyCount",
                           "value": 2000000000}])",
                      "templates/player.json", "/children/0/children/0/components/0/fields/openEnemyCount",
                      "out of range for PlayerDisplay.openEnemyCount: expected 0 to 1000"},
        BrokenContent{"negative_index", "levels/level1.json",
                      R"([{"op": "test", "path": "/components/0/type", "value": "LevelDisplay"},
                          {"op": "replace", "path": "/components/0/fields/firstOpenIndex", "value": -1}])",
                      "levels/level1.json", "/components/0/fields/firstOpenIndex",
                      "out of range for LevelDisplay.firstOpenIndex: expected 0 to 100000, found -1"},
        BrokenContent{"layer_past_the_last", "templates/person.json",
                      R"([{"op": "test", "path": "/components/5/type", "value": "CapsuleCollider"},
                          {"op": "replace", "path": "/components/5/fields/layer", "value": 32}])",
                      "templates/person.json", "/components/5/fields/layer",
                      "out of range for CapsuleCollider.layer: expected 0 to 31, found 32"},
        BrokenContent{"negative_size", "templates/gate.json",
                      R"([{"op": "test", "path": "/children/0/components/1/type", "value": "BoxCollider"},
                          {"op": "replace", "path": "/children/0/components/1/fields/size/1", "value": -3}])",
                      "templates/gate.json", "/children/0/components/1/fields/size/1", "expected 0 to 100000, found -3"},
        BrokenContent{"weapon_manager_index_past_the_catalogue", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/2/type", "value": "WeaponManager"},
                          {"op": "add", "path": "/children/0/components/2/fields/secondOpenIndex", "value": 40}])",
                      "scenes/main.json", "/children/0", "WeaponManager open index 40 is not a position"}),
    [](const auto& info) { return std::string(info.param.name); });

// An enum field takes only the values it declares; bit flags take the sums of
// their bits.
INSTANTIATE_TEST_SUITE_P(
    Enums, SpineChecks,
    ::testing::Values(
        BrokenContent{"value_past_the_last", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/0/type", "value": "GameManager"},
                          {"op": "replace", "path": "/children/0/components/0/fields/gameType", "value": 7}])",
                      "scenes/main.json", "/children/0/components/0/fields/gameType",
                      "out of range for GameManager.gameType: expected one of 0, 1, 2, found 7"},
        BrokenContent{"negative_value", "scenes/main.json",
                      R"([{"op": "test", "path": "/children/0/components/4/type", "value": "RunnerSetupManager"},
                          {"op": "replace", "path": "/children/0/components/4/fields/type", "value": -1}])",
                      "scenes/main.json", "/children/0/components/4/fields/type",
                      "out of range for RunnerSetupManager.type: expected one of 0, 1, found -1"},
        BrokenContent{"flags_past_every_bit", "templates/gate.json",
                      R"([{"op": "test", "path": "/children/0/children/0/children/0/components/2/type", "value": "Rigidbody"},
                          {"op": "replace", "path": "/children/0/children/0/children/0/components/2/fields/constraints",
                           "value": 64}])",
                      "templates/gate.json", "/children/0/children/0/children/0/components/2/fields/constraints",
                      "out of range for Rigidbody.constraints: expected 0 to 63, found 64"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two obstacle fields that spawn each other: every copy of one makes a copy
// of the other, without end. Each field is refused, naming the loop.
TEST(SpineCopyLoop, TwoTemplatesCopyingEachOtherAreRefusedInCheckAndAtLoad) {
    // This is a plain TEST with no fixture, so it has to register the component types itself.
    app::RegisterEverything();
    ContentCopy content;
    // Entry 0 of the fixed field now copies the random field, and the next patch points entry 1 of
    // the random field back at the fixed one. Neither file is at fault alone; the loop exists only
    // when both are followed.
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "templates/obstacles/field_fixed.json",
        R"([{"op": "test", "path": "/components/0/type", "value": "ObstacleDisplay"},
            {"op": "replace", "path": "/components/0/fields/spawnObjectTemplateList/0",
             "value": {"template": "templates/obstacles/field_random"}}])"));
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "templates/obstacles/field_random.json",
        R"([{"op": "test", "path": "/components/0/type", "value": "ObstacleDisplay"},
            {"op": "replace", "path": "/components/0/fields/spawnObjectTemplateList/1",
             "value": {"template": "templates/obstacles/field_fixed"}}])"));
    // The whole line is pinned, including the order of the chain. It starts from the object being
    // checked and uses the objects' names, not their file names, after the first colon.
    const std::string loop =
        "templates/obstacles/field_fixed.json: /: ObstacleDisplay.spawnObjectTemplateList[0] copies "
        "\"ObstacleFieldRandom\", which copies \"ObstacleFieldFixed\", which copies this object again";
    std::vector<ContentFault> faults = CheckContent(content.Dir(), {});
    std::string lines;
    for (auto& f : faults) lines += f.Line() + "\n";
    EXPECT_NE(lines.find(loop), std::string::npos) << lines;
    // The loop has to be reported from the other field too, at its own entry 1. Here the start of
    // the line is enough.
    EXPECT_NE(lines.find("templates/obstacles/field_random.json: /: ObstacleDisplay.spawnObjectTemplateList[1] copies"),
              std::string::npos)
        << lines;

    std::vector<std::string> errors = RefusedStart(content);
    // A result of 0 means the error begins with the expected line, file name included.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(loop) == 0; }))
        << "the load did not report it";
}

// ---------------------------------------------------------------- an empty level list

class SpineEmptyLevelList : public GameFixture, public ::testing::WithParamInterface<const char*> {};

// The parameter is the saved data to start with, null standing for no save at all. A stored level
// 3 takes the start past the tutorial, so both ways of choosing a level meet the empty list.
TEST_P(SpineEmptyLevelList, WritesTheOrangeLineAndSpawnsNothingEvenTheTutorial) {
    ContentCopy content;
    // The list is emptied, not removed, and the tutorial level stays set; the test can then show
    // that the tutorial isn't spawned in its place.
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "scenes/main.json",
        R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
            {"op": "replace", "path": "/children/0/components/1/fields/levelTemplateList", "value": []}])"));
    Start(GetParam(), "scenes/main", content.Dir());
    // Exactly one line: the message must neither be missing nor repeated.
    EXPECT_EQ(Log::Count("<color=orange><b>(!) Couldn't find level in the Level List.</b> </color>"), 1u);
    EXPECT_FALSE(Levels().currentLevel);
    EXPECT_FALSE(Levels().player);
    EXPECT_TRUE(WeaponManager::instance->weaponList.empty()) << "no weapon pool";
    // The whole scene is searched because null references in the manager would not reveal an
    // object that was spawned and then forgotten. Each comparison adds 0 or 1 to its counter.
    int levels = 0, leaders = 0, weapons = 0;
    S().ForEachObject([&](SceneObject& o) {
        levels += o.GetComponent<LevelDisplay>() != nullptr;
        leaders += o.GetComponent<PlayerDisplay>() != nullptr;
        weapons += o.GetComponent<WeaponDisplay>() != nullptr;
    });
    EXPECT_EQ(levels, 0);
    EXPECT_EQ(leaders, 0);
    EXPECT_EQ(weapons, 0);

    // With nothing spawned a tap still starts the run rather than crashing.
    Press("TapToPlay");
    // Gives the started run half a second of frames in which code that expects a level or leader
    // would show itself.
    Run(0.5);
    EXPECT_TRUE(Game().isGameRunning);
    EXPECT_TRUE(Log::Contains("<color=#5fe769><b>Game is started!</b> </color>"));
}

// The second value is JSON text and can't serve as a test name, so the names are chosen by index:
// 0 is the null entry.
INSTANTIATE_TEST_SUITE_P(Spine, SpineEmptyLevelList, ::testing::Values(nullptr, "{\"Level\": 3}"),
                         [](const auto& info) { return info.index == 0 ? "fresh_save" : "stored_level_3"; });

// ---------------------------------------------------------------- weapon costs

struct CostCase {
    // Number of entries left in the launcher's pieceList.
    int seats;
    int decreaseValue;
    // The expected openCount, seats / decreaseValue in whole numbers: 7 / 2 gives 3, and 1 / 2
    // gives 0.
    int cost;
};

// Shows the two inputs when a row fails; the cost appears in the comparison itself.
void PrintTo(const CostCase& c, std::ostream* os) {
    *os << c.seats << " seats, decreaseValue " << c.decreaseValue;
}

class SpineOpenCost : public GameFixture, public ::testing::WithParamInterface<CostCase> {};

// The tutorial's first button offers the launcher (catalogue 0), whose seats
// the fixture trims.
TEST_P(SpineOpenCost, SeatsDividedByDecreaseValueTruncating) {
    const CostCase& c = GetParam();
    Json seats = Json::array();
    // Builds the paths Seats/Seat0, Seats/Seat1 and so on. The largest row asks for ten, so the
    // launcher template must have Seat0 to Seat9 or the paths won't resolve.
    for (int i = 0; i < c.seats; ++i) seats.push_back("Seats/Seat" + std::to_string(i));
    ContentCopy content;
    // The number is spliced into the patch as text, and the closing brackets are added after it.
    // With decreaseValue 2 the operation ends in "value": 2}].
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "scenes/main.json",
        R"([{"op": "test", "path": "/children/0/components/2/type", "value": "WeaponManager"},
            {"op": "replace", "path": "/children/0/components/2/fields/decreaseValue", "value": )" +
            std::to_string(c.decreaseValue) + "}]"));
    // dump turns the array into JSON text, so the whole pieceList is replaced in one operation.
    // Both patches must be in place before Start reads the folder.
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "templates/weapons/launcher.json",
        R"([{"op": "test", "path": "/components/0/type", "value": "WeaponDisplay"},
            {"op": "replace", "path": "/components/0/fields/pieceList", "value": )" +
            seats.dump() + "}]"));
    Start(nullptr, "scenes/main", content.Dir());

    WeaponManager& weapons = *WeaponManager::instance;
    int launchers = 0;
    for (auto& unit : weapons.weaponList) {
        auto* display = unit->GetComponent<WeaponDisplay>();
        // The pool mixes all the weapons; those with another catalogue index keep their own seats
        // and would not match the row.
        if (display->myIndex != 0) continue;
        ++launchers;
        // Confirms that the trimmed list arrived, so a wrong cost below can't be blamed on the
        // patch.
        EXPECT_EQ(static_cast<int>(display->pieceList.size()), c.seats);
        EXPECT_EQ(display->openCount, c.cost);
    }
    // Without this count the loop would pass even if it had found no launcher.
    EXPECT_EQ(launchers, 10);
    Run(0.25);
    // The label reads persons available over persons needed. Nobody has joined yet, so seven seats
    // by 2 show 0/3.
    EXPECT_EQ(weapons.buttonList[0]->GetComponent<ButtonDisplay>()->myCountText->text, "0/" + std::to_string(c.cost));
}

// The rows cover an uneven division (7 / 2), one with a larger divisor (10 / 3), an exact one (2 /
// 2) and two where fewer seats than the divisor give a cost of 0.
INSTANTIATE_TEST_SUITE_P(Spine, SpineOpenCost,
                         ::testing::Values(CostCase{7, 2, 3}, CostCase{10, 3, 3}, CostCase{2, 2, 1}, CostCase{1, 2, 0},
                                           CostCase{4, 5, 0}),
                         [](const auto& info) {
                             return std::to_string(info.param.seats) + "_seats_by_" +
                                    std::to_string(info.param.decreaseValue);
                         });

// ---------------------------------------------------------------- game controller

using SpineTest = GameFixture;

TEST_F(SpineTest, SecondGameManagerDestroysItsObjectYetAppliesTheDisplaySettings) {
    Start();
    // Remembers which manager came first, to be compared with the instance after the duplicate has
    // gone.
    Ref<GameManager> first = GameManager::instance;
    // Both settings are moved away from the values expected below. Otherwise those left by the
    // first manager would pass the test without the second one doing anything.
    DeviceSettings::SetTargetFrameRate(60);
    DeviceSettings::SetSleepTimeout(30);
    // The Ref turns false once its object is destroyed, which a raw pointer could not tell.
    Ref<SceneObject> extra(S().CreateObject("SecondGameManager"));
    extra->AddComponent<GameManager>();
    // Checked before a frame has run, so the settings must be applied while the component is being
    // added.
    EXPECT_EQ(DeviceSettings::TargetFrameRate(), 9999);
    EXPECT_EQ(DeviceSettings::SleepTimeout(), -1);
    // The duplicate's object is checked after one frame, which gives the destruction time to take
    // effect.
    Run(1.0 / 60);
    EXPECT_FALSE(extra) << "the duplicate's own object is gone";
    EXPECT_EQ(GameManager::instance.Get(), first.Get());
    EXPECT_TRUE(Find("Managers")) << "the first one's object stays";
}

// The watcher is seen through the call buttons: while it runs, a crowd large
// enough for a weapon makes its button interactable.
class SpineWatcher : public GameFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Looks the button up through the manager each time, so no reference is carried across the
    // level change in the middle of the test.
    UiButton& Button(size_t i) { return *WeaponManager::instance->buttonList[i]->GetComponent<UiButton>(); }
    // Activates all the groups of the current level at once, giving a crowd large enough for
    // either button. It must be called again after a level change, because the new level has its
    // own groups. It returns void because of the fatal assertion.
    void OpenEveryGroup() {
        std::vector<CrowdDisplay*> groups;
        Levels().currentLevel->GetComponentsInChildren(groups);
        ASSERT_FALSE(groups.empty());
        for (CrowdDisplay* g : groups) g->Actived();
    }
};

TEST_P(SpineWatcher, EndsWithTheRunAndAFreshOneStartsWithTheNext) {
    // Both ways of ending a run are tested: true completes the level, false fails it.
    bool won = GetParam();
    Start();
    WeaponManager& weapons = *WeaponManager::instance;
    Press("TapToPlay");
    Run(0.3);
    OpenEveryGroup();
    Run(1.5);
    // Fatal, because the later checks that the buttons stay enabled mean nothing if they never
    // were.
    ASSERT_TRUE(Button(0).interactable && Button(1).interactable) << "the watcher enables buttons during a run";

    // The ending is called directly, so the test depends on neither the finish run nor the
    // leader's defeat.
    won ? Game().LevelComplete() : Game().LevelFail();
    // A few frames for the run to wind down before the count is changed; a change made too early
    // could still be seen by the old watcher.
    Run(0.1);
    // A live watcher would disable both buttons once the count drops below
    // their need; the ended one leaves them as they were.
    weapons.activePersonCount = 0;
    // As long as the wait that was enough for the buttons to be enabled above, so a watcher still
    // alive would have had time to react.
    Run(1.5);
    EXPECT_TRUE(Button(0).interactable) << "no watcher after the run";
    EXPECT_TRUE(Button(1).interactable);

    // The two endings offer different buttons, and both lead back to a level that waits for a tap.
    Press(won ? "NextLevel" : "RetryLevel");
    Press("TapToPlay");
    // The buttons were still enabled after the last run, so finding them disabled straight after
    // the tap shows that something is updating them again.
    EXPECT_FALSE(Button(0).interactable) << "a fresh watcher with the next start";
    EXPECT_FALSE(Button(1).interactable);
    // Repeats the first round on the new level, to show that the fresh watcher also enables
    // buttons and does not merely clear them once.
    Run(0.3);
    OpenEveryGroup();
    Run(1.5);
    EXPECT_TRUE(Button(0).interactable);
    EXPECT_TRUE(Button(1).interactable);
}

// Bool supplies false and then true, so each test runs once for a failed level and once for a
// completed one.
INSTANTIATE_TEST_SUITE_P(Spine, SpineWatcher, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "completed" : "failed"; });

// ---------------------------------------------------------------- confetti

TEST_F(SpineTest, ConfettiPlaysWhenTheFinishScreenOpensOnAWinOnly) {
    // Counts the effects that are playing now. IsPlaying adds 0 or 1, so the result can be
    // compared with the size of the list.
    auto playing = [] {
        int n = 0;
        for (auto& effect : ConfettiManager::instance->confettiParticlesList) n += effect->IsPlaying();
        return n;
    };
    Start();
    const int all = static_cast<int>(ConfettiManager::instance->confettiParticlesList.size());
    // With an empty list, all would be 0 and the checks for a win would pass without any confetti.
    ASSERT_GT(all, 0);
    EXPECT_EQ(playing(), 0);

    Press("TapToPlay");
    Game().LevelComplete();
    // The finish screen opens within these frames; the confetti starts with it and not with the
    // call above.
    Run(0.05);
    EXPECT_EQ(playing(), all) << "first win";
    Press("NextLevel");
    // No frame has run since the press, so going on to the next level must stop the effects at
    // once.
    EXPECT_EQ(playing(), 0);

    Press("TapToPlay");
    // The win before this one makes the check stricter: an outcome remembered from that run would
    // start the confetti here.
    Game().LevelFail();
    Run(0.05);
    EXPECT_EQ(playing(), 0) << "a fail after a win";
    Press("RetryLevel");

    Press("TapToPlay");
    // A win after a fail shows that the effects can be played again and not just the first time.
    Game().LevelComplete();
    Run(0.05);
    EXPECT_EQ(playing(), all) << "the finish screen opening again on a win";
}

TEST_F(SpineTest, ConfettiToggleFlipsByHierarchyActivity) {
    Start();
    auto& list = ConfettiManager::instance->confettiParticlesList;
    // Two effects are needed, one left visible and one hidden under an inactive parent.
    ASSERT_GE(list.size(), 2u);
    SceneObject& shown = list[0]->Owner();
    SceneObject& hidden = list[1]->Owner();
    // The holder makes the hidden effect inactive in the hierarchy whatever its own flag says.
    // That is the one situation in which the two kinds of activity give different results.
    SceneObject* holder = S().CreateObject("InactiveHolder");
    holder->SetActive(false);
    hidden.SetParent(holder, true);
    hidden.SetActive(false);

    ConfettiManager::instance->Toggle();
    EXPECT_FALSE(shown.ActiveSelf());
    EXPECT_TRUE(hidden.ActiveSelf()) << "never active in the hierarchy, so set active";
    // For the hidden effect the own flag is now true but the hierarchy is still inactive. A toggle
    // that went by the own flag would switch it off here; going by the hierarchy sets it active a
    // second time.
    ConfettiManager::instance->Toggle();
    EXPECT_TRUE(shown.ActiveSelf()) << "twice leaves it active again";
    EXPECT_TRUE(hidden.ActiveSelf()) << "set active again";
    // The own flag is set, but the inactive holder still keeps it out of sight.
    EXPECT_FALSE(hidden.ActiveInHierarchy());
}

// ---------------------------------------------------------------- camera placements

struct Transition {
    // Used both as the printed form of the row and as the end of the test's name.
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*go)(CameraDisplay&);
    // Returns a reference to the camera's own field, not a copy: one test reads the anchor through
    // it, the other clears the field through it.
    Ref<SceneObject>& (*anchor)(CameraDisplay&);
    bool endsOnMovedAnchor;  // false: where the anchor stood when it began
};

// Without this a failing row would be printed as raw bytes, mostly pointer values.
void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

class SpineCamera : public GameFixture, public ::testing::WithParamInterface<Transition> {
protected:
    // Set in SetUp once the session is running, and owned by the scene.
    CameraDisplay* camera = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Run(2.1);  // the leader's own 2 s camera tween is over
        Levels()._camera->SetEnabled(false);  // the rig holds still under the anchors
        camera = Game().cameraDisplay.Get();
        ASSERT_NE(camera, nullptr);
        // The test looks at the camera halfway through the transition, so the delay must be long
        // enough to have a middle. The fatal check also keeps an unset delay from passing as an
        // instant jump.
        ASSERT_GT(camera->cameraTransitionDelay, 0.1f);
    }
    SceneObject& Cam() { return camera->Owner(); }
};

TEST_P(SpineCamera, ReparentsAndEndsOnTheAnchorOverTheDelay) {
    const Transition& t = GetParam();
    SceneObject* anchor = t.anchor(*camera).Get();
    ASSERT_NE(anchor, nullptr);
    // Detached first, so that the pose set next is a world pose and the later parent check can't
    // be met by an anchor that was already the parent.
    Cam().SetParent(nullptr, true);
    Cam().transform.SetPosition({20, 20, -30});
    // Turned a quarter about y, so the final rotation check has something to undo.
    Cam().transform.SetEuler({0, 90, 0});
    Vec3 from = Cam().transform.Position();
    // Taken before the transition begins, because the anchor is moved while the camera is under
    // way.
    Vec3 anchorAtStart = anchor->transform.Position();

    t.go(*camera);
    EXPECT_EQ(Cam().Parent(), anchor);
    EXPECT_LT(Distance(Cam().transform.Position(), from), 1e-4f) << "world placement kept on re-parenting";
    // The shift is about 8.8 units long, the root of 25 + 4 + 49, which separates the two possible
    // end points clearly. A camera moved in local space is carried along with its parent; one
    // aimed at a fixed world point is not.
    anchor->transform.SetPosition(anchorAtStart + Vec3(5, 2, 7));
    Vec3 target = t.endsOnMovedAnchor ? anchor->transform.Position() : anchorAtStart;

    Run(camera->cameraTransitionDelay * 0.5);
    float halfway = Distance(Cam().transform.Position(), target);
    EXPECT_GT(halfway, 0.05f) << "still on the way";
    // Together with the check above this shows gradual movement: the camera has neither arrived
    // already nor stayed where it was.
    EXPECT_LT(halfway, Distance(from, target));

    // The second half plus 0.05 s, so that rounding to whole frames can't leave the transition
    // just short of its end.
    Run(camera->cameraTransitionDelay * 0.5 + 0.05);
    EXPECT_LT(Distance(Cam().transform.Position(), target), 1e-3f);
    if (!t.endsOnMovedAnchor) {
        // The camera must have ignored the moved anchor, not merely ended near its old place; the
        // 8.8 unit shift leaves ample room above 1.
        EXPECT_GT(Distance(Cam().transform.Position(), anchor->transform.Position()), 1.0f);
    }
    // No rotation means w = 1 or w = -1, since a quaternion and its negative describe the same
    // rotation; hence the absolute value.
    EXPECT_NEAR(std::abs(Cam().transform.LocalRotation().w), 1.0f, 1e-4f) << "local rotation (0, 0, 0)";
}

TEST_P(SpineCamera, UnsetAnchorLeavesTheCameraWhereItIs) {
    const Transition& t = GetParam();
    // Writes through the returned reference, so the camera component itself now has no anchor.
    t.anchor(*camera) = nullptr;
    SceneObject* parent = Cam().Parent();
    Vec3 at = Cam().transform.Position();
    t.go(*camera);
    // Waits out the full delay, so that a movement started in spite of the missing anchor would
    // have finished and be seen.
    Run(camera->cameraTransitionDelay + 0.1);
    EXPECT_EQ(Cam().Parent(), parent);
    EXPECT_LT(Distance(Cam().transform.Position(), at), 1e-4f);
}

// The runner row alone ends where the anchor stood at the start; the other three follow the anchor
// when it moves. The anchor lambdas spell out their return type because a lambda would otherwise
// return the Ref by value, and that does not fit the pointer type in Transition.
INSTANTIATE_TEST_SUITE_P(
    Spine, SpineCamera,
    ::testing::Values(
        Transition{"runner", [](CameraDisplay& c) { c.GoToRunnerCamPos(); },
                   [](CameraDisplay& c) -> Ref<SceneObject>& { return c.runnerCamPos; }, false},
        Transition{"maze", [](CameraDisplay& c) { c.GoToMazePos(); },
                   [](CameraDisplay& c) -> Ref<SceneObject>& { return c.mazeCamPos; }, true},
        Transition{"platformer", [](CameraDisplay& c) { c.GoToPlatformerCamPos(); },
                   [](CameraDisplay& c) -> Ref<SceneObject>& { return c.platformerCamPos; }, true},
        Transition{"fps", [](CameraDisplay& c) { c.GoToFpsCamPos(); },
                   [](CameraDisplay& c) -> Ref<SceneObject>& { return c.fpsCamPos; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gametest
