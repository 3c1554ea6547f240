#pragma once
// The physics library's world, solving its islands as the library does but
// finding each island's joints through a table. The library looks for them
// by walking every joint of the world from the first one for each island, so
// a step with a thousand ragdolls (a thousand islands of eleven joints) cost
// ten million looks. Islands are batched and solved in the same order as
// the library's own, so bodies move exactly as they would.
//
// The world refreshes the bounds of its awake rigid bodies only. Every other
// object in it is a fixed volume, whose owner refreshes its bounds as it
// places or resizes it (PhysicsSystem::SyncCollider), while the object is at
// hand, rather than the step coming back to each one that moved.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace platform {

ATTRIBUTE_ALIGNED16(class) IslandSolverWorld : public btDiscreteDynamicsWorld {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override;
    void updateAabbs() override;

private:
    class Batch;
    struct Span {
        int first = 0;
        int count = 0;
    };
    std::vector<Span> spans_;  // by island, into m_sortedConstraints
    // The islands gathered for the next solve; kept from step to step, so
    // that batching allocates nothing once grown.
    btAlignedObjectArray<btCollisionObject*> batchBodies_;
    btAlignedObjectArray<btPersistentManifold*> batchManifolds_;
    btAlignedObjectArray<btTypedConstraint*> batchConstraints_;
};

}  // namespace platform
