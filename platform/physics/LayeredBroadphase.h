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
//
// Trigger spheres and capsules that are volumes of their own (a crowd's
// members, enemies, bullets: a thousand of them, nearly all moving every
// step) are kept out of the trees, in one flat list of entries (each
// collider knows its own, so that placing one needs no look at its volume).
// Each layer keeps its own in an order sorted again each step along the axis
// they spread most on (nearly sorted already), and two layers' lists are
// swept against each other. A pair of two
// such volumes whose bounds overlap is measured exactly on the spot, core to
// core, and only the pairs that touch are handed on (RoundTouches): such a
// pair never enters the pair table nor the narrow phase. Each is also looked
// up in the trees of the layers it meets: a fixed sphere, capsule or box
// found there (the road, a gate's trigger) is measured on the spot too, and
// only its pairs with bodies go to the table as any other.
//
// The volumes of moving bodies (ragdolls' parts: a couple of hundred, many
// of them handed on each step from a ragdoll far away to a new one) are kept
// out of the trees too, in one flat list sorted again each step on the same
// axis: swept against one another, against the rounds and against the
// trees' volumes, their overlapping pairs go to the pair table as the
// trees' would. A body moved anywhere is then no leaf to take out and put
// back into a tree.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/physics/RoundCore.h"

class btCollisionObject;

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

    // The trigger spheres and capsules kept out of the trees that touched at
    // the last search for pairs, as pairs of their objects.
    using Touch = std::pair<const btCollisionObject*, const btCollisionObject*>;
    const std::vector<Touch>& RoundTouches() const { return roundTouches_; }
    // Pairs of those volumes whose bounds overlapped at the last search.
    int RoundCandidates() const { return roundCandidates_; }
    // Trigger spheres and capsules out of the trees are known by their
    // entry (the collider keeps it), which spares a look at their volume.
    // New bounds of one, after its object was placed:
    void SetRoundBounds(int round, const btVector3& low, const btVector3& high);
    // Its shape changed size (it keeps its kind): its core is taken again
    // from the shape.
    void Reshaped(int round);
    // Fetches the entry, a few volumes ahead of its use.
    void PrefetchRound(int round) const { __builtin_prefetch(&rounds_[round], 1); }
    // Whether the volume is filed in a layer's trees (rather than in its
    // list of trigger spheres and capsules).
    static bool InTrees(const btBroadphaseProxy* proxy) {
        const auto* p = static_cast<const Proxy*>(proxy);
        return p->round == -1;
    }

    // Fetches every node of the layers' trees and the volumes at their
    // leaves (a few hundred: the road, gates, ragdolls), which lie all over
    // memory and are cold at each step: the bounds refresh that puts leaves
    // back into their trees and the search for pairs that walks them then
    // find them at hand. Going down the trees a level at a time, the nodes of
    // a level are fetched together rather than one after the other.
    void WarmTrees();

    // The size of a volume, for fetching one ahead of its use.
    static constexpr size_t kProxyBytes = sizeof(btDbvtProxy) + sizeof(void*) + sizeof(btDbvtVolume);

    // Layers 0 to 31, and one more for objects whose layer is outside them
    // (which, as in the layer table, ignore nothing).
    static constexpr int kBinCount = 33;

