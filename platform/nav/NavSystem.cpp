#include "platform/nav/NavSystem.h"

#include <algorithm>
#include <cmath>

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
constexpr size_t kNotListed = static_cast<size_t>(-1);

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

bool AtRest(const NavAgent& a) { return !a.HasDestination() || a.HasArrived(); }

// The share of a pair's overlap that `a` takes: an agent on the move gives way
// to one at rest, then the less important (higher number) to the more
// important, and equals split it.
float ShareOf(bool aRests, int aPriority, bool bRests, int bPriority) {
    if (aRests != bRests) return aRests ? 0.0f : 1.0f;
    if (aPriority != bPriority) return aPriority < bPriority ? 0.0f : 1.0f;
    return 0.5f;
}

// Drops the part of `velocity` that runs against `normal` (a unit vector).
Vec3 WithoutPushInto(Vec3 velocity, Vec2 normal) {
    float along = velocity.x * normal.x + velocity.z * normal.y;
    if (along >= 0) return velocity;
    return velocity - Vec3(normal.x, 0, normal.y) * along;
}

}  // namespace

void NavSystem::AddAgent(NavAgent& agent) {
    if (agent.systemIndex_ != kNotListed) return;
    agent.systemIndex_ = agents_.size();
    agents_.push_back(&agent);
}

void NavSystem::RemoveAgent(NavAgent& agent) {
    size_t i = agent.systemIndex_;
    if (i >= agents_.size() || agents_[i] != &agent) return;
    NavAgent* last = agents_.back();
    agents_[i] = last;
    last->systemIndex_ = i;
    agents_.pop_back();
    agent.systemIndex_ = kNotListed;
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
    UpdateArrivals(dt);
    Seek(dt);
    Separate();
    WriteAgents(dt);
}

// Agents and their objects lie scattered in memory, and a step walks them in
// order: the agent eight places on and the object four on are asked for
// ahead, so their loads overlap the work on this one.
void NavSystem::FetchAhead(size_t i) const {
    constexpr size_t kAgentsAhead = 8, kObjectsAhead = 4;
    if (i + kAgentsAhead < agents_.size()) __builtin_prefetch(agents_[i + kAgentsAhead]);
    if (i + kObjectsAhead < agents_.size()) {
        const char* transform = reinterpret_cast<const char*>(&agents_[i + kObjectsAhead]->Owner().transform);
        __builtin_prefetch(transform);
        __builtin_prefetch(transform + sizeof(Transform) - 1);
    }
}

void NavSystem::ReadAgents() {
    size_t n = agents_.size();
    positions_.resize(n);
    heights_.resize(n);
    reach_.resize(n);
    sized_.resize(n);
    float maxRadius = 0;
    allSized_ = true;
    for (size_t i = 0; i < n; ++i) {
        FetchAhead(i);
        NavAgent& a = *agents_[i];
        Vec3 p = a.Owner().transform.Position();
        positions_[i] = Ground(p);
        heights_[i] = p.y;
        reach_[i] = std::max(a.radius, 0.0f);
        sized_[i] = a.radius != 0;
        allSized_ = allSized_ && sized_[i];
        maxRadius = std::max(maxRadius, a.radius);
        if (a.targetPending_) {
            Vec2 target = region_.Nearest(Ground(a.destination), a.destination.y, a.targetHint_).xz;
            // A goal that moved is a fresh start; the same goal asked again is not.
            if (glm::length(target - a.target_) > a.radius) {
                a.lastRemaining_ = INFINITY;
                a.stalledFor_ = 0;
            }
            a.target_ = target;
            a.targetPending_ = false;
        }
    }
    // A cell spans the widest touching pair, so touching agents are always
    // in neighbouring cells.
    cellSize_ = std::max(2 * maxRadius * (1 + kContactSlack), kMinCellSize);
}

void NavSystem::BuildGrids() {
    grid_.Build(positions_, cellSize_);
    if (!allSized_) sizedGrid_.BuildPart(grid_, sized_);
}

bool NavSystem::SameGoal(const NavAgent& a, const NavAgent& b) const {
    return glm::length(a.target_ - b.target_) <= std::max(a.radius, b.radius);
}

// An agent arrives when it is within its stopping distance, or when it has
// come to rest against the crowd already there: two arrived neighbours ahead
// of it (or one and the road's edge), one straight in its way, or it has
// pressed against them a while without getting nearer. A crowd sent
// to one point packs around it instead of crushing towards it, and an agent
// that only grazes the pack slides on along it into the gaps.
void NavSystem::UpdateArrivals(float dt) {
    // Most steps of a chase have nobody arrived: then there is no pack to look for.
    bool anyArrived = false;
    for (const NavAgent* a : agents_) anyArrived = anyArrived || a->arrived_;
    if (anyArrived) BuildGrids();
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavAgent& a = *agents_[i];
        if (!a.hasDestination) {
            a.arrived_ = false;
            continue;
        }
        if (a.arrived_) continue;
        Vec2 ahead = a.target_ - positions_[i];
        float remaining = glm::length(ahead);
        bool arrives = remaining <= std::max(a.stoppingDistance, 0.0f) + kArrivalSlack;
        int supports = 0;  // arrived neighbours ahead that it touches
        if (!arrives && anyArrived) {
            // Without a radius it reaches no neighbour that has none either.
            const NeighbourGrid& near = a.radius == 0 ? SizedGrid() : grid_;
            near.ForEachNear(positions_[i], [&](uint32_t j) {
                if (arrives || j == i) return;
                const NavAgent& b = *agents_[j];
                if (!b.arrived_ || !b.hasDestination || !SameGoal(a, b)) return;
                float reach = (a.radius + b.radius) * (1 + kContactSlack);
                Vec2 toNeighbour = positions_[j] - positions_[i];
                float distance2 = glm::dot(toNeighbour, toNeighbour);
                if (distance2 > reach * reach || distance2 == 0) return;
                if (glm::length(b.target_ - positions_[j]) >= remaining) return;
                float cosine = glm::dot(toNeighbour, ahead) / (std::sqrt(distance2) * remaining);
                if (cosine <= 0) return;
                ++supports;
                arrives = supports + (a.atEdge_ ? 1 : 0) >= 2 || cosine >= kStraightAhead;
            });
        }
        // Pressed against the pack and getting no nearer for as long as it
        // takes to brake from top speed: as near as it gets.
        float topSpeed = std::max(a.speed, 0.0f);
        bool stalled = supports > 0 && a.lastRemaining_ - remaining < kStalledShare * topSpeed * dt;
        a.stalledFor_ = stalled ? a.stalledFor_ + dt : 0;
        if (stalled && a.stalledFor_ * std::max(a.acceleration, 0.0f) >= topSpeed) arrives = true;
        a.lastRemaining_ = remaining;
        if (arrives) {
            a.arrived_ = true;
            a.arrivedFor_ = a.destination;
        }
    }
}

