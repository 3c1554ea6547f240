#pragma once
// A navigation agent's values in two parts: what it is set to (its fields,
// changed only through the agent's setters) and what it keeps from one step
// to the next. While an agent is stepped, the navigation system holds both
// in flat arrays by the agent's slot, so a step reads no agent component.
#include <cstdint>

#include "platform/core/Math.h"

namespace platform {

struct NavAgentSettings {
    float speed = 3.5f;            // top speed, units per second
    float radius = 0.5f;           // body radius kept clear of other agents
    float stoppingDistance = 0;    // arrived once this close to the destination
    float acceleration = 8;        // units per second squared, speeding up and braking
    float angularSpeed = 360;      // turning, degrees per second
    int avoidancePriority = 50;    // lower is more important: it gives way to higher numbers
    bool isStopped = false;        // brakes to a halt, keeping its destination
    bool hasDestination = false;
    Vec3 destination{0, 0, 0};     // as asked; the agent heads for the nearest walkable point
};

struct NavAgentState {
    Vec2 velocity{0, 0};          // over the ground (x, z)
    Vec2 target{0, 0};            // destination moved onto the walkable region
    bool targetPending = false;   // target still to be worked out from the destination
    bool arrived = false;
    bool atEdge = false;          // held back at the road's edge in the last step
    float lastRemaining = 0;      // distance to target in the last step, for telling a stalled agent
    float stalledFor = 0;         // seconds pressed against arrived neighbours without getting nearer
    Vec3 arrivedFor{0, 0, 0};     // the destination it was at when it arrived
    // The walkable rectangles that last held the agent and its target.
    uint32_t placeHint = 0;
    uint32_t targetHint = 0;
    // The most it turns in a step, with its cosine and sine, as last worked out.
    float maxTurn = 0;
    float maxTurnCos = 1;
    float maxTurnSin = 0;
};

}  // namespace platform
