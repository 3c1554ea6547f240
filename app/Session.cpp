#include "app/Session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/BotSettings.h"
#include "app/Modules.h"
#include "app/RunReport.h"
#include "platform/content/CheckContent.h"
#include "platform/content/SceneDump.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/services/Analytics.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/DeviceSettings.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiSystem.h"

namespace app {

using namespace platform;
namespace fs = std::filesystem;

namespace {
// A sim that nothing ends stops here (seconds per run).
constexpr double kDefaultSecondsPerRun = 600;
}  // namespace

std::string DefaultPrefsPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : ".") / ".local" / "share";
    return (base / "throng" / "prefs.json").string();
}

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() {
    // The scene goes before the GL context its renderer drew with.
    tracker_.reset();
    scene_.reset();
    library_.reset();
    renderer_.reset();
    window_.reset();
}

bool Session::Start(std::vector<std::string>& errors) {
    RegisterEverything();
    Assets::SetRoot(options_.content);
    Random::Seed(options_.seed);
    Log::SetTerminal(options_.logToTerminal);

    std::string prefs = options_.prefs.empty() ? DefaultPrefsPath() : options_.prefs;
    std::error_code ec;
    if (options_.prefs.empty()) fs::create_directories(fs::path(prefs).parent_path(), ec);
    std::string why;
    if (!PrefsStore::Open(prefs, &why)) {
        errors.push_back(why);
        return false;
    }
    Analytics::Clear();
    Analytics::SetLogFile(options_.analytics);

    if (!options_.input.empty()) {
        std::string text, why;
        if (!InputScript::ReadFile(options_.input, text, why)) {
            errors.push_back(why);
            return false;
        }
        std::vector<std::string> scriptErrors;
        InputScript script = InputScript::Parse(text, scriptErrors);
        for (auto& e : scriptErrors) errors.push_back(options_.input + ": " + e);
        if (!scriptErrors.empty()) return false;
        script_ = std::make_unique<ScriptPlayer>(std::move(script));
    }
    if (options_.bot) {
        game::Autopilot::Settings settings;
        std::vector<ContentFault> faults;
        if (!LoadBotSettings(kBotSettingsFile, settings, faults)) {
            for (const ContentFault& f : faults) errors.push_back(f.Line());
            return false;
        }
        bot_ = std::make_unique<game::Autopilot>(settings);
    }

    // The game plays only content that `throng check` passes, and refuses the
    // rest in check's own words: a fault in a file the first scene does not
    // load yet would otherwise surface mid-game.
    for (const ContentFault& f : CheckContent(options_.content, {})) errors.push_back(f.Line());
    if (!errors.empty()) return false;

    scene_ = std::make_unique<Scene>();
    scene_->MakeCurrent();
    library_ = std::make_unique<ContentLibrary>();
    SceneObject* root = library_->Instantiate(options_.scene, *scene_);
    if (!root) {
        for (const ContentFault& f : library_->Faults()) errors.push_back(f.Line());
        if (errors.empty()) errors.push_back(options_.scene + ": cannot be loaded");
        return false;
    }
    tracker_ = std::make_unique<game::RunTracker>(*scene_);
    return true;
}

InputFrame Session::NextInput(double frameTime) {
    if (script_) return script_->FrameAt(frameTime);
    if (bot_) return bot_->FrameAt(frameTime);
    return liveFrame_;
}

void Session::Deliver(const InputFrame& frame) {
    Input::SetFrame(frame);
    auto& ui = scene_->GetSystem<UiSystem>();
    Vec2 screen(static_cast<float>(options_.width), static_cast<float>(options_.height));
    if (window_) screen = Vec2(static_cast<float>(window_->Width()), static_cast<float>(window_->Height()));
    bool taken = ui.SetPointer(frame.pointerPressed, frame.pointerHeld, frame.pointerReleased, frame.pointerPosition,
                               screen);
    Input::SetPointerTaken(taken);
    for (const std::string& name : frame.buttons)
        if (!ui.ClickButtonByName(name)) Log::Warning("button " + name + " is not there to press");
}

void Session::AfterFrame() {
    tracker_->AfterFrame();
    double now = scene_->Time();
    while (nextDump_ < options_.dumps.size() && options_.dumps[nextDump_].time <= now + 1e-9) {
        std::string why;
        if (!WriteSceneDump(*scene_, options_.dumps[nextDump_].file, &why)) {
            std::cerr << "throng: " << why << "\n";
            exitCode_ = 1;
        }
        ++nextDump_;
    }
    while (nextShot_ < options_.screenshots.size() && options_.screenshots[nextShot_].time <= now + 1e-9) {
        std::string why;
        if (!EnsureRenderer()) {
            exitCode_ = 1;
        } else {
            if (!windowed_) Render();
            if (!renderer_->SaveScreenshot(options_.screenshots[nextShot_].file, &why)) {
                std::cerr << "throng: " << why << "\n";
                exitCode_ = 1;
            }
        }
        ++nextShot_;
    }
}

