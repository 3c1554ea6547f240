/*
 * Turns frame-by-frame polling into one summary per run. AfterFrame notices a new currentLevel and
 * begins a run, samples the crowd, and reads the analytics events it has not seen yet; an end
 * event closes the summary into finished_. The counters in RunStats are static and shared between
 * runs, so the old run has to be closed before BeginRun resets them.
 */
#include "game/flow/RunTracker.h"

#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PlayerDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "platform/ui/UiText.h"

namespace game {

int RunTracker::CrowdSize(bool activeOnly) {
    LevelManager* levels = LevelManager::instance.Get();
    if (!levels || !levels->player) return 0;
    auto* leader = levels->player->GetComponent<PlayerDisplay>();
    return leader ? leader->LivingPersons(activeOnly) : 0;
}

void RunTracker::BeginRun() {
    inRun_ = true;
    current_ = RunSummary{};
    current_.level = LevelManager::instance->level;
    if (CanvasManager::instance && CanvasManager::instance->levelText)
        current_.levelLabel = CanvasManager::instance->levelText->text;
    startTime_ = scene_.Time();
    startFrame_ = scene_.FrameCount();
    RunStats::Reset();
    countPending_ = true;  // the old level goes at the end of this frame
}

bool RunTracker::AfterFrame() {
    LevelManager* levels = LevelManager::instance.Get();
    if (!levels) return false;
    // BeginRun is called further down, so the count waits for the following call, when the old
    // level's objects are gone.
    if (countPending_) {
        current_.liveObjects = scene_.ObjectCount();
        countPending_ = false;
    }
    bool ended = false;
    if (levels->currentLevel && !(levels->currentLevel == level_)) {
        level_ = levels->currentLevel;
        // The run the new level replaces keeps its last events; the ones
        // sent since (a tap in the very frame the level appeared) are the
        // new run's.
        ended = inRun_ && TakeEvents();
        // A replaced run that got no end event never reaches finished_; its summary is overwritten
        // here.
        BeginRun();
    }
    if (!inRun_) return ended;
    // Sampled before the events are read, so the closing frame still counts towards the maximum.
    current_.crowdMax = std::max(current_.crowdMax, CrowdSize());
    return TakeEvents() || ended;
}

bool RunTracker::TakeEvents() {
    const auto& events = Analytics::Events();
    bool ended = false;
    // If one call finds several end events, the last one sets the result.
    for (; analyticsSeen_ < events.size(); ++analyticsSeen_) {
        const AnalyticsEvent& e = events[analyticsSeen_];
        current_.analytics.push_back(e);
        if (e.name == "level_completed" || e.name == "level_failed") {
            current_.result = e.name == "level_completed" ? "complete" : "fail";
            ended = true;
        }
    }
    if (!ended) return false;
    finished_.push_back(Closed());
    inRun_ = false;
    return true;
}

RunSummary RunTracker::Closed() const {
    RunSummary out = current_;
    out.simSeconds = scene_.Time() - startTime_;
    out.frames = scene_.FrameCount() - startFrame_;
    out.crowdFinal = CrowdSize(false);  // the finish run hides the crowd in the gate
    out.gatesBroken = RunStats::gatesBroken;
    out.personsKilled = RunStats::personsKilled;
    out.enemiesKilled = RunStats::enemiesKilled;
    out.weaponsCalled = RunStats::weaponsCalled;
    return out;
}

// Works on a copy: the run stays open and finished_ is untouched.
RunSummary RunTracker::TimedOut() const {
    RunSummary out = Closed();
    out.result = "timeout";
    return out;
}

}  // namespace game
