#pragma once
// Runs the real game headless on the shipped content, with a throwaway save
// file, so a test reads the scene the way a player or a tool would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "app/Session.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/PlayerDisplay.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace gametest {

using namespace platform;

// "<prefix>-<pid>-<suite>-<test>": a name of the running test's own, as tests
// run in parallel; parameterised names hold a slash, which becomes '_'.
inline std::string TestFileStem(const std::string& prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    for (char& c : stem)
        if (c == '/') c = '_';
    return stem;
}

class GameFixture : public ::testing::Test {
protected:
    std::string prefs;
    std::unique_ptr<app::Session> session;
    bool withBot = false;  // the autopilot plays

    void SetUp() override {
        prefs = (std::filesystem::temp_directory_path() / (TestFileStem("throng") + ".json")).string();
        std::filesystem::remove(prefs);
        Log::Clear();
    }
    void TearDown() override {
        session.reset();
        std::filesystem::remove(prefs);
    }

    // Starts the game; with a stored level, the save file holds it first.
    void Start(const char* storedPrefs = nullptr, const std::string& scene = "scenes/main",
               const std::string& content = THRONG_SOURCE_DIR "/content") {
        if (storedPrefs) std::ofstream(prefs) << storedPrefs;
        app::Options options;
        options.command = app::Options::Command::Sim;
        options.content = content;
        options.prefs = prefs;
        options.scene = scene;
        options.logToTerminal = false;
        options.bot = withBot;
        session = std::make_unique<app::Session>(options);
        std::vector<std::string> errors;
        bool started = session->Start(errors);
        for (auto& e : errors) ADD_FAILURE() << e;
        // Stops the whole test, not only this helper: a test that went on
        // would read a scene that does not exist.
        if (!started) throw std::runtime_error("the game did not start");
        session->RunFor(1.0 / 60);
    }

    Scene& S() { return session->GetScene(); }
    game::LevelManager& Levels() { return *game::LevelManager::instance; }
    game::GameManager& Game() { return *game::GameManager::instance; }
    game::PlayerDisplay& Leader() { return *Levels().player->GetComponent<game::PlayerDisplay>(); }
    SceneObject* Find(const std::string& pathOrName) { return S().Find(pathOrName); }
    void Run(double seconds) { session->RunFor(seconds); }
    void Press(const std::string& button) { session->Press(button); }
};

}  // namespace gametest