private:
    using Bin = btDbvtBroadphase;
    static constexpr int kLoose = -2;
    // The library's volume, knowing the layer's trees it is filed in, and
    // with a copy of its leaf's volume: most bounds handed in are still
    // inside the leaf, which is then not looked at (the leaves lie all over
    // memory, the volumes are read in any case).
    struct Proxy : btDbvtProxy {
        using btDbvtProxy::btDbvtProxy;
        Bin* bin = nullptr;
        int round = -1;  // its entry among the rounds, -1 in the trees, kLoose in the moving bodies' lists
        int layer = 0;   // the bin's index
        btDbvtVolume leafVolume;
    };
    // A trigger sphere or capsule out of the trees: its bounds, and its core
    // (a point for a sphere) with the radius around it, as the narrow phase
    // would measure it.
    struct Round {
        btVector3 low, high;
        RoundCore core;
        btScalar halfHeight = 0;
        int axis = -1;  // the capsule's; -1 for a sphere
        int group = 0, mask = 0;
        int layer = 0;
        long movedFor = 0;  // the search for pairs its bounds last changed (or it was made) before
        Proxy* proxy = nullptr;
        const btCollisionObject* object = nullptr;
    };
    static bool IsRound(int shapeType, const void* userPtr);
    // A moving (neither fixed nor kinematic) body's volume.
    static bool IsLoose(const void* userPtr);
    // Sorts the moving bodies' volumes along the sweep axis.
    void SortLoose();
    void SweepLoose(int x, int y);
    void RoundsAgainstLoose(int x, int y);
    void LooseAgainstTrees(int x, int y);
    // Hands a pair of a moving body's volume and another (of a layer it
    // meets) to the pair table where their bounds overlap and their groups
    // meet.
    void PairLoose(Proxy& a, btBroadphaseProxy* b);
    // As PairLoose, but for two resting volumes: another moving body's, or
    // a volume of the trees.
    void PairLooseMoving(Proxy& a, Proxy& b);
    void PairLooseLeaf(Proxy& a, btBroadphaseProxy* leaf);
    void Moved(Proxy& p) const;
    // Whether its bounds were not handed in since the last search.
    bool Resting(const Proxy& p) const;
    struct LooseLeaves;
    void AddRound(Proxy& p);
    static void Number(Round& r, int index);
    void RemoveRound(Proxy& p);
    // Reads the radius (and a capsule's half height and axis) from the shape.
    static void TakeShape(Round& r);
    // Places the core where the volume's object is now.
    static void PlaceCore(Round& r);
    // Sorts every layer's rounds along the axis they spread most on.
    void SortRounds();
    void SweepRounds(int x, int y);
    void TestRounds(const Round& a, const Round& b);
    void RoundsAgainstTrees(int x, int y);
    // Hands on a pair that touches. Two volumes that have not moved since
    // the last search stand as they were then (as the library leaves the
    // contacts of two resting volumes), whatever `touching` says.
    void Report(btBroadphaseProxy* a, btBroadphaseProxy* b, bool resting, bool touching);
    static uint64_t Key(const btBroadphaseProxy* a, const btBroadphaseProxy* b);
    struct RoundLeaves;
    void Measure(const Round& round, btBroadphaseProxy* other);
    // A layer's volumes in its trees, by the low end of their bounds on the
    // sweep axis.
    struct Leaf {
        btScalar low, high;
        btBroadphaseProxy* proxy;
    };
    const std::vector<Leaf>& GatherLeaves(int y);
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
    std::vector<Round> rounds_;               // of all layers
    std::vector<Proxy*> loose_[kBinCount];  // each layer's moving bodies' volumes, by their bounds' low end on sweepAxis_
    std::vector<int> roundOrder_[kBinCount];  // each layer's, by their bounds' low end on sweepAxis_
    int sweepAxis_ = 2;
    std::vector<Touch> roundTouches_;
    int roundCandidates_ = 0;
    long searches_ = 0;                 // searches for pairs so far
    std::vector<uint64_t> touchKeys_;   // the pairs in roundTouches_, by the volumes' ids
    std::vector<uint64_t> lastTouches_;  // those of the search before, sorted
    btNodeStack stack_;  // for looking rounds up in the trees
    std::vector<Leaf> leaves_[kBinCount];
    std::vector<const btDbvtNode*> warming_;  // the nodes fetched, in the order they were reached
    long leavesFor_[kBinCount] = {};  // the search each layer's leaves were gathered for
    long boundsUpdates_ = 0;
    long leafMoves_ = 0;
};

}  // namespace platform
