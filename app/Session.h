#pragma once
// One run of the game: the engine set up from the options, the main scene
// loaded from content, and the frame loop, headless (sim) or in a window
// (play). Input comes from a script, the autopilot or the window, and can be
// recorded; dumps, screenshots and the run report come out.
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "game/bot/Autopilot.h"
#include "game/flow/RunTracker.h"
#include "platform/content/ContentLibrary.h"
#include "platform/input/InputScript.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace app {

class Session {
public:
    explicit Session(Options options);
    ~Session();

    // Loads everything; false with the lines to print (content faults,
    // unreadable files) in `errors`.
    bool Start(std::vector<std::string>& errors);
    // Headless frames until the runs end or --max-seconds. Returns the exit code.
    int RunHeadless();
    // Frames in a window until it closes. Returns the exit code.
    int RunWindowed();

    // One headless frame with this input (tests drive the game with these).
    void StepFrame(const platform::InputFrame& input);
    void RunFor(double seconds);
    void Press(const std::string& button);

    platform::Scene& GetScene() { return *scene_; }
    const game::RunTracker& Tracker() const { return *tracker_; }

private:
    bool StartAudio(std::vector<std::string>& errors);
    platform::InputFrame NextInput(double frameTime);
    void Deliver(const platform::InputFrame& frame);
    bool WindowedRunOver() const;
    void RecordInput(double at, const platform::InputFrame& input);
    void AfterFrame();
    bool RunsDone() const;
    bool Finish();
    bool EnsureRenderer();
    void Render();

    Options options_;
    std::unique_ptr<platform::Scene> scene_;
    std::unique_ptr<platform::ContentLibrary> library_;
    std::unique_ptr<game::RunTracker> tracker_;
    std::unique_ptr<platform::ScriptPlayer> script_;
    std::unique_ptr<game::Autopilot> bot_;
    platform::InputRecorder recorder_;
    platform::InputFrame liveFrame_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::Renderer> renderer_;
    size_t nextDump_ = 0;
    size_t nextShot_ = 0;
    bool windowed_ = false;
    int exitCode_ = 0;
};

// Where the player's progress lives when --prefs is not given.
std::string DefaultPrefsPath();

}  // namespace app
