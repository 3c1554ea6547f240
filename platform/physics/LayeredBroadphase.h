#pragma once
// The library's bounds-tree broad phase, kept as one set of trees per
// collision layer, all sharing one pair table. Each step a layer's trees are
// tested against themselves and against those of every other layer, but
// only for the pairs of layers that do not ignore each other: a crowd whose
// members ignore one another is never searched for pairs among itself, which
// in a single tree the library would find (thousands of them in a dense
// pack) only for the layer filter to throw them away. What happens inside a
// layer's trees (when a moving volume's leaf is updated, when a volume goes
// over to the resting tree, how the trees are kept in shape) is the
// library's own, but for when a resting tree is rebuilt in full and how far
// a moving volume's leaf reaches.
//
// A moving volume's leaf reaches a few steps of its last travel ahead of its
// bounds, so that a volume going at a steady pace is put back into its tree
// every few steps rather than every step. Pairs are still those of the
// volumes' own bounds: overlapping leaves pair only where the bounds inside
// them overlap, and a pair leaves the table in the step its bounds part.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

class PhysicsSystem;

class LayeredBroadphase : public btBroadphaseInterface {
public:
    LayeredBroadphase(btOverlappingPairCache* pairs, const PhysicsSystem& layers);
    ~LayeredBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    void printStats() override {}

    // Files the volume under its object's layer (the second user index) when
    // that changed, keeping its pairs; those of the new layer are found from
    // the next step on.
    void Refile(btBroadphaseProxy* proxy);

    // Bounds updates handed in, and of those the ones that put a leaf back
    // into its tree, since the world began.
    long BoundsUpdates() const { return boundsUpdates_; }
    long LeafMoves() const { return leafMoves_; }

    // The size of a volume, for fetching one ahead of its use.
    static constexpr size_t kProxyBytes = sizeof(btDbvtProxy) + sizeof(void*) + sizeof(btDbvtVolume);

    // Layers 0 to 31, and one more for objects whose layer is outside them
    // (which, as in the layer table, ignore nothing).
    static constexpr int kBinCount = 33;

private:
    using Bin = btDbvtBroadphase;
    // The library's volume, knowing the layer's trees it is filed in, and
    // with a copy of its leaf's volume: most bounds handed in are still
    // inside the leaf, which is then not looked at (the leaves lie all over
    // memory, the volumes are read in any case).
    struct Proxy : btDbvtProxy {
        using btDbvtProxy::btDbvtProxy;
        Bin* bin = nullptr;
        btDbvtVolume leafVolume;
    };
    // Puts the volume into `tree` with a leaf of `volume`.
    static void Lodge(Proxy& p, btDbvt& tree, const btDbvtVolume& volume);
    static_assert(std::is_trivially_destructible_v<Proxy>, "the library frees volumes without destroying them");
    static_assert(sizeof(Proxy) < kProxyBytes + 16, "kProxyBytes is the size of a volume but for padding");
    static int BinOf(const void* userPtr);
    Bin& OwnerOf(const btBroadphaseProxy* proxy) const;
    bool Ignore(int a, int b) const;
    void Tidy(Bin& bin);
    void RebuildWhenGrown(int index);
    void DropParted(btDispatcher* dispatcher);
    void Enter();

    btOverlappingPairCache* pairs_;
    const PhysicsSystem& layers_;
    std::unique_ptr<Bin> bins_[kBinCount];
    int nextId_ = 1;     // proxy ids, unique over all layers: the pair table keys pairs by them
    int restingLow_[kBinCount] = {};  // each resting tree's fewest volumes since it was rebuilt
    std::vector<Proxy*> entering_;  // made, not yet in their trees
    long boundsUpdates_ = 0;
    long leafMoves_ = 0;
};

}  // namespace platform
