#pragma once
// The physics library's table of pairs whose bounds overlap, which also
// keeps, for every volume, the volumes it is paired with. The library's own
// table takes a volume out of the world by walking every pair of the world,
// twice; with a crowd, a pile of ragdolls and a few thousand pairs that made
// each death and each removal cost a millisecond or more. Here it walks the
// volume's own partners.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <vector>

namespace platform {

ATTRIBUTE_ALIGNED16(class) TrackedPairCache : public btHashedOverlappingPairCache {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    TrackedPairCache();

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // The volumes `proxy` is paired with (for checks).
    size_t PartnerCount(const btBroadphaseProxy* proxy) const;

private:
    // Each volume's partners are a chain of links in one pool; links and
    // slots freed are used again, so pairs that come and go allocate nothing.
    // A pair has a link in each of its two chains, each knowing the other,
    // and chains are linked both ways: a pair is found from the volume with
    // fewer partners (a ragdoll's limb, not the road under a heap) and taken
    // out of both chains at once.
    struct Slot {
        const btBroadphaseProxy* proxy = nullptr;
        int first = -1;  // link
        int count = 0;
    };
    struct PartnerLink {
        btBroadphaseProxy* partner = nullptr;
        int slot = -1;  // the chain it is in
        int twin = -1;  // the pair's link in the partner's chain
        int prev = -1;
        int next = -1;
    };
    // A volume's slot is kept in its collision object's third user index.
    Slot* Find(const btBroadphaseProxy* proxy);
    const Slot* Find(const btBroadphaseProxy* proxy) const;
    Slot& Get(btBroadphaseProxy* proxy);
    void Free(btBroadphaseProxy* proxy);
    int Link(int slot, btBroadphaseProxy* partner);
    void Unlink(int link);
    int FindLink(const Slot& slot, const btBroadphaseProxy* partner) const;
    void Track(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Untrack(btBroadphaseProxy* a, btBroadphaseProxy* b);

    std::vector<Slot> slots_;
    std::vector<int> freeSlots_;
    std::vector<PartnerLink> links_;
    int freeLinks_ = -1;
};

}  // namespace platform
