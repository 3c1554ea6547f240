#include "platform/physics/PhysicsSystem.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/core/Prefetch.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleBoxContact.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/IslandSolverWorld.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayeredBroadphase.h"
#include "platform/physics/LibraryMemory.h"
#include "platform/physics/LibraryMath.h"
#include "platform/physics/OwnManifoldAlgorithm.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SegmentBox.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/RoundCore.h"
#include "platform/physics/TrackedPairCache.h"

namespace platform {
namespace {

// Points closer than this count as touching; the library keeps points a
// little apart too, for its own caching.
constexpr btScalar kTouchDistance = 0;

// Seconds a body must stay below its sleeping speeds (Rigidbody::
// SetSleepingSpeeds) before it is put to sleep: twenty steps at 50 Hz.
constexpr btScalar kSleepAfterSeconds = 0.4f;

// Solver passes per step over contacts (joints may ask for more), and the
// velocity error (m/s, squared) below which every row counts as solved and
// the passes stop early.
constexpr int kSolverIterations = 8;
constexpr btScalar kSolvedResidual = 1e-4f;

// Trigger pairs the contact lists hold without growing (a crowd of 500 with
// enemies among it touches a few thousand).
constexpr size_t kReservedPairs = 4096;

int Depth(const SceneObject& o) {
    int depth = 0;
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// Shallow objects first, keeping the order of equals. The list is sorted
// from the last step but for a few newcomers, and sorting it in place
// allocates nothing; each object's depth is worked out once, into `depths`
// (kept by the caller, so that it grows only with the list).
//
// Each walk up begins with two loads that miss, one waiting for the other:
// the item (for its object) and its object's parent. They are fetched for
// the items a few places ahead.
template <class T>
void SortByDepth(std::vector<T*>& list, std::vector<int>& depths) {
    constexpr size_t kAheadItem = 8, kAheadParent = 4;
    const size_t n = list.size();
    depths.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAheadItem < n) PrefetchLines(list[i + kAheadItem], sizeof(Component));
        if (i + kAheadParent < n) list[i + kAheadParent]->Owner().transform.FetchParent();
        depths[i] = Depth(list[i]->Owner());
    }
    for (size_t i = 1; i < list.size(); ++i) {
        T* item = list[i];
        const int depth = depths[i];
        size_t j = i;
        for (; j > 0 && depths[j - 1] > depth; --j) {
            list[j] = list[j - 1];
            depths[j] = depths[j - 1];
        }
        list[j] = item;
        depths[j] = depth;
    }
}

}  // namespace

// A trigger needs to know only whether it overlaps the other shape, not how
// deep or where. Spheres and capsules are measured exactly, core to core;
// other convex shapes take one distance query, without the penetration
// search a solid contact needs. Overlapping pairs get one contact point.
//
// Two boxes (a gate's trigger and the gate's pieces standing in it) are
// measured again only when either has moved or turned or its box differs:
// otherwise the answer is last step's, which the query would give again.
class TriggerOverlap : public OwnManifoldAlgorithm {
public:
    using OwnManifoldAlgorithm::OwnManifoldAlgorithm;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        const btTransform& placeA = a->getWorldTransform();
        const btTransform& placeB = b->getWorldTransform();
        const bool overlap = Measured(*a->getCollisionShape(), placeA, *b->getCollisionShape(), placeB);
        // Only whether the pair has its point is read (a trigger has no
        // response), so a pair that stays keeps the point it has.
        if (!overlap) manifold_->clearManifold();
        if (!overlap || manifold_->getNumContacts() == 1) return;
        manifold_->clearManifold();
        result->setPersistentManifold(manifold_);
        btVector3 between = placeA.getOrigin() - placeB.getOrigin();
        btVector3 normal = between.length2() > SIMD_EPSILON ? between.normalized() : btVector3(0, 1, 0);
        result->addContactPoint(normal, placeB.getOrigin(), -kOverlapDepth);
    }

