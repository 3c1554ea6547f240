#include "platform/physics/LayeredBroadphase.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

#include <new>
#include <type_traits>

#include "platform/physics/Collider.h"
#include "platform/physics/LibraryMemory.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RoundCore.h"

namespace platform {
namespace {

// A layer's resting tree is rebuilt when it has grown by this many volumes,
// or by an eighth of the layer's volumes if that is more.
constexpr int kFewResting = 32;

// Rebuilding a tree takes a list of its leaves and, for a large one, lists of
// the halves it splits them into: scratch for trees of up to 2,048 volumes
// is kept aside from the start.
constexpr size_t kRebuildScratch = 2048 * sizeof(btDbvtNode*);
constexpr int kRebuildScratchBlocks = 2;

// A moving volume's leaf reaches ahead of each side of its bounds by this many
// steps of the way that side last went (ahead of a volume that moves, all
// round one that grows), but no further than kMostLead, and by the library's
// margin all round. A side that went further than kFarthestStep in one step
// was put somewhere else rather than moved there, and the leaf is its bounds,
// as in the library. (A longer lead spares more leaf moves, but its leaf
// overlaps more leaves, each of whose bounds are then compared every step.)
constexpr btScalar kLeadSteps = 4;
constexpr btScalar kMostLead = 2;
constexpr btScalar kFarthestStep = 3;

// The pairs' volumes lie all over memory: looking at each pair's bounds,
// those of the pair this many places on are fetched meanwhile.
constexpr int kAheadPair = 8;

// Volumes made between two steps without the list growing (a few deaths'
// worth of ragdolls, a volley of bullets).
constexpr size_t kReservedEntering = 1024;

// Trigger spheres and capsules listed without growing (all layers; each
// layer's order), and their pairs touching at once.
constexpr size_t kReservedRounds = 2048;
constexpr size_t kReservedLayerRounds = 1024;
constexpr size_t kReservedTouches = 4096;
// Moving bodies' volumes listed without growing.
constexpr size_t kReservedLoose = 512;
// Tree nodes waiting to be looked at in one look-up of a round.
constexpr int kReservedStack = 128;
// Tree nodes fetched at the start of a step, at most: beyond that they would
// crowd one another out before they are used.
constexpr size_t kMostWarmed = 4096;

// A layer's volumes sit on lists by the step they were last moved in; these
// are the library's own list operations on them.
void Unlist(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0]) item->links[0]->links[1] = item->links[1];
    else list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

void List(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

bool BoundsOverlap(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
    return TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax);
}

// The library's own first test of a pair: each side's group in the other's
// mask (two fixed volumes never pair, say). Made here as well, so that such
// pairs, found again each step, cost no look-up in the table.
bool GroupsMeet(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
    return (a.m_collisionFilterGroup & b.m_collisionFilterMask) && (b.m_collisionFilterGroup & a.m_collisionFilterMask);
}

// Hands each pair of overlapping leaves whose bounds overlap, and whose groups
// meet, to the pair table, which filters them and keeps the new ones.
struct PairFinder final : btDbvt::ICollide {
    explicit PairFinder(btOverlappingPairCache& pairs) : pairs(pairs) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        auto* first = static_cast<btDbvtProxy*>(a->data);
        auto* second = static_cast<btDbvtProxy*>(b->data);
        if (!BoundsOverlap(*first, *second) || !GroupsMeet(*first, *second)) return;
        pairs.addOverlappingPair(first, second);
    }
    btOverlappingPairCache& pairs;
};

bool Empty(const btDbvtBroadphase& bin) { return !bin.m_sets[0].m_root && !bin.m_sets[1].m_root; }

// A fixed volume's own sphere, capsule or box, which a round is measured
// against on the spot; nullptr for a body's shape or another kind.
const btCollisionShape* MeasurableShape(const btCollisionObject& object) {
    if (object.getInternalType() != btCollisionObject::CO_COLLISION_OBJECT) return nullptr;
    const btCollisionShape* shape = object.getCollisionShape();
    const int kind = shape->getShapeType();
    return kind == SPHERE_SHAPE_PROXYTYPE || kind == CAPSULE_SHAPE_PROXYTYPE || kind == BOX_SHAPE_PROXYTYPE ? shape
                                                                                                         : nullptr;
}

// The leaf of a moving volume whose bounds were `last` and are now
// aabbMin-aabbMax.
btDbvtVolume Lead(const btBroadphaseProxy& last, const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3 low = aabbMin - last.m_aabbMin, high = aabbMax - last.m_aabbMax;
    btVector3 farthest = low.absolute();
    farthest.setMax(high.absolute());
    const btScalar step = farthest[farthest.maxAxis()];
    if (step > kFarthestStep) return btDbvtVolume::FromMM(aabbMin, aabbMax);
    const btScalar steps = step * kLeadSteps > kMostLead ? kMostLead / step : kLeadSteps;
    btVector3 lowLead = low * steps, highLead = high * steps;
    lowLead.setMin(btVector3(0, 0, 0));
    highLead.setMax(btVector3(0, 0, 0));
    const btVector3 margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
    return btDbvtVolume::FromMM(aabbMin - margin + lowLead, aabbMax + margin + highLead);
}

}  // namespace

