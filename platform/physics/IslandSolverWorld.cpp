#include "platform/physics/IslandSolverWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

#include "platform/physics/LayeredBroadphase.h"

namespace platform {
namespace {

// Going through the bodies in turn, the one this many places on is fetched
// meanwhile: the part of it from its broad-phase volume and shape to its
// place in the world's list, activation state and type (after its two
// placements and the velocities beside them), which is all the sort, the
// look and a refresh need.
constexpr int kAhead = 8;
constexpr int kStateAt = 192;

// Bodies the world lists without growing.
constexpr int kReservedBodies = 1024;

// The island a joint belongs to: its first body's, or its second's when the
// first is fixed.
int IslandOf(const btTypedConstraint* c) {
    const btCollisionObject& a = c->getRigidBodyA();
    const btCollisionObject& b = c->getRigidBodyB();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

struct ByIsland {
    bool operator()(const btTypedConstraint* lhs, const btTypedConstraint* rhs) const {
        return IslandOf(rhs) > IslandOf(lhs);
    }
};

// The passes an island's joints agree on when all of them ask for fewer than
// the world's; 0 otherwise.
int FewerPasses(btTypedConstraint** constraints, int count, int worldPasses) {
    int passes = 0;
    for (int i = 0; i < count; ++i) {
        const int asked = constraints[i]->getOverrideNumSolverIterations();
        if (asked <= 0 || asked >= worldPasses) return 0;
        passes = std::max(passes, asked);
    }
    return passes;
}

}  // namespace

// Gathers islands until they hold more than the solver's batch size of
// joints and contacts, then solves them together, as the library does.
class IslandSolverWorld::Batch : public btSimulationIslandManager::IslandCallback {
public:
    Batch(IslandSolverWorld& world, btContactSolverInfo& info) : world_(world), info_(info) {}

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                       int island) override {
        btTypedConstraint** sorted = world_.m_sortedConstraints.size() ? &world_.m_sortedConstraints[0] : nullptr;
        if (island < 0) {
            Solve(bodies, numBodies, manifolds, numManifolds, sorted, world_.m_sortedConstraints.size(), 0);
            return;
        }
        Span span;
        if (static_cast<size_t>(island) < world_.spans_.size()) span = world_.spans_[static_cast<size_t>(island)];
        btTypedConstraint** first = span.count ? sorted + span.first : nullptr;
        const int passes = FewerPasses(first, span.count, info_.m_numIterations);
        if (info_.m_minimumSolverBatchSize <= 1) {
            Solve(bodies, numBodies, manifolds, numManifolds, first, span.count, passes);
            return;
        }
        Gathered& into = passes ? world_.fewerPasses_ : world_.worldPasses_;
        if (passes && into.passes != passes) Flush(into);
        into.passes = passes;
        for (int i = 0; i < numBodies; ++i) into.bodies.push_back(bodies[i]);
        for (int i = 0; i < numManifolds; ++i) into.manifolds.push_back(manifolds[i]);
        for (int i = 0; i < span.count; ++i) into.constraints.push_back(first[i]);
        if (into.constraints.size() + into.manifolds.size() > info_.m_minimumSolverBatchSize) Flush(into);
    }

    void Flush() {
        Flush(world_.worldPasses_);
        Flush(world_.fewerPasses_);
    }

private:
    void Flush(Gathered& g) {
        if (g.bodies.size() == 0 && g.manifolds.size() == 0 && g.constraints.size() == 0) return;
        Solve(g.bodies.size() ? &g.bodies[0] : nullptr, g.bodies.size(),
              g.manifolds.size() ? &g.manifolds[0] : nullptr, g.manifolds.size(),
              g.constraints.size() ? &g.constraints[0] : nullptr, g.constraints.size(), g.passes);
        g.bodies.resize(0);
        g.manifolds.resize(0);
        g.constraints.resize(0);
    }

    void Solve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
               btTypedConstraint** constraints, int numConstraints, int passes) {
        btContactSolverInfo* info = &info_;
        btContactSolverInfo fewer;
        if (passes > 0) {
            fewer = info_;
            fewer.m_numIterations = passes;
            info = &fewer;
        }
        world_.m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
                                              *info, world_.m_debugDrawer, world_.getDispatcher());
    }

    IslandSolverWorld& world_;
    btContactSolverInfo& info_;
};

void IslandSolverWorld::solveConstraints(btContactSolverInfo& info) {
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByIsland());

    // Each island's joints lie together in the sorted list.
    for (Span& s : spans_) s = Span{};
    for (int i = 0; i < m_sortedConstraints.size(); ++i) {
        int island = IslandOf(m_sortedConstraints[i]);
        if (island < 0) continue;
        if (static_cast<size_t>(island) >= spans_.size()) spans_.resize(static_cast<size_t>(island) + 1);
        Span& s = spans_[static_cast<size_t>(island)];
        if (s.count == 0) s.first = i;
        ++s.count;
    }

    Batch batch(*this, info);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &batch);
    batch.Flush();
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

void IslandSolverWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    ListBody(body);
}

void IslandSolverWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    ListBody(body);
}

// A body without a shape does not enter the world. A body added twice is
// listed once (the library's one-argument add may go through the other).
void IslandSolverWorld::ListBody(btRigidBody* body) {
    if (body->getWorldArrayIndex() < 0 || bodies_.findLinearSearch(body) < bodies_.size()) return;
    if (bodies_.capacity() == 0) bodies_.reserve(kReservedBodies);
    bodies_.push_back(body);
}

void IslandSolverWorld::removeRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    const int at = bodies_.findLinearSearch(body);
    if (at == bodies_.size()) return;
    bodies_.swap(at, bodies_.size() - 1);
    bodies_.pop_back();
}

// By insertion: the list is in order but for the bodies added or moved
// since the last sort. What the sort reads of a body, the refresh after it
// reads too: both lines are fetched here.
void IslandSolverWorld::SortBodies() {
    const int count = bodies_.size();
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(bodies_[i + kAhead]);
            __builtin_prefetch(ahead + kStateAt);
            __builtin_prefetch(ahead + kStateAt + 64);
        }
        if (i == 0) continue;
        btRigidBody* body = bodies_[i];
        const int key = body->getWorldArrayIndex();
        int j = i;
        for (; j > 0 && bodies_[j - 1]->getWorldArrayIndex() > key; --j) bodies_[j] = bodies_[j - 1];
        bodies_[j] = body;
    }
}

// As the library's, for the awake rigid bodies only and in the same order;
// for every object when asked to (setForceUpdateAllAabbs).
void IslandSolverWorld::updateAabbs() {
    BT_PROFILE("updateAabbs");
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    if (warmed_) warmed_->WarmTrees();
    SortBodies();
    for (int i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->isActive()) updateSingleAabb(bodies_[i]);
}

// Only a rigid body can be kinematic: the bodies' own list is walked rather
// than every object of the world. A kinematic body awake notes where it
// stands, so that the step works out the velocity it moves at.
void IslandSolverWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < bodies_.size(); ++i) {
        btRigidBody* body = bodies_[i];
        if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

}  // namespace platform
