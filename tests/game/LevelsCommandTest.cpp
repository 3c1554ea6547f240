// `throng levels`: one line per level in play order, with the level's make-up
// read from its placements and the autopilot's result.
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/LevelsCommand.h"
#include "tests/game/ContentCopy.h"

namespace gametest {
namespace {

// A short level of its own, played as the tutorial and as level 1.
const char* kShortLevel = R"({
 "name": "Short",
 "components": [
  {"type": "LevelDisplay", "fields": {"firstOpenIndex": 0, "secondOpenIndex": 1, "enemySpawnMinDelay": 50,
                                      "enemySpawnMaxDelay": 50, "_spline": "Track"}},
  {"type": "TrackBuilder", "fields": {
   "kit": {"template": "templates/track_kit"},
   "finish": {"template": "templates/finish_platform"},
   "placements": [
    {"kind": "group", "distance": 20, "size": 6},
    {"kind": "gate", "distance": 50, "health": 4},
    {"kind": "group", "distance": 70, "size": 3}
   ]}}
 ],
 "children": [{"name": "Track", "components": [{"type": "SplinePath", "fields": {"points": [[0, 0, 0], [0, 0, 100]]}}]}]
})";

// The tutorial and the one listed level both point at the same short file, so the command must
// print two lines that differ in their label but share one make-up. The command runs in this
// process and its text is read back from std::cout.
TEST(LevelsCommand, OneLinePerLevelWithItsMakeupAndTheBotsResult) {
    ContentCopy content;
    // The stream is a temporary, so it closes and flushes at the end of this statement, before the
    // command opens the file.
    std::ofstream(content.Dir() + "/levels/short.json") << kShortLevel;
    // The leading "test" operation makes the patch fail if component 1 is not the LevelManager,
    // instead of replacing fields on some other component.
    ASSERT_NO_FATAL_FAILURE(content.Patch(
        "scenes/main.json",
        R"([{"op": "test", "path": "/children/0/components/1/type", "value": "LevelManager"},
            {"op": "replace", "path": "/children/0/components/1/fields/levelTemplateList",
             "value": [{"template": "levels/short"}]},
            {"op": "replace", "path": "/children/0/components/1/fields/tutorialLevel",
             "value": {"template": "levels/short"}}])"));
    app::Options options;
    options.command = app::Options::Command::Levels;
    options.content = content.Dir();

    std::ostringstream out;
    // No assertion stands between the swap and the restore: an early return there would leave
    // std::cout writing to a buffer that has been destroyed.
    std::streambuf* was = std::cout.rdbuf(out.rdbuf());
    int code = app::RunLevelsCommand(options);
    std::cout.rdbuf(was);

    EXPECT_EQ(code, 0);
    std::istringstream lines(out.str());
    std::string tutorial, level1, more;
    std::getline(lines, tutorial);
    std::getline(lines, level1);
    EXPECT_FALSE(std::getline(lines, more)) << "one line per level: " << more;
    // Groups of 6 and 3 and the gate's 5; no wave before the finish.
    const char* makeup = ": 100 long, 1 gates (health 4), 14 persons, 0 waves (0 enemies), 0 waiting enemies, "
                         "0 lizards, 0 traps, 0 obstacle fields, weapons ";
    // rfind with position 0 matches at the start of the line or not at all, so this is a prefix
    // test. The 14 persons are 6 + 3 + 5, and whatever follows "weapons " is left open.
    EXPECT_EQ(tutorial.rfind(std::string("Tutorial") + makeup, 0), 0u) << tutorial;
    EXPECT_EQ(level1.rfind(std::string("Level 1") + makeup, 0), 0u) << level1;
    // Each of the three bot runs must complete the level. The figures after "complete with" are
    // not pinned, so tuning the bot does not break the test.
    EXPECT_NE(tutorial.find("; bot: complete with "), std::string::npos) << tutorial;
    EXPECT_NE(tutorial.find("; without weapons: complete with "), std::string::npos) << tutorial;
    EXPECT_NE(tutorial.find("; without groups: complete with "), std::string::npos) << tutorial;
}

}  // namespace
}  // namespace gametest
