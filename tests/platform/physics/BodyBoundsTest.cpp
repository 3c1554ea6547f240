// The world's step refreshes the bounds of its bodies from a list of its own.
// Whatever comes and goes around them (fixed volumes leaving the world, which
// moves other objects in the world's list; bodies disabled, enabled again,
// destroyed, made kinematic), every body in the world must be on that list
// once, no body that left may stay on it, and a falling body's bounds must
// follow it down, or it would fall through the floor.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "PhysicsScene.h"
#include "platform/physics/IslandSolverWorld.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

struct Pieces {
    std::vector<SceneObject*> volumes;  // fixed trigger spheres, made before the bodies
    std::vector<Rigidbody*> bodies;     // boxes falling onto the floor
};

// What is done before a step, and at which steps.
struct Churn {
    const char* name;
    void (*apply)(PhysicsScene& world, Pieces& s, int step);
};

void PrintTo(const Churn& churn, std::ostream* out) { *out << churn.name; }

const Churn kChurns[] = {
    {"nothing", [](PhysicsScene&, Pieces&, int) {}},
    {"volumes_leave",
     [](PhysicsScene& world, Pieces& s, int step) {
         if (step < 8) world.scene.Destroy(*s.volumes[static_cast<size_t>(step)]);
     }},
    {"volumes_disabled_and_back",
     [](PhysicsScene&, Pieces& s, int step) {
         for (SceneObject* v : s.volumes) v->SetActive(step % 3 != 1);
     }},
    {"body_disabled_and_back",
     [](PhysicsScene& world, Pieces& s, int step) {
         if (step == 2) s.bodies[0]->SetEnabled(false);
         if (step == 4) world.scene.Destroy(*s.volumes[0]);
         if (step == 5) s.bodies[0]->SetEnabled(true);
     }},
    {"body_destroyed",
     [](PhysicsScene& world, Pieces& s, int step) {
         if (step == 3) world.scene.Destroy(s.bodies[1]->Owner());
         if (step == 3) s.bodies.erase(s.bodies.begin() + 1);
         if (step == 4) world.scene.Destroy(*s.volumes[2]);
     }},
    {"kinematic_for_a_while",
     [](PhysicsScene&, Pieces& s, int step) {
         if (step == 1) s.bodies[2]->SetKinematic(true);
         if (step == 6) s.bodies[2]->SetKinematic(false);
     }},
};

// The body's library object, while it is in the world.
const btCollisionObject* LibraryBody(const btCollisionWorld& library, const Rigidbody& body) {
    for (int i = 0; i < library.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = library.getCollisionObjectArray()[i];
        if (o->getUserIndex() == PhysicsSystem::kStandsForBody && o->getUserPointer() == &body) return o;
    }
    return nullptr;
}

class BodyBounds : public ::testing::TestWithParam<Churn> {};

TEST_P(BodyBounds, FollowEveryBodyInTheWorld) {
    PhysicsScene world;
    world.Floor();
    Pieces s;
    for (int i = 0; i < 8; ++i) {
        SceneObject* v = world.scene.CreateObject("volume");
        v->transform.SetPosition(Vec3(20.0f + 2.0f * static_cast<float>(i), 0, 0));
        v->AddComponent<SphereCollider>()->isTrigger = true;
        s.volumes.push_back(v);
    }
    for (int i = 0; i < 4; ++i) s.bodies.push_back(world.Box(Vec3(2.0f * static_cast<float>(i), 3, 0)));

    auto& library = static_cast<IslandSolverWorld&>(PhysicsSystem::Of(world.scene).World());
    std::vector<btScalar> lastLow(s.bodies.size(), BT_LARGE_FLOAT);
    for (int step = 0; step < 60; ++step) {
        GetParam().apply(world, s, step);
        world.scene.Step();
        int inWorld = 0;
        for (int i = 0; i < library.getNumCollisionObjects(); ++i)
            if (library.getCollisionObjectArray()[i]->getInternalType() == btCollisionObject::CO_RIGID_BODY) ++inWorld;
        ASSERT_EQ(library.BodyCount(), inWorld) << "step " << step;
        // Falling freely for the first steps: the bounds go down each step.
        if (step < 12) {
            for (size_t b = 0; b < s.bodies.size() && b < lastLow.size(); ++b) {
                const btCollisionObject* body = LibraryBody(library, *s.bodies[b]);
                if (!body || body->isStaticOrKinematicObject()) continue;
                const btScalar low = body->getBroadphaseHandle()->m_aabbMin.y();
                if (step > 6 && lastLow[b] < BT_LARGE_FLOAT) {
                    EXPECT_LT(low, lastLow[b]) << "body " << b << ", step " << step;
                }
                lastLow[b] = low;
            }
        }
    }
    for (Rigidbody* body : s.bodies)
        EXPECT_NEAR(body->Owner().transform.Position().y, 0.5f, 0.02f) << "a body fell through the floor";
}

INSTANTIATE_TEST_SUITE_P(Churns, BodyBounds, ::testing::ValuesIn(kChurns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
