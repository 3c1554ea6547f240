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
#include "game/presentation/PauseMenu.h"
#include "platform/audio/Audio.h"
#include "platform/content/CheckContent.h"
#include "platform/content/SceneDump.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/render/ParticleEffect.h"
#include "platform/services/Analytics.h"
#include "platform/services/BrowserStorage.h"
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
#ifdef __EMSCRIPTEN__
    return std::string(BrowserStorage::Folder()) + "/prefs.json";
#else
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : ".") / ".local" / "share";
    return (base / "throng" / "prefs.json").string();
#endif
}

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() {
    // The scene goes before the GL context its renderer drew with.
    tracker_.reset();
    scene_.reset();
    Audio::Shutdown();
    library_.reset();
    renderer_.reset();
    window_.reset();
}

bool Session::Start(std::vector<std::string>& errors) {
    // Each dump and screenshot is taken at its own time, in whatever order
    // the command line gave them.
    auto byTime = [](const TimedFile& a, const TimedFile& b) { return a.time < b.time; };
    std::stable_sort(options_.dumps.begin(), options_.dumps.end(), byTime);
    std::stable_sort(options_.screenshots.begin(), options_.screenshots.end(), byTime);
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
    PrefsStore::SetFlush(BrowserStorage::Flush);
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
        if (!options_.botSteersToGroups) settings.steerToGroups = false;
        if (options_.botLoses) settings.steers = settings.callWeapons = false;
        if (!options_.botCallsWeapons) settings.callWeapons = false;
        bot_ = std::make_unique<game::Autopilot>(settings);
    }

    // The game plays only content that `throng check` passes, and refuses the
    // rest in check's own words: a fault in a file the first scene does not
    // load yet would otherwise surface mid-game.
    for (const ContentFault& f : CheckContent(options_.content, {})) errors.push_back(f.Line());
    if (!errors.empty()) return false;

    if (!StartAudio(errors)) return false;
    scene_ = std::make_unique<Scene>();
    scene_->MakeCurrent();
    library_ = std::make_unique<ContentLibrary>();
    SceneObject* root = library_->Instantiate(options_.scene, *scene_);
    if (!root) {
        for (const ContentFault& f : library_->Faults()) errors.push_back(f.Line());
        if (errors.empty()) errors.push_back(options_.scene + ": cannot be loaded");
        return false;
    }
    // Effect files are read now, with the templates the scene loaded, not
    // the first time an effect plays.
    ParticleEffect::PreloadAssets(*scene_);
    ParticleEffect::PreloadAssets(library_->Store());
    tracker_ = std::make_unique<game::RunTracker>(*scene_);
    return true;
}

// Sim mixes into nothing unless a WAV file is asked for; play uses the
// speakers. Content without a sound bank plays silent.
bool Session::StartAudio(std::vector<std::string>& errors) {
    AudioOutput output;
    if (!options_.audioOut.empty()) {
        output.kind = AudioOutput::Kind::WaveFile;
        output.waveFile = options_.audioOut;
    } else if (options_.command == Options::Command::Sim) {
        output.kind = AudioOutput::Kind::Silent;
    }
    if (!Assets::Resolve(SoundBank::kDefaultFile)) {
        Audio::Shutdown();
        return true;
    }
    std::vector<ContentFault> faults;
    if (Audio::Start(output, SoundBank::kDefaultFile, faults)) return true;
    for (const ContentFault& f : faults) errors.push_back(f.Line());
    return false;
}

InputFrame Session::NextInput(double frameTime) {
    if (script_) return script_->FrameAt(frameTime);
    if (bot_) return bot_->FrameAt(frameTime);
    return liveFrame_;
}

// Headless frames are of a fixed length; a window's follow the clock, kept
// between a tenth of a millisecond and a tenth of a second.
double Session::NextFrameSeconds() {
    if (!windowed_) return scene_->Settings().frameTime;
    double now = Window::Now();
    double seconds = std::clamp(now - lastClock_, 1e-4, 0.1);
    lastClock_ = now;
    return seconds;
}

void Session::SampleWindow() {
    if (!windowed_) return;
    window_->PollEvents();
    const PointerSample& p = window_->Pointer();
    liveFrame_ = InputFrame{};
    liveFrame_.pointerPressed = p.pressedThisFrame;
    liveFrame_.pointerHeld = p.held;
    liveFrame_.pointerReleased = p.releasedThisFrame;
    liveFrame_.pointerPosition = p.position;
    liveFrame_.keys = window_->KeysPressed();
    bool focused = window_->Focused();
    if (focused != focused_) FocusChanged(focused);
}

// Only a window that has had the focus pauses on losing it: a window
// manager that never gives it (a bare X server) must not pause the game.
void Session::FocusChanged(bool focused) {
    focused_ = focused;
    if (focused) {
        hadFocus_ = true;
        game::PauseMenu::FocusGained();
    } else if (hadFocus_ || !windowed_) {
        game::PauseMenu::FocusLost();
    }
}

