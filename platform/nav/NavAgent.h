#pragma once
// An agent that walks its object over the walkable region towards a
// destination: it seeks the destination, slows down to arrive, keeps its
// distance from other agents and turns to face where it goes. The
// navigation system steps every active, enabled agent once a frame.
#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class NavAgent : public Component {
    THRONG_COMPONENT(NavAgent)
public:
    float speed = 3.5f;            // top speed, units per second
    float radius = 0.5f;           // body radius kept clear of other agents
    float stoppingDistance = 0;    // arrived once this close to the destination
    float acceleration = 8;        // units per second squared, speeding up and braking
    float angularSpeed = 360;      // turning, degrees per second
    int avoidancePriority = 50;    // lower is more important: it gives way to higher numbers
    bool isStopped = false;        // brakes to a halt, keeping its destination
    bool hasDestination = false;
    Vec3 destination{0, 0, 0};     // as asked; the agent heads for the nearest walkable point

    void Fields(FieldVisitor& v) override {
        v("speed", speed, FieldRange::NonNegative());
        v("radius", radius, FieldRange::NonNegative());
        v("stoppingDistance", stoppingDistance, FieldRange::NonNegative());
        v("acceleration", acceleration, FieldRange::NonNegative());
        v("angularSpeed", angularSpeed, FieldRange::NonNegative());
        v("avoidancePriority", avoidancePriority);
        v("isStopped", isStopped);
        v("hasDestination", hasDestination);
        v("destination", destination);
    }

    void OnEnable() override;
    void OnDisable() override;

    // Asking again for (nearly) the point it has already arrived at keeps it
    // at rest, so a crowd re-aimed at a leader who stands still stays settled.
    void SetDestination(Vec3 target);
    Vec3 Destination() const { return destination; }
    bool HasDestination() const { return hasDestination; }
    void ClearDestination();
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    // Puts the object at `position` (the nearest walkable point) at rest.
    void Warp(Vec3 position);

    Vec3 Velocity() const { return velocity_; }
    // Straight-line distance over the ground to the point it heads for; 0
    // without a destination.
    float RemainingDistance() const;
    // At rest at its destination, or at rest against a neighbour that is.
    bool HasArrived() const { return hasDestination && arrived_; }

private:
    friend class NavSystem;
    Vec3 velocity_{0, 0, 0};
    Vec2 target_{0, 0};          // destination moved onto the walkable region
    bool targetPending_ = false; // target_ still to be worked out from destination
    bool arrived_ = false;
    bool atEdge_ = false;        // held back at the road's edge in the last step
    float lastRemaining_ = 0;    // distance to target_ in the last step, for telling a stalled agent
    float stalledFor_ = 0;       // seconds pressed against arrived neighbours without getting nearer
    Vec3 arrivedFor_{0, 0, 0};   // the destination it was at when it arrived
    size_t systemIndex_ = static_cast<size_t>(-1);
    // The walkable rectangles that last held the agent and its target.
    uint32_t placeHint_ = 0;
    uint32_t targetHint_ = 0;
    // The most it turns in a step, with its cosine and sine, as last worked out.
    float maxTurn_ = 0;
    float maxTurnCos_ = 1;
    float maxTurnSin_ = 0;
};

}  // namespace platform