private:
    // What a box's answer depends on: its shape, its box and margin, and its
    // placement, bit for bit.
    struct BoxAt {
        const btCollisionShape* shape = nullptr;
        btScalar half[3] = {}, margin = 0;
        btScalar basis[9] = {}, origin[3] = {};

        static BoxAt Of(const btBoxShape& box, const btTransform& place) {
            BoxAt at;
            at.shape = &box;
            const btVector3& half = box.getHalfExtentsWithoutMargin();
            for (int i = 0; i < 3; ++i) {
                at.half[i] = half[i];
                at.origin[i] = place.getOrigin()[i];
                for (int j = 0; j < 3; ++j) at.basis[3 * i + j] = place.getBasis()[i][j];
            }
            at.margin = box.getMargin();
            return at;
        }
        bool operator==(const BoxAt& o) const {
            return shape == o.shape && std::memcmp(half, o.half, sizeof(half)) == 0 && margin == o.margin &&
                   std::memcmp(basis, o.basis, sizeof(basis)) == 0 && std::memcmp(origin, o.origin, sizeof(origin)) == 0;
        }
    };

    bool Measured(const btCollisionShape& a, const btTransform& placeA, const btCollisionShape& b,
                  const btTransform& placeB) {
        if (a.getShapeType() != BOX_SHAPE_PROXYTYPE || b.getShapeType() != BOX_SHAPE_PROXYTYPE)
            return Overlap(a, placeA, b, placeB);
        const BoxAt boxA = BoxAt::Of(static_cast<const btBoxShape&>(a), placeA);
        const BoxAt boxB = BoxAt::Of(static_cast<const btBoxShape&>(b), placeB);
        if (known_ && boxA == lastA_ && boxB == lastB_) return lastOverlap_;
        lastOverlap_ = Overlap(a, placeA, b, placeB);
        lastA_ = boxA;
        lastB_ = boxB;
        known_ = true;
        return lastOverlap_;
    }

    static bool Overlap(const btCollisionShape& a, const btTransform& placeA, const btCollisionShape& b,
                        const btTransform& placeB) {
        RoundCore coreA, coreB;
        const bool roundA = CoreOf(a, placeA, coreA), roundB = CoreOf(b, placeB, coreB);
        if (roundA && roundB) return RoundsOverlap(coreA, coreB);
        if (roundA && b.getShapeType() == BOX_SHAPE_PROXYTYPE)
            return RoundOverlapsBox(coreA, static_cast<const btBoxShape&>(b), placeB);
        if (roundB && a.getShapeType() == BOX_SHAPE_PROXYTYPE)
            return RoundOverlapsBox(coreB, static_cast<const btBoxShape&>(a), placeA);
        auto& shapeA = static_cast<const btConvexShape&>(a);
        auto& shapeB = static_cast<const btConvexShape&>(b);
        btGjkEpaSolver2::sResults distance;
        bool apart = btGjkEpaSolver2::Distance(&shapeA, placeA, &shapeB, placeB, placeB.getOrigin() - placeA.getOrigin(),
                                               distance);
        // The query works on the shapes without their margins (a capsule's
        // segment, a box shrunk by its margin): add the margins back.
        return apart ? distance.distance < shapeA.getMargin() + shapeB.getMargin()
                     : distance.status != btGjkEpaSolver2::sResults::Separated;
    }

    static constexpr btScalar kOverlapDepth = 0.01f;

    BoxAt lastA_, lastB_;
    bool known_ = false;
    bool lastOverlap_ = false;
};

// Hands pairs of convex shapes with a trigger among them to TriggerOverlap.
class TriggerDispatcher : public btCollisionDispatcher {
public:
    // The list of contact manifolds holds as many as the manifold pool.
    // The algorithms' pool hands out blocks of one size, which must hold
    // a TriggerOverlap.
    TriggerDispatcher(btCollisionConfiguration* configuration, int manifolds) : btCollisionDispatcher(configuration) {
        m_manifoldsPtr.reserve(manifolds);
        if (configuration->getCollisionAlgorithmPool()->getElementSize() < static_cast<int>(sizeof(TriggerOverlap)))
            throw std::logic_error("the physics library's algorithm blocks are too small for trigger pairs");
    }
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                        btPersistentManifold* shared, ebtDispatcherQueryType query) override {
        bool trigger = (a->getCollisionObject()->getCollisionFlags() | b->getCollisionObject()->getCollisionFlags()) &
                       btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!trigger || query != BT_CONTACT_POINT_ALGORITHMS || !a->getCollisionShape()->isConvex() ||
            !b->getCollisionShape()->isConvex())
            return btCollisionDispatcher::findAlgorithm(a, b, shared, query);
        btCollisionAlgorithmConstructionInfo info;
        info.m_dispatcher1 = this;
        info.m_manifold = shared;
        void* memory = allocateCollisionAlgorithm(sizeof(TriggerOverlap));
        return new (memory) TriggerOverlap(info, a, b);
    }
};

// The collision groups and masks, then the layer table: the library's own
// test plus "these two layers ignore each other", then bodies of one
// pass-through group (a ragdoll's parts) and bodies told to pass through each
// other, which would otherwise sit in the pair table and be looked at and
// passed over every step.
class LayerFilter : public btOverlapFilterCallback {
public:
    explicit LayerFilter(const PhysicsSystem& system) : system_(system) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
        if (system_.LayersIgnore(objectA->getUserIndex2(), objectB->getUserIndex2())) return false;
        if (objectA->getUserIndex() == PhysicsSystem::kStandsForBody &&
            objectB->getUserIndex() == PhysicsSystem::kStandsForBody) {
            const int group = static_cast<const Rigidbody*>(objectA->getUserPointer())->PassThroughGroup();
            if (group > 0 && group == static_cast<const Rigidbody*>(objectB->getUserPointer())->PassThroughGroup())
                return false;
        }
        return objectA->checkCollideWith(objectB) && objectB->checkCollideWith(objectA);
    }

private:
    const PhysicsSystem& system_;
};

// Pools big enough that a crowd's contacts come and go without allocating.
constexpr int kManifoldPool = 8192;
btDefaultCollisionConstructionInfo ConfigurationInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kManifoldPool;
    // The pool's blocks are as large as the library's largest algorithm,
    // which depends on the target's pointer size; a trigger pair's answer
    // kept for two still boxes must fit too.
    info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(sizeof(TriggerOverlap));
    return info;
}

