#pragma once
// The physics library's world, solving its islands as the library does but
// finding each island's joints through a table. The library looks for them
// by walking every joint of the world from the first one for each island, so
// a step with a thousand ragdolls (a thousand islands of eleven joints) cost
// ten million looks. Islands are batched and solved in the library's order.
//
// An island whose joints all ask for fewer solver passes than the world's
// (their override count, a ragdoll's) is solved with that many, in batches
// of its own; any other island gets the world's passes, or more when one of
// its joints asks for more, as in the library.
//
// The world refreshes the bounds of its awake rigid bodies only. Every other
// object in it is a fixed volume, whose owner refreshes its bounds as it
// places or resizes it (PhysicsSystem::SyncCollider), while the object is at
// hand, rather than the step coming back to each one that moved. The world
// keeps its bodies in a list of their own, so that the refresh visits the
// couple of hundred bodies rather than every one of the world's objects (a
// thousand trigger volumes of a crowd and its enemies, all over memory); so
// does the step's note of where each moving kinematic body stands.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace platform {

class LayeredBroadphase;

ATTRIBUTE_ALIGNED16(class) IslandSolverWorld : public btDiscreteDynamicsWorld {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override;
    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

    // The broad phase whose trees are fetched before the bounds refresh.
    void WarmTreesOf(LayeredBroadphase* broadphase) { warmed_ = broadphase; }

    // The rigid bodies in the world (for checks).
    int BodyCount() const { return bodies_.size(); }

private:
    void ListBody(btRigidBody* body);
    // Puts the bodies in the order of the world's objects, the order the
    // library refreshes them in (which decides the trees' shape). Objects
    // move in the world's list whenever one leaves it.
    void SortBodies();

    btAlignedObjectArray<btRigidBody*> bodies_;  // every rigid body in the world
    LayeredBroadphase* warmed_ = nullptr;

    class Batch;
    struct Span {
        int first = 0;
        int count = 0;
    };
    std::vector<Span> spans_;  // by island, into m_sortedConstraints
    // Islands gathered for the next solve, one set for each number of passes
    // (the world's, and fewer); kept from step to step, so that batching
    // allocates nothing once grown.
    struct Gathered {
        int passes = 0;  // 0: the world's
        btAlignedObjectArray<btCollisionObject*> bodies;
        btAlignedObjectArray<btPersistentManifold*> manifolds;
        btAlignedObjectArray<btTypedConstraint*> constraints;
    };
    Gathered worldPasses_;
    Gathered fewerPasses_;
};

}  // namespace platform