// Hands each leaf of a tree that a round's bounds meet to Measure.
struct LayeredBroadphase::RoundLeaves final : btDbvt::ICollide {
    explicit RoundLeaves(LayeredBroadphase& owner) : owner(owner) {}
    void Process(const btDbvtNode* leaf) override { owner.Measure(*round, static_cast<btDbvtProxy*>(leaf->data)); }
    LayeredBroadphase& owner;
    const Round* round = nullptr;
};

// Hands each leaf of a tree that a moving body's bounds meet to PairLoose.
struct LayeredBroadphase::LooseLeaves final : btDbvt::ICollide {
    explicit LooseLeaves(LayeredBroadphase& owner) : owner(owner) {}
    void Process(const btDbvtNode* leaf) override { owner.PairLooseLeaf(*volume, static_cast<btDbvtProxy*>(leaf->data)); }
    LayeredBroadphase& owner;
    Proxy* volume = nullptr;
};

LayeredBroadphase::LayeredBroadphase(btOverlappingPairCache* pairs, const PhysicsSystem& layers)
    : pairs_(pairs), layers_(layers) {
    LibraryMemory::Reserve(kRebuildScratch, kRebuildScratchBlocks);
    entering_.reserve(kReservedEntering);
    rounds_.reserve(kReservedRounds);
    for (auto& list : loose_) list.reserve(kReservedLoose);
    for (auto& order : roundOrder_) order.reserve(kReservedLayerRounds);
    roundTouches_.reserve(kReservedTouches);
    touchKeys_.reserve(kReservedTouches);
    lastTouches_.reserve(kReservedTouches);
    stack_.reserve(kReservedStack);
    warming_.reserve(kMostWarmed);
    for (auto& bin : bins_) {
        bin = std::make_unique<Bin>(pairs);
        // Pairs are looked for once per step, never as a volume enters or moves.
        bin->m_deferedcollide = true;
    }
}

LayeredBroadphase::~LayeredBroadphase() = default;

int LayeredBroadphase::BinOf(const void* userPtr) {
    const int layer = static_cast<const btCollisionObject*>(userPtr)->getUserIndex2();
    return layer >= 0 && layer < PhysicsSystem::kLayerCount ? layer : kBinCount - 1;
}

LayeredBroadphase::Bin& LayeredBroadphase::OwnerOf(const btBroadphaseProxy* proxy) const {
    return *static_cast<const Proxy*>(proxy)->bin;
}

bool LayeredBroadphase::Ignore(int a, int b) const { return layers_.LayersIgnore(a, b); }

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    // As the library's own, with pairs left to the next step; the layer's
    // trees free it (it needs no destructor). It goes into its tree only when
    // pairs are next looked for (or the trees are asked), where it is by
    // then: a body is often put in the world first and placed after.
    (void)dispatcher;
    const int layer = BinOf(userPtr);
    auto* proxy = new (btAlignedAlloc(sizeof(Proxy), 16))
        Proxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->bin = bins_[layer].get();
    proxy->layer = layer;
    proxy->m_uniqueId = nextId_++;
    proxy->leaf = nullptr;
    if (IsRound(shapeType, userPtr)) {
        AddRound(*proxy);
    } else if (IsLoose(userPtr)) {
        proxy->round = kLoose;
        Moved(*proxy);
        loose_[layer].push_back(proxy);
    } else {
        entering_.push_back(proxy);
    }
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    if (p->leaf) {
        OwnerOf(proxy).destroyProxy(proxy, dispatcher);
        return;
    }
    if (p->round >= 0) RemoveRound(*p);
    else if (p->round == kLoose) loose_[p->layer].erase(std::find(loose_[p->layer].begin(), loose_[p->layer].end(), p));
    // Gone before it entered its tree: it has no pairs yet.
    else entering_.erase(std::find(entering_.begin(), entering_.end(), p));
    pairs_->removeOverlappingPairsContainingProxy(p, dispatcher);
    btAlignedFree(p);
}

