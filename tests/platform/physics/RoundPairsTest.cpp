// Trigger spheres and capsules are paired and measured by the broad phase
// itself, outside the narrow phase. Whatever the other volume (another
// sphere or capsule, a trigger or solid box, a body) and however the trigger
// moves (a crowd's pace, a bullet's, turning, growing, put somewhere else,
// stopping inside, carried by its parent), it must be told it touches in
// exactly the steps the library's own general distance query says the two
// placed shapes overlap, with one enter and one exit for each stretch.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "PhysicsScene.h"
#include "platform/core/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// These three are shared by the callbacks of TouchLog and the test body. They outlive a single
// case, so each test resets them before it builds its scene.
int enters = 0;
int exits = 0;
bool inside = false;

// Turns the trigger's callbacks into one flag that the test compares with the geometry after each
// step. Its two checks make enters and exits alternate, so a repeated enter fails even when the
// flag itself would still be right.
class TouchLog : public Component {
    THRONG_COMPONENT(TouchLog)
public:
    void OnTriggerEnter(Collider&) override {
        EXPECT_FALSE(inside) << "entered twice";
        inside = true;
        ++enters;
    }
    void OnTriggerExit(Collider&) override {
        EXPECT_TRUE(inside) << "left without entering";
        inside = false;
        ++exits;
    }
};

enum class Other { Sphere, CapsuleAcross, TriggerBox, SolidBox, Body };

// The members are plain function pointers, so the lambdas in the table can capture nothing: a
// place must follow from the step number alone.
struct Motion {
    const char* name;
    Vec3 (*at)(int step);     // the trigger's place (or its parent's, when carried)
    Vec3 (*turn)(int step);   // its rotation, Euler degrees
    float (*scale)(int step);
    bool carried;             // moved through a parent object
};

float One(int) { return 1; }
Vec3 Still(int) { return Vec3(0); }

// Steps run from 0 to 119. At bullet_pace a sphere trigger overlaps the other sphere at step 14
// alone, where x is -21.1 + 21 = -0.1; steps 13 and 15 stand at -1.6 and 1.4, out of reach of the
// radii 0.35 + 0.6. put_elsewhere changes place every 7 steps, and since 119 / 7 = 17 is odd it
// ends inside, as stops_inside does at x = -0.5.
const Motion kMotions[] = {
    {"crowd_pace", [](int s) { return Vec3(-2.5f + 0.05f * s, 0.1f, 0.05f); }, Still, One, false},
    {"bullet_pace", [](int s) { return Vec3(-21.1f + 1.5f * s, 0, 0.2f); }, Still, One, false},
    {"turning", [](int s) { return Vec3(-2.2f + 0.04f * s, 0, 0); }, [](int s) { return Vec3(0, 0, 7.0f * s); }, One,
     false},
    {"growing_in_place", [](int) { return Vec3(0.95f, 0.3f, 0); }, Still,
     [](int s) { return s < 60 ? 0.2f + 0.02f * s : 1.4f - 0.01f * (s - 60); }, false},
    {"put_elsewhere", [](int s) { return (s / 7) % 2 ? Vec3(0.3f, 0, 0) : Vec3(9, 0, 0); }, Still, One, false},
    {"stops_inside", [](int s) { return Vec3(-2.5f + 0.05f * std::min(s, 40), 0, 0); }, Still, One, false},
    {"carried_by_parent", [](int s) { return Vec3(0.05f * s - 2.6f, 0, 0.1f); },
     [](int s) { return Vec3(0, 3.0f * s, 0); }, One, true},
};

struct RoundCase {
    const char* name;
    bool capsule;  // the trigger: a capsule along x, or a sphere
    Other other;
    Motion motion;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const RoundCase& k, std::ostream* out) { *out << k.name; }

