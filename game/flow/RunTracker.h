#pragma once
// Follows runs from outside the game, frame by frame: a run begins when a
// level is spawned and ends with the level-completed or level-failed event.
// It gathers what the run report says of each run.
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/services/Analytics.h"

namespace game {

using namespace platform;

struct RunSummary {
    std::string result;  // "complete", "fail" or "timeout"; "not started" or "refused" when no run took place
    std::string why;     // with those two: what happened instead
    int level = 0;
    std::string levelLabel;
    double simSeconds = 0;
    long long frames = 0;
    std::vector<AnalyticsEvent> analytics;
    int crowdMax = 0;
    int crowdFinal = 0;
    int gatesBroken = 0;
    int personsKilled = 0;
    int enemiesKilled = 0;
    int weaponsCalled = 0;
    size_t liveObjects = 0;
};

class RunTracker {
public:
    explicit RunTracker(Scene& scene) : scene_(scene) {}

    // Call after every frame; true when a run ended in it.
    bool AfterFrame();
    // The run under way, ended as a time-out.
    RunSummary TimedOut() const;
    const std::vector<RunSummary>& Finished() const { return finished_; }
    bool InRun() const { return inRun_; }

    // Living persons of the leader's crowd; with activeOnly, only those in view.
    static int CrowdSize(bool activeOnly = true);

private:
    void BeginRun();
    // Adds the analytics events sent since the last call to the run under
    // way; true (with the run closed) when one of them ended it.
    bool TakeEvents();
    // The run under way with its closing figures: time, frames, crowd, counts.
    RunSummary Closed() const;
    Scene& scene_;
    Ref<SceneObject> level_;
    RunSummary current_;
    bool inRun_ = false;
    bool countPending_ = false;
    double startTime_ = 0;
    long long startFrame_ = 0;
    size_t analyticsSeen_ = 0;
    std::vector<RunSummary> finished_;
};

}  // namespace game
