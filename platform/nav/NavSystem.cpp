#include "platform/nav/NavSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Lanes.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavSurface.h"

namespace platform {

namespace {

// Numerical tolerances of the steering, not tuning values.
constexpr float kArrivalSlack = 1e-3f;      // units of room on "at the stopping distance"
constexpr float kContactSlack = 0.1f;       // share of a pair's radii that still counts as touching
constexpr float kStalledShare = 0.25f;      // share of top speed below which a pressed agent is stalled
constexpr float kStraightAhead = 0.95f;     // cosine: a neighbour this square in the way blocks on its own
constexpr float kOverlapTolerance = 1e-4f;  // smaller overlaps are left alone, so a settled crowd rests
constexpr float kRestSpeed = 1e-3f;         // slower than this an agent keeps its facing
constexpr float kFacingSlack = 1e-5f;       // radians (as a sine) off its heading that need no turn
constexpr float kMinCellSize = 0.05f;
constexpr float kPi = 3.14159265358979f;

Vec2 Ground(Vec3 v) { return Vec2(v.x, v.z); }

float YawOf(Quat rotation) {
    Vec3 forward = rotation * Vec3(0, 0, 1);
    return std::atan2(forward.x, forward.z);
}

// The turn about y that faces +z along `direction` (unit, in x, z). Of the
// two equal forms of the half angle, the one that keeps its precision is used:
// (1 + cos, sin) near straight ahead, (sin, 1 - cos) near straight back.
Quat FacingAlong(Vec2 direction) {
    float w = direction.y >= 0 ? 1 + direction.y : direction.x;
    float y = direction.y >= 0 ? direction.x : 1 - direction.y;
    if (w < 0) {
        w = -w;
        y = -y;
    }
    return glm::normalize(Quat(w, 0, y, 0));
}

// Turns `rotation` about y towards `heading` (not zero) by at most `maxTurn`
// radians, given with its cosine and sine; false when it already faces that
// way. Directions are compared by their sine and cosine, so no angle is ever
// worked out.
bool TurnTowards(Quat rotation, Vec2 heading, float maxTurn, float maxCos, float maxSin, Quat& turned) {
    Vec3 forward3 = rotation * Vec3(0, 0, 1);
    Vec2 forward = Ground(forward3);
    float forwardLength = glm::length(forward);
    // Facing straight up or down has no yaw: it is turned from +z.
    forward = forwardLength > 1e-6f ? forward / forwardLength : Vec2(0, 1);
    Vec2 want = heading / glm::length(heading);
    float sine = want.x * forward.y - want.y * forward.x;  // of the turn from forward to want
    float cosine = want.x * forward.x + want.y * forward.y;
    if (cosine > 0 && std::abs(sine) < kFacingSlack) return false;
    if (maxTurn >= kPi || cosine >= maxCos) {
        turned = FacingAlong(want);
        return true;
    }
    float c = maxCos, s = sine > 0 ? maxSin : -maxSin;
    turned = FacingAlong(Vec2(forward.x * c + forward.y * s, forward.y * c - forward.x * s));
    return true;
}

// Two agents on the very same spot still need a way apart; this one is fixed
// per pair, so repeated runs push the same way.
Vec2 StackedDirection(size_t i, size_t j) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(j) * 40503u;
    float angle = static_cast<float>(h & 0xffffu) / 65536.0f * 2 * kPi;
    return Vec2(std::cos(angle), std::sin(angle));
}

bool AtRest(const NavAgentSettings& c, const NavAgentState& s) { return !c.hasDestination || s.arrived; }

// The share of a pair's overlap that `a` takes: an agent on the move gives way
// to one at rest, then the less important (higher number) to the more
// important, and equals split it. Worked out in whole halves without a
// branch: which way round the pairs of a crowd meet is no pattern a branch
// predictor learns.
float ShareOf(bool aRests, int aPriority, bool bRests, int bPriority) {
    const int restsDiffer = aRests != bRests;
    const int byRest = aRests ? 0 : 2;
    const int byPriority = 1 + (aPriority > bPriority) - (aPriority < bPriority);
    return 0.5f * static_cast<float>(restsDiffer * byRest + (1 - restsDiffer) * byPriority);
}

// A float's bits and back (memcpy: the web build's library has no bit_cast).
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// `pick ? a : b` by bits, so that the compiler keeps it a select.
float Select(bool pick, float a, float b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(pick);
    return FloatOf((BitsOf(a) & mask) | (BitsOf(b) & ~mask));
}

// Drops the part of a ground `velocity` that runs against `normal` (a unit
// vector).
Vec2 WithoutPushInto(Vec2 velocity, Vec2 normal) {
    float along = velocity.x * normal.x + velocity.y * normal.y;
    Vec2 cut = velocity - normal * along;
    bool into = along < 0;
    return Vec2(Select(into, cut.x, velocity.x), Select(into, cut.y, velocity.y));
}

}  // namespace

