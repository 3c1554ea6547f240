#pragma once
// An autopilot that plays as a sensible player would: taps play, steers the
// leader towards the idle groups ahead and through the gates, calls weapons
// when their buttons light up, and on the finish screen presses next (or
// retry after a fail). It speaks only through input: drags in pixels and
// clicks on overlay buttons by name.
#include <vector>

#include "platform/input/Input.h"
#include "platform/core/Scene.h"

namespace platform {
class BoxCollider;
}

namespace game {

using namespace platform;
class CrowdDisplay;
class GateDisplay;
class LizzardDisplay;
class TrapDisplay;

class Autopilot {
public:
    // Read from content/bot/settings.json by the session; these are the fallbacks.
    struct Settings {
        double thinkDelay = 0.6;        // seconds it looks at a new screen before pressing
        float lookAhead = 45.0f;        // units along the track it looks for groups and gates
        float maxPixelsPerFrame = 60;   // drag speed of its finger
        Vec2 fingerHome{270, 760};      // where it puts its finger down
        float fingerMargin = 40;        // pixels from the screen's sides where it lifts and re-centres
        double callEvery = 1.5;         // seconds between weapon calls
        bool callWeapons = true;        // false: never calls a weapon (a handicapped player)
        float threatDistance = 18.0f;   // calls once an enemy is this near the leader
        int keepInCrowd = 3;            // members a call must leave around the leader
        float avoidAhead = 22.0f;       // units ahead within which it steers around hazards and trap pads
        float avoidBehind = 6.0f;       // units behind the leader it still keeps clear, for the crowd
        float avoidMargin = 1.3f;       // sideways room it leaves beside a hazard for the crowd
        bool steerToGroups = true;      // false: a handicapped player who only aims at gates
        bool steers = true;             // false: never drags (with no calls either, a player who loses)
    };

    Autopilot() = default;
    explicit Autopilot(Settings settings) : settings_(settings) {}

    // The input of the frame about to run at sim time `time`.
    const InputFrame& FrameAt(double time);

private:
    void PressWhenReady(const char* button, double time);
    void Steer();
    bool LeaderBusy() const;
    float NearestEnemy(bool behindOnly) const;
    void CallWeapon(double time);
    float TargetOffset();
    void GatherTargets(Scene& scene);
    float AvoidHazards(float target, float clamp, const SceneObject& rider) const;

    // An object with a crowd group or a gate on it, in scene order.
    struct Target {
        Ref<SceneObject> object;
        Ref<CrowdDisplay> group;
        Ref<GateDisplay> gate;
    };

    Settings settings_;
    // Groups and gates come with a level's copy: gathered once per level
    // rather than found by scanning the scene every frame.
    std::vector<Target> targets_;
    // Volumes to keep the leader and its crowd out of: hazards, the
    // pressure pads of traps not yet sprung and the landing marks of living
    // lizards.
    struct Hazard {
        Ref<SceneObject> object;
        Ref<BoxCollider> box;
        Ref<TrapDisplay> trap;
        Ref<LizzardDisplay> lizard;  // the object is this lizard's landing mark
    };
    std::vector<Hazard> hazards_;
    Ref<SceneObject> targetsLevel_;
    bool targetsGathered_ = false;
    InputFrame frame_;
    bool fingerDown_ = false;
    Vec2 finger_{0, 0};
    double screenSince_ = -1;
    double lastCall_ = -1e9;
    int screen_ = -1;
};

}  // namespace game
