#pragma once
// A collision algorithm of ours that keeps one contact manifold of its own
// for its pair, from the pair's first step to its last, and has no time of
// impact to offer (the world steps without continuous collision).
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

namespace platform {

class OwnManifoldAlgorithm : public btActivatingCollisionAlgorithm {
public:
    OwnManifoldAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b) {
        manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    }
    ~OwnManifoldAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_) out.push_back(manifold_);
    }

protected:
    btPersistentManifold* manifold_ = nullptr;
};

}  // namespace platform
