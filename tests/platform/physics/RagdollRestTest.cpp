// A ragdoll that has come to rest leaves the simulation: its bodies, joints
// and colliders go, its bones keep the pose it fell into, and it is never
// taken out before its settle time nor kept in past its freeze time.
#include <gtest/gtest.h>

#include <string>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/RagdollRest.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

struct Fallen {
    Scene scene;
    SceneObject* character = nullptr;
    RagdollRest* rest = nullptr;
    BoneReferences bones;

    explicit Fallen(float settle, float still, float freezeAfter, bool withFloor = true) {
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
        scene.MakeCurrent();
        if (withFloor) {
            SceneObject* floor = scene.CreateObject("Floor");
            floor->transform.SetPosition(Vec3(0, -0.5f, 0));
            floor->AddComponent<BoxCollider>()->size = Vec3(50, 1, 50);
        }
        character = scene.CreateObject("Character");
        character->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
        rest = character->AddComponent<RagdollRest>();
        rest->SetEnabled(false);
        rest->layer = 4;
        rest->settleSeconds = settle;
        rest->stillSeconds = still;
        rest->freezeAfterSeconds = freezeAfter;
        character->SetActive(false);  // a fresh copy builds its bones when created
        character->SetActive(true);
        bones = RagdollBuilder::BoneReferencesOf(*character);
        RagdollOptions options = RagdollBuilder::DetectOptions(bones);
        options.layer = rest->layer;
        RagdollBuilder::Build(bones, options);
        rest->Begin();
        // A shove, so it falls over rather than folding straight down.
        bones.Bone(HumanBone::Chest)->GetComponent<Rigidbody>()->AddForce(Vec3(0, 0, 1.5f), ForceMode::VelocityChange);
    }
    // Runs on to `seconds` after the build.
    void RunTo(double seconds) {
        while (elapsed + 1e-9 < seconds) {
            scene.Step();
            elapsed += 1.0 / 60;
        }
    }
    double elapsed = 0;
};

TEST(RagdollAtRest, LeavesTheWorldLyingInThePoseItFellInto) {
    Fallen f(1.0f, 0.3f, 5.0f);
    EXPECT_TRUE(f.rest->IsEnabled());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), static_cast<size_t>(kHumanBoneCount));
    for (const auto& bone : f.bones.bones) EXPECT_EQ(bone.Get()->GetComponent<CapsuleCollider>()->layer, 4);

    f.RunTo(6);
    ASSERT_TRUE(f.rest->Frozen());
    EXPECT_FALSE(f.rest->IsEnabled());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), 0u);
    Vec3 hips = f.bones.Bone(HumanBone::Hips)->transform.Position();
    EXPECT_LT(hips.y, 0.5f);  // lying down, not standing
    EXPECT_GT(hips.y, 0.0f);  // on the floor, not through it
    Vec3 head = f.bones.Bone(HumanBone::Head)->transform.Position();
    for (const auto& ref : f.bones.bones) {
        SceneObject* bone = ref.Get();
        SCOPED_TRACE(bone->Name());
        // The parts are gone from the bones, which keep their pose alone.
        EXPECT_EQ(bone->GetComponent<Rigidbody>(), nullptr);
        EXPECT_EQ(bone->GetComponent<CapsuleCollider>(), nullptr);
        EXPECT_EQ(bone->GetComponent<Joint>(), nullptr);
    }

    f.RunTo(8);
    EXPECT_EQ(f.bones.Bone(HumanBone::Hips)->transform.Position(), hips);
    EXPECT_EQ(f.bones.Bone(HumanBone::Head)->transform.Position(), head);
}

// When it is taken out: not before the settle time whatever it does, once
// every part has been still long enough, and at the freeze time even if a
// part still moves.
struct WhenCase {
    const char* name;
    float settle, still, freezeAfter;
    double stillInAt, outBy;
};

class RagdollRestWhen : public ::testing::TestWithParam<WhenCase> {};

TEST_P(RagdollRestWhen, TakenOutBetweenItsTimes) {
    const WhenCase& c = GetParam();
    Fallen f(c.settle, c.still, c.freezeAfter);
    f.RunTo(c.stillInAt);
    EXPECT_FALSE(f.rest->Frozen());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), static_cast<size_t>(kHumanBoneCount));
    f.RunTo(c.outBy);
    EXPECT_TRUE(f.rest->Frozen());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RagdollRestWhen,
    ::testing::Values(
        // Falling at first: still for no step yet, so only the freeze time takes it out.
        WhenCase{"freeze_time_while_falling", 0.1f, 10.0f, 0.5f, 0.45, 0.55},
        // At rest long before: the settle time holds it in until then.
        WhenCase{"settle_time_holds_it", 4.0f, 0.1f, 10.0f, 3.95, 4.05},
        // Still for a long time by then: the whole still time before the
        // settle time counts.
        WhenCase{"settle_time_holds_it_long_still", 4.0f, 1.0f, 10.0f, 3.95, 4.05},
        // Neither: it comes out once it has lain still, before the freeze time.
        WhenCase{"still_before_freeze_time", 0.5f, 0.3f, 20.0f, 0.5, 8.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A ragdoll whose limbs never drop below their sleeping speeds (here: none
// at all) still comes out once every part lies slower than lyingSpeed; with
// no lying speed it stays in until its freeze time.
TEST(RagdollAtRest, LyingCountsAsStillWhateverTheLimbsTurn) {
    for (float lying : {0.0f, 0.4f}) {
        SCOPED_TRACE(lying);
        Fallen f(0.5f, 0.3f, 20.0f);
        f.rest->lyingSpeed = lying;
        for (const auto& bone : f.bones.bones) bone.Get()->GetComponent<Rigidbody>()->SetSleepingSpeeds(0, 0);
        f.RunTo(8);
        EXPECT_EQ(f.rest->Frozen(), lying > 0);
    }
}

// Past its freeze time a ragdoll still falling is not left hanging in the
// air: it falls on, and once its hips have sunk fallOutDepth below where it
// was built it is taken out and its character hidden.
TEST(RagdollAtRest, OneFallingIntoTheVoidIsHiddenNotFrozenInTheAir) {
    Fallen f(0.1f, 0.3f, 0.5f, /*withFloor=*/false);
    f.rest->lyingSpeed = 0.4f;
    f.rest->fallOutDepth = 4.0f;
    const float start = f.bones.Bone(HumanBone::Hips)->transform.Position().y;
    f.RunTo(0.7);  // past the freeze time, 2.4 m down
    EXPECT_FALSE(f.rest->Frozen());
    EXPECT_TRUE(f.character->ActiveSelf());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), static_cast<size_t>(kHumanBoneCount));
    f.RunTo(1.2);  // 7 m down
    EXPECT_TRUE(f.rest->Frozen());
    EXPECT_FALSE(f.character->ActiveSelf());
    EXPECT_EQ(PhysicsSystem::Of(f.scene).BodyCount(), 0u);
    EXPECT_LT(f.bones.Bone(HumanBone::Hips)->transform.Position().y, start - 4.0f);
}

}  // namespace