NavSystem::~NavSystem() {
    // Agents still listed keep their state and read it from themselves again.
    while (!agents_.empty()) RemoveAgent(*agents_.back());
}

void NavSystem::AddAgent(NavAgent& agent) {
    if (agent.system_) return;
    agent.system_ = this;
    agent.slot_ = static_cast<uint32_t>(agents_.size());
    agents_.push_back(&agent);
    transforms_.push_back(&agent.Owner().transform);
    settings_.push_back(agent.settings_);
    states_.push_back(agent.state_);
}

void NavSystem::RemoveAgent(NavAgent& agent) {
    if (agent.system_ != this) return;
    const uint32_t i = agent.slot_;
    agent.state_ = states_[i];
    NavAgent* last = agents_.back();
    agents_[i] = last;
    transforms_[i] = transforms_.back();
    settings_[i] = settings_.back();
    states_[i] = states_.back();
    last->slot_ = i;
    agents_.pop_back();
    transforms_.pop_back();
    settings_.pop_back();
    states_.pop_back();
    agent.system_ = nullptr;
    agent.slot_ = NavAgent::kNoSlot;
}

void NavSystem::AddSurface(NavSurface& surface) {
    if (std::find(surfaces_.begin(), surfaces_.end(), &surface) == surfaces_.end()) surfaces_.push_back(&surface);
}

void NavSystem::RemoveSurface(NavSurface& surface) {
    auto it = std::find(surfaces_.begin(), surfaces_.end(), &surface);
    if (it != surfaces_.end()) surfaces_.erase(it);
}

void NavSystem::RefreshRegion() {
    region_.Clear();
    for (NavSurface* surface : surfaces_) {
        const Transform& t = surface->Owner().transform;
        Vec3 center = t.TransformPoint(surface->center);
        Vec3 scale = glm::abs(t.LossyScale());
        Vec3 size = glm::abs(surface->size) * scale;
        region_.AddBox(Ground(center), YawOf(t.Rotation()), Vec2(size.x, size.z) * 0.5f, center.y + size.y * 0.5f);
    }
}

Vec3 NavSystem::NearestWalkable(Vec3 position) {
    RefreshRegion();
    WalkableRegion::Point p = region_.Nearest(Ground(position), position.y);
    return Vec3(p.xz.x, p.height, p.xz.y);
}

void NavSystem::Step(float dt) {
    if (!(dt > 0)) return;
    RefreshRegion();
    if (agents_.empty()) return;
    ReadAgents();
    ArriveAndSeek(dt);
    Separate();
    WriteAgents(dt);
}

// The agents' objects lie scattered in memory, and a step walks them in
// order: the transform eight places on is asked for ahead, so its load
// overlaps the work on this one. (The agents' own values are in flat arrays.)
void NavSystem::FetchAhead(size_t i) const {
    constexpr size_t kAhead = 8;
    if (i + kAhead >= transforms_.size()) return;
    const char* transform = reinterpret_cast<const char*>(transforms_[i + kAhead]);
    __builtin_prefetch(transform);
    __builtin_prefetch(transform + sizeof(Transform) - 1);
}