struct PhysicsSystem::Library {
    explicit Library(const PhysicsSystem& layers) : broadphase(&pairs, layers) {}
    btDefaultCollisionConfiguration configuration{ConfigurationInfo()};
    TriggerDispatcher dispatcher{&configuration, kManifoldPool};
    TrackedPairCache pairs;
    LayeredBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    IslandSolverWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<LayerFilter> layerFilter;
};

PhysicsSystem::PhysicsSystem(Scene& scene) : library_((LibraryMemory::Install(), std::make_unique<Library>(*this))) {
    // Rather than the library's own two seconds, which keep pieces that have
    // long come to rest in the solver. (One setting for the whole library;
    // every world asks for the same.)
    gDeactivationTime = kSleepAfterSeconds;
    world_ = &library_->world;
    library_->world.WarmTreesOf(&library_->broadphase);
    // Ragdoll limbs on the road and on gate pieces: exact capsule-box contacts
    // in place of the library's general search.
    RegisterCapsuleBoxContacts(library_->dispatcher);
    world_->setGravity(ToBt(gravity_));
    world_->getSolverInfo().m_numIterations = kSolverIterations;
    world_->getSolverInfo().m_leastSquaresResidualThreshold = kSolvedResidual;
    library_->layerFilter = std::make_unique<LayerFilter>(*this);
    library_->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(library_->layerFilter.get());
    // Fixed volumes that did not move keep their bounds; see PlaceCollider.
    world_->setForceUpdateAllAabbs(false);
    // The pair lists grow to a crowd's worth of contacts at once, not step by step.
    found_.reserve(kReservedPairs);
    touching_.reserve(kReservedPairs);
    events_.reserve(kReservedPairs);
    depths_.reserve(kReservedPairs);
    stepSeconds_ = static_cast<float>(scene.FixedDeltaTime());
}

// A frozen ragdoll's parts, left on its bones and in the world for the next
// ragdoll built on the same layer. Its lists keep their room from one
// ragdoll to the next.
struct PhysicsSystem::Spare {
    int layer = -1;
    size_t count = 0;  // bones kept; 0 when there is no spare
    std::vector<Ref<Rigidbody>> bodies;
    std::vector<Ref<Collider>> colliders;  // each body's one collider
    std::vector<Ref<Joint>> joints;        // the joint on body i's object, or empty
    std::vector<uint64_t> serials;         // the colliders', as they are taken
};

// The scene frees its objects (and so every collider, body and joint, which
// leave the world in OnDisable) before its systems; a spare not taken by then
// is already gone.
PhysicsSystem::~PhysicsSystem() {
    if (spare_) spare_->count = 0;
}


PhysicsSystem& PhysicsSystem::Of(Scene& scene) { return scene.GetSystem<PhysicsSystem>(); }

void PhysicsSystem::SetGravity(Vec3 gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
    for (Rigidbody* b : bodies_) b->settingsApplied_ = false;  // bodies keep their own copy
}

size_t PhysicsSystem::CandidatePairCount() const {
    return static_cast<size_t>(library_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs() +
                               library_->broadphase.RoundCandidates());
}

long PhysicsSystem::BoundsUpdateCount() const { return library_->broadphase.BoundsUpdates(); }

long PhysicsSystem::LeafMoveCount() const { return library_->broadphase.LeafMoves(); }

size_t PhysicsSystem::AwakeBodyCount() const {
    size_t awake = 0;
    for (const Rigidbody* b : bodies_)
        if (b->inWorld_ && !b->isKinematic && b->body_->isActive()) ++awake;
    return awake;
}

// ---------------------------------------------------------------- registration

void PhysicsSystem::AddCollider(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.system_ = this;
    ++c.generation_;
    c.slot_ = static_cast<uint32_t>(colliders_.size());
    colliders_.push_back(&c);
    // A fixed volume enters the world at the next step, not now: a body added
    // to the object meanwhile (a ragdoll's bone gets its collider first) takes
    // the collider into its shape without it ever entering the world alone.
    if (auto* body = c.Owner().GetComponent<Rigidbody>(); body && body->registered_ && !c.isTrigger)
        body->shapeDirty_ = true;
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (!c.registered_) return;
    c.registered_ = false;
    ForgetPairsOf(c);
    Collider* last = colliders_.back();
    colliders_[c.slot_] = last;
    last->slot_ = c.slot_;
    colliders_.pop_back();
    RemoveColliderObject(c);
    // The body's compound holds this collider's shape: rebuild it at once.
    if (Rigidbody* body = c.body_) {
        c.body_ = nullptr;
        body->RebuildShape();
    }
}

void PhysicsSystem::AddBody(Rigidbody& b) {
    if (b.registered_) return;
    b.registered_ = true;
    b.system_ = this;
    bodies_.push_back(&b);
    b.BuildBody();
}

