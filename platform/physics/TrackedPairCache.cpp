#include "platform/physics/TrackedPairCache.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace platform {
namespace {

// Volumes with partners, and pairs, the table holds before it grows.
constexpr size_t kReservedSlots = 16384;
constexpr size_t kReservedLinks = 65536;
// Pairs the library's own table holds before it grows; a power of two, as
// its hash is masked by its capacity.
constexpr int kReservedPairs = 8192;
static_assert((kReservedPairs & (kReservedPairs - 1)) == 0, "the pair table's capacity is a power of two");

btCollisionObject& ObjectOf(const btBroadphaseProxy* proxy) {
    return *static_cast<btCollisionObject*>(proxy->m_clientObject);
}

}  // namespace

TrackedPairCache::TrackedPairCache() {
    // The library's table grows its pair list and its hash together, and
    // only then; with the list made roomy here, the hash is sized to match.
    // There are no pairs yet to hash again.
    getOverlappingPairArray().reserve(kReservedPairs);
    m_hashTable.resize(kReservedPairs);
    m_next.resize(kReservedPairs);
    for (int i = 0; i < kReservedPairs; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
    slots_.reserve(kReservedSlots);
    freeSlots_.reserve(kReservedSlots);
    links_.reserve(kReservedLinks);
}

// Most pairs the broad phase hands in each step are in the table already: they
// are looked up before the filter is asked about them (which the library
// asks first), as a pair in the table stays there whatever the filter says.
btBroadphasePair* TrackedPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    if (btBroadphasePair* pair = findPair(a, b)) return pair;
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
    for (int l = slot->first; l >= 0; l = links_[static_cast<size_t>(l)].next)
        if (btBroadphasePair* pair = findPair(proxy, links_[static_cast<size_t>(l)].partner))
            cleanOverlappingPair(*pair, dispatcher);
}

void TrackedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    for (Slot* slot = Find(proxy); slot && slot->first >= 0; slot = Find(proxy)) {
        const int l = slot->first;
        btBroadphaseProxy* partner = links_[static_cast<size_t>(l)].partner;
        removeOverlappingPair(proxy, partner, dispatcher);
        // A pair the table did not hold is not listed either.
        slot = Find(proxy);
        if (slot->first == l) {
            const int twin = links_[static_cast<size_t>(l)].twin;
            Unlink(l);
            if (twin >= 0) Unlink(twin);
        }
    }
    Free(proxy);
}

size_t TrackedPairCache::PartnerCount(const btBroadphaseProxy* proxy) const {
    const Slot* slot = Find(proxy);
    return slot ? static_cast<size_t>(slot->count) : 0;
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
    }
    Slot& slot = slots_[static_cast<size_t>(index)];
    slot = Slot{proxy, -1, 0};
    ObjectOf(proxy).setUserIndex3(index);
    return slot;
}

void TrackedPairCache::Free(btBroadphaseProxy* proxy) {
    Slot* slot = Find(proxy);
    if (!slot) return;
    while (slot->first >= 0) {
        const int l = slot->first;
        const int twin = links_[static_cast<size_t>(l)].twin;
        Unlink(l);
        if (twin >= 0) Unlink(twin);
    }
    slot->proxy = nullptr;
    freeSlots_.push_back(static_cast<int>(slot - slots_.data()));
    ObjectOf(proxy).setUserIndex3(-1);
}

int TrackedPairCache::Link(int slotIndex, btBroadphaseProxy* partner) {
    int l = freeLinks_;
    if (l >= 0) {
        freeLinks_ = links_[static_cast<size_t>(l)].next;
    } else {
        l = static_cast<int>(links_.size());
        links_.emplace_back();
    }
    Slot& slot = slots_[static_cast<size_t>(slotIndex)];
    links_[static_cast<size_t>(l)] = {partner, slotIndex, -1, -1, slot.first};
    if (slot.first >= 0) links_[static_cast<size_t>(slot.first)].prev = l;
    slot.first = l;
    ++slot.count;
    return l;
}

void TrackedPairCache::Unlink(int l) {
    PartnerLink& link = links_[static_cast<size_t>(l)];
    Slot& slot = slots_[static_cast<size_t>(link.slot)];
    if (link.prev >= 0) links_[static_cast<size_t>(link.prev)].next = link.next;
    else slot.first = link.next;
    if (link.next >= 0) links_[static_cast<size_t>(link.next)].prev = link.prev;
    --slot.count;
    link = PartnerLink{};
    link.next = freeLinks_;
    freeLinks_ = l;
}

int TrackedPairCache::FindLink(const Slot& slot, const btBroadphaseProxy* partner) const {
    for (int l = slot.first; l >= 0; l = links_[static_cast<size_t>(l)].next)
        if (links_[static_cast<size_t>(l)].partner == partner) return l;
    return -1;
}

void TrackedPairCache::Track(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int slotA = static_cast<int>(&Get(a) - slots_.data());
    const int slotB = static_cast<int>(&Get(b) - slots_.data());
    const int linkA = Link(slotA, b);
    const int linkB = Link(slotB, a);
    links_[static_cast<size_t>(linkA)].twin = linkB;
    links_[static_cast<size_t>(linkB)].twin = linkA;
}

void TrackedPairCache::Untrack(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const Slot* slotA = Find(a);
    const Slot* slotB = Find(b);
    if (!slotA || !slotB) return;
    const bool fromA = slotA->count <= slotB->count;
    const int l = fromA ? FindLink(*slotA, b) : FindLink(*slotB, a);
    if (l < 0) return;
    const int twin = links_[static_cast<size_t>(l)].twin;
    Unlink(l);
    if (twin >= 0) Unlink(twin);
}

}  // namespace platform