// The placed library shape of a collider (for a body's collider, the body's
// shape, or its child in the body's compound).
void PlacedShape(PhysicsSystem& physics, const Collider& c, const btConvexShape*& shape, btTransform& place) {
    btCollisionObjectArray& objects = physics.World().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& o = *objects[i];
        const btCollisionShape* s = o.getCollisionShape();
        // A collider without a body is found by its own address; one on a body is found through
        // the body's object below.
        if (o.getUserPointer() == &c) {
            shape = static_cast<const btConvexShape*>(s);
            place = o.getWorldTransform();
            return;
        }
        if (o.getUserIndex() == PhysicsSystem::kStandsForBody && c.AttachedRigidbody() == o.getUserPointer()) {
            place = o.getWorldTransform();
            if (s->isCompound()) {
                const auto* compound = static_cast<const btCompoundShape*>(s);
                // Taking child 0 is right here because the body made by AddOther has a single
                // collider.
                s = compound->getChildShape(0);
                // The child's transform is relative to the body, so the body's place has to stand
                // on the left.
                place = place * compound->getChildTransform(0);
            }
            shape = static_cast<const btConvexShape*>(s);
            return;
        }
    }
    // FAIL leaves just this function, with the shape still null; the caller has to check the
    // pointers itself.
    FAIL() << "the collider has no library object";
}

// How far apart the two shapes are beyond their margins (below 0: overlapping).
btScalar Gap(const btConvexShape& a, const btTransform& placeA, const btConvexShape& b, const btTransform& placeB) {
    // The solver measures between the cores, without margins, and a sphere's or capsule's margin
    // is its radius. Spheres of radius 0.35 and 0.6 with centres 0.8 apart give 0.8 - 0.95 =
    // -0.15.
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(&a, placeA, &b, placeB, placeB.getOrigin() - placeA.getOrigin(), r))
        return r.distance - a.getMargin() - b.getMargin();
    // Distance gives false when the cores themselves meet. The -1 then stands for overlap and is
    // no measured depth, so callers may rely on its sign but not its size.
    return -1;
}

Collider& AddOther(PhysicsScene& p, Other kind) {
    SceneObject* o = p.scene.CreateObject("other");
    o->transform.SetPosition(Vec3(0.2f, 0, 0));
    switch (kind) {
        case Other::Sphere: {
            auto* s = o->AddComponent<SphereCollider>();
            s->radius = 0.6f;
            s->isTrigger = true;
            return *s;
        }
        case Other::CapsuleAcross: {
            auto* c = o->AddComponent<CapsuleCollider>();
            c->radius = 0.3f;
            c->height = 2.4f;
            // Direction 2 lays the capsule along z, across the trigger capsule's x axis, before
            // the 25 degree turn.
            c->direction = 2;
            c->isTrigger = true;
            o->transform.SetEuler(Vec3(0, 25, 0));
            return *c;
        }
        case Other::TriggerBox:
        case Other::SolidBox: {
            auto* b = o->AddComponent<BoxCollider>();
            b->size = Vec3(1, 0.8f, 1.6f);
            // Both kinds share size and pose, so a difference in result between them comes from
            // the trigger flag.
            b->isTrigger = kind == Other::TriggerBox;
            o->transform.SetEuler(Vec3(0, 30, 10));
            return *b;
        }
        case Other::Body: {
            auto* b = o->AddComponent<BoxCollider>();
            b->size = Vec3(1, 0.8f, 1.6f);
            Rigidbody* body = o->AddComponent<Rigidbody>();
            // Kinematic, so gravity does not pull it out of the path of the motions.
            body->isKinematic = true;
            return *b;
        }
    }
    // Each listed kind has returned by now; this satisfies the compiler for a value outside the
    // enum.
    return *o->GetComponent<Collider>();
}