bool Session::RunsDone() const {
    if (script_ || !options_.bot) return !tracker_->Finished().empty();
    return static_cast<int>(tracker_->Finished().size()) >= options_.runs;
}

// A window plays until it is closed, unless a time bound or a number of bot
// runs was asked for (watching the autopilot, or taking screenshots).
bool Session::WindowedRunOver() const {
    if (options_.maxSeconds > 0 && scene_->Time() >= options_.maxSeconds) return true;
    return options_.bot && options_.runs > 1 && RunsDone();
}

bool Session::EnsureRenderer() {
    if (renderer_) return true;
    std::string why;
    if (!window_) {
        window_ = std::make_unique<Window>();
        WindowOptions w;
        w.width = options_.width;
        w.height = options_.height;
        w.visible = false;
        if (!window_->Open(w, &why)) {
            std::cerr << "throng: no offscreen rendering: " << why << "\n";
            window_.reset();
            return false;
        }
    }
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->Init(&why)) {
        std::cerr << "throng: no rendering: " << why << "\n";
        renderer_.reset();
        return false;
    }
    return true;
}

void Session::Render() {
    if (!renderer_ || !window_) return;
    renderer_->Render(*scene_, window_->Width(), window_->Height());
}

bool Session::Finish() {
    std::vector<game::RunSummary> runs = tracker_->Finished();
    if (tracker_->InRun() && !RunsDone()) runs.push_back(tracker_->TimedOut());
    if (!options_.report.empty()) {
        std::string why;
        if (!WriteRunReport(options_.report, runs, options_.bot && options_.runs > 1, &why)) {
            std::cerr << "throng: report not written: " << why << "\n";
            return false;
        }
    }
    if (!options_.record.empty()) {
        std::string why;
        if (!WriteFileAtomically(options_.record, recorder_.Script().ToText(), &why)) {
            std::cerr << "throng: recording not written: " << why << "\n";
            return false;
        }
    }
    return true;
}

// Input is kept only when a recording was asked for: a long session would
// otherwise hold every frame's input for nothing.
void Session::RecordInput(double at, const InputFrame& input) {
    if (!options_.record.empty()) recorder_.Record(at, input);
}

void Session::StepFrame(const InputFrame& input) {
    const double frameTime = scene_->Settings().frameTime;
    RecordInput(scene_->Time() + frameTime, input);
    scene_->BeginFrame(frameTime);
    Deliver(input);
    scene_->RunFrame();
    AfterFrame();
}

void Session::RunFor(double seconds) {
    double end = scene_->Time() + seconds - 1e-9;
    while (scene_->Time() < end) StepFrame(NextInput(scene_->Time() + scene_->Settings().frameTime));
}

void Session::Press(const std::string& button) {
    InputFrame frame;
    frame.buttons.push_back(button);
    StepFrame(frame);
}

int Session::RunHeadless() {
    double limit = options_.maxSeconds > 0 ? options_.maxSeconds : kDefaultSecondsPerRun * options_.runs;
    const double frameTime = scene_->Settings().frameTime;
    while (scene_->Time() + frameTime <= limit + 1e-9) {
        StepFrame(NextInput(scene_->Time() + frameTime));
        if (RunsDone()) break;
    }
    return Finish() ? exitCode_ : 1;
}

int Session::RunWindowed() {
    windowed_ = true;
    window_ = std::make_unique<Window>();
    WindowOptions w;
    w.width = options_.width;
    w.height = options_.height;
    w.vsync = DeviceSettings::TargetFrameRate() < DeviceSettings::kUncapped;
    w.keepScreenOn = DeviceSettings::SleepTimeout() == DeviceSettings::kNeverSleep;
    std::string why;
    if (!window_->Open(w, &why)) {
        std::cerr << "throng: cannot open a window: " << why << "\n";
        return 1;
    }
    if (!EnsureRenderer()) return 1;
    double last = Window::Now();
    while (!window_->CloseRequested() && !WindowedRunOver()) {
        window_->PollEvents();
        const PointerSample& p = window_->Pointer();
        liveFrame_ = InputFrame{};
        liveFrame_.pointerPressed = p.pressedThisFrame;
        liveFrame_.pointerHeld = p.held;
        liveFrame_.pointerReleased = p.releasedThisFrame;
        liveFrame_.pointerPosition = p.position;
        liveFrame_.keys = window_->KeysPressed();
        double now = Window::Now();
        double dt = std::clamp(now - last, 1e-4, 0.1);
        last = now;
        double frameAt = scene_->Time() + dt;
        InputFrame frame = NextInput(frameAt);
        RecordInput(frameAt, frame);
        scene_->BeginFrame(dt);
        Deliver(frame);
        scene_->RunFrame();
        Render();
        AfterFrame();
        window_->SwapBuffers();
        window_->SetVsync(DeviceSettings::TargetFrameRate() < DeviceSettings::kUncapped);
    }
    return Finish() ? exitCode_ : 1;
}

}  // namespace app