// A trigger sphere or capsule that is a volume of its own (not part of a
// body): the kind the broad phase measures itself.
bool LayeredBroadphase::IsRound(int shapeType, const void* userPtr) {
    if (shapeType != SPHERE_SHAPE_PROXYTYPE && shapeType != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    return object->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && !object->hasContactResponse() &&
           object->getUserIndex() == PhysicsSystem::kStandsForCollider && object->getCollisionShape() &&
           object->getCollisionShape()->getShapeType() == shapeType;
}

// A body that moves by itself; one made fixed or kinematic later stays in the
// list, which finds its pairs as well as the trees would.
bool LayeredBroadphase::IsLoose(const void* userPtr) {
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    return object->getInternalType() == btCollisionObject::CO_RIGID_BODY && !object->isStaticOrKinematicObject();
}

// The volume's proxy and collider both know where its entry is.
void LayeredBroadphase::Number(Round& r, int index) {
    r.proxy->round = index;
    static_cast<Collider*>(r.object->getUserPointer())->round_ = index;
}

void LayeredBroadphase::AddRound(Proxy& p) {
    const int index = static_cast<int>(rounds_.size());
    Round& r = rounds_.emplace_back();
    r.proxy = &p;
    r.object = static_cast<const btCollisionObject*>(p.m_clientObject);
    r.layer = p.layer;
    Number(r, index);
    r.low = p.m_aabbMin;
    r.high = p.m_aabbMax;
    r.group = p.m_collisionFilterGroup;
    r.mask = p.m_collisionFilterMask;
    r.movedFor = searches_ + 1;
    TakeShape(r);
    PlaceCore(r);
    roundOrder_[p.layer].push_back(index);
}

// The last round takes the place of the one leaving, in the list and in the
// order; the order keeps the others as they were.
void LayeredBroadphase::RemoveRound(Proxy& p) {
    const int gone = p.round, last = static_cast<int>(rounds_.size()) - 1;
    Round leaving = rounds_[gone];
    std::vector<int>& order = roundOrder_[leaving.layer];
    order.erase(std::find(order.begin(), order.end(), gone));
    if (gone != last) {
        std::vector<int>& lastOrder = roundOrder_[rounds_[last].layer];
        *std::find(lastOrder.begin(), lastOrder.end(), last) = gone;
        rounds_[gone] = rounds_[last];
        Number(rounds_[gone], gone);
    }
    rounds_.pop_back();
    Number(leaving, -1);
    const auto* object = static_cast<const btCollisionObject*>(p.m_clientObject);
    roundTouches_.erase(std::remove_if(roundTouches_.begin(), roundTouches_.end(),
                                       [object](const Touch& t) { return t.first == object || t.second == object; }),
                        roundTouches_.end());
}

void LayeredBroadphase::TakeShape(Round& r) {
    const btCollisionShape& shape = *r.object->getCollisionShape();
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        r.core.radius = static_cast<const btSphereShape&>(shape).getRadius();
        r.halfHeight = 0;
        r.axis = -1;
        return;
    }
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    r.core.radius = capsule.getRadius();
    r.halfHeight = capsule.getHalfHeight();
    r.axis = capsule.getUpAxis();
}

// As the narrow phase takes a sphere's centre and a capsule's core segment
// from its placement.
void LayeredBroadphase::PlaceCore(Round& r) {
    const btTransform& place = r.object->getWorldTransform();
    if (r.axis < 0) {
        r.core.from = r.core.to = place.getOrigin();
        return;
    }
    const btVector3 half = place.getBasis().getColumn(r.axis) * r.halfHeight;
    r.core.from = place.getOrigin() - half;
    r.core.to = place.getOrigin() + half;
}

void LayeredBroadphase::Reshaped(int round) {
    Round& r = rounds_[round];
    r.movedFor = searches_ + 1;
    TakeShape(r);
    PlaceCore(r);
}

void LayeredBroadphase::SetRoundBounds(int round, const btVector3& low, const btVector3& high) {
    ++boundsUpdates_;
    Round& r = rounds_[round];
    r.proxy->m_aabbMin = low;
    r.proxy->m_aabbMax = high;
    r.low = low;
    r.high = high;
    r.movedFor = searches_ + 1;
    PlaceCore(r);
}

// Volumes made since pairs were last looked for enter their trees, in the
// order they were made, with the bounds they have now.
void LayeredBroadphase::Enter() {
    for (Proxy* p : entering_) {
        Bin& bin = *p->bin;
        p->stage = bin.m_stageCurrent;
        Lodge(*p, bin.m_sets[Bin::DYNAMIC_SET], btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax));
        List(p, bin.m_stageRoots[bin.m_stageCurrent]);
    }
    entering_.clear();
}

// As the library's, but for the leaf's lead: a volume still inside its leaf
// leaves its tree as it is.
void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    (void)dispatcher;
    auto* p = static_cast<Proxy*>(proxy);
    Bin& bin = *p->bin;
    ++boundsUpdates_;
    if (p->round >= 0) {
        --boundsUpdates_;
        SetRoundBounds(p->round, aabbMin, aabbMax);
        return;
    }
    if (p->round == kLoose) {
        p->m_aabbMin = aabbMin;
        p->m_aabbMax = aabbMax;
        Moved(*p);
        return;
    }
    if (!p->leaf) {
        // Not in its tree yet: it enters where it is.
        p->m_aabbMin = aabbMin;
        p->m_aabbMax = aabbMax;
        return;
    }
    if (p->stage == Bin::STAGECOUNT) {
        // A resting volume moves again.
        bin.m_sets[Bin::FIXED_SET].remove(p->leaf);
        Lodge(*p, bin.m_sets[Bin::DYNAMIC_SET], btDbvtVolume::FromMM(aabbMin, aabbMax));
        ++leafMoves_;
    } else if (!p->leafVolume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) {
        btDbvtVolume leaf = Lead(*p, aabbMin, aabbMax);
        p->leafVolume = leaf;
        bin.m_sets[Bin::DYNAMIC_SET].update(p->leaf, leaf);
        ++leafMoves_;
    }
    Unlist(p, bin.m_stageRoots[p->stage]);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    p->stage = bin.m_stageCurrent;
    List(p, bin.m_stageRoots[bin.m_stageCurrent]);
}

