// Moving trigger volumes pair in exactly the steps their shapes overlap:
// however they move (slowly, fast, turning back, growing, put somewhere else),
// the broad phase may keep a moving volume's leaf larger than the volume, but
// a pair must begin in the step the shapes meet and end in the step they part.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "PhysicsScene.h"
#include "platform/core/Scene.h"
#include "platform/physics/LayeredBroadphase.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// Keeps the pairs its object is in, by the other's name, as enter and exit say.
std::set<std::pair<std::string, std::string>> touching;

class PairTally : public Component {
    THRONG_COMPONENT(PairTally)
public:
    void OnTriggerEnter(Collider& other) override {
        EXPECT_TRUE(touching.insert({Owner().Name(), other.Owner().Name()}).second) << "entered twice";
    }
    void OnTriggerExit(Collider& other) override {
        EXPECT_EQ(touching.erase({Owner().Name(), other.Owner().Name()}), 1u) << "left without entering";
    }
};

SceneObject* Ball(Scene& scene, const std::string& name, Vec3 at, float radius) {
    SceneObject* o = scene.CreateObject(name);
    auto* sphere = o->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = radius;
    o->AddComponent<PairTally>();
    o->transform.SetPosition(at);
    return o;
}

// Every volume's leaf holds its bounds, and every node above it holds the
// leaf: a tree whose nodes do not, loses pairs of the volumes under them.
// (Trigger spheres and capsules are kept out of the trees.)
::testing::AssertionResult LeavesHoldTheirBounds(const btCollisionWorld& library) {
    for (int i = 0; i < library.getNumCollisionObjects(); ++i) {
        const auto* proxy = static_cast<const btDbvtProxy*>(library.getCollisionObjectArray()[i]->getBroadphaseHandle());
        if (!LayeredBroadphase::InTrees(proxy)) continue;
        if (!proxy->leaf) return ::testing::AssertionFailure() << "object " << i << " has no leaf";
        if (!proxy->leaf->volume.Contain(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax)))
            return ::testing::AssertionFailure() << "object " << i << ": its leaf does not hold its bounds";
        for (const btDbvtNode* n = proxy->leaf; n->parent; n = n->parent)
            if (!n->parent->volume.Contain(proxy->leaf->volume))
                return ::testing::AssertionFailure() << "object " << i << ": a node above does not hold its leaf";
    }
    return ::testing::AssertionSuccess();
}