void NavSystem::ReadAgents() {
    size_t n = agents_.size();
    positions_.resize(n);
    heights_.resize(n);
    reach_.resize(n);
    sized_.resize(n);
    // What arrivals ask of a neighbour, in small arrays of their own (the
    // neighbours are looked up out of order): only packed_ changes in that
    // pass (as agents arrive).
    goals_.resize(n);
    radii_.resize(n);
    packed_.resize(n);
    float maxRadius = 0;
    // Kept in locals: stores to members in the loop would be made every turn.
    bool allSized = true, anyArrived = false;
    for (size_t i = 0; i < n; ++i) {
        FetchAhead(i);
        const NavAgentSettings& c = settings_[i];
        NavAgentState& s = states_[i];
        Vec3 p = transforms_[i]->Position();
        positions_[i] = Ground(p);
        heights_[i] = p.y;
        reach_[i] = std::max(c.radius, 0.0f);
        sized_[i] = c.radius != 0;
        allSized = allSized && sized_[i];
        maxRadius = std::max(maxRadius, c.radius);
        if (s.targetPending) {
            Vec2 target = region_.Nearest(Ground(c.destination), c.destination.y, s.targetHint).xz;
            // A goal that moved is a fresh start; the same goal asked again is not.
            if (glm::length(target - s.target) > c.radius) {
                s.lastRemaining = INFINITY;
                s.stalledFor = 0;
            }
            s.target = target;
            s.targetPending = false;
        }
        goals_[i] = s.target;
        radii_[i] = c.radius;
        packed_[i] = s.arrived && c.hasDestination;
        anyArrived = anyArrived || s.arrived;
    }
    allSized_ = allSized;
    anyArrived_ = anyArrived;
    // A cell spans the widest touching pair, so touching agents are always
    // in neighbouring cells.
    cellSize_ = std::max(2 * maxRadius * (1 + kContactSlack), kMinCellSize);
}

void NavSystem::BuildGrids() {
    grid_.Build(positions_, cellSize_);
    if (!allSized_) sizedGrid_.BuildPart(grid_, sized_);
}

bool NavSystem::SameGoal(uint32_t i, uint32_t j) const {
    return glm::length(goals_[i] - goals_[j]) <= std::max(radii_[i], radii_[j]);
}

// Each agent in one pass: first whether it arrives, then its seek. The
// places it moves to go to a second array, so that the agents after it in
// the pass are measured against where their neighbours stood at the start.
void NavSystem::ArriveAndSeek(float dt) {
    // Most steps of a chase have nobody arrived: then there is no pack to look for.
    if (anyArrived_) BuildGrids();
    const size_t n = agents_.size();
    moved_.resize(n);
    velocities_.resize(n);
    resting_.resize(n);
    priorities_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        NavAgentState& s = states_[i];
        UpdateArrival(settings_[i], s, i, dt);
        Seek(settings_[i], s, i, dt);
    }
    positions_.swap(moved_);
}

// An agent arrives when it is within its stopping distance, or when it has
// come to rest against the crowd already there: two arrived neighbours ahead
// of it (or one and the road's edge), one straight in its way, or it has
// pressed against them a while without getting nearer. A crowd sent
// to one point packs around it instead of crushing towards it, and an agent
// that only grazes the pack slides on along it into the gaps.
void NavSystem::UpdateArrival(const NavAgentSettings& c, NavAgentState& s, size_t i, float dt) {
    if (!c.hasDestination) {
        s.arrived = false;
        return;
    }
    if (s.arrived) return;
    Vec2 ahead = s.target - positions_[i];
    float remaining = glm::length(ahead);
    bool arrives = remaining <= std::max(c.stoppingDistance, 0.0f) + kArrivalSlack;
    int supports = 0;  // arrived neighbours ahead that it touches
    if (!arrives && anyArrived_) {
        // Without a radius it reaches no neighbour that has none either.
        const NeighbourGrid& near = c.radius == 0 ? SizedGrid() : grid_;
        near.ForEachNear(positions_[i], [&](uint32_t j) {
            if (arrives || j == i) return;
            if (!packed_[j] || !SameGoal(i, j)) return;
            float reach = (radii_[i] + radii_[j]) * (1 + kContactSlack);
            Vec2 toNeighbour = positions_[j] - positions_[i];
            float distance2 = glm::dot(toNeighbour, toNeighbour);
            if (distance2 > reach * reach || distance2 == 0) return;
            if (glm::length(goals_[j] - positions_[j]) >= remaining) return;
            float cosine = glm::dot(toNeighbour, ahead) / (std::sqrt(distance2) * remaining);
            if (cosine <= 0) return;
            ++supports;
            arrives = supports + (s.atEdge ? 1 : 0) >= 2 || cosine >= kStraightAhead;
        });
    }
    // Pressed against the pack and getting no nearer for as long as it
    // takes to brake from top speed: as near as it gets.
    float topSpeed = std::max(c.speed, 0.0f);
    bool stalled = supports > 0 && s.lastRemaining - remaining < kStalledShare * topSpeed * dt;
    s.stalledFor = stalled ? s.stalledFor + dt : 0;
    if (stalled && s.stalledFor * std::max(c.acceleration, 0.0f) >= topSpeed) arrives = true;
    s.lastRemaining = remaining;
    if (arrives) {
        s.arrived = true;
        s.arrivedFor = c.destination;
        packed_[i] = true;
    }
}

