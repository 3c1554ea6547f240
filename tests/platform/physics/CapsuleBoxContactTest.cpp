// Solid capsules and boxes touch as their shapes say: a capsule lying on a
// floor rests on it at its radius and stays level, one started sunk into the
// floor is pushed out, and a box dropped on capsules rests on top of them
// (the pair the other way round).
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/CapsuleCollider.h"
#include "tests/platform/physics/PhysicsScene.h"

using namespace platform;

namespace {

struct LieCase {
    const char* name;
    float startHeight;  // of the capsule's centre above the floor's top
    float tiltDegrees;  // of its length from level, about z
};

class CapsuleOnFloor : public ::testing::TestWithParam<LieCase> {};

TEST_P(CapsuleOnFloor, LiesAtItsRadiusAndLevel) {
    const LieCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    SceneObject* o = s.scene.CreateObject("Limb");
    o->transform.SetPosition(Vec3(0, c.startHeight, 0));
    o->transform.SetRotation(glm::angleAxis(glm::radians(c.tiltDegrees), Vec3(0, 0, 1)));
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->radius = 0.1f;
    capsule->height = 0.8f;
    capsule->direction = 0;
    Rigidbody* body = o->AddComponent<Rigidbody>();
    s.Steps(150);
    EXPECT_NEAR(o->transform.Position().y, 0.1f, 0.02f);
    EXPECT_LT(std::abs((o->transform.Rotation() * Vec3(1, 0, 0)).y), 0.05f);
    EXPECT_TRUE(body->IsResting());
}

INSTANTIATE_TEST_SUITE_P(Physics, CapsuleOnFloor,
                         ::testing::Values(LieCase{"dropped_level", 0.5f, 0}, LieCase{"dropped_tilted", 0.6f, 30},
                                           LieCase{"started_sunk_in", 0.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CapsuleBoxContact, ABoxRestsOnTopOfCapsules) {
    PhysicsScene s;
    for (float z : {-0.15f, 0.15f}) {
        SceneObject* rail = s.scene.CreateObject("Rail");
        rail->transform.SetPosition(Vec3(0, 0.1f, z));
        auto* capsule = rail->AddComponent<CapsuleCollider>();
        capsule->radius = 0.1f;
        capsule->height = 1.0f;
        capsule->direction = 0;
    }
    Rigidbody* box = s.Box(Vec3(0, 0.8f, 0), 1, Vec3(0.4f));
    s.Steps(150);
    EXPECT_NEAR(box->Owner().transform.Position().y, 0.2f + 0.2f, 0.02f);
    EXPECT_TRUE(box->IsResting());
}

}  // namespace