void LayeredBroadphase::Lodge(Proxy& p, btDbvt& tree, const btDbvtVolume& volume) {
    p.leaf = tree.insert(volume, &p);
    p.leafVolume = volume;
}

void LayeredBroadphase::WarmTrees() {
    warming_.clear();
    auto fetch = [this](const btDbvtNode* n) {
        const char* at = reinterpret_cast<const char*>(n);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(btDbvtNode) - 1);
        warming_.push_back(n);
    };
    for (const auto& bin : bins_)
        for (const btDbvt& set : bin->m_sets)
            if (set.m_root && warming_.size() < kMostWarmed) fetch(set.m_root);
    for (size_t i = 0; i < warming_.size(); ++i) {
        const btDbvtNode* n = warming_[i];
        if (n->isleaf()) {
            __builtin_prefetch(n->data);
            continue;
        }
        if (warming_.size() + 2 > kMostWarmed) continue;
        fetch(n->childs[0]);
        fetch(n->childs[1]);
    }
}

void LayeredBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    OwnerOf(proxy).getAabb(proxy, aabbMin, aabbMax);
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                                const btVector3& aabbMin, const btVector3& aabbMax) {
    Enter();
    for (auto& bin : bins_)
        if (!Empty(*bin)) bin->rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    // The callback tests the ray against each volume itself.
    for (const Round& r : rounds_) rayCallback.process(r.proxy);
    for (const auto& list : loose_)
        for (const Proxy* p : list) rayCallback.process(p);
}

void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    Enter();
    for (auto& bin : bins_)
        if (!Empty(*bin)) bin->aabbTest(aabbMin, aabbMax, callback);
    for (const Round& r : rounds_)
        if (TestAabbAgainstAabb2(aabbMin, aabbMax, r.low, r.high)) callback.process(r.proxy);
    for (const auto& list : loose_)
        for (Proxy* p : list)
            if (TestAabbAgainstAabb2(aabbMin, aabbMax, p->m_aabbMin, p->m_aabbMax)) callback.process(p);
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    Enter();
    int active[kBinCount];
    int activeCount = 0;
    int round[kBinCount];
    int roundCount = 0;
    for (int i = 0; i < kBinCount; ++i) {
        Bin& bin = *bins_[i];
        Tidy(bin);
        RebuildWhenGrown(i);
        if (!Empty(bin)) active[activeCount++] = i;
        if (!roundOrder_[i].empty()) round[roundCount++] = i;
    }
    // Trigger spheres and capsules: against one another, measured on the
    // spot, then looked up in the trees of the layers they meet.
    ++searches_;
    SortRounds();
    roundTouches_.clear();
    touchKeys_.clear();
    roundCandidates_ = 0;
    for (int x = 0; x < roundCount; ++x)
        for (int y = x; y < roundCount; ++y)
            if (!Ignore(round[x], round[y])) SweepRounds(round[x], round[y]);
    for (int x = 0; x < roundCount; ++x)
        for (int y = 0; y < activeCount; ++y)
            if (!Ignore(round[x], active[y])) RoundsAgainstTrees(round[x], active[y]);
    // Moving bodies: against the rounds (their pairs go to the table), one
    // another and the trees.
    int loose[kBinCount];
    int looseCount = 0;
    for (int i = 0; i < kBinCount; ++i)
        if (!loose_[i].empty()) loose[looseCount++] = i;
    SortLoose();
    for (int x = 0; x < roundCount; ++x)
        for (int y = 0; y < looseCount; ++y)
            if (!Ignore(round[x], loose[y])) RoundsAgainstLoose(round[x], loose[y]);
    for (int x = 0; x < looseCount; ++x)
        for (int y = x; y < looseCount; ++y)
            if (!Ignore(loose[x], loose[y])) SweepLoose(loose[x], loose[y]);
    for (int x = 0; x < looseCount; ++x)
        for (int y = 0; y < activeCount; ++y)
            if (!Ignore(loose[x], active[y])) LooseAgainstTrees(loose[x], active[y]);
    std::sort(touchKeys_.begin(), touchKeys_.end());
    lastTouches_.swap(touchKeys_);
    // Moving volumes against moving and resting ones; resting volumes keep
    // the pairs they had, as in the library's single set of trees.
    PairFinder finder(*pairs_);
    for (int x = 0; x < activeCount; ++x) {
        Bin& a = *bins_[active[x]];
        btDbvt& moving = a.m_sets[Bin::DYNAMIC_SET];
        btDbvt& resting = a.m_sets[Bin::FIXED_SET];
        for (int y = x; y < activeCount; ++y) {
            if (Ignore(active[x], active[y])) continue;
            Bin& b = *bins_[active[y]];
            if (&a == &b) {
                moving.collideTTpersistentStack(moving.m_root, resting.m_root, finder);
                moving.collideTTpersistentStack(moving.m_root, moving.m_root, finder);
            } else {
                moving.collideTTpersistentStack(moving.m_root, b.m_sets[Bin::DYNAMIC_SET].m_root, finder);
                moving.collideTTpersistentStack(moving.m_root, b.m_sets[Bin::FIXED_SET].m_root, finder);
                resting.collideTTpersistentStack(resting.m_root, b.m_sets[Bin::DYNAMIC_SET].m_root, finder);
            }
        }
    }
    DropParted(dispatcher);
    // The pair table is a hashed one, which removes pairs at once: there is
    // no deferred removal to carry out.
}

