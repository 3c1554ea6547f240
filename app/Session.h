#pragma once
// One run of the game: the engine set up from the options, the main scene
// loaded from content, and the frame loop, headless (sim) or in a window
// (play). Input comes from a script, the autopilot or the window, and can be
// recorded; dumps, screenshots and the run report come out.
//
// Every loop (headless, the native window, the browser's frame callback)
// runs the same frame, Frame():
//   1. input: this frame's input is sampled (window, script or autopilot),
//      recorded, and delivered: the overlay takes its pointer first
//   2-6. the scene's frame (starts, fixed steps, frame, late frame,
//      destruction)
//   7. render (windowed), after-frame work (run tracking, dumps,
//      screenshots), present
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
    // After a Start that failed: the --report file says so, with the errors.
    void ReportRefused(const std::vector<std::string>& errors) const;
    // Headless frames until the runs end or --max-seconds. Returns the exit code.
    int RunHeadless();
    // Frames in a window until it closes. Returns the exit code.
    int RunWindowed();

    // Opens the window (and its renderer) for a windowed run; false when it
    // cannot be had, with the reason printed.
    bool OpenWindow();
    // One frame with input sampled from the window, script or autopilot,
    // at the frame time of the mode (fixed headless, the clock in a window).
    void Frame();
    // One frame of `seconds` with this input: the one frame every loop runs.
    void Frame(double seconds, const platform::InputFrame& input);
    // Whether the loop should stop: the runs asked for are done, the time
    // bound is reached, or the window is closing.
    bool Over() const;
    // Writes the report and the recording; returns the exit code.
    int End();

    // One headless frame with this input (tests drive the game with these).
    void StepFrame(const platform::InputFrame& input);
    void RunFor(double seconds);
    void Press(const std::string& button);
    // The window (or page) went out of or came back into the player's view.
    void FocusChanged(bool focused);
    // Seconds of frames run, paused ones included: input scripts, dumps,
    // screenshots and the time bound follow it. Equals the scene's clock
    // until the game is first paused.
    double Clock() const { return clock_; }

    platform::Scene& GetScene() { return *scene_; }
    const platform::Window* GetWindow() const { return window_.get(); }
    const game::RunTracker& Tracker() const { return *tracker_; }

private:
    bool StartAudio(std::vector<std::string>& errors);
    platform::InputFrame NextInput(double frameTime);
    double NextFrameSeconds();
    void SampleWindow();
    void DeliverInput(const platform::InputFrame& frame);
    bool WindowedRunOver() const;
    void RecordInput(double at, const platform::InputFrame& input);
    void AfterFrame();
    bool RunsDone() const;
    bool Finish();
    bool ReportsAList() const;
    void MarkNotStarted(std::vector<game::RunSummary>& runs) const;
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
    double lastClock_ = 0;
    double clock_ = 0;
    bool hadFocus_ = false;
    bool focused_ = false;
    size_t nextDump_ = 0;
    size_t nextShot_ = 0;
    bool windowed_ = false;
    int exitCode_ = 0;
};

// Where the player's progress lives when --prefs is not given.
std::string DefaultPrefsPath();

}  // namespace app