class RoundPairs : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundPairs, TouchExactlyWhenTheShapesOverlap) {
    const RoundCase& k = GetParam();
    PhysicsScene p;
    enters = exits = 0;
    inside = false;
    Collider& other = AddOther(p, k.other);
    SceneObject* parent = k.motion.carried ? p.scene.CreateObject("carrier") : nullptr;
    SceneObject* mover = p.scene.CreateObject("mover", parent);
    // Held 0.4 off the carrier's origin, so turning the carrier also swings the trigger around it.
    if (parent) mover->transform.SetLocalPosition(Vec3(0, 0, 0.4f));
    Collider* trigger = nullptr;
    if (k.capsule) {
        auto* c = mover->AddComponent<CapsuleCollider>();
        c->radius = 0.25f;
        c->height = 1.5f;
        c->direction = 0;
        c->center = Vec3(0, 0.1f, 0);
        trigger = c;
    } else {
        auto* s = mover->AddComponent<SphereCollider>();
        s->radius = 0.35f;
        // The centre is off the object's origin, so turning and scaling must be applied to the
        // offset too, not just to the shape.
        s->center = Vec3(0.05f, 0, 0);
        trigger = s;
    }
    trigger->isTrigger = true;
    mover->AddComponent<TouchLog>();
    auto& physics = PhysicsSystem::Of(p.scene);
    int touchedSteps = 0, apartSteps = 0;
    for (int step = 0; step < 120; ++step) {
        SceneObject* moved = parent ? parent : mover;
        moved->transform.SetPosition(k.motion.at(step));
        moved->transform.SetRotation(EulerDegrees(k.motion.turn(step)));
        // Scale goes on the mover even when a parent carries it, while place and rotation go on
        // whichever object is moved.
        mover->transform.SetLocalScale(Vec3(k.motion.scale(step)));
        p.scene.Step();
        const btConvexShape *shapeA = nullptr, *shapeB = nullptr;
        btTransform placeA, placeB;
        // Both places are read after the step, so the distance is taken from the same state the
        // callbacks have just reported on.
        PlacedShape(physics, *trigger, shapeA, placeA);
        PlacedShape(physics, other, shapeB, placeB);
        ASSERT_TRUE(shapeA && shapeB);
        const btScalar gap = Gap(*shapeA, placeA, *shapeB, placeB);
        if (std::abs(gap) < 1e-3f) continue;  // too close to call for the general query
        ASSERT_EQ(inside, gap < 0) << "step " << step << ", gap " << gap;
        ++(gap < 0 ? touchedSteps : apartSteps);
    }
    // Without both counts a motion that stayed wholly inside or outside would pass while testing
    // no change.
    EXPECT_GT(touchedSteps, 0);
    EXPECT_GT(apartSteps, 0);
    EXPECT_GE(enters, 1);
    // A difference of 1 is allowed because some motions end inside, with their last exit still to
    // come.
    EXPECT_LE(enters - exits, 1);
}

std::vector<RoundCase> Cases() {
    const std::pair<Other, const char*> others[] = {{Other::Sphere, "sphere"},
                                                    {Other::CapsuleAcross, "capsule"},
                                                    {Other::TriggerBox, "trigger_box"},
                                                    {Other::SolidBox, "solid_box"},
                                                    {Other::Body, "body"}};
    // Static, because the cases keep bare pointers into these strings long after this function has
    // returned.
    static std::vector<std::string> names;
    std::vector<RoundCase> cases;
    // Room for 2 * 5 * 7 = 70 names up front. If the vector grew while being filled, moving a
    // short string could leave an earlier case's pointer dangling.
    names.reserve(2 * std::size(others) * std::size(kMotions));
    for (bool capsule : {false, true})
        for (const auto& [kind, otherName] : others)
            for (const Motion& m : kMotions) {
                names.push_back(std::string(capsule ? "capsule" : "sphere") + "_" + otherName + "_" + m.name);
                cases.push_back({names.back().c_str(), capsule, kind, m});
            }
    return cases;
}

// The joined names, such as sphere_solid_box_bullet_pace, are unique and use just letters and
// underscores, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Kinds, RoundPairs, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
