// The autopilot's tuning file: read when present, refused with the file and
// path when bad, and the built-in settings kept when absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/BotSettings.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an asset root holding nothing but what it writes. The root is static state of
// the process, so the previous one is kept and put back.
class BotSettingsTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at once apart; tests within one process reuse
    // the path, which TearDown has emptied by then.
    fs::path root = fs::temp_directory_path() / ("throng-bot-" + std::to_string(::getpid()));
    std::string previousRoot;
    void SetUp() override {
        // The settings file lives under bot/, and opening an ofstream creates no folders, so this
        // must come before Write.
        fs::create_directories(root / "bot");
        previousRoot = platform::Assets::Root();
        platform::Assets::SetRoot(root.string());
    }
    void TearDown() override {
        platform::Assets::SetRoot(previousRoot);
        fs::remove_all(root);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the loader opens the file.
    void Write(const std::string& text) { std::ofstream(root / app::kBotSettingsFile) << text; }
};

TEST_F(BotSettingsTest, MissingFileKeepsTheBuiltInSettings) {
    game::Autopilot::Settings settings;
    std::vector<platform::ContentFault> faults;
    // A missing file counts as success: true is returned and no fault is added.
    EXPECT_TRUE(app::LoadBotSettings(app::kBotSettingsFile, settings, faults));
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(settings.thinkDelay, game::Autopilot::Settings{}.thinkDelay);
}

TEST_F(BotSettingsTest, ReadsEveryKeyItGetsAndKeepsTheRest) {
    Write(R"({"thinkDelay": 2, "fingerHome": [100, 500], "fingerMargin": 12, "callWeapons": false})");
    game::Autopilot::Settings settings;
    std::vector<platform::ContentFault> faults;
    ASSERT_TRUE(app::LoadBotSettings(app::kBotSettingsFile, settings, faults));
    EXPECT_EQ(settings.thinkDelay, 2);
    EXPECT_EQ(settings.fingerHome.x, 100);
    EXPECT_EQ(settings.fingerHome.y, 500);
    EXPECT_EQ(settings.fingerMargin, 12);
    EXPECT_FALSE(settings.callWeapons);
    // callEvery is not in the file, so it is compared with a freshly built Settings rather than a
    // fixed number that would break on retuning.
    EXPECT_EQ(settings.callEvery, game::Autopilot::Settings{}.callEvery);
}

struct BadCase {
    const char* name;
    const char* text;
    const char* line;  // the fault as `throng check` prints it
};

class BadBotSettings : public BotSettingsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadBotSettings, AreRefusedNamingFileAndPathAndChangeNothing) {
    Write(GetParam().text);
    game::Autopilot::Settings settings;
    std::vector<platform::ContentFault> faults;
    EXPECT_FALSE(app::LoadBotSettings(app::kBotSettingsFile, settings, faults));
    // An ASSERT, because the next line reads faults[0].
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].Line(), GetParam().line);
    // The string_for_number case has a valid thinkDelay of 3 beside its bad lookAhead, so this
    // checks that a good key is not applied when another one is refused.
    EXPECT_EQ(settings.thinkDelay, game::Autopilot::Settings{}.thinkDelay);
}

// The trailing lambda names each case after its name field, which must therefore be unique and
// hold only letters, digits and underscores. In cut_short the text is 15 characters long, so the
// parser reports the end of input at column 16.
INSTANTIATE_TEST_SUITE_P(
    App, BadBotSettings,
    ::testing::Values(BadCase{"cut_short", "{\"thinkDelay\": ",
                              "bot/settings.json: /: malformed JSON at line 1, column 16: syntax error while parsing "
                              "value - unexpected end of input; expected '[', '{', or a literal"},
                      BadCase{"not_an_object", "[1, 2]", "bot/settings.json: /: expected a JSON object"},
                      BadCase{"string_for_number", R"({"thinkDelay": 3, "lookAhead": "far"})", "bot/settings.json: /lookAhead: expected a number"},
                      BadCase{"short_point", R"({"fingerHome": [1]})", "bot/settings.json: /fingerHome: expected [x, y] in pixels"},
                      BadCase{"number_for_flag", R"({"steerToGroups": 0})", "bot/settings.json: /steerToGroups: expected true or false"},
                      BadCase{"number_for_call_flag", R"({"callWeapons": 0})", "bot/settings.json: /callWeapons: expected true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
