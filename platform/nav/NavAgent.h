#pragma once
// An agent that walks its object over the walkable region towards a
// destination: it seeks the destination, slows down to arrive, keeps its
// distance from other agents and turns to face where it goes. The
// navigation system steps every active, enabled agent once a frame.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/nav/NavAgentState.h"

namespace platform {

class NavSystem;

class NavAgent : public Component {
    THRONG_COMPONENT(NavAgent)
public:
    void Fields(FieldVisitor& v) override {
        v("speed", settings_.speed, FieldRange::NonNegative());
        v("radius", settings_.radius, FieldRange::NonNegative());
        v("stoppingDistance", settings_.stoppingDistance, FieldRange::NonNegative());
        v("acceleration", settings_.acceleration, FieldRange::NonNegative());
        v("angularSpeed", settings_.angularSpeed, FieldRange::NonNegative());
        v("avoidancePriority", settings_.avoidancePriority);
        v("isStopped", settings_.isStopped);
        v("hasDestination", settings_.hasDestination);
        v("destination", settings_.destination);
    }

    void OnEnable() override;
    void OnDisable() override;

    // The fields, read and set. A setter hands the new value to the
    // navigation system at once, so the next step uses it.
    float Speed() const { return settings_.speed; }
    void SetSpeed(float speed) { Set(&NavAgentSettings::speed, speed); }
    float Radius() const { return settings_.radius; }
    void SetRadius(float radius) { Set(&NavAgentSettings::radius, radius); }
    float StoppingDistance() const { return settings_.stoppingDistance; }
    void SetStoppingDistance(float distance) { Set(&NavAgentSettings::stoppingDistance, distance); }
    float Acceleration() const { return settings_.acceleration; }
    void SetAcceleration(float acceleration) { Set(&NavAgentSettings::acceleration, acceleration); }
    float AngularSpeed() const { return settings_.angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { Set(&NavAgentSettings::angularSpeed, degreesPerSecond); }
    int AvoidancePriority() const { return settings_.avoidancePriority; }
    void SetAvoidancePriority(int priority) { Set(&NavAgentSettings::avoidancePriority, priority); }
    bool IsStopped() const { return settings_.isStopped; }
    void Stop() { Set(&NavAgentSettings::isStopped, true); }
    void Resume() { Set(&NavAgentSettings::isStopped, false); }

    // Asking again for (nearly) the point it has already arrived at keeps it
    // at rest, so a crowd re-aimed at a leader who stands still stays settled.
    void SetDestination(Vec3 target);
    Vec3 Destination() const { return settings_.destination; }
    bool HasDestination() const { return settings_.hasDestination; }
    void ClearDestination();
    // Puts the object at `position` (the nearest walkable point) at rest.
    void Warp(Vec3 position);

    Vec3 Velocity() const;
    // Straight-line distance over the ground to the point it heads for; 0
    // without a destination.
    float RemainingDistance() const;
    // At rest at its destination, or at rest against a neighbour that is.
    bool HasArrived() const;

private:
    friend class NavSystem;
    static constexpr uint32_t kNoSlot = static_cast<uint32_t>(-1);
    // The system's copy while the agent is stepped, its own otherwise.
    NavAgentState& State();
    const NavAgentState& State() const;
    void PublishSettings();
    template <class T>
    void Set(T NavAgentSettings::*field, T value) {
        settings_.*field = value;
        PublishSettings();
    }

    NavAgentSettings settings_;
    NavAgentState state_;          // kept here while the system does not step the agent
    NavSystem* system_ = nullptr;  // the system stepping it, if any
    uint32_t slot_ = kNoSlot;      // its place in the system's arrays
};

}  // namespace platform
