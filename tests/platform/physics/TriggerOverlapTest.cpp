// Whether a trigger overlaps another volume: spheres, capsules and boxes (a
// box is rounded off by its margin) just inside and just outside reach, and
// triggers that grow or shrink in place.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PhysicsScene.h"
#include "platform/core/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

int entered = 0;
int exited = 0;

class OverlapCounter : public Component {
    THRONG_COMPONENT(OverlapCounter)
public:
    void OnTriggerEnter(Collider&) override { ++entered; }
    void OnTriggerExit(Collider&) override { ++exited; }
};

// A sphere of `a` radius, a capsule of radius `a` and length `b` end to end
// along `direction`, or a box of edges `a` x `b` x `c`.
struct Volume {
    char kind;  // 's', 'c' or 'b'
    float a, b = 0, c = 0;
    int direction = 1;
};

Collider& Add(SceneObject& o, const Volume& v) {
    switch (v.kind) {
        case 's': {
            auto* s = o.AddComponent<SphereCollider>();
            s->radius = v.a;
            return *s;
        }
        case 'c': {
            auto* c = o.AddComponent<CapsuleCollider>();
            c->radius = v.a;
            c->height = v.b;
            c->direction = v.direction;
            return *c;
        }
        default: {
            auto* b = o.AddComponent<BoxCollider>();
            b->size = Vec3(v.a, v.b, v.c);
            return *b;
        }
    }
}

struct OverlapCase {
    const char* name;
    Volume trigger;  // at the origin
    Volume other;
    Vec3 at;
    Vec3 turn;  // the other's rotation, Euler degrees
    bool touch;
};

class TriggerReach : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(TriggerReach, EntersOnlyWithinReach) {
    const OverlapCase& k = GetParam();
    for (bool solid : {true, false}) {  // a fixed solid volume, then another trigger
        PhysicsScene p;
        SceneObject* a = p.scene.CreateObject("A");
        Add(*a, k.trigger).isTrigger = true;
        a->AddComponent<OverlapCounter>();
        SceneObject* b = p.scene.CreateObject("B");
        b->transform.SetPosition(k.at);
        b->transform.SetRotation(EulerDegrees(k.turn));
        Add(*b, k.other).isTrigger = !solid;
        entered = 0;
        p.scene.Step();
        EXPECT_EQ(entered, k.touch ? 1 : 0) << (solid ? "solid" : "trigger");
    }
}