void Session::DeliverInput(const InputFrame& frame) {
    Vec2 screen(static_cast<float>(options_.width), static_cast<float>(options_.height));
    float pixelRatio = 1;
    if (window_) {
        screen = Vec2(static_cast<float>(window_->Width()), static_cast<float>(window_->Height()));
        pixelRatio = window_->PixelRatio();
    }
    scene_->GetSystem<UiSystem>().DeliverInput(frame, screen, pixelRatio);
}

void Session::AfterFrame() {
    tracker_->AfterFrame();
    double now = clock_;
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
    if (options_.maxSeconds > 0 && clock_ >= options_.maxSeconds) return true;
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
        MarkNotStarted(runs);
        std::string why;
        if (!WriteRunReport(options_.report, runs, ReportsAList(), &why)) {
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

void Session::Frame() {
    SampleWindow();
    double seconds = NextFrameSeconds();
    Frame(seconds, NextInput(clock_ + seconds));
}

void Session::Frame(double seconds, const InputFrame& input) {
    RecordInput(clock_ + seconds, input);
    clock_ += std::min(seconds, scene_->Settings().fixedStep * scene_->Settings().maxFixedSteps);
    // Paused for the whole frame or not at all: a click that pauses or
    // resumes takes effect from the next frame on.
    const bool paused = scene_->Paused();
    Audio::SetPaused(paused);
    if (!paused) scene_->BeginFrame(seconds);
    DeliverInput(input);
    if (!paused) {
        scene_->RunFrame();
        Audio::Update(seconds);
    }
    if (windowed_) Render();
    AfterFrame();
    if (windowed_) {
        window_->SwapBuffers();
        window_->SetVsync(DeviceSettings::TargetFrameRate() < DeviceSettings::kUncapped);
    }
}

bool Session::Over() const {
    if (windowed_) return window_->CloseRequested() || WindowedRunOver();
    if (RunsDone()) return true;
    double limit = options_.maxSeconds > 0 ? options_.maxSeconds : kDefaultSecondsPerRun * options_.runs;
    return clock_ + scene_->Settings().frameTime > limit + 1e-9;
}

// A run that was never started (nobody tapped play, or no level came) is
// reported as such rather than as a run that ran out of time.
void Session::MarkNotStarted(std::vector<game::RunSummary>& runs) const {
    std::ostringstream seconds;
    seconds << clock_;
    std::string why = "no run began in " + seconds.str() + " s";
    if (runs.empty()) {
        game::RunSummary none;
        none.result = "not started";
        none.why = why;
        runs.push_back(none);
        return;
    }
    game::RunSummary& last = runs.back();
    bool started = std::any_of(last.analytics.begin(), last.analytics.end(),
                               [](const AnalyticsEvent& e) { return e.name == "level_started"; });
    if (last.result == "timeout" && !started) {
        last.result = "not started";
        last.why = why;
    }
}

bool Session::ReportsAList() const { return options_.bot && options_.runs > 1; }

void Session::ReportRefused(const std::vector<std::string>& errors) const {
    if (options_.report.empty()) return;
    std::string why;
    for (const std::string& e : errors) why += (why.empty() ? "" : "\n") + e;
    std::string failed;
    if (!WriteFileAtomically(options_.report, NoRunReportJson("refused", why, ReportsAList()), &failed))
        std::cerr << "throng: report not written: " << failed << "\n";
}

int Session::End() { return Finish() ? exitCode_ : 1; }

void Session::StepFrame(const InputFrame& input) { Frame(scene_->Settings().frameTime, input); }

void Session::RunFor(double seconds) {
    double end = clock_ + seconds - 1e-9;
    while (clock_ < end) Frame();
}

void Session::Press(const std::string& button) {
    InputFrame frame;
    frame.buttons.push_back(button);
    StepFrame(frame);
}

int Session::RunHeadless() {
    while (!Over()) Frame();
    return End();
}

bool Session::OpenWindow() {
    window_ = std::make_unique<Window>();
    WindowOptions w;
    w.width = options_.width;
    w.height = options_.height;
    w.vsync = DeviceSettings::TargetFrameRate() < DeviceSettings::kUncapped;
    w.keepScreenOn = DeviceSettings::SleepTimeout() == DeviceSettings::kNeverSleep;
    std::string why;
    if (!window_->Open(w, &why)) {
        std::cerr << "throng: cannot open a window: " << why << "\n";
        window_.reset();
        return false;
    }
    if (!EnsureRenderer()) return false;
    windowed_ = true;
    lastClock_ = Window::Now();
    return true;
}

int Session::RunWindowed() {
    if (!OpenWindow()) return 1;
    while (!Over()) Frame();
    return End();
}

}  // namespace app
