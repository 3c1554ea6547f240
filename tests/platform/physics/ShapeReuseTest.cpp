// Colliders that leave the world give their library shape back, and the next
// collider of the same kind takes it with its own size: what stands on it
// must find the new size, not the old one, and a collider that comes back
// builds its shape again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PhysicsScene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/LibraryMemory.h"
#include "platform/physics/ShapePool.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

constexpr float kSmallBox = 0.2f;  // the box dropped onto the volume

struct ReuseCase {
    std::string name;
    // Adds a fixed collider of one size to `o`; the first call is the old
    // size, the second the new one.
    std::function<Collider*(SceneObject& o, bool second)> add;
    float newTop;  // the top of the second volume, with the object at y = 0
};

class ShapeReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(ShapeReuse, TheNextColliderOfTheKindStandsAtItsOwnSize) {
    PhysicsScene w;
    SceneObject* old = w.scene.CreateObject("Old");
    Collider* oldCollider = GetParam().add(*old, false);
    w.Steps(1);
    oldCollider->SetEnabled(false);
    const bool pooled = LibraryMemory::Pooled();  // not under the address sanitizer
    const int waiting = ShapePool::Local().Count();
    if (pooled) ASSERT_GT(waiting, 0);

    SceneObject* next = w.scene.CreateObject("Next");
    next->transform.SetPosition(Vec3(5, 0, 0));
    GetParam().add(*next, true);
    w.Steps(1);
    if (pooled) EXPECT_EQ(ShapePool::Local().Count(), waiting - 1) << "the new collider took the shape given back";
    Rigidbody* box = w.Box(Vec3(5, 3, 0), 1, Vec3(kSmallBox));
    w.Steps(150);
    EXPECT_NEAR(box->Owner().transform.Position().y, GetParam().newTop + kSmallBox / 2, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ShapeReuse,
    ::testing::Values(
        ReuseCase{"box", [](SceneObject& o, bool second) -> Collider* {
                      auto* c = o.AddComponent<BoxCollider>();
                      c->size = second ? Vec3(3, 1.2f, 3) : Vec3(0.3f, 0.1f, 0.3f);  // a small box's margin is smaller
                      return c;
                  }, 0.6f},
        ReuseCase{"sphere", [](SceneObject& o, bool second) -> Collider* {
                      auto* c = o.AddComponent<SphereCollider>();
                      c->radius = second ? 1.5f : 0.25f;
                      return c;
                  }, 1.5f},
        // Upright at first, then lying along x: the axis changes as well.
        ReuseCase{"capsule", [](SceneObject& o, bool second) -> Collider* {
                      auto* c = o.AddComponent<CapsuleCollider>();
                      c->direction = second ? 0 : 1;
                      c->radius = second ? 0.8f : 0.3f;
                      c->height = second ? 4.0f : 1.0f;
                      return c;
                  }, 0.8f}),
    [](const ::testing::TestParamInfo<ReuseCase>& info) { return info.param.name; });

// A retired body's colliders hold no shape; enabled again, body and collider
// build one and the box lands on the floor as before.
TEST(ShapeReuse, ABodyRetiredAndEnabledAgainCollidesAsBefore) {
    PhysicsScene w;
    w.Floor();
    Rigidbody* box = w.Box(Vec3(0, 1, 0), 1, Vec3(0.8f));
    w.Steps(50);
    box->Retire();
    auto* collider = box->Owner().GetComponent<BoxCollider>();
    ASSERT_FALSE(collider->IsEnabled());
    w.Steps(1);

    box->Owner().transform.SetPosition(Vec3(0, 2, 0));
    collider->SetEnabled(true);
    box->SetEnabled(true);
    w.Steps(100);
    EXPECT_NEAR(box->Owner().transform.Position().y, 0.4f, 0.02f);
}

}  // namespace