void PhysicsSystem::RemoveBody(Rigidbody& b) {
    if (!b.registered_) return;
    // Every joint made with the body goes (it is made again once both ends
    // are back). The body's own constraint list names them, which spares
    // walking every joint of the world for each body of a ragdoll frozen.
    for (int left = b.body_ ? b.body_->getNumConstraintRefs() : 0; left > 0; --left) {
        btTypedConstraint* constraint = b.body_->getConstraintRef(0);
        if (constraint->getUserConstraintType() == kStandsForJoint)
            static_cast<Joint*>(constraint->getUserConstraintPtr())->Remove();
        if (b.body_->getNumConstraintRefs() == left) world_->removeConstraint(constraint);
    }
    b.registered_ = false;
    bodies_.erase(std::find(bodies_.begin(), bodies_.end(), &b));
    b.RemoveFromWorld();
    // Its colliders become fixed volumes where they are, or leave with it.
    for (Collider* c : b.parts_) {
        c->body_ = nullptr;
        if (b.retiring_) c->SetEnabled(false);
        else if (c->registered_) SyncCollider(*c);
    }
    b.parts_.clear();
    b.shapeDirty_ = true;
    // The retired colliders gave their shapes back to the pool.
    if (b.retiring_ && b.body_) b.body_->setCollisionShape(nullptr);
    // A retired body (a frozen ragdoll's part) gives its library body back to
    // the library's pools, for the parts of the next ragdoll built, unless
    // other bodies still know it by address (IgnoreCollision).
    if (b.retiring_ && b.ignored_.empty()) {
        b.body_.reset();
        b.compound_.reset();
        b.motion_.reset();
    }
}

void PhysicsSystem::ForgetPairsOf(btRigidBody& body) {
    if (btBroadphaseProxy* proxy = body.getBroadphaseHandle())
        world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, world_->getDispatcher());
}

bool PhysicsSystem::KeepSpare(std::span<Rigidbody* const> bodies, std::span<Joint* const> joints) {
    DropSpare();
    if (bodies.empty() || joints.size() != bodies.size()) return false;
    const int layer = bodies[0] && bodies[0]->body_ ? bodies[0]->body_->getUserIndex2() : -1;
    int references = 0;
    for (const Rigidbody* b : bodies) {
        if (!b || !b->registered_ || !b->inWorld_ || b->isKinematic || b->parts_.size() != 1 || !b->ignored_.empty() ||
            b->body_->getUserIndex2() != layer)
            return false;
        references += b->body_->getNumConstraintRefs();
    }
    int joined = 0;
    for (size_t i = 0; i < joints.size(); ++i) {
        const Joint* j = joints[i];
        if (!j) continue;
        const btTypedConstraint* c = j->constraint_.get();
        if (!j->registered_ || !j->inWorld_ || c->getConstraintType() != CONETWIST_CONSTRAINT_TYPE ||
            &j->Owner() != &bodies[i]->Owner() || &c->getRigidBodyA() != bodies[i]->body_.get())
            return false;
        ++joined;
    }
    // Joined among themselves only: no joint from elsewhere holds a body.
    if (references != 2 * joined) return false;

    if (!spare_) spare_ = std::make_unique<Spare>();
    Spare& spare = *spare_;
    spare.layer = layer;
    spare.count = bodies.size();
    spare.bodies.resize(bodies.size());
    spare.colliders.resize(bodies.size());
    spare.joints.resize(bodies.size());
    spare.serials.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        spare.bodies[i] = bodies[i];
        spare.colliders[i] = bodies[i]->parts_.front();
        spare.joints[i] = joints[i];
    }
    return true;
}

bool PhysicsSystem::TakeSpareParts(std::span<SceneObject* const> bones, std::span<const size_t> parents, int layer) {
    if (!spare_ || spare_->count == 0 || spare_->count != bones.size() || parents.size() != bones.size() ||
        spare_->layer != layer)
        return false;
    Spare& spare = *spare_;
    // Every check before the first move: the parts move all or none.
    for (size_t i = 0; i < bones.size(); ++i) {
        Rigidbody* body = spare.bodies[i].Get();
        Collider* collider = spare.colliders[i].Get();
        Joint* joint = spare.joints[i].Get();
        SceneObject* bone = bones[i];
        if (!bone || !body || !collider || !body->inWorld_ || body->parts_.size() != 1 || body->parts_.front() != collider)
            return false;
        if ((parents[i] == i) != !joint) return false;
        if (joint && (parents[i] >= bones.size() || joint->connectedBody.Get() != spare.bodies[parents[i]].Get() ||
                      joint->Body() != body || !joint->inWorld_))
            return false;
        if (bone->GetComponent<Rigidbody>() || bone->GetComponent<Collider>() || bone->GetComponent<Joint>()) return false;
        SceneObject& from = body->Owner();
        if (&collider->Owner() != &from || (joint && &joint->Owner() != &from)) return false;
        Component* parts[] = {collider, body, joint};
        if (!from.CanMoveComponents(std::span<Component* const>(parts, joint ? 3 : 2), *bone)) return false;
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        Rigidbody& body = *spare.bodies[i].Get();
        Collider& collider = *spare.colliders[i].Get();
        Joint* joint = spare.joints[i].Get();
        spare.serials[i] = collider.serial_;
        Component* parts[] = {&collider, &body, joint};
        body.Owner().MoveComponents(std::span<Component* const>(parts, joint ? 3 : 2), *bones[i]);
        ++collider.generation_;
        body.Reseat();
        if (joint) joint->refit_ = true;
    }
    // Contacts the colliders had where they were are over, with no exit.
    const std::vector<uint64_t>& serials = spare.serials;
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&serials](const Pair& p) {
                                       for (uint64_t s : serials)
                                           if (p.first == s || p.second == s) return true;
                                       return false;
                                   }),
                    touching_.end());
    for (size_t i = 0; i < bones.size(); ++i) {
        spare.bodies[i].Reset();
        spare.colliders[i].Reset();
        spare.joints[i].Reset();
    }
    spare.count = 0;
    return true;
}