void NavSystem::Seek(float dt) {
    velocities_.resize(agents_.size());
    resting_.resize(agents_.size());
    priorities_.resize(agents_.size());
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavAgent& a = *agents_[i];
        float topSpeed = std::max(a.speed, 0.0f);
        float acceleration = std::max(a.acceleration, 0.0f);
        Vec2 velocity = Ground(a.velocity_);
        Vec2 desired(0, 0);
        float ahead = 0;  // how far it may still go before its stopping distance
        if (a.hasDestination && !a.arrived_ && !a.isStopped) {
            Vec2 to = a.target_ - positions_[i];
            float distance = glm::length(to);
            ahead = distance - std::max(a.stoppingDistance, 0.0f);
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
        velocities_[i] = Vec3(velocity.x, 0, velocity.y);
        positions_[i] += velocity * dt;
        resting_[i] = AtRest(a);
        priorities_[i] = a.avoidancePriority;
    }
}

void NavSystem::Separate() {
    BuildGrids();
    const uint32_t n = static_cast<uint32_t>(agents_.size());
    for (uint32_t i = 0; i < n; ++i) {
        // Without a radius it is pushed only by neighbours that have one.
        const NeighbourGrid& near = reach_[i] > 0 ? grid_ : SizedGrid();
        // Each pair once, from its lower number. The number test rides on the
        // distance test (a pair met from its higher number gets a limit no
        // distance is under): one branch, taken only by pairs to push apart.
        near.ForEachRunNear(positions_[i], [&](const uint32_t* begin, const uint32_t* end) {
            const Vec2* position = positions_.data();
            const float* reach = reach_.data();
            for (const uint32_t* k = begin; k < end; ++k) {
                const uint32_t j = *k;
                float minDistance = reach[i] + reach[j];
                Vec2 gap = position[i] - position[j];
                float distance2 = glm::dot(gap, gap);
                float limit = j > i ? minDistance * minDistance : -1.0f;
                if (distance2 < limit) PushApart(i, j, gap, distance2, minDistance);
            }
        });
    }
}

void NavSystem::PushApart(uint32_t i, uint32_t j, Vec2 gap, float distance2, float minDistance) {
    float distance = std::sqrt(distance2);
    float overlap = minDistance - distance;
    if (overlap <= kOverlapTolerance) return;
    Vec2 normal = distance > 1e-6f ? gap / distance : StackedDirection(i, j);
    float share = ShareOf(resting_[i], priorities_[i], resting_[j], priorities_[j]);
    positions_[i] += normal * (overlap * share);
    positions_[j] -= normal * (overlap * (1 - share));
    // Neither keeps pressing into the other.
    velocities_[i] = WithoutPushInto(velocities_[i], normal);
    velocities_[j] = WithoutPushInto(velocities_[j], -normal);
}

void NavSystem::WriteAgents(float dt) {
    for (size_t i = 0; i < agents_.size(); ++i) {
        FetchAhead(i);
        NavAgent& a = *agents_[i];
        WalkableRegion::Point p = region_.Nearest(positions_[i], heights_[i], a.placeHint_);
        Vec3& velocity = velocities_[i];
        if (!p.inside && !region_.Empty()) {
            // Held at the edge: what runs off the road is lost, what runs along it stays.
            Vec2 back = p.xz - positions_[i];
            float length = glm::length(back);
            if (length > 1e-6f) velocity = WithoutPushInto(velocity, back / length);
        }
        a.velocity_ = velocity;
        a.atEdge_ = !p.inside && !region_.Empty();
        Transform& t = a.Owner().transform;
        t.SetPosition(Vec3(p.xz.x, p.height, p.xz.y));

        Vec2 heading = Ground(velocity);
        if (glm::length(heading) < kRestSpeed) continue;
        float maxTurn = glm::radians(std::max(a.angularSpeed, 0.0f)) * dt;
        if (maxTurn != a.maxTurn_) {  // the rate or the step changed: new sine and cosine
            a.maxTurn_ = maxTurn;
            a.maxTurnCos_ = std::cos(maxTurn);
            a.maxTurnSin_ = std::sin(maxTurn);
        }
        Quat turned;
        if (TurnTowards(t.Rotation(), heading, maxTurn, a.maxTurnCos_, a.maxTurnSin_, turned)) t.SetRotation(turned);
    }
}

}  // namespace platform
