/*
 * Runs a session to its end, in one of two ways chosen at build time. The native build blocks
 * until the session is over and returns its exit code. The browser build must hand control back to
 * the page, so it parks the session in a global, registers a frame callback and returns. The page
 * can then follow the game through an exported function that reports its state as JSON.
 */
#include "app/MainLoop.h"

#ifndef __EMSCRIPTEN__

namespace app {

int RunSession(std::unique_ptr<Session> session, bool headless) {
    return headless ? session->RunHeadless() : session->RunWindowed();
}

}  // namespace app

#else

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/services/PrefsStore.h"

namespace app {
namespace {

// Global because the callback goes on using the session after RunSession has returned. It is not
// cleared at the end, so the state can still be read then.
std::unique_ptr<Session> running;
int exitCode = -1;      // -1 while the session runs
double frameMs = 0;     // the frame function's own time, smoothed over about a second

// Checks for the end before drawing a frame, so End runs once, its code is stored and the callback
// is cancelled.
void BrowserFrame() {
    if (running->Over()) {
        exitCode = running->End();
        emscripten_cancel_main_loop();
        return;
    }
    double start = emscripten_get_now();
    running->Frame();
    constexpr double kSmoothing = 1.0 / 60;
    // Moves a sixtieth of the way to the newest value: from 4 ms, a frame of 10 ms gives 4.1.
    frameMs += (emscripten_get_now() - start - frameMs) * kSmoothing;
}

}  // namespace

int RunSession(std::unique_ptr<Session> session, bool headless) {
    running = std::move(session);
    if (headless) return exitCode = running->RunHeadless();
    if (!running->OpenWindow()) return exitCode = 1;
    // A rate of 0 lets the browser's animation frames set the pace, and false makes the call
    // return. The 0 returned below therefore means "started"; the real code arrives later in
    // exitCode.
    emscripten_set_main_loop(BrowserFrame, 0, false);
    return 0;
}

}  // namespace app

// For the page and its tests: the game's state as a JSON object.
extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_state() {
    // Static, so the returned pointer stays valid after the call, until the next call overwrites
    // the text.
    static std::string out;
    if (!app::running) return "{}";
    platform::Scene& scene = app::running->GetScene();
    const game::RunTracker& tracker = app::running->Tracker();
    auto* levels = game::LevelManager::instance.Get();
    bool hasLeader = levels && levels->player;
    double leaderX = hasLeader ? levels->player->transform.LocalPosition().x : 0;
    bool gameRunning = game::GameManager::instance && game::GameManager::instance->isGameRunning;
    std::string last = tracker.Finished().empty() ? "" : tracker.Finished().back().result;
    // May be null, in which case the screen is reported as 0 by 0 with a pixel ratio of 1.
    const platform::Window* window = app::running->GetWindow();
    char buffer[640];
    std::snprintf(buffer, sizeof buffer,
                  "{\"time\": %.4f, \"frames\": %lld, \"gameRunning\": %s, \"runsFinished\": %zu, "
                  "\"lastResult\": \"%s\", \"savedLevel\": %d, \"hasLeader\": %s, \"leaderX\": %.4f, "
                  "\"screen\": [%d, %d], \"pixelRatio\": %.3f, \"frameMs\": %.3f, \"exitCode\": %d}",
                  scene.Time(), scene.FrameCount(), gameRunning ? "true" : "false", tracker.Finished().size(),
                  last.c_str(), platform::PrefsStore::GetInt("Level"), hasLeader ? "true" : "false", leaderX,
                  window ? window->Width() : 0, window ? window->Height() : 0, window ? window->PixelRatio() : 1.0f,
                  app::frameMs, app::exitCode);
    out = buffer;
    return out.c_str();
}

#endif
