// Rigid bodies: force modes, frozen axes, falling onto floors, kinematic
// bodies following their objects, joints holding bodies together.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsScene.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

using World = PhysicsScene;

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // after one step of 0.02 s, 10 units on a body of mass 2
};

class ForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsTheirModeSays) {
    World w;
    Rigidbody* body = w.Box(Vec3(0), 2);
    body->useGravity = false;
    body->AddForce(Vec3(10, 0, 0), GetParam().mode);
    w.Steps(1);
    EXPECT_NEAR(body->Velocity().x, GetParam().expectedSpeed, 1e-3f);
    // A force lasts one step; an impulse is not repeated.
    w.Steps(1);
    EXPECT_NEAR(body->Velocity().x, GetParam().expectedSpeed, 1e-3f);
    EXPECT_GT(body->Owner().transform.Position().x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ForceModes,
                         ::testing::Values(ForceCase{"force", ForceMode::Force, 0.1f},
                                           ForceCase{"acceleration", ForceMode::Acceleration, 0.2f},
                                           ForceCase{"impulse", ForceMode::Impulse, 5.0f},
                                           ForceCase{"velocity_change", ForceMode::VelocityChange, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rigidbody, FrozenPositionAxisDoesNotMoveUnderForce) {
    World w;
    Rigidbody* body = w.Box(Vec3(0));
    body->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
    body->AddForce(Vec3(5, 0, 5), ForceMode::VelocityChange);
    w.Steps(10);
    Vec3 p = body->Owner().transform.Position();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_LT(p.y, -0.1f);  // gravity still pulls on the free axis

    body->ClearConstraints();
    body->AddForce(Vec3(5, 0, 0), ForceMode::VelocityChange);
    w.Steps(5);
    EXPECT_GT(body->Owner().transform.Position().x, 0.3f);
}

TEST(Rigidbody, FrozenRotationKeepsItsAngle) {
    World w;
    Rigidbody* body = w.Box(Vec3(0));
    body->useGravity = false;
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    body->SetAngularVelocity(Vec3(0, 5, 0));
    body->AddForce(Vec3(0, 0, 1), ForceMode::Impulse);
    w.Steps(10);
    Quat r = body->Owner().transform.Rotation();
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-5f);
    EXPECT_GT(body->Owner().transform.Position().z, 0.1f);
}

TEST(Rigidbody, FallsOntoAStaticFloorAndRests) {
    World w;
    w.Floor();
    Rigidbody* body = w.Box(Vec3(0, 3, 0));
    w.Steps(150);
    EXPECT_NEAR(body->Owner().transform.Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(body->Velocity()), 0.0f, 0.05f);
}

TEST(Rigidbody, WithoutGravityItFloats) {
    World w;
    Rigidbody* body = w.Box(Vec3(0, 3, 0));
    body->useGravity = false;  // written directly, picked up at the next step
    w.Steps(20);
    EXPECT_FLOAT_EQ(body->Owner().transform.Position().y, 3.0f);
}

// Two floating boxes half inside each other: bodies of one pass-through
// group stay where they are, any others push each other apart.
TEST(Rigidbody, PassThroughGroupLetsOnlyItsOwnBodiesOverlap) {
    // Groups by number: 0 is none, 1 and 2 are handed out by the system, and
    // -1 is a group written as negative, which is none either.
    struct Case {
        int groupA, groupB;
        bool apart;
    };
    for (const Case& k : {Case{0, 0, true}, Case{-1, -1, true}, Case{1, 2, true}, Case{0, 1, true}, Case{1, 1, false}}) {
        World w;
        Rigidbody* a = w.Box(Vec3(0, 3, 0));
        Rigidbody* b = w.Box(Vec3(0.5f, 3, 0));
        PhysicsSystem& physics = PhysicsSystem::Of(w.scene);
        const int first = physics.NewPassThroughGroup(), second = physics.NewPassThroughGroup();
        auto group = [&](int n) { return n == 1 ? first : n == 2 ? second : n; };
        for (Rigidbody* body : {a, b}) body->useGravity = false;
        a->SetPassThroughGroup(group(k.groupA));
        b->SetPassThroughGroup(group(k.groupB));
        w.Steps(10);
        const float gap = b->Owner().transform.Position().x - a->Owner().transform.Position().x;
        EXPECT_EQ(gap > 0.6f, k.apart) << k.groupA << " " << k.groupB << ": " << gap;
    }
}

TEST(Rigidbody, KinematicBodyFollowsItsObjectAndPushes) {
    World w;
    Rigidbody* pusher = w.Box(Vec3(-2, 0, 0));
    pusher->SetKinematic(true);
    Rigidbody* ball = w.Box(Vec3(0, 0, 0));
    ball->useGravity = false;
    for (int i = 0; i < 30; ++i) {
        pusher->Owner().transform.SetPosition(Vec3(-2 + 0.1f * i, 0, 0));
        w.Steps(1);
    }
    EXPECT_FLOAT_EQ(pusher->Owner().transform.Position().x, -2 + 0.1f * 29);
    EXPECT_GT(ball->Owner().transform.Position().x, 0.5f);
}

TEST(Rigidbody, MovingADynamicBodysObjectTeleportsIt) {
    World w;
    Rigidbody* body = w.Box(Vec3(0));
    body->useGravity = false;
    w.Steps(2);
    body->Owner().transform.SetPosition(Vec3(4, 5, 6));
    w.Steps(1);
    Vec3 p = body->Owner().transform.Position();
    EXPECT_NEAR(p.x, 4, 1e-4f);
    EXPECT_NEAR(p.y, 5, 1e-4f);
    EXPECT_NEAR(p.z, 6, 1e-4f);
}

// A dynamic child keeps its world place when its parent moves: physics, not
// the parent, drives it.
TEST(Rigidbody, DynamicChildIsNotCarriedByItsParent) {
    World w;
    SceneObject* parent = w.scene.CreateObject("Parent");
    Rigidbody* body = w.Box(Vec3(0, 1, 0));
    body->useGravity = false;
    body->Owner().SetParent(parent);
    w.Steps(1);
    parent->transform.SetPosition(Vec3(10, 0, 0));
    w.Steps(1);
    EXPECT_NEAR(body->Owner().transform.Position().x, 0.0f, 1e-4f);
}

// isTrigger written directly: a trigger is always its own fixed volume, a
// solid collider on a body's object is part of the body.
TEST(Rigidbody, ColliderMadeTriggerLeavesTheBodyAndMadeSolidRejoinsIt) {
    World w;
    w.Floor();
    Rigidbody* body = w.Box(Vec3(0, 0.5f, 0));
    auto* extra = body->Owner().AddComponent<BoxCollider>();
    extra->center = Vec3(0, 1, 0);
    w.Steps(2);
    EXPECT_EQ(extra->AttachedRigidbody(), body);
    extra->isTrigger = true;
    w.Steps(1);
    EXPECT_EQ(extra->AttachedRigidbody(), nullptr);
    extra->isTrigger = false;
    w.Steps(1);
    EXPECT_EQ(extra->AttachedRigidbody(), body);
    // Both parts hold the body up: its centre of mass is between them.
    EXPECT_NEAR(body->WorldCenterOfMass().y, 1.0f, 0.05f);
}

TEST(Rigidbody, BecomingKinematicAndBackKeepsItWhereItIs) {
    World w;
    w.Floor();
    Rigidbody* body = w.Box(Vec3(0, 2, 0));
    w.Steps(5);
    body->SetKinematic(true);
    float held = body->Owner().transform.Position().y;
    w.Steps(20);
    EXPECT_FLOAT_EQ(body->Owner().transform.Position().y, held);
    body->SetKinematic(false);
    w.Steps(100);
    EXPECT_NEAR(body->Owner().transform.Position().y, 0.5f, 0.05f);
}

TEST(Rigidbody, ExplosionPushesAwayAndFadesWithDistance) {
    World w;
    Rigidbody* near = w.Box(Vec3(1, 0, 0));
    Rigidbody* far = w.Box(Vec3(-3, 0, 0));
    Rigidbody* outside = w.Box(Vec3(0, 0, 9));
    for (Rigidbody* b : {near, far, outside}) {
        b->useGravity = false;
        b->AddExplosionForce(10, Vec3(0), 5, 0, ForceMode::Impulse);
    }
    EXPECT_GT(near->Velocity().x, 0.0f);
    EXPECT_LT(far->Velocity().x, 0.0f);
    EXPECT_GT(near->Velocity().x, -far->Velocity().x);
    EXPECT_EQ(outside->Velocity(), Vec3(0));
}

// A hanging chain of two boxes: the lower one is yanked sideways far beyond
// its limits and must come back together and within them.
struct JointCase {
    const char* name;
    bool hinge;
    bool projection;
};

class JointRecovery : public ::testing::TestWithParam<JointCase> {};

TEST_P(JointRecovery, PulledBeyondItsLimitsComesBack) {
    World w;
    Rigidbody* top = w.Box(Vec3(0, 5, 0), 1, Vec3(0.2f, 1, 0.2f));
    top->SetKinematic(true);
    Rigidbody* bottom = w.Box(Vec3(0, 4, 0), 1, Vec3(0.2f, 1, 0.2f));
    Joint* joint;
    if (GetParam().hinge) {
        auto* hinge = bottom->Owner().AddComponent<HingeJoint>();
        hinge->minLimit = -30;
        hinge->maxLimit = 30;
        joint = hinge;
    } else {
        auto* character = bottom->Owner().AddComponent<CharacterJoint>();
        character->axis = Vec3(0, 1, 0);
        character->swingAxis = Vec3(1, 0, 0);
        character->lowTwistLimit = -10;
        character->highTwistLimit = 10;
        character->swing1Limit = 30;
        character->swing2Limit = 30;
        joint = character;
    }
    joint->anchor = Vec3(0, 0.5f, 0);
    joint->connectedBody = top;
    joint->enableProjection = GetParam().projection;
    w.Steps(2);
    ASSERT_TRUE(joint->IsInWorld());
    EXPECT_LT(joint->AnchorSeparation(), 0.01f);

    bottom->AddForce(Vec3(0, 0, 60), ForceMode::VelocityChange);
    w.Steps(1);
    w.Steps(200);
    EXPECT_LT(joint->AnchorSeparation(), 0.05f);
    if (auto* hinge = dynamic_cast<HingeJoint*>(joint)) {
        EXPECT_LE(std::abs(hinge->AngleDegrees()), 30.0f + 3.0f);
    } else {
        auto* character = dynamic_cast<CharacterJoint*>(joint);
        EXPECT_LE(character->SwingDegrees(), 30.0f + 3.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, JointRecovery,
                         ::testing::Values(JointCase{"character", false, false},
                                           JointCase{"character_projected", false, true},
                                           JointCase{"hinge", true, false},
                                           JointCase{"hinge_projected", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies of a template each get their own bodies, and a joint inside the
// template ties the copy's own bodies together.
TEST(Joint, CopiesOfATemplateAreJoinedWithinThemselves) {
    World w;
    Scene store(Scene::Kind::TemplateStore);
    SceneObject* root = store.CreateObject("Chain");
    root->AddComponent<BoxCollider>();
    root->AddComponent<Rigidbody>()->isKinematic = true;
    SceneObject* link = store.CreateObject("Link", root);
    link->transform.SetLocalPosition(Vec3(0, -1, 0));
    link->AddComponent<BoxCollider>()->size = Vec3(0.5f);
    link->AddComponent<Rigidbody>();
    auto* joint = link->AddComponent<HingeJoint>();
    joint->anchor = Vec3(0, 0.5f, 0);
    joint->connectedBody = root->GetComponent<Rigidbody>();

    SceneObject* first = w.scene.Copy(*root);
    SceneObject* second = w.scene.Copy(*root);
    second->transform.SetPosition(Vec3(5, 0, 0));
    w.Steps(100);
    for (SceneObject* copy : {first, second}) {
        auto* copied = copy->Find("Link")->GetComponent<HingeJoint>();
        EXPECT_EQ(copied->connectedBody.Get(), copy->GetComponent<Rigidbody>());
        EXPECT_TRUE(copied->IsInWorld());
        EXPECT_LT(copied->AnchorSeparation(), 0.02f);
        EXPECT_NEAR(copy->Find("Link")->transform.Position().y, -1.0f, 0.1f);  // hangs, does not fall away
    }
}

TEST(Joint, ConnectedBodyGoneDropsTheJointSafely) {
    World w;
    Rigidbody* top = w.Box(Vec3(0, 5, 0));
    Rigidbody* bottom = w.Box(Vec3(0, 4, 0));
    auto* joint = bottom->Owner().AddComponent<CharacterJoint>();
    joint->connectedBody = top;
    w.Steps(2);
    ASSERT_TRUE(joint->IsInWorld());
    Destroy(top->Owner());
    w.Steps(3);
    // Fixed to the world where it was, as a joint with no connected body is.
    EXPECT_TRUE(joint->IsInWorld());
    Destroy(bottom->Owner());
    w.Steps(1);
}

}  // namespace