// Spheres of 0.5; a capsule 0.3 thick, 1.5 long (its core segment reaches
// 0.45 from the centre); a unit box with a margin of 0.04 (its core corner
// at 0.46 on each axis).
constexpr Volume kSphere{'s', 0.5f};
constexpr Volume kCapsule{'c', 0.3f, 1.5f};
constexpr Volume kCapsuleX{'c', 0.3f, 1.5f, 0, 0};
constexpr Volume kBox{'b', 1, 1, 1};
constexpr Volume kFatCapsuleX{'c', 0.5f, 1.5f, 0, 0};
constexpr float kCornerReach = 0.54f / 1.7320508f;  // 0.5 + 0.04 along the diagonal, per axis

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerReach,
    ::testing::Values(
        OverlapCase{"spheres_within", kSphere, kSphere, {0.99f, 0, 0}, {}, true},
        OverlapCase{"spheres_beyond", kSphere, kSphere, {1.01f, 0, 0}, {}, false},
        OverlapCase{"sphere_beside_capsule", kCapsule, kSphere, {0.79f, 0.3f, 0}, {}, true},
        OverlapCase{"sphere_off_capsule_side", kCapsule, kSphere, {0.81f, 0.3f, 0}, {}, false},
        OverlapCase{"sphere_over_capsule_end", kCapsule, kSphere, {0, 1.24f, 0}, {}, true},
        OverlapCase{"sphere_past_capsule_end", kCapsule, kSphere, {0, 1.26f, 0}, {}, false},
        OverlapCase{"sphere_off_capsule_end_aslant", kCapsule, kSphere, {0.6f, 0.45f + 0.6f, 0}, {}, false},
        OverlapCase{"crossed_capsules_within", kCapsule, kCapsuleX, {0, 0, 0.59f}, {}, true},
        OverlapCase{"crossed_capsules_beyond", kCapsule, kCapsuleX, {0, 0, 0.61f}, {}, false},
        OverlapCase{"capsules_end_to_end_within", kCapsule, kCapsule, {0, 1.49f, 0}, {}, true},
        OverlapCase{"capsules_end_to_end_beyond", kCapsule, kCapsule, {0, 1.51f, 0}, {}, false},
        OverlapCase{"parallel_capsules_staggered", kCapsule, kCapsule, {0.59f, 0.8f, 0}, {}, true},
        OverlapCase{"capsule_beside_another", kCapsule, kCapsule, {0.75f, 0, 0}, {}, false},
        OverlapCase{"capsule_turned_onto_another", kCapsule, kCapsule, {0.75f, 0, 0}, {0, 0, 90}, true},
        OverlapCase{"sphere_at_box_face", kBox, kSphere, {0.99f, 0.2f, 0.2f}, {}, true},
        OverlapCase{"sphere_off_box_face", kBox, kSphere, {1.01f, 0.2f, 0.2f}, {}, false},
        OverlapCase{"sphere_at_rounded_corner",
                    kBox,
                    kSphere,
                    Vec3(0.46f + kCornerReach - 0.01f),
                    {},
                    true},
        OverlapCase{"sphere_off_rounded_corner",
                    kBox,
                    kSphere,
                    Vec3(0.46f + kCornerReach + 0.01f),
                    {},
                    false},
        OverlapCase{"sphere_inside_box", kBox, kSphere, {0.1f, 0, 0}, {}, true},
        OverlapCase{"capsule_lying_on_box", kBox, kCapsuleX, {0.8f, 0.79f, 0}, {}, true},
        OverlapCase{"capsule_lying_over_box", kBox, kCapsuleX, {0.8f, 0.81f, 0}, {}, false},
        OverlapCase{"capsule_through_box", kBox, kCapsuleX, {0, 0, 0}, {}, true},
        // A capsule turned across the box's edge: its core crosses the x and
        // y face planes, and the nearest point lies between those crossings,
        // (√2·0.233 = 0.33 or √2·0.248 = 0.35 from the core's edge).
        OverlapCase{"capsule_aslant_at_box_edge", kBox, kCapsule, {0.693f, 0.693f, 0}, {0, 0, 45}, true},
        OverlapCase{"capsule_aslant_off_box_edge", kBox, kCapsule, {0.708f, 0.708f, 0}, {0, 0, 45}, false},
        // A long capsule slanting down past the box's top edge, its middle
        // over the top face and its lower end off to the side, nearly level
        // with the face: its core comes no nearer than 0.348 to the box's.
        OverlapCase{"long_capsule_slanting_past_box", kBox, {'c', 0.32f, 2.119f + 0.64f}, {0.4f, 0.85f, 0},
                    {0, 0, 70.71f}, true},
        OverlapCase{"long_capsule_slanting_clear_of_box", kBox, {'c', 0.29f, 2.119f + 0.58f}, {0.4f, 0.85f, 0},
                    {0, 0, 70.71f}, false},
        // A unit box turned a quarter about y: its core corner lies 0.46·√2
        // out along x, rounded off by 0.04.
        OverlapCase{"sphere_at_turned_box_corner", kSphere, kBox, {1.18f, 0, 0}, {0, 45, 0}, true},
        OverlapCase{"sphere_off_turned_box_corner", kSphere, kBox, {1.20f, 0, 0}, {0, 45, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct Growing : PhysicsScene {
    SceneObject* trigger;
    Growing(const Volume& v, Vec3 boxAt) {
        trigger = scene.CreateObject("T");
        Add(*trigger, v).isTrigger = true;
        trigger->AddComponent<OverlapCounter>();
        SceneObject* box = scene.CreateObject("B");
        box->transform.SetPosition(boxAt);
        Add(*box, kBox);
        entered = exited = 0;
    }
};

// Both volumes have lain still long enough to be left alone; the trigger
// then grows into the box and shrinks back out of it.
TEST(TriggerResize, GrowingTriggerAtRestEntersAndShrinkingOneExits) {
    for (const Volume& v : {kSphere, kFatCapsuleX}) {
        Growing g(v, Vec3(0, 1.2f, 0));
        g.Steps(5);
        EXPECT_EQ(entered, 0);
        g.trigger->transform.SetLocalScale(Vec3(1.6f));
        g.Steps(1);
        EXPECT_EQ(entered, 1) << v.kind;
        g.Steps(3);
        EXPECT_EQ(exited, 0) << v.kind;
        g.trigger->transform.SetLocalScale(Vec3(1));
        g.Steps(1);
        EXPECT_EQ(exited, 1) << v.kind;
    }
}

// A capsule turned onto another axis is built afresh and reaches the box.
TEST(TriggerResize, CapsuleGivenAnotherAxisReachesAlongIt) {
    Growing g(kCapsuleX, Vec3(0, 1.2f, 0));
    g.Steps(3);
    EXPECT_EQ(entered, 0);
    g.trigger->GetComponent<CapsuleCollider>()->direction = 1;
    g.Steps(1);
    EXPECT_EQ(entered, 1);
}

// A unit trigger box and a kinematic body's unit box beside it (a gate's
// trigger and one of its standing pieces): the body is always awake, so the
// pair is looked at every step while both stand still, and must follow each
// change of either, however small, in the step it is made.
struct StillBoxes {
    const char* name;
    float apart;                         // the body's x at first
    void (*change)(SceneObject& trigger, SceneObject& body);  // made before step 6
    int entered, exited;                 // from the step of the change on
};

void PrintTo(const StillBoxes& k, std::ostream* out) { *out << k.name; }

const StillBoxes kStillBoxes[] = {
    {"stay_apart", 1.01f, [](SceneObject&, SceneObject&) {}, 0, 0},
    {"stay_touching", 0.99f, [](SceneObject&, SceneObject&) {}, 1, 0},
    {"body_steps_in", 1.01f, [](SceneObject&, SceneObject& b) { b.transform.SetPosition(Vec3(0.99f, 0, 0)); }, 1, 0},
    {"body_steps_out", 0.99f, [](SceneObject&, SceneObject& b) { b.transform.SetPosition(Vec3(1.01f, 0, 0)); }, 1, 1},
    // Turned a quarter about y its core corner reaches 0.46·√2 + 0.04 = 0.69.
    {"body_turns_a_corner_in", 1.1f, [](SceneObject&, SceneObject& b) { b.transform.SetEuler(Vec3(0, 45, 0)); }, 1, 0},
    {"trigger_grows_in", 1.1f,
     [](SceneObject& t, SceneObject&) { t.GetComponent<BoxCollider>()->size = Vec3(1.3f, 1, 1); }, 1, 0},
    {"trigger_moves_off", 0.99f, [](SceneObject& t, SceneObject&) { t.transform.SetPosition(Vec3(-0.05f, 0, 0)); },
     1, 1},
};

class TriggerBesideStillBody : public ::testing::TestWithParam<StillBoxes> {};

TEST_P(TriggerBesideStillBody, FollowsEveryChange) {
    const StillBoxes& k = GetParam();
    PhysicsScene p;
    SceneObject* trigger = p.scene.CreateObject("T");
    Add(*trigger, kBox).isTrigger = true;
    trigger->AddComponent<OverlapCounter>();
    SceneObject* body = p.scene.CreateObject("B");
    body->transform.SetPosition(Vec3(k.apart, 0, 0));
    Add(*body, kBox);
    body->AddComponent<Rigidbody>()->isKinematic = true;
    entered = exited = 0;
    p.Steps(5);
    k.change(*trigger, *body);
    p.Steps(1);
    EXPECT_EQ(entered, k.entered) << "in the step of the change";
    EXPECT_EQ(exited, k.exited) << "in the step of the change";
    p.Steps(6);
    EXPECT_EQ(entered, k.entered);
    EXPECT_EQ(exited, k.exited);
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerBesideStillBody, ::testing::ValuesIn(kStillBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