// Takes the parts out as a frozen ragdoll's are (RagdollRest::Freeze): joints
// first, then each body with its collider, and all of them off the bones.
void PhysicsSystem::DropSpare() {
    if (!spare_ || spare_->count == 0) return;
    Spare& spare = *spare_;
    spare.count = 0;
    for (auto& j : spare.joints)
        if (Joint* joint = j.Get()) joint->SetEnabled(false);
    for (auto& b : spare.bodies)
        if (Rigidbody* body = b.Get()) body->Retire();
    for (size_t i = 0; i < spare.bodies.size(); ++i) {
        if (Joint* joint = spare.joints[i].Get()) joint->Owner().RemoveComponent(*joint);
        if (Collider* collider = spare.colliders[i].Get()) collider->Owner().RemoveComponent(*collider);
        if (Rigidbody* body = spare.bodies[i].Get()) body->Owner().RemoveComponent(*body);
        spare.joints[i].Reset();
        spare.colliders[i].Reset();
        spare.bodies[i].Reset();
    }
}

void PhysicsSystem::AddJoint(Joint& j) {
    if (j.registered_) return;
    j.registered_ = true;
    j.system_ = this;
    joints_.push_back(&j);
}

void PhysicsSystem::RemoveJoint(Joint& j) {
    if (!j.registered_) return;
    j.registered_ = false;
    j.Remove();
    joints_.erase(std::find(joints_.begin(), joints_.end(), &j));
}

void PhysicsSystem::SetLayersIgnore(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    if (ignore) {
        ignores_[a] |= 1u << b;
        ignores_[b] |= 1u << a;
    } else {
        ignores_[a] &= ~(1u << b);
        ignores_[b] &= ~(1u << a);
    }
}

bool PhysicsSystem::LayersIgnore(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (ignores_[a] >> b) & 1u;
}

// ---------------------------------------------------------------- fixed volumes

// The library's object is read only when something changed: its flags and
// layer are kept beside it (a step visits every fixed volume, and most of
// them only to find that nothing did). A volume's bounds are refreshed here,
// as it is placed or resized, rather than by the library's step; see
// IslandSolverWorld.
void PhysicsSystem::SyncCollider(Collider& c) {
    if (c.body_) return;
    if (c.object_ && !c.isTrigger && (c.objectFlags_ & btCollisionObject::CF_NO_CONTACT_RESPONSE)) {
        // A trigger made solid on a body's object becomes part of the body.
        if (auto* body = c.Owner().GetComponent<Rigidbody>(); body && body->registered_) body->RebuildShape();
        if (c.body_) return;
    }
    // A trigger that grows or shrinks keeps its shape and its place in the
    // world; a solid volume is built afresh, so its contacts start anew.
    const Transform& t = c.Owner().transform;
    const Vec3 scale = t.LossyScale();
    Collider::ShapeChange change = Collider::ShapeChange::None;
    if (!c.ShapeCurrent(scale)) change = c.EnsureShape(c.isTrigger && c.inWorld_);
    const bool rebuilt = change == Collider::ShapeChange::Rebuilt;
    if (!c.object_) {
        c.object_ = std::make_unique<btCollisionObject>();
        c.object_->setUserPointer(&c);
        c.object_->setUserIndex(kStandsForCollider);
        c.objectFlags_ = c.object_->getCollisionFlags();
        c.objectLayer_ = c.object_->getUserIndex2();
    }
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bool flagsChanged = c.objectFlags_ != flags;
    if (c.inWorld_ && (rebuilt || flagsChanged)) RemoveColliderObject(c);
    // Read by the broad phase, which files volumes by layer, and by LayerFilter.
    if (c.objectLayer_ != c.layer) {
        c.objectLayer_ = c.layer;
        c.object_->setUserIndex2(c.layer);
        if (c.inWorld_) library_->broadphase.Refile(c.object_->getBroadphaseHandle());
    }
    // Awake for this step, so that its pairs are looked at again.
    c.resized_ = change == Collider::ShapeChange::Resized;
    if (c.resized_) {
        Wake(c);
        if (c.round_ >= 0) library_->broadphase.Reshaped(c.round_);
    }
    const bool moved = PlaceCollider(c, scale);
    if (change != Collider::ShapeChange::None || !c.inWorld_) KeepReach(c);
    if (!c.inWorld_) {
        c.object_->setCollisionShape(c.shape_.get());
        c.object_->setCollisionFlags(flags);
        c.objectFlags_ = flags;
        int group = kGroupFixed | (c.isTrigger ? kGroupTrigger : 0);
        int mask = c.isTrigger ? -1 : (kGroupDynamic | kGroupTrigger);
        // Entering, it is given the shape's bounds, without the reach of
        // contact points the library adds to them at each step.
        world_->addCollisionObject(c.object_.get(), group, mask);
        c.proxy_ = c.object_->getBroadphaseHandle();
        c.inWorld_ = true;
        RefreshBounds(c);
    } else if (moved || change == Collider::ShapeChange::Resized) {
        RefreshBounds(c);
    }
}

