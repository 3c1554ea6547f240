#include "platform/physics/IslandSolverWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace platform {
namespace {

// Looking at the world's objects in turn, the one this many places on is
// fetched meanwhile: the part of it from its broad-phase volume and shape to
// its activation state and type (after its two placements and the
// velocities beside them), which is all the look and a refresh need.
constexpr int kAhead = 8;
constexpr int kStateAt = 192;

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
            Solve(bodies, numBodies, manifolds, numManifolds, sorted, world_.m_sortedConstraints.size());
            return;
        }
        Span span;
        if (static_cast<size_t>(island) < world_.spans_.size()) span = world_.spans_[static_cast<size_t>(island)];
        btTypedConstraint** first = span.count ? sorted + span.first : nullptr;
        if (info_.m_minimumSolverBatchSize <= 1) {
            Solve(bodies, numBodies, manifolds, numManifolds, first, span.count);
            return;
        }
        for (int i = 0; i < numBodies; ++i) world_.batchBodies_.push_back(bodies[i]);
        for (int i = 0; i < numManifolds; ++i) world_.batchManifolds_.push_back(manifolds[i]);
        for (int i = 0; i < span.count; ++i) world_.batchConstraints_.push_back(first[i]);
        if (world_.batchConstraints_.size() + world_.batchManifolds_.size() > info_.m_minimumSolverBatchSize) Flush();
    }

    void Flush() {
        auto& bodies = world_.batchBodies_;
        auto& manifolds = world_.batchManifolds_;
        auto& constraints = world_.batchConstraints_;
        Solve(bodies.size() ? &bodies[0] : nullptr, bodies.size(), manifolds.size() ? &manifolds[0] : nullptr,
              manifolds.size(), constraints.size() ? &constraints[0] : nullptr, constraints.size());
        bodies.resize(0);
        manifolds.resize(0);
        constraints.resize(0);
    }

private:
    void Solve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
               btTypedConstraint** constraints, int numConstraints) {
        world_.m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
                                              info_, world_.m_debugDrawer, world_.getDispatcher());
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

// As the library's, for the awake rigid bodies only; for every object when
// asked to (setForceUpdateAllAabbs).
void IslandSolverWorld::updateAabbs() {
    BT_PROFILE("updateAabbs");
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const int count = m_collisionObjects.size();
    for (int i = 0; i < count; ++i) {
        // The objects lie all over memory.
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(m_collisionObjects[i + kAhead]);
            __builtin_prefetch(ahead + kStateAt);
            __builtin_prefetch(ahead + kStateAt + 64);
        }
        btCollisionObject* object = m_collisionObjects[i];
        if (object->getInternalType() == btCollisionObject::CO_RIGID_BODY && object->isActive()) updateSingleAabb(object);
    }
}

}  // namespace platform
