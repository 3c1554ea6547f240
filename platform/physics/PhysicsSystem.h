#pragma once
// The physics world of one scene. Each fixed step it brings the world in line
// with the scene (colliders follow their objects, kinematic bodies follow
// theirs, fields written directly are applied), steps the simulation once,
// writes dynamic bodies back to their objects, then delivers the trigger
// contacts that began, stayed or ended in that step.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/System.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btRigidBody;
class btTypedConstraint;

namespace platform {

class Collider;
class Joint;
class Rigidbody;
class Scene;

class PhysicsSystem : public System {
public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;

    static PhysicsSystem& Of(Scene& scene);

    int Order() const override { return order::Physics; }
    void FixedStep(float dt) override;

    void SetGravity(Vec3 gravity);
    Vec3 Gravity() const { return gravity_; }
    float StepSeconds() const { return stepSeconds_; }
    // Collider pairs touching (with a trigger among them) after the last step.
    size_t TouchingPairCount() const { return touching_.size(); }
    // Pairs whose bounds overlap: those the library tests in detail, and the
    // pairs of trigger spheres and capsules the broad phase measures itself.
    size_t CandidatePairCount() const;
    // Since the world began: bounds of moving volumes brought up to date, and
    // of those the ones that moved a leaf of the bounds tree.
    long BoundsUpdateCount() const;
    long LeafMoveCount() const;
    // Rigid bodies registered (enabled on active objects).
    size_t BodyCount() const { return bodies_.size(); }
    // Dynamic bodies the library still moves (not yet resting).
    size_t AwakeBodyCount() const;

    btDiscreteDynamicsWorld& World() { return *world_; }

    // Colliders on layers a and b never pair (neither contact nor trigger
    // report). Takes effect for pairs found from then on.
    void SetLayersIgnore(int a, int b, bool ignore);
    bool LayersIgnore(int a, int b) const;
    static constexpr int kLayerCount = 32;
    // A group no body has had yet, for Rigidbody::SetPassThroughGroup.
    int NewPassThroughGroup() { return nextPassThroughGroup_++; }

    // Ragdolls handed on. A ragdoll frozen to make room for a new one on its
    // layer can leave its parts (bodies, their colliders and joints, as
    // components, enabled and in the world) for that one, whose bones take
    // them over in place of every part being freed, made, and leaving the
    // world and entering it again. `bodies` and `joints` run over the same
    // bones (joints[i] is the joint on bodies[i]'s object, or nullptr).
    //
    // Keeps the set as the spare when all of it is in the world, each body
    // dynamic with one collider and joined only to the others by character
    // joints; says whether (otherwise nothing is kept). A spare not taken
    // before the next step is taken out then as a frozen ragdoll is: its
    // parts leave the world and are removed from the bones.
    bool KeepSpare(std::span<Rigidbody* const> bodies, std::span<Joint* const> joints);
    // Moves the spare's parts onto `bones`, bone for bone, when the spare is
    // of that many bones on `layer`, joined as `parents` say (parents[i] == i:
    // no joint), and the bones hold no physics parts yet; says whether. The
    // bodies keep their library bodies in the world, lose their speed and
    // are placed at their new bones as their shapes are refreshed; each joint
    // is fitted to the new pose at the next step.
    bool TakeSpareParts(std::span<SceneObject* const> bones, std::span<const size_t> parents, int layer);

    // Collision groups: a pair is tested when either side is dynamic or a trigger.
    static constexpr int kGroupDynamic = 1;
    static constexpr int kGroupFixed = 2;
    static constexpr int kGroupTrigger = 4;
    // What a library object's user index says it stands for.
    static constexpr int kStandsForCollider = 1;
    static constexpr int kStandsForBody = 2;
    // What a library constraint's user type says it stands for.
    static constexpr int kStandsForJoint = 3;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Joint;

    struct Pair {
        uint64_t first, second;  // serials, first < second
        Ref<Collider> a, b;
        uint32_t generationA, generationB;
        bool operator<(const Pair& o) const {
            return first != o.first ? first < o.first : second < o.second;
        }
        bool SameAs(const Pair& o) const { return first == o.first && second == o.second; }
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        Pair pair;
    };

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);

    // Fixed volumes: shapes built or rescaled, placement from the object.
    void SyncCollider(Collider& c);
    // Fetches what the fixed volumes a few places after colliders_[index]
    // will need, which lie all over memory. Always inlined: a function that
    // only prefetches has no effect the compiler must keep, and a call to it
    // is dropped.
    [[gnu::always_inline]] inline void PrefetchCollider(size_t index) const;
    [[gnu::always_inline]] inline void PrefetchBody(size_t index) const;
    [[gnu::always_inline]] inline void PrefetchJoint(size_t index) const;
    bool PlaceCollider(Collider& c, Vec3 scale);
    // Keeps the reach of a fixed volume's shape beside it (see Collider).
    static void KeepReach(Collider& c);
    // Brings the broad phase's bounds of a placed fixed volume up to date.
    void RefreshBounds(Collider& c);
    // Keeps a fixed volume awake for the coming step.
    void Wake(Collider& c);
    void RemoveColliderObject(Collider& c);
    void SyncBeforeStep();
    void WriteBack();
    void CollectContacts();
    void MakeEvents();
    void Deliver();
    void DeliverOne(const Event& e);
    bool StillValid(const Pair& p) const;
    Collider* ResolveCollider(const btCollisionObject* o, int childIndex) const;
    void ForgetPairsOf(const Collider& c);
    // Drops the library's pairs of a body that stays in the world (its shape
    // changed, or it was handed on).
    void ForgetPairsOf(btRigidBody& body);
    void DropSpare();

    struct Library;
    std::unique_ptr<Library> library_;
    struct Spare;
    std::unique_ptr<Spare> spare_;
    btDiscreteDynamicsWorld* world_ = nullptr;
    uint32_t ignores_[kLayerCount] = {};
    Vec3 gravity_{0, -9.81f, 0};
    float stepSeconds_ = 0.02f;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    std::vector<Pair> found_;     // this step
    std::vector<Pair> touching_;  // after the last step, sorted
    std::vector<Event> events_;
    std::vector<int> depths_;     // scratch for sorting bodies and joints by depth
    bool delivering_ = false;
    uint64_t stepIndex_ = 1;  // the step to come
    int nextPassThroughGroup_ = 1;
};

}  // namespace platform