void PhysicsSystem::KeepReach(Collider& c) {
    const btCollisionShape& shape = *c.shape_;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar margin = shape.getMargin();
            c.reach_ = Vec3(margin);
            c.reachKind_ = Collider::Reach::Round;
            return;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 half(capsule.getRadius(), capsule.getRadius(), capsule.getRadius());
            half[capsule.getUpAxis()] = capsule.getRadius() + capsule.getHalfHeight();
            c.reach_ = FromBt(half);
            c.reachKind_ = Collider::Reach::Turned;
            return;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            const btScalar margin = box.getMargin();
            c.reach_ = FromBt(box.getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin));
            c.reachKind_ = Collider::Reach::Turned;
            return;
        }
        default:
            c.reachKind_ = Collider::Reach::Library;
    }
}

// The library's own bounds of the shape where the volume is placed, worked
// out from the reach kept beside the collider, each sum as the library's
// shapes make it, and widened by the reach of contact points as the
// library's refresh widens them.
void PhysicsSystem::RefreshBounds(Collider& c) {
    if (c.reachKind_ == Collider::Reach::Library) {
        world_->updateSingleAabb(c.object_.get());
        return;
    }
    const btTransform& at = c.object_->getWorldTransform();
    btVector3 extent = ToBt(c.reach_);
    if (c.reachKind_ == Collider::Reach::Turned) {
        const btMatrix3x3 turn = at.getBasis().absolute();
        extent = extent.dot3(turn[0], turn[1], turn[2]);
    }
    const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 low = at.getOrigin() - extent, high = at.getOrigin() + extent;
    low -= contact;
    high += contact;
    if (c.round_ >= 0) library_->broadphase.SetRoundBounds(c.round_, low, high);
    else library_->broadphase.setAabb(c.proxy_, low, high, world_->getDispatcher());
}

// A fixed volume is awake for the step after it moves and asleep otherwise:
// the library tests a sleeping volume's pairs only against awake ones, and
// the pairs of two sleeping volumes (their contact points) stand as they
// were. Says whether the volume moved.
bool PhysicsSystem::PlaceCollider(Collider& c, Vec3 scale) {
    const Transform& t = c.Owner().transform;
    Vec3 position = t.Position();
    Quat rotation = t.Rotation();
    if (position == c.lastPosition_ && rotation == c.lastRotation_) {
        if (c.awake_ && c.lastMoveStep_ < stepIndex_) {
            c.object_->forceActivationState(ISLAND_SLEEPING);
            c.awake_ = false;
        }
        return false;
    }
    Wake(c);
    c.lastPosition_ = position;
    c.lastRotation_ = rotation;
    Vec3 at = position + rotation * (c.center * scale);
    // Written in place: setWorldTransform also counts a revision that
    // nothing reads, on a line of the object nothing else here touches.
    c.object_->getWorldTransform() = btTransform(ToBt(rotation), ToBt(at));
    return true;
}

void PhysicsSystem::Wake(Collider& c) {
    if (!c.awake_) {
        c.object_->forceActivationState(ACTIVE_TAG);
        c.awake_ = true;
    }
    c.lastMoveStep_ = stepIndex_;
}

void PhysicsSystem::RemoveColliderObject(Collider& c) {
    if (!c.inWorld_) return;
    world_->removeCollisionObject(c.object_.get());
    c.proxy_ = nullptr;
    c.inWorld_ = false;
    c.lastPosition_ = Vec3(NAN);
}

// ---------------------------------------------------------------- stepping

void PhysicsSystem::FixedStep(float dt) {
    stepSeconds_ = dt;
    SyncBeforeStep();
    world_->stepSimulation(dt, 0, dt);
    for (Joint* j : joints_) j->Project();
    WriteBack();
    CollectContacts();
    MakeEvents();
    ++stepIndex_;
    Deliver();
}