// Each layer's rounds were sorted at the last step, and few have passed one
// another since: sorting them again by insertion costs about a look at each.
// The axis is the one the rounds' bounds spread most along (a crowd running
// down a track: along the track).
void LayeredBroadphase::SortRounds() {
    btVector3 least(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), most(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    if (rounds_.empty()) return;
    for (const Round& r : rounds_) {
        least.setMin(r.low);
        most.setMax(r.low);
    }
    sweepAxis_ = (most - least).maxAxis();
    const int axis = sweepAxis_;
    for (int i = 0; i < kBinCount; ++i) {
        const std::vector<Round>& list = rounds_;
        std::vector<int>& order = roundOrder_[i];
        for (size_t k = 1; k < order.size(); ++k) {
            const int item = order[k];
            const btScalar key = list[item].low[axis];
            size_t j = k;
            for (; j > 0 && list[order[j - 1]].low[axis] > key; --j) order[j] = order[j - 1];
            order[j] = item;
        }
    }
}

// As the rounds' order: nearly sorted from the last step but for the bodies
// put somewhere else.
void LayeredBroadphase::SortLoose() {
    if (rounds_.empty()) {
        // No rounds chose the axis: the bodies do, as the rounds would.
        btVector3 least(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 most(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        bool any = false;
        for (const std::vector<Proxy*>& list : loose_) {
            for (const Proxy* p : list) {
                least.setMin(p->m_aabbMin);
                most.setMax(p->m_aabbMin);
                any = true;
            }
        }
        if (any) sweepAxis_ = (most - least).maxAxis();
    }
    const int axis = sweepAxis_;
    for (std::vector<Proxy*>& list : loose_) {
        for (size_t k = 1; k < list.size(); ++k) {
            Proxy* item = list[k];
            const btScalar key = item->m_aabbMin[axis];
            size_t j = k;
            for (; j > 0 && list[j - 1]->m_aabbMin[axis] > key; --j) list[j] = list[j - 1];
            list[j] = item;
        }
    }
}

// A moving body's volume keeps the search its bounds were last handed in
// for (or it was made) in its stage, which it has no use for otherwise.
void LayeredBroadphase::Moved(Proxy& p) const { p.stage = static_cast<int>(searches_ + 1); }

bool LayeredBroadphase::Resting(const Proxy& p) const { return p.stage != static_cast<int>(searches_); }

// Two resting volumes keep the pairs they had, as in the library's trees
// (the awake bodies have their bounds handed in every step; the sleeping
// ones and a resting tree's volumes stand still).
void LayeredBroadphase::PairLoose(Proxy& a, btBroadphaseProxy* b) {
    if (!BoundsOverlap(a, *b) || !GroupsMeet(a, *b)) return;
    pairs_->addOverlappingPair(&a, b);
}

void LayeredBroadphase::PairLooseMoving(Proxy& a, Proxy& b) {
    if (Resting(a) && Resting(b)) return;
    PairLoose(a, &b);
}

void LayeredBroadphase::PairLooseLeaf(Proxy& a, btBroadphaseProxy* leaf) {
    if (Resting(a) && static_cast<const Proxy*>(leaf)->stage == Bin::STAGECOUNT) return;
    PairLoose(a, leaf);
}

// As SweepRounds, for two layers' moving bodies.
void LayeredBroadphase::SweepLoose(int x, int y) {
    const int axis = sweepAxis_;
    const std::vector<Proxy*>& a = loose_[x];
    const std::vector<Proxy*>& b = loose_[y];
    if (x == y) {
        for (size_t i = 0; i < a.size(); ++i) {
            Proxy& first = *a[i];
            const btScalar end = first.m_aabbMax[axis];
            for (size_t k = i + 1; k < a.size() && a[k]->m_aabbMin[axis] <= end; ++k) PairLooseMoving(first, *a[k]);
        }
        return;
    }
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        Proxy& nextA = *a[i];
        Proxy& nextB = *b[j];
        if (nextA.m_aabbMin[axis] <= nextB.m_aabbMin[axis]) {
            for (size_t k = j; k < b.size() && b[k]->m_aabbMin[axis] <= nextA.m_aabbMax[axis]; ++k)
                PairLooseMoving(nextA, *b[k]);
            ++i;
        } else {
            for (size_t k = i; k < a.size() && a[k]->m_aabbMin[axis] <= nextB.m_aabbMax[axis]; ++k)
                PairLooseMoving(*a[k], nextB);
            ++j;
        }
    }
}

// A round against a body is measured by the narrow phase: Measure hands the
// pair to the table.
void LayeredBroadphase::RoundsAgainstLoose(int x, int y) {
    const std::vector<Round>& rounds = rounds_;
    const std::vector<int>& order = roundOrder_[x];
    const std::vector<Proxy*>& list = loose_[y];
    const int axis = sweepAxis_;
    auto meet = [this](const Round& r, Proxy& p) {
        if (r.movedFor == searches_ || !Resting(p)) Measure(r, &p);
    };
    size_t i = 0, j = 0;
    while (i < order.size() && j < list.size()) {
        const Round& nextRound = rounds[order[i]];
        Proxy& nextLoose = *list[j];
        if (nextRound.low[axis] <= nextLoose.m_aabbMin[axis]) {
            for (size_t k = j; k < list.size() && list[k]->m_aabbMin[axis] <= nextRound.high[axis]; ++k)
                meet(nextRound, *list[k]);
            ++i;
        } else {
            for (size_t k = i; k < order.size() && rounds[order[k]].low[axis] <= nextLoose.m_aabbMax[axis]; ++k)
                meet(rounds[order[k]], nextLoose);
            ++j;
        }
    }
}

// As rounds against a layer's trees: a layer with fewer volumes in its trees
// than x has moving bodies is swept as gathered leaves, a larger one is
// looked up for each body.
void LayeredBroadphase::LooseAgainstTrees(int x, int y) {
    Bin& bin = *bins_[y];
    const std::vector<Proxy*>& list = loose_[x];
    if (bin.m_sets[0].m_leaves + bin.m_sets[1].m_leaves > static_cast<int>(list.size())) {
        LooseLeaves finder(*this);
        for (Proxy* p : list) {
            finder.volume = p;
            const btDbvtVolume volume = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
            for (const btDbvt& set : bin.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, stack_, finder);
        }
        return;
    }
    const std::vector<Leaf>& leaves = GatherLeaves(y);
    const int axis = sweepAxis_;
    size_t i = 0, j = 0;
    while (i < list.size() && j < leaves.size()) {
        Proxy& nextLoose = *list[i];
        const Leaf& nextLeaf = leaves[j];
        if (nextLoose.m_aabbMin[axis] <= nextLeaf.low) {
            for (size_t k = j; k < leaves.size() && leaves[k].low <= nextLoose.m_aabbMax[axis]; ++k)
                PairLooseLeaf(nextLoose, leaves[k].proxy);
            ++i;
        } else {
            for (size_t k = i; k < list.size() && list[k]->m_aabbMin[axis] <= nextLeaf.high; ++k)
                PairLooseLeaf(*list[k], nextLeaf.proxy);
            ++j;
        }
    }
}

// Sort and sweep: going through both lists by the low end of their bounds
// on the sweep axis, each round is compared with the other list's rounds that
// begin after it and before it ends. Every pair whose bounds overlap on that
// axis is compared once.
void LayeredBroadphase::SweepRounds(int x, int y) {
    const int axis = sweepAxis_;
    const std::vector<Round>& a = rounds_;
    const std::vector<Round>& b = rounds_;
    const std::vector<int>& orderA = roundOrder_[x];
    const std::vector<int>& orderB = roundOrder_[y];
    if (x == y) {
        for (size_t i = 0; i < orderA.size(); ++i) {
            const Round& first = a[orderA[i]];
            for (size_t k = i + 1; k < orderA.size() && a[orderA[k]].low[axis] <= first.high[axis]; ++k)
                TestRounds(first, a[orderA[k]]);
        }
        return;
    }
    size_t i = 0, j = 0;
    while (i < orderA.size() && j < orderB.size()) {
        const Round& nextA = a[orderA[i]];
        const Round& nextB = b[orderB[j]];
        if (nextA.low[axis] <= nextB.low[axis]) {
            for (size_t k = j; k < orderB.size() && b[orderB[k]].low[axis] <= nextA.high[axis]; ++k)
                TestRounds(nextA, b[orderB[k]]);
            ++i;
        } else {
            for (size_t k = i; k < orderA.size() && a[orderA[k]].low[axis] <= nextB.high[axis]; ++k)
                TestRounds(a[orderA[k]], nextB);
            ++j;
        }
    }
}

// Bounds first (as the trees would pair them), then the cores: the pair
// touches where they come closer than the two radii, as the narrow phase
// measures trigger spheres and capsules. Last, the pair table's own filter
// (layers, bodies passing through each other), as for a pair it would keep.
void LayeredBroadphase::TestRounds(const Round& a, const Round& b) {
    if (!TestAabbAgainstAabb2(a.low, a.high, b.low, b.high)) return;
    if (!(a.group & b.mask) || !(b.group & a.mask)) return;
    ++roundCandidates_;
    const bool resting = a.movedFor != searches_ && b.movedFor != searches_;
    Report(a.proxy, b.proxy, resting, !resting && RoundsOverlap(a.core, b.core));
}

uint64_t LayeredBroadphase::Key(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    const auto low = static_cast<uint32_t>(std::min(a->m_uniqueId, b->m_uniqueId));
    const auto high = static_cast<uint32_t>(std::max(a->m_uniqueId, b->m_uniqueId));
    return (uint64_t(high) << 32) | low;
}

void LayeredBroadphase::Report(btBroadphaseProxy* a, btBroadphaseProxy* b, bool resting, bool touching) {
    const uint64_t key = Key(a, b);
    if (resting) touching = std::binary_search(lastTouches_.begin(), lastTouches_.end(), key);
    if (!touching || !pairs_->needsBroadphaseCollision(a, b)) return;
    roundTouches_.emplace_back(static_cast<const btCollisionObject*>(a->m_clientObject),
                               static_cast<const btCollisionObject*>(b->m_clientObject));
    touchKeys_.push_back(key);
}

// A layer with fewer volumes in its trees than x has rounds (the road and
// the track's triggers, against a crowd) is swept like another list of
// rounds: its leaves, gathered and sorted once per search. Otherwise each of
// x's rounds is looked up in its trees, in the order the rounds are sorted
// in, so that one look-up finds the nodes the last one went through at hand.
void LayeredBroadphase::RoundsAgainstTrees(int x, int y) {
    Bin& bin = *bins_[y];
    const std::vector<Round>& rounds = rounds_;
    const std::vector<int>& order = roundOrder_[x];
    if (bin.m_sets[0].m_leaves + bin.m_sets[1].m_leaves > static_cast<int>(order.size())) {
        RoundLeaves finder(*this);
        for (const int index : order) {
            const Round& r = rounds[index];
            finder.round = &r;
            const btDbvtVolume volume = btDbvtVolume::FromMM(r.low, r.high);
            for (const btDbvt& set : bin.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, stack_, finder);
        }
        return;
    }
    const std::vector<Leaf>& leaves = GatherLeaves(y);
    const int axis = sweepAxis_;
    size_t i = 0, j = 0;
    while (i < order.size() && j < leaves.size()) {
        const Round& nextRound = rounds[order[i]];
        const Leaf& nextLeaf = leaves[j];
        if (nextRound.low[axis] <= nextLeaf.low) {
            for (size_t k = j; k < leaves.size() && leaves[k].low <= nextRound.high[axis]; ++k)
                Measure(nextRound, leaves[k].proxy);
            ++i;
        } else {
            for (size_t k = i; k < order.size() && rounds[order[k]].low[axis] <= nextLeaf.high; ++k)
                Measure(rounds[order[k]], nextLeaf.proxy);
            ++j;
        }
    }
}

const std::vector<LayeredBroadphase::Leaf>& LayeredBroadphase::GatherLeaves(int y) {
    std::vector<Leaf>& leaves = leaves_[y];
    if (leavesFor_[y] == searches_) return leaves;
    leavesFor_[y] = searches_;
    leaves.clear();
    if (leaves.capacity() < kReservedLayerRounds) leaves.reserve(kReservedLayerRounds);
    const int axis = sweepAxis_;
    for (const btDbvt& set : bins_[y]->m_sets) {
        if (!set.m_root) continue;
        stack_.resize(0);
        stack_.push_back(set.m_root);
        while (stack_.size() > 0) {
            const btDbvtNode* n = stack_[stack_.size() - 1];
            stack_.pop_back();
            if (n->isinternal()) {
                stack_.push_back(n->childs[0]);
                stack_.push_back(n->childs[1]);
                continue;
            }
            auto* proxy = static_cast<btDbvtProxy*>(n->data);
            leaves.push_back({proxy->m_aabbMin[axis], proxy->m_aabbMax[axis], proxy});
        }
    }
    std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.low < b.low; });
    return leaves;
}

