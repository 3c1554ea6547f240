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
    struct Slot {
        const btBroadphaseProxy* proxy = nullptr;
        std::vector<btBroadphaseProxy*> partners;
    };
    // A volume's slot is kept in its collision object's third user index.
    Slot* Find(const btBroadphaseProxy* proxy);
    const Slot* Find(const btBroadphaseProxy* proxy) const;
    Slot& Get(btBroadphaseProxy* proxy);
    void Free(btBroadphaseProxy* proxy);
    void Track(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Untrack(btBroadphaseProxy* a, btBroadphaseProxy* b);

    std::vector<Slot> slots_;
    std::vector<int> freeSlots_;
};

}  // namespace platform