namespace {

// Visiting a fixed volume goes from the collider to its object's placement
// and its library object, and from there to its broad-phase volume: each a
// load that waits for the one before. The loop over them fetches those of
// the volumes a few places ahead, so that they are at hand when their turn
// comes. (The library shape and the tree's leaf are looked at only when the
// shape or the leaf changes.) The collider knows its broad-phase volume and,
// for a trigger sphere or capsule, its entry in the broad phase, so neither
// waits for another load; the entry is fetched last.
constexpr size_t kAheadCollider = 16;
constexpr size_t kAheadObjects = 11;
constexpr size_t kAheadProxy = 6;
constexpr size_t kAheadRound = 3;

// A collider of the largest kind, its fields of that kind included.
constexpr size_t kColliderBytes = std::max({sizeof(BoxCollider), sizeof(SphereCollider), sizeof(CapsuleCollider)});

// A transform's placement, the cached world one and the parent (what a
// placement is read and worked out again from), not its children and matrix.
constexpr size_t kTransformBytes = 104;

// Of a volume's library object only its placement (written) and the line
// of its broad-phase volume, flags and activation are looked at: fetching
// all six lines of it crowded out what was needed.
// (A trigger sphere or capsule's volume is reached through its entry in the
// broad phase: that line is not needed for it.)
[[gnu::always_inline]] inline void PrefetchObject(const btCollisionObject& object, bool volumeLine) {
    const char* p = reinterpret_cast<const char*>(&object);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + 64, 1);
    if (volumeLine) __builtin_prefetch(p + 192);
}

}  // namespace

void PhysicsSystem::PrefetchCollider(size_t index) const {
    const size_t n = colliders_.size();
    // The whole collider: its library objects and last placement lie past
    // the first line, the fields of its kind after them.
    if (index + kAheadCollider < n) PrefetchLines(colliders_[index + kAheadCollider], kColliderBytes);
    if (index + kAheadObjects < n) {
        const Collider& c = *colliders_[index + kAheadObjects];
        PrefetchLines(&c.Owner().transform, kTransformBytes);
        // A volume growing in takes a new size again: its shape and the
        // line of its object that names the shape are read.
        if (c.object_) PrefetchObject(*c.object_, c.round_ < 0 || c.resized_);
        if (c.resized_) PrefetchLines(c.shape_.get(), sizeof(btCapsuleShape));
    }
    if (index + kAheadProxy < n) {
        const Collider& c = *colliders_[index + kAheadProxy];
        // Only a stale placement is worked out again from the parent's.
        if (const Transform& t = c.Owner().transform; t.WorldStale())
            if (const SceneObject* parent = t.Parent()) PrefetchLines(&parent->transform, sizeof(Transform));
        // A trigger sphere or capsule's volume only has its bounds written.
        if (c.proxy_) PrefetchLines(c.proxy_, c.round_ < 0 ? LayeredBroadphase::kProxyBytes : sizeof(btBroadphaseProxy));
    }
    // A trigger sphere or capsule's entry in the broad phase.
    if (index + kAheadRound < n && colliders_[index + kAheadRound]->round_ >= 0)
        library_->broadphase.PrefetchRound(colliders_[index + kAheadRound]->round_);
}

// Bodies and joints, like fixed volumes, lie all over memory, and each
// visit goes on from them to their objects' placement (or a joint's bodies):
// the loops over them fetch the ones a few places ahead.
void PhysicsSystem::PrefetchBody(size_t index) const {
    const size_t n = bodies_.size();
    if (index + kAheadCollider < n) PrefetchLines(bodies_[index + kAheadCollider], sizeof(Rigidbody));
    if (index + kAheadObjects < n) {
        const Rigidbody& b = *bodies_[index + kAheadObjects];
        PrefetchLines(&b.Owner().transform, sizeof(Transform));
        if (b.body_) PrefetchLines(b.body_.get(), sizeof(btRigidBody));
        // The list of its colliders now, the first of them once it is here.
        if (!b.parts_.empty()) __builtin_prefetch(b.parts_.data());
    }
    if (index + kAheadProxy < n) {
        const Rigidbody& b = *bodies_[index + kAheadProxy];
        if (!b.parts_.empty()) PrefetchLines(b.parts_.front(), sizeof(Collider));
    }
}

void PhysicsSystem::PrefetchJoint(size_t index) const {
    const size_t n = joints_.size();
    if (index + kAheadCollider < n) PrefetchLines(joints_[index + kAheadCollider], sizeof(Joint));
    if (index + kAheadObjects < n) {
        const Joint& j = *joints_[index + kAheadObjects];
        if (const Rigidbody* own = j.firstBody_.Get()) PrefetchLines(own, sizeof(Rigidbody));
        if (const Rigidbody* other = j.connectedBody.Get()) PrefetchLines(other, sizeof(Rigidbody));
    }
}

void PhysicsSystem::SyncBeforeStep() {
    DropSpare();  // no ragdoll took it
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchBody(i);
        bodies_[i]->SyncForStep();
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        PrefetchCollider(i);
        SyncCollider(*colliders_[i]);
    }
    // Parents' joints first, so a chain is projected from its root outwards.
    SortByDepth(joints_, depths_);
    for (size_t i = 0; i < joints_.size(); ++i) {
        PrefetchJoint(i);
        joints_[i]->Sync();
    }
}