// A round against a volume of the trees whose leaf it met: a fixed sphere,
// capsule or box is measured on the spot, as the narrow phase would; any
// other (a body) goes to the pair table with the round.
void LayeredBroadphase::Measure(const Round& round, btBroadphaseProxy* other) {
    if (!TestAabbAgainstAabb2(round.low, round.high, other->m_aabbMin, other->m_aabbMax)) return;
    if (!(round.group & other->m_collisionFilterMask) || !(other->m_collisionFilterGroup & round.mask)) return;
    const auto& object = *static_cast<const btCollisionObject*>(other->m_clientObject);
    const btCollisionShape* shape = MeasurableShape(object);
    if (!shape) {
        pairs_->addOverlappingPair(round.proxy, other);
        return;
    }
    ++roundCandidates_;
    const bool resting = round.movedFor != searches_ && !object.isActive();
    bool overlap = false;
    if (!resting) {
        RoundCore core;
        overlap = CoreOf(*shape, object.getWorldTransform(), core)
                      ? RoundsOverlap(round.core, core)
                      : RoundOverlapsBox(round.core, static_cast<const btBoxShape&>(*shape), object.getWorldTransform());
    }
    Report(round.proxy, other, resting, overlap);
}

// What the library does to its trees at the start of each step: a little
// re-balancing, then volumes that have not moved for two steps go over to the
// tree of resting ones.
void LayeredBroadphase::Tidy(Bin& bin) {
    btDbvt& moving = bin.m_sets[Bin::DYNAMIC_SET];
    btDbvt& resting = bin.m_sets[Bin::FIXED_SET];
    moving.optimizeIncremental(1 + (moving.m_leaves * bin.m_dupdates) / 100);
    if (bin.m_fixedleft) {
        const int passes = 1 + (resting.m_leaves * bin.m_fupdates) / 100;
        resting.optimizeIncremental(passes);
        bin.m_fixedleft = std::max(0, bin.m_fixedleft - passes);
    }
    bin.m_stageCurrent = (bin.m_stageCurrent + 1) % Bin::STAGECOUNT;
    btDbvtProxy* current = bin.m_stageRoots[bin.m_stageCurrent];
    if (!current) return;
    do {
        btDbvtProxy* next = current->links[1];
        Unlist(current, bin.m_stageRoots[current->stage]);
        List(current, bin.m_stageRoots[Bin::STAGECOUNT]);
        moving.remove(current->leaf);
        Lodge(*static_cast<Proxy*>(current), resting, btDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax));
        current->stage = Bin::STAGECOUNT;
        current = next;
    } while (current);
    bin.m_fixedleft = resting.m_leaves;
}

