#include "platform/physics/TrackedPairCache.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>

namespace platform {
namespace {

// Partners a volume's list holds before it grows: a body in a pile, or a
// trigger in a dense crowd.
constexpr size_t kReservedPartners = 16;
// Volumes with partners the table holds before it grows.
constexpr size_t kReservedSlots = 16384;

btCollisionObject& ObjectOf(const btBroadphaseProxy* proxy) {
    return *static_cast<btCollisionObject*>(proxy->m_clientObject);
}

void Erase(std::vector<btBroadphaseProxy*>& list, const btBroadphaseProxy* item) {
    auto at = std::find(list.begin(), list.end(), item);
    if (at == list.end()) return;
    *at = list.back();
    list.pop_back();
}

}  // namespace

TrackedPairCache::TrackedPairCache() {
    slots_.reserve(kReservedSlots);
    freeSlots_.reserve(kReservedSlots);
}

btBroadphasePair* TrackedPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) Track(a, b);
    return pair;
}

void* TrackedPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* data = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() < before) Untrack(a, b);
    return data;
}

void TrackedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const Slot* slot = Find(proxy);
    if (!slot) return;
    for (btBroadphaseProxy* partner : slot->partners)
        if (btBroadphasePair* pair = findPair(proxy, partner)) cleanOverlappingPair(*pair, dispatcher);
}

void TrackedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (Slot* slot = Find(proxy)) {
        while (!slot->partners.empty()) {
            btBroadphaseProxy* partner = slot->partners.back();
            removeOverlappingPair(proxy, partner, dispatcher);
            slot = Find(proxy);
            // A pair the table did not hold is not listed either.
            if (!slot->partners.empty() && slot->partners.back() == partner) Untrack(proxy, partner);
        }
    }
    Free(proxy);
}

size_t TrackedPairCache::PartnerCount(const btBroadphaseProxy* proxy) const {
    const Slot* slot = Find(proxy);
    return slot ? slot->partners.size() : 0;
}

TrackedPairCache::Slot* TrackedPairCache::Find(const btBroadphaseProxy* proxy) {
    const int index = ObjectOf(proxy).getUserIndex3();
    if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
    Slot& slot = slots_[static_cast<size_t>(index)];
    return slot.proxy == proxy ? &slot : nullptr;
}

const TrackedPairCache::Slot* TrackedPairCache::Find(const btBroadphaseProxy* proxy) const {
    return const_cast<TrackedPairCache*>(this)->Find(proxy);
}

TrackedPairCache::Slot& TrackedPairCache::Get(btBroadphaseProxy* proxy) {
    if (Slot* slot = Find(proxy)) return *slot;
    int index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<int>(slots_.size());
        slots_.emplace_back();
        slots_.back().partners.reserve(kReservedPartners);
    }
    Slot& slot = slots_[static_cast<size_t>(index)];
    slot.proxy = proxy;
    slot.partners.clear();
    ObjectOf(proxy).setUserIndex3(index);
    return slot;
}

void TrackedPairCache::Free(btBroadphaseProxy* proxy) {
    Slot* slot = Find(proxy);
    if (!slot) return;
    slot->proxy = nullptr;
    slot->partners.clear();
    freeSlots_.push_back(static_cast<int>(slot - slots_.data()));
    ObjectOf(proxy).setUserIndex3(-1);
}

void TrackedPairCache::Track(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    Get(a).partners.push_back(b);
    Get(b).partners.push_back(a);
}

void TrackedPairCache::Untrack(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    if (Slot* slot = Find(a)) Erase(slot->partners, b);
    if (Slot* slot = Find(b)) Erase(slot->partners, a);
}

}  // namespace platform
