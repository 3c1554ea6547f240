#pragma once
// Steps the navigation agents of a scene once a frame, after the frame hooks
// and tweens. Each step:
//   1. the walkable region is read from the active surfaces;
//   2. agents whose way is done, or who have come to rest against a
//      neighbour that is at the same destination, arrive and brake;
//   3. the others seek their destination, braking in time to stop on it;
//   4. agents that overlap are pushed apart (neighbours found through a
//      uniform grid), the more important one giving way less;
//   5. every agent is put back onto the nearest walkable point, at the
//      surface's height, and turned towards where it goes.
// Positions are read from the objects each step, so an agent whose object
// was moved by something else goes on from where it is now.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/nav/NavAgentState.h"
#include "platform/nav/NeighbourGrid.h"
#include "platform/nav/WalkableRegion.h"

namespace platform {

class NavAgent;
class Transform;
class NavSurface;
class Scene;

// What separation reads of an agent only for pairs that overlap.
struct SeparationMover {
    Vec2 velocity;
    int priority;
    uint8_t resting;
};

class NavSystem : public System {
public:
    explicit NavSystem(Scene&) {}
    ~NavSystem() override;
    int Order() const override { return order::Navigation; }
    void Frame(float dt) override { Step(dt); }

    // One navigation step of `dt` seconds.
    void Step(float dt);

    void AddAgent(NavAgent& agent);
    void RemoveAgent(NavAgent& agent);
    void AddSurface(NavSurface& surface);
    void RemoveSurface(NavSurface& surface);

    size_t AgentCount() const { return agents_.size(); }
    // A stepped agent's values, by the slot it holds.
    NavAgentSettings& SettingsAt(uint32_t slot) { return settings_[slot]; }
    NavAgentState& StateAt(uint32_t slot) { return states_[slot]; }
    const NavAgentState& StateAt(uint32_t slot) const { return states_[slot]; }
    // The region as of the last step (or the last RefreshRegion).
    const WalkableRegion& Region() const { return region_; }
    void RefreshRegion();
    // The walkable point nearest `position`, at the surface's height; the
    // point itself when there is no walkable surface.
    Vec3 NearestWalkable(Vec3 position);

private:
    [[gnu::always_inline]] inline void FetchAhead(size_t i) const;
    void ReadAgents();
    void ArriveAndSeek(float dt);
    void UpdateArrival(const NavAgentSettings& c, NavAgentState& s, size_t i, float dt);
    void Seek(const NavAgentSettings& c, const NavAgentState& s, size_t i, float dt);
    void Separate();
    void SortBodies();
    void SeparateFrom(uint32_t k);
    void SeparateUnsizedFrom(uint32_t k);
    uint32_t FirstToPush(uint32_t k, uint32_t from, uint32_t to) const;
    void PushApart(uint32_t k, uint32_t t);
    void WriteBackBodies();
    void WriteAgents(float dt);
    void BuildGrids();
    const NeighbourGrid& SizedGrid() const { return allSized_ ? grid_ : sizedGrid_; }
    bool SameGoal(uint32_t i, uint32_t j) const;

    // By slot: each stepped agent, its object's transform, its settings and
    // the state it keeps between steps. An agent leaving hands its state
    // back and the last slot's agent takes its place.
    std::vector<NavAgent*> agents_;
    std::vector<Transform*> transforms_;
    std::vector<NavAgentSettings> settings_;
    std::vector<NavAgentState> states_;
    std::vector<NavSurface*> surfaces_;
    WalkableRegion region_;
    NeighbourGrid grid_;
    // The agents with a radius: one without meets only these (two agents
    // without a radius neither push each other nor hold each other up), and
    // in a crowd of them standing on one spot it is spared the whole crowd.
    NeighbourGrid sizedGrid_;
    // Per agent, in the order of agents_, for the current step.
    std::vector<Vec2> positions_;
    std::vector<Vec2> moved_;       // where seek takes each agent, before it becomes positions_
    std::vector<float> heights_;
    std::vector<float> reach_;      // radius, or 0 if it is less
    std::vector<uint8_t> sized_;    // radius not 0
    // From Seek on: the ground velocity the agent takes (written back to it
    // by WriteAgents), whether it is at rest and its avoidance priority.
    std::vector<Vec2> velocities_;
    std::vector<uint8_t> resting_;
    std::vector<int> priorities_;

    // Arrivals: each agent's goal (its target on the region), its radius as
    // given, and whether it has arrived at that goal; whether any agent had
    // arrived when the step began.
    std::vector<Vec2> goals_;
    std::vector<float> radii_;
    std::vector<uint8_t> packed_;
    bool anyArrived_ = false;

    // Separation reads the agents laid out cell by cell, in the order of
    // grid_'s list: an agent's neighbours are a few runs of flat arrays,
    // tested four at a time, rather than numbers to look up one by one.
    // Each float array has a few places to spare past the last, so that four
    // can be read from any place.
    std::vector<float> bodyX_, bodyZ_, bodyReach_;  // by place in grid_'s list
    std::vector<uint32_t> bodyAgent_;               // the same places, no spares
    std::vector<SeparationMover> movers_;
    std::vector<uint32_t> sizedPlaces_;    // per entry of sizedGrid_'s list, its place in grid_'s
    bool allSized_ = true;          // then sizedGrid_ would be grid_ again, and is not built
    float cellSize_ = 1;
};

}  // namespace platform
