// Fixed volumes bring their own bounds up to date as they are placed; the
// world's step refreshes only those of bodies. Whatever happened to a volume
// since the last step (it entered, was moved, turned, moved with its parent,
// grew, was rebuilt), the broad phase must hold the bounds the library itself
// would give it: the shape's bounds where it is, widened by the reach of
// contact points. Stale or narrow bounds lose contacts and trigger pairs.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <ostream>

#include "PhysicsScene.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

struct Volumes {
    SceneObject* parent;
    SceneObject* ball;     // a trigger sphere under `parent`
    SceneObject* capsule;  // a trigger capsule
    SceneObject* box;      // a solid box
};

// What is done to the volumes before a step, and at which steps.
struct Change {
    const char* name;
    void (*apply)(const Volumes& v, int step);
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

const Change kChanges[] = {
    {"stay_where_they_entered", [](const Volumes&, int) {}},
    {"move_each_step",
     [](const Volumes& v, int step) {
         v.ball->transform.SetLocalPosition(Vec3(0.1f * step, 0, 0));
         v.capsule->transform.SetPosition(Vec3(3, 0, 0.3f * step));
         v.box->transform.SetPosition(Vec3(-3, 0.05f * step, 0));
     }},
    {"move_now_and_then",
     [](const Volumes& v, int step) {
         if (step % 4 == 1) v.capsule->transform.SetPosition(Vec3(3 + step, 0, 0));
         if (step % 5 == 2) v.box->transform.SetPosition(Vec3(-3, 0, step));
     }},
    {"turn", [](const Volumes& v, int step) { v.capsule->transform.SetEuler(Vec3(9.0f * step, 0, 4.0f * step)); }},
    {"parent_moves", [](const Volumes& v, int step) { v.parent->transform.SetPosition(Vec3(0, 0, 0.7f * step)); }},
    {"grow_and_shrink",
     [](const Volumes& v, int step) {
         const float scale = step < 6 ? 1 + 0.2f * step : 2.2f - 0.2f * (step - 6);
         v.ball->transform.SetLocalScale(Vec3(scale));
         v.capsule->transform.SetLocalScale(Vec3(scale));
         v.box->transform.SetLocalScale(Vec3(scale));
     }},
    {"fields_written",
     [](const Volumes& v, int step) {
         v.ball->GetComponent<SphereCollider>()->radius = 0.3f + 0.05f * step;
         v.capsule->GetComponent<CapsuleCollider>()->center = Vec3(0, 0.1f * step, 0);
     }},
    {"layer_changed_on_the_way",
     [](const Volumes& v, int step) {
         v.capsule->transform.SetPosition(Vec3(3, 0, 0.3f * step));
         if (step == 4) v.capsule->GetComponent<CapsuleCollider>()->layer = 3;
         if (step == 7) v.ball->GetComponent<SphereCollider>()->layer = 5;
     }},
    {"left_and_came_back_on_the_way",
     [](const Volumes& v, int step) {
         v.capsule->transform.SetPosition(Vec3(3, 0, 0.3f * step));
         v.box->transform.SetPosition(Vec3(-3, 0.05f * step, 0));
         if (step == 4 || step == 8) {
             for (Collider* c : {static_cast<Collider*>(v.capsule->GetComponent<CapsuleCollider>()),
                                 static_cast<Collider*>(v.box->GetComponent<BoxCollider>())}) {
                 c->SetEnabled(false);
                 c->SetEnabled(true);
             }
         }
     }},
    {"made_solid_then_trigger",
     [](const Volumes& v, int step) {
         if (step == 3) v.capsule->GetComponent<CapsuleCollider>()->isTrigger = false;
         if (step == 7) v.capsule->GetComponent<CapsuleCollider>()->isTrigger = true;
     }},
};

class FixedBounds : public ::testing::TestWithParam<Change> {};

TEST_P(FixedBounds, AreTheLibrarysOwnAfterEveryStep) {
    PhysicsScene world;
    Volumes v;
    v.parent = world.scene.CreateObject("parent");
    v.ball = world.scene.CreateObject("ball", v.parent);
    auto* sphere = v.ball->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    v.capsule = world.scene.CreateObject("capsule");
    v.capsule->transform.SetPosition(Vec3(3, 0, 0));
    v.capsule->AddComponent<CapsuleCollider>()->isTrigger = true;
    v.box = world.scene.CreateObject("box");
    v.box->transform.SetPosition(Vec3(-3, 0, 0));
    v.box->AddComponent<BoxCollider>()->size = Vec3(1, 2, 3);

    btDiscreteDynamicsWorld& library = PhysicsSystem::Of(world.scene).World();
    const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    for (int step = 0; step < 12; ++step) {
        GetParam().apply(v, step);
        world.scene.Step();
        ASSERT_EQ(library.getNumCollisionObjects(), 3);
        for (int i = 0; i < library.getNumCollisionObjects(); ++i) {
            const btCollisionObject* object = library.getCollisionObjectArray()[i];
            btVector3 low, high;
            object->getCollisionShape()->getAabb(object->getWorldTransform(), low, high);
            const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
            ASSERT_EQ(proxy->m_aabbMin, low - reach) << "step " << step << ", object " << i;
            ASSERT_EQ(proxy->m_aabbMax, high + reach) << "step " << step << ", object " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FixedBounds, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
