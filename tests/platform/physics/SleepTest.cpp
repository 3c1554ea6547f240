// Bodies at rest fall asleep, so that settled pieces cost nothing, without
// freezing in mid-motion; a resting body's object still keeps its world place
// when its parents move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PhysicsScene.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

// A floor and boxes of 0.8 that come to rest on it.
struct World : PhysicsScene {
    World() { Floor(); }
    Rigidbody* Box(Vec3 at, SceneObject* parent = nullptr) { return PhysicsScene::Box(at, 1, Vec3(0.8f), parent); }
    void Run(double seconds) { Steps(static_cast<int>(std::lround(seconds / 0.02))); }
    size_t Awake() { return PhysicsSystem::Of(scene).AwakeBodyCount(); }
};

TEST(Sleep, RestingBoxFallsAsleepAndAPushWakesIt) {
    World w;
    Rigidbody* box = w.Box(Vec3(0, 1, 0));
    w.Run(2);
    EXPECT_EQ(w.Awake(), 0u);
    Vec3 rested = box->Owner().transform.Position();
    EXPECT_NEAR(rested.y, 0.4f, 0.02f);

    box->AddForce(Vec3(3, 0, 0), ForceMode::VelocityChange);
    w.Run(0.1);
    EXPECT_EQ(w.Awake(), 1u);
    EXPECT_GT(box->Owner().transform.Position().x, rested.x + 0.1f);
}

// A box let go on one of its edges, a few degrees off balance, starts turning
// slowly: it must topple onto a face, not fall asleep on its edge.
class TiltedBox : public ::testing::TestWithParam<float> {};

TEST_P(TiltedBox, TopplesOntoAFace) {
    World w;
    Rigidbody* box = w.Box(Vec3(0, 0.4f * std::sqrt(2.0f) + 0.001f, 0));
    box->Owner().transform.SetEuler(Vec3(0, 0, GetParam()));
    w.Run(4);
    float angle = std::fmod(std::abs(box->Owner().transform.Euler().z), 90.0f);
    EXPECT_LT(std::min(angle, 90.0f - angle), 2.0f) << "resting at " << box->Owner().transform.Euler().z;
    EXPECT_NEAR(box->Owner().transform.Position().y, 0.4f, 0.02f);
    EXPECT_EQ(w.Awake(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Physics, TiltedBox, ::testing::Values(20.0f, 40.0f, 43.0f, 48.0f),
                         [](const auto& info) { return "tilt" + std::to_string(static_cast<int>(info.param)); });

// Resting bodies under a plain parent, and a resting body under a resting
// body: moving or turning the parent at the top must leave every body's
// object where its body lies.
struct ParentMove {
    const char* name;
    Vec3 offset;
    Vec3 turnDegrees;
};

class RestingChildren : public ::testing::TestWithParam<ParentMove> {};

TEST_P(RestingChildren, KeepTheirWorldPlaceWhenTheParentMoves) {
    World w;
    SceneObject* root = w.scene.CreateObject("Root");
    Rigidbody* child = w.Box(Vec3(0, 0.4f, 0), root);
    Rigidbody* grandchild = w.Box(Vec3(2, 0.4f, 0), &child->Owner());
    w.Run(1);
    ASSERT_EQ(w.Awake(), 0u);
    Vec3 childAt = child->Owner().transform.Position();
    Vec3 grandchildAt = grandchild->Owner().transform.Position();

    root->transform.SetPosition(GetParam().offset);
    root->transform.SetEuler(GetParam().turnDegrees);
    w.Run(0.04);
    for (Rigidbody* body : {child, grandchild}) {
        Vec3 expected = body == child ? childAt : grandchildAt;
        Vec3 at = body->Owner().transform.Position();
        SCOPED_TRACE(body == child ? "child" : "grandchild");
        EXPECT_NEAR(at.x, expected.x, 1e-3f);
        EXPECT_NEAR(at.y, expected.y, 1e-3f);
        EXPECT_NEAR(at.z, expected.z, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, RestingChildren,
                         ::testing::Values(ParentMove{"moved", Vec3(10, 0, -3), Vec3(0)},
                                           ParentMove{"turned", Vec3(0), Vec3(0, 90, 0)},
                                           ParentMove{"moved_and_turned", Vec3(5, 1, 0), Vec3(30, 0, 10)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A resting body under a body that is pushed away: the parent's object moves
// with its body, the child's stays where the child lies.
TEST(Sleep, RestingBodyStaysWhenItsParentBodyMoves) {
    World w;
    Rigidbody* parent = w.Box(Vec3(0, 0.4f, 0));
    Rigidbody* child = w.Box(Vec3(3, 0.4f, 0), &parent->Owner());
    w.Run(1);
    ASSERT_EQ(w.Awake(), 0u);
    Vec3 childAt = child->Owner().transform.Position();
    parent->AddForce(Vec3(-4, 0, 0), ForceMode::VelocityChange);
    w.Run(0.2);
    EXPECT_EQ(w.Awake(), 1u);
    EXPECT_LT(parent->Owner().transform.Position().x, -0.3f);
    Vec3 at = child->Owner().transform.Position();
    EXPECT_NEAR(at.x, childAt.x, 1e-3f);
    EXPECT_NEAR(at.y, childAt.y, 1e-3f);
    EXPECT_NEAR(at.z, childAt.z, 1e-3f);
}

}  // namespace