void PhysicsSystem::WriteBack() {
    // Parents before children: a child's local placement is worked out under
    // its parent's new one, so that every body's object ends where the body is.
    SortByDepth(bodies_, depths_);
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchBody(i);
        Rigidbody* b = bodies_[i];
        if (b->inWorld_ && !b->isKinematic && b->NeedsPull()) b->PullTransform();
    }
}

// ---------------------------------------------------------------- contacts

Collider* PhysicsSystem::ResolveCollider(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kStandsForCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kStandsForBody) {
        auto* body = static_cast<Rigidbody*>(o->getUserPointer());
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < body->parts_.size()) return body->parts_[childIndex];
        return body->parts_.size() == 1 ? body->parts_[0] : nullptr;
    }
    return nullptr;
}

void PhysicsSystem::CollectContacts() {
    found_.clear();
    btDispatcher& dispatcher = library_->dispatcher;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Only a fixed volume can be a trigger; body parts are always solid.
        bool trigger0 = o0->getUserIndex() == kStandsForCollider && static_cast<Collider*>(o0->getUserPointer())->isTrigger;
        bool trigger1 = o1->getUserIndex() == kStandsForCollider && static_cast<Collider*>(o1->getUserPointer())->isTrigger;
        if (!trigger0 && !trigger1) continue;
        bool single = o0->getUserIndex() == kStandsForCollider && o1->getUserIndex() == kStandsForCollider;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& point = m->getContactPoint(p);
            if (point.getDistance() > kTouchDistance) continue;
            Collider* a = ResolveCollider(o0, point.m_index0);
            Collider* b = ResolveCollider(o1, point.m_index1);
            if (!a || !b || &a->Owner() == &b->Owner()) continue;
            if (a->serial_ > b->serial_) std::swap(a, b);
            found_.push_back({a->serial_, b->serial_, Ref<Collider>(a), Ref<Collider>(b), a->generation_, b->generation_});
            if (single) break;
        }
    }
    // Trigger spheres and capsules the broad phase measured itself.
    for (const LayeredBroadphase::Touch& t : library_->broadphase.RoundTouches()) {
        Collider* a = static_cast<Collider*>(t.first->getUserPointer());
        Collider* b = static_cast<Collider*>(t.second->getUserPointer());
        if (&a->Owner() == &b->Owner()) continue;
        if (a->serial_ > b->serial_) std::swap(a, b);
        found_.push_back({a->serial_, b->serial_, Ref<Collider>(a), Ref<Collider>(b), a->generation_, b->generation_});
    }
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end(), [](const Pair& x, const Pair& y) { return x.SameAs(y); }),
                 found_.end());
}

void PhysicsSystem::MakeEvents() {
    events_.clear();
    size_t i = 0, j = 0;
    while (i < touching_.size() || j < found_.size()) {
        if (j == found_.size() || (i < touching_.size() && touching_[i] < found_[j])) {
            events_.push_back({EventKind::Exit, touching_[i++]});
        } else if (i == touching_.size() || found_[j] < touching_[i]) {
            events_.push_back({EventKind::Enter, found_[j++]});
        } else {
            events_.push_back({EventKind::Stay, found_[j++]});
            ++i;
        }
    }
    touching_.swap(found_);
}

bool PhysicsSystem::StillValid(const Pair& p) const {
    Collider* a = p.a.Get();
    Collider* b = p.b.Get();
    return a && b && a->registered_ && b->registered_ && a->generation_ == p.generationA &&
           b->generation_ == p.generationB;
}

void PhysicsSystem::Deliver() {
    delivering_ = true;
    for (size_t i = 0; i < events_.size(); ++i) DeliverOne(events_[i]);
    events_.clear();
    delivering_ = false;
}

// Every active and enabled component of each side hears of the other side.
// A hook may deactivate, disable or destroy either side, so the pair is
// checked again before every call. Components whose class has no such hook
// are passed over unread (their hook would do nothing).
void PhysicsSystem::DeliverOne(const Event& e) {
    const unsigned hook = e.kind == EventKind::Enter  ? kHookTriggerEnter
                          : e.kind == EventKind::Stay ? kHookTriggerStay
                                                      : kHookTriggerExit;
    for (int side = 0; side < 2; ++side) {
        for (size_t k = 0;; ++k) {
            if (!StillValid(e.pair)) return;
            Collider& self = side == 0 ? *e.pair.a.Get() : *e.pair.b.Get();
            Collider& other = side == 0 ? *e.pair.b.Get() : *e.pair.a.Get();
            const SceneObject& owner = self.Owner();
            k = owner.NextTriggerHearer(hook, k);
            const auto& components = owner.Components();
            if (k >= components.size()) break;
            Component* c = components[k].get();
            if (!c->IsActiveAndEnabled()) continue;
            switch (e.kind) {
                case EventKind::Enter: c->OnTriggerEnter(other); break;
                case EventKind::Stay: c->OnTriggerStay(other); break;
                case EventKind::Exit: c->OnTriggerExit(other); break;
            }
        }
    }
}

void PhysicsSystem::ForgetPairsOf(const Collider& c) {
    uint64_t s = c.serial_;
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [s](const Pair& p) { return p.first == s || p.second == s; }),
                    touching_.end());
}

}  // namespace platform