// A ball of radius 0.5 (at scale 1) moves about a still one of radius 0.5 at
// the origin: where it is and its scale at each step.
struct Path {
    const char* name;
    Vec3 (*at)(int step);
    float (*scale)(int step);
    int steps;
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

float One(int) { return 1; }

const Path kPaths[] = {
    // A crowd's pace: 0.05 units a step, through and out the other side.
    {"slow_through", [](int s) { return Vec3(-3 + 0.05f * s, 0, 0.01f); }, One, 130},
    // A bullet's: 2 units a step, landing inside once.
    {"fast_through", [](int s) { return Vec3(-20.3f + 2 * s, 0, 0); }, One, 22},
    // Comes close, turns back before touching, then comes in from behind its leaf.
    {"turns_back",
     [](int s) {
         float x = s < 30 ? -4.05f + 0.1f * s : s < 50 ? -1.15f - 0.1f * (s - 29) : -3.25f + 0.2f * (s - 50);
         return Vec3(x, 0, 0);
     },
     One, 80},
    // Passes by on a line whose bounds overlap the still ball's long before the balls meet.
    {"grazes", [](int s) { return Vec3(-3 + 0.05f * s, 0.6f, 0.6f); }, One, 120},
    {"misses_by_a_hair", [](int s) { return Vec3(-3 + 0.05f * s, 0.71f, 0.71f); }, One, 120},
    // Grows where it stands until it reaches the still ball, then shrinks away.
    {"grows_in_place", [](int) { return Vec3(1.41f, 0, 0); },
     [](int s) { return s < 60 ? 1 + 0.02f * s : 2.2f - 0.02f * (s - 60); }, 120},
    // Put somewhere else and back every few steps.
    {"jumps", [](int s) { return (s / 3) % 2 ? Vec3(30, 0, 0) : Vec3(0.7f, 0, 0); }, One, 40},
    // Circles at a changing distance, in and out of reach.
    {"circles",
     [](int s) {
         float d = 1 + 0.4f * std::sin(0.13f * s), a = 0.07f * s;
         return Vec3(d * std::cos(a), 0.1f, d * std::sin(a));
     },
     One, 200},
};

class MovingPairs : public ::testing::TestWithParam<Path> {};

TEST_P(MovingPairs, PairWhileTheShapesOverlap) {
    const Path& path = GetParam();
    PhysicsScene world;
    touching.clear();
    Ball(world.scene, "still", Vec3(0), 0.5f);
    SceneObject* mover = Ball(world.scene, "mover", path.at(0), 0.5f);
    auto& physics = PhysicsSystem::Of(world.scene);
    int touchedSteps = 0;
    for (int step = 0; step < path.steps; ++step) {
        const Vec3 at = path.at(step);
        const float scale = path.scale(step);
        mover->transform.SetPosition(at);
        mover->transform.SetLocalScale(Vec3(scale));
        world.scene.Step();
        const bool overlap = glm::length(at) < 0.5f + 0.5f * scale;
        touchedSteps += overlap;
        ASSERT_EQ(physics.TouchingPairCount(), overlap ? 1u : 0u) << "step " << step << " at " << at.x << ", "
                                                                   << at.y << ", " << at.z << " scale " << scale;
        ASSERT_EQ(touching.size(), overlap ? 2u : 0u) << "step " << step;
        ASSERT_TRUE(LeavesHoldTheirBounds(physics.World())) << "step " << step;
    }
    // Each path but the near miss touches at some point, or it tests nothing.
    if (std::string(path.name) != "misses_by_a_hair") {
        EXPECT_GT(touchedSteps, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MovingPairs, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Thirty balls wander among one another and ten still ones, each at its own
// pace and turning as it goes: after every step the pairs heard of are
// exactly the pairs of balls that overlap, and the trees hold every leaf.
TEST(MovingPairsCrowd, PairsAreThoseOfOverlappingBalls) {
    PhysicsScene world;
    touching.clear();
    struct Wanderer {
        SceneObject* object;
        float radius;
        Vec3 home;
        float pace;
    };
    std::vector<Wanderer> balls;
    for (int i = 0; i < 40; ++i) {
        const float radius = 0.2f + 0.05f * (i % 5);
        const Vec3 home(static_cast<float>(i % 7) - 3, 0, static_cast<float>(i / 7) - 3);
        const float pace = i < 30 ? 0.02f + 0.01f * (i % 9) : 0;
        std::string name = "ball";
        name += std::to_string(i);
        balls.push_back({Ball(world.scene, name, home, radius), radius, home, pace});
    }
    auto where = [](const Wanderer& b, int step) {
        const float t = b.pace * step;
        return b.home + Vec3(1.5f * std::sin(t), 0.2f * std::sin(3 * t), 1.5f * std::sin(1.7f * t + 1));
    };
    auto& physics = PhysicsSystem::Of(world.scene);
    size_t most = 0;
    for (int step = 0; step < 300; ++step) {
        for (const Wanderer& b : balls) b.object->transform.SetPosition(where(b, step));
        world.scene.Step();
        std::set<std::pair<std::string, std::string>> expected;
        for (size_t i = 0; i < balls.size(); ++i)
            for (size_t j = 0; j < balls.size(); ++j)
                if (i != j &&
                    glm::length(where(balls[i], step) - where(balls[j], step)) < balls[i].radius + balls[j].radius)
                    expected.insert({balls[i].object->Name(), balls[j].object->Name()});
        ASSERT_EQ(touching, expected) << "step " << step;
        ASSERT_EQ(physics.TouchingPairCount() * 2, expected.size()) << "step " << step;
        ASSERT_TRUE(LeavesHoldTheirBounds(physics.World())) << "step " << step;
        most = std::max(most, expected.size());
    }
    EXPECT_GT(most, 10u);
}

}  // namespace

// A body enters the world where it is made and is often placed only after;
// one placed, or taken away again, before its first step pairs where it is
// at that step, or not at all.
TEST(MovingPairsNewcomers, PairWhereTheyAreAtTheirFirstStep) {
    PhysicsScene world;
    touching.clear();
    Ball(world.scene, "still", Vec3(20, 0, 0), 0.5f);
    Ball(world.scene, "origin", Vec3(0), 0.5f);
    world.scene.Step();
    ASSERT_TRUE(touching.empty());

    Rigidbody* placed = world.Box(Vec3(0), 1, Vec3(0.5f));
    placed->Owner().SetName("placed");
    placed->useGravity = false;
    placed->Owner().transform.SetPosition(Vec3(20, 0, 0));
    Rigidbody* gone = world.Box(Vec3(0), 1, Vec3(0.5f));
    gone->Owner().SetName("gone");
    world.scene.DestroyImmediate(gone->Owner());
    world.scene.Step();
    EXPECT_EQ(touching, (std::set<std::pair<std::string, std::string>>{{"still", "placed"}}));
    EXPECT_EQ(PhysicsSystem::Of(world.scene).TouchingPairCount(), 1u);
}