// The library files volumes that stop moving into the resting tree one by
// one and keeps that tree in shape only a little per step; after a level's
// worth of volumes come to rest, queries against it slow down many times
// over. Growth is counted from the tree's smallest size since it was last
// rebuilt, so volumes that stop and start again, as in a crowd, leave it be.
void LayeredBroadphase::RebuildWhenGrown(int index) {
    Bin& bin = *bins_[index];
    btDbvt& resting = bin.m_sets[Bin::FIXED_SET];
    int& low = restingLow_[index];
    low = std::min(low, resting.m_leaves);
    const int volumes = resting.m_leaves + bin.m_sets[Bin::DYNAMIC_SET].m_leaves;
    if (resting.m_leaves - low < std::max(kFewResting, volumes / 8)) return;
    LibraryMemory::SpareLoan scratch;
    resting.optimizeTopDown();
    low = resting.m_leaves;
}

// Pairs whose volumes' bounds no longer overlap leave the table. Bounds
// change without the leaves doing so, so every pair is looked at each step
// (two bounds compared: far less than the narrow phase the pair would get).
void LayeredBroadphase::DropParted(btDispatcher* dispatcher) {
    btBroadphasePairArray& pairs = pairs_->getOverlappingPairArray();
    for (int i = 0; i < pairs.size();) {
        if (i + kAheadPair < pairs.size()) {
            __builtin_prefetch(pairs[i + kAheadPair].m_pProxy0);
            __builtin_prefetch(pairs[i + kAheadPair].m_pProxy1);
        }
        btBroadphaseProxy* a = pairs[i].m_pProxy0;
        btBroadphaseProxy* b = pairs[i].m_pProxy1;
        if (BoundsOverlap(*a, *b)) ++i;
        else pairs_->removeOverlappingPair(a, b, dispatcher);  // the last pair takes its place
    }
}

void LayeredBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    bool any = false;
    for (const Round& r : rounds_) {
        const btDbvtVolume volume = btDbvtVolume::FromMM(r.low, r.high);
        if (any) Merge(btDbvtVolume(bounds), volume, bounds);
        else bounds = volume;
        any = true;
    }
    for (const auto& list : loose_) {
        for (const Proxy* p : list) {
            const btDbvtVolume volume = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
            if (any) Merge(btDbvtVolume(bounds), volume, bounds);
            else bounds = volume;
            any = true;
        }
    }
    for (const auto& bin : bins_) {
        for (const btDbvt& set : bin->m_sets) {
            if (!set.m_root) continue;
            if (any) Merge(btDbvtVolume(bounds), set.m_root->volume, bounds);
            else bounds = set.m_root->volume;
            any = true;
        }
    }
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

// As the library's: only an empty broad phase starts afresh.
void LayeredBroadphase::resetPool(btDispatcher* dispatcher) {
    if (!entering_.empty()) return;
    if (!rounds_.empty()) return;
    for (const auto& list : loose_)
        if (!list.empty()) return;
    for (const auto& bin : bins_)
        if (!Empty(*bin)) return;
    for (auto& bin : bins_) {
        bin->resetPool(dispatcher);
        bin->m_deferedcollide = true;
    }
    nextId_ = 1;
    for (int& low : restingLow_) low = 0;
}

void LayeredBroadphase::Refile(btBroadphaseProxy* proxy) {
    auto* p = static_cast<Proxy*>(proxy);
    Bin& from = *p->bin;
    const int layer = BinOf(p->m_clientObject);
    Bin& to = *bins_[layer];
    if (&from == &to) return;
    p->bin = &to;
    if (p->round >= 0) {
        RemoveRound(*p);
        p->layer = layer;
        AddRound(*p);
        return;
    }
    if (p->round == kLoose) {
        std::vector<Proxy*>& list = loose_[p->layer];
        list.erase(std::find(list.begin(), list.end(), p));
        loose_[layer].push_back(p);  // sorted into place at the next search
        p->layer = layer;
        Moved(*p);
        return;
    }
    p->layer = layer;
    if (!p->leaf) return;  // enters the new layer's tree
    from.m_sets[p->stage == Bin::STAGECOUNT ? Bin::FIXED_SET : Bin::DYNAMIC_SET].remove(p->leaf);
    Unlist(p, from.m_stageRoots[p->stage]);
    Lodge(*p, to.m_sets[Bin::DYNAMIC_SET], btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax));
    p->stage = to.m_stageCurrent;
    List(p, to.m_stageRoots[to.m_stageCurrent]);
}

}  // namespace platform