void NavSystem::Seek(const NavAgentSettings& c, const NavAgentState& s, size_t i, float dt) {
    float topSpeed = std::max(c.speed, 0.0f);
    float acceleration = std::max(c.acceleration, 0.0f);
    Vec2 velocity = s.velocity;
    Vec2 desired(0, 0);
    float ahead = 0;  // how far it may still go before its stopping distance
    if (c.hasDestination && !s.arrived && !c.isStopped) {
        Vec2 to = s.target - positions_[i];
        float distance = glm::length(to);
        ahead = distance - std::max(c.stoppingDistance, 0.0f);
        if (ahead > 0 && distance > 0) {
            // No faster than it can brake from by the stopping distance.
            float wanted = std::min(topSpeed, std::sqrt(2 * acceleration * ahead));
            desired = to / distance * wanted;
        }
    }
    Vec2 change = desired - velocity;
    float changeLength = glm::length(change);
    float maxChange = acceleration * dt;
    if (changeLength > maxChange) change *= maxChange / changeLength;
    velocity += change;
    // The last step lands on the stopping point instead of passing it.
    float stepLength = glm::length(velocity) * dt;
    if (ahead > 0 && stepLength > ahead) velocity *= ahead / stepLength;
    velocities_[i] = velocity;
    moved_[i] = positions_[i] + velocity * dt;
    resting_[i] = AtRest(c, s);
    priorities_[i] = c.avoidancePriority;
}

// Each pair once, from its earlier place in the grid's list, in the list's
// order (cell by cell); each push starts from where the pushes before it left
// the two.
void NavSystem::Separate() {
    BuildGrids();
    SortBodies();
    const uint32_t n = static_cast<uint32_t>(movers_.size());
    for (uint32_t k = 0; k < n; ++k) {
        // Without a radius it is pushed only by neighbours that have one.
        if (bodyReach_[k] > 0 || allSized_) SeparateFrom(k);
        else SeparateUnsizedFrom(k);
    }
    WriteBackBodies();
}

void NavSystem::SeparateFrom(uint32_t k) {
    grid_.ForEachPlaceRunAfter(Vec2(bodyX_[k], bodyZ_[k]), k, [&](uint32_t lo, uint32_t hi) {
        for (uint32_t t = FirstToPush(k, lo, hi); t < hi; t = FirstToPush(k, t + 1, hi)) PushApart(k, t);
    });
}

// The first place in [from, to) of a neighbour that the body at place `k`
// overlaps; `to` if there is none. Four places are tested at once, with the
// very arithmetic of testing one pair alone.
uint32_t NavSystem::FirstToPush(uint32_t k, uint32_t from, uint32_t to) const {
    const float x = bodyX_[k], z = bodyZ_[k], reach = bodyReach_[k];
    const FloatLanes xs = {x, x, x, x}, zs = {z, z, z, z}, reaches = {reach, reach, reach, reach};
    const IndexLanes ends = {to, to, to, to}, offsets = {0, 1, 2, 3};
    for (uint32_t e = from; e < to; e += kLanes) {
        const FloatLanes gapX = xs - LoadLanes<FloatLanes>(&bodyX_[e]);
        const FloatLanes gapZ = zs - LoadLanes<FloatLanes>(&bodyZ_[e]);
        const FloatLanes distance2 = gapX * gapX + gapZ * gapZ;
        const FloatLanes minDistance = reaches + LoadLanes<FloatLanes>(&bodyReach_[e]);
        const IndexLanes places = offsets + e;
        const MaskLanes push = (distance2 < minDistance * minDistance) & (places < ends);
        // The lowest lane set (a builtin: the web build's library has no countr_zero).
        if (const unsigned lanes = LaneBits(push)) return e + static_cast<uint32_t>(__builtin_ctz(lanes));
    }
    return to;
}

// The same one pair at a time, through the list of the agents with a radius.
void NavSystem::SeparateUnsizedFrom(uint32_t k) {
    sizedGrid_.ForEachPlaceRunNear(Vec2(bodyX_[k], bodyZ_[k]), [&](uint32_t lo, uint32_t hi) {
        for (uint32_t entry = lo; entry < hi; ++entry) {
            const uint32_t t = sizedPlaces_[entry];
            if (t <= k) continue;
            float minDistance = bodyReach_[k] + bodyReach_[t];
            float gapX = bodyX_[k] - bodyX_[t], gapZ = bodyZ_[k] - bodyZ_[t];
            if (gapX * gapX + gapZ * gapZ < minDistance * minDistance) PushApart(k, t);
        }
    });
}

// Pushes the overlapping bodies at places `k` and `t` apart to touching,
// each by its share; neither keeps the part of its velocity that pressed
// into the other.
void NavSystem::PushApart(uint32_t k, uint32_t t) {
    const float minDistance = bodyReach_[k] + bodyReach_[t];
    const Vec2 gap(bodyX_[k] - bodyX_[t], bodyZ_[k] - bodyZ_[t]);
    const float distance = std::sqrt(glm::dot(gap, gap));
    const float overlap = minDistance - distance;
    if (overlap <= kOverlapTolerance) return;
    const Vec2 normal = distance > 1e-6f ? gap / distance : StackedDirection(bodyAgent_[k], bodyAgent_[t]);
    SeparationMover& a = movers_[k];
    SeparationMover& b = movers_[t];
    const float share = ShareOf(a.resting, a.priority, b.resting, b.priority);
    const Vec2 pushA = normal * (overlap * share), pushB = normal * (overlap * (1 - share));
    bodyX_[k] += pushA.x;
    bodyZ_[k] += pushA.y;
    bodyX_[t] -= pushB.x;
    bodyZ_[t] -= pushB.y;
    a.velocity = WithoutPushInto(a.velocity, normal);
    b.velocity = WithoutPushInto(b.velocity, -normal);
}

void NavSystem::SortBodies() {
    const uint32_t n = grid_.ItemCount();
    // The places past the last are read but never pushed (their lanes are
    // cut off by place): whatever they hold will do.
    for (auto* list : {&bodyX_, &bodyZ_, &bodyReach_}) list->resize(n + kLanes - 1);
    bodyAgent_.resize(n);
    movers_.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = grid_.ItemAt(k);
        bodyX_[k] = positions_[i].x;
        bodyZ_[k] = positions_[i].y;
        bodyReach_[k] = reach_[i];
        bodyAgent_[k] = i;
        movers_[k] = {velocities_[i], priorities_[i], resting_[i]};
    }
    if (allSized_) return;
    // The part lists the kept agents in the whole's order.
    sizedPlaces_.clear();
    if (sizedPlaces_.capacity() < n) sizedPlaces_.reserve(n + n / 4);
    for (uint32_t k = 0; k < n; ++k)
        if (sized_[grid_.ItemAt(k)]) sizedPlaces_.push_back(k);
}

void NavSystem::WriteBackBodies() {
    for (uint32_t k = 0; k < movers_.size(); ++k) {
        const uint32_t i = bodyAgent_[k];
        positions_[i] = Vec2(bodyX_[k], bodyZ_[k]);
        velocities_[i] = movers_[k].velocity;
    }
}

void NavSystem::WriteAgents(float dt) {
    for (size_t i = 0; i < agents_.size(); ++i) {
        FetchAhead(i);
        NavAgentState& s = states_[i];
        WalkableRegion::Point p = region_.Nearest(positions_[i], heights_[i], s.placeHint);
        Vec2& velocity = velocities_[i];
        if (!p.inside && !region_.Empty()) {
            // Held at the edge: what runs off the road is lost, what runs along it stays.
            Vec2 back = p.xz - positions_[i];
            float length = glm::length(back);
            if (length > 1e-6f) velocity = WithoutPushInto(velocity, back / length);
        }
        s.velocity = velocity;
        s.atEdge = !p.inside && !region_.Empty();
        Transform& t = *transforms_[i];
        // The world rotation as read in ReadAgents, still cached: moving the
        // object leaves it as it is but would have it worked out again.
        const Quat rotation = t.Rotation();
        t.SetPosition(Vec3(p.xz.x, p.height, p.xz.y));

        Vec2 heading = velocity;
        if (glm::length(heading) < kRestSpeed) continue;
        float maxTurn = glm::radians(std::max(settings_[i].angularSpeed, 0.0f)) * dt;
        if (maxTurn != s.maxTurn) {  // the rate or the step changed: new sine and cosine
            s.maxTurn = maxTurn;
            s.maxTurnCos = std::cos(maxTurn);
            s.maxTurnSin = std::sin(maxTurn);
        }
        Quat turned;
        if (TurnTowards(rotation, heading, maxTurn, s.maxTurnCos, s.maxTurnSin, turned)) t.SetRotation(turned);
    }
}

}  // namespace platform
