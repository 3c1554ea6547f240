// Ragdolls built from humanoid rigs: they fall, settle on the floor in one
// piece, and characters without a rig are refused with one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/anim/AnimModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

struct Stage {
    Scene scene;
    Stage() {
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
        scene.MakeCurrent();
        SceneObject* floor = scene.CreateObject("Floor");
        floor->transform.SetPosition(Vec3(0, -0.5f, 0));
        floor->AddComponent<BoxCollider>()->size = Vec3(50, 1, 50);
        Log::Clear();
    }
    SceneObject* Character(const std::string& rig, Vec3 at = Vec3(0)) {
        SceneObject* c = scene.CreateObject("Character");
        c->transform.SetPosition(at);
        c->AddComponent<HumanoidRig>()->rig = rig;
        // The rig builds its bones when created; a fresh copy is created at once.
        c->SetActive(false);
        c->SetActive(true);
        return c;
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) scene.Step();
    }
};

struct RagdollCase {
    const char* name;
    const char* rig;
    RagdollJointKind kind;
};

class RagdollFall : public ::testing::TestWithParam<RagdollCase> {};

TEST_P(RagdollFall, CollapsesOntoTheFloorInOnePiece) {
    Stage stage;
    SceneObject* character = stage.Character(GetParam().rig, Vec3(0, 0.3f, 0));
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*character);
    ASSERT_TRUE(bones.IsComplete());
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    options.totalWeight = 75;
    options.jointKind = GetParam().kind;
    ASSERT_TRUE(RagdollBuilder::Build(bones, options));
    float hipsAtStart = bones.Bone(HumanBone::Hips)->transform.Position().y;
    // Each bone is held at its origin by the joint to its parent's body, so
    // written back under the right parent it keeps its distance to it.
    const HumanoidRig& rig = *bones.rig.Get();
    auto fromParent = [&](int b) {
        HumanBone parent = rig.Parent(static_cast<HumanBone>(b));
        return Distance(bones.bones[b].Get()->transform.Position(), bones.Bone(parent)->transform.Position());
    };
    std::array<float, kHumanBoneCount> restDistance{};
    for (int b = 0; b < kHumanBoneCount; ++b) restDistance[b] = fromParent(b);

    // A shove, so it falls over rather than folding straight down.
    bones.Bone(HumanBone::Chest)->GetComponent<Rigidbody>()->AddForce(Vec3(0, 0, 1.5f), ForceMode::VelocityChange);
    stage.Run(5);

    float weight = 0;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject* bone = bones.bones[b].Get();
        SCOPED_TRACE(HumanBoneName(static_cast<HumanBone>(b)));
        Rigidbody* body = bone->GetComponent<Rigidbody>();
        weight += body->mass;
        EXPECT_GT(body->WorldCenterOfMass().y, 0.0f);  // on the floor, not through it
        EXPECT_LT(glm::length(body->Velocity()), 0.2f);  // settled
        EXPECT_NEAR(fromParent(b), restDistance[b], 0.04f);
    }
    EXPECT_NEAR(weight, 75.0f, 0.01f);
    EXPECT_LT(bones.Bone(HumanBone::Hips)->transform.Position().y, hipsAtStart - 0.3f);

    std::vector<Joint*> joints;
    character->GetComponentsInChildren(joints);
    EXPECT_EQ(joints.size(), static_cast<size_t>(kHumanBoneCount - 1));
    for (Joint* joint : joints) {
        SCOPED_TRACE(joint->Owner().Name());
        ASSERT_TRUE(joint->IsInWorld());
        EXPECT_LT(joint->AnchorSeparation(), 0.03f);
        if (auto* c = dynamic_cast<CharacterJoint*>(joint)) {
            EXPECT_TRUE(c->enableProjection);
            EXPECT_TRUE(c->enablePreprocessing);
            EXPECT_LE(c->SwingDegrees(), std::max(c->swing1Limit, c->swing2Limit) + 5.0f);
            EXPECT_LE(std::abs(c->TwistDegrees()), 0.5f * (c->highTwistLimit - c->lowTwistLimit) + 5.0f);
        } else {
            auto* g = dynamic_cast<ConfigurableJoint*>(joint);
            ASSERT_NE(g, nullptr);
            EXPECT_LE(joint->BendDegrees(), g->highAngularXLimit + g->angularYLimit + g->angularZLimit + 5.0f);
        }
        EXPECT_EQ(dynamic_cast<CharacterJoint*>(joint) != nullptr, GetParam().kind == RagdollJointKind::CharacterJoint);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RagdollFall,
    ::testing::Values(RagdollCase{"humanoid_character_joints", "rigs/humanoid.json", RagdollJointKind::CharacterJoint},
                      RagdollCase{"person_character_joints", "rigs/person.json", RagdollJointKind::CharacterJoint},
                      RagdollCase{"lizard_character_joints", "rigs/lizard.json", RagdollJointKind::CharacterJoint},
                      RagdollCase{"humanoid_configurable_joints", "rigs/humanoid.json",
                                  RagdollJointKind::ConfigurableJoint}),
    [](const auto& info) { return std::string(info.param.name); });

// A ragdoll left alone, built standing on its feet or shoved over, must
// topple and collapse rather than fall asleep upright, and then come to rest
// and sleep rather than rock on its limbs for ever. Built from the pose a
// clip gave it (a lizard on its bent legs), likewise.
struct RestCase {
    const char* name;
    const char* rig;
    float height;  // of the feet above the floor
    float shove;   // m/s forward on the chest
    float scale = 1;  // of the character's object, as the game's big enemies and lizards have
    const char* posedBy = nullptr;  // a controller whose default state poses it first, as in the game
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class RagdollRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(RagdollRest, CollapsesThenFallsAsleep) {
    Stage stage;
    SceneObject* character = stage.Character(GetParam().rig, Vec3(0, GetParam().height, 0));
    character->transform.SetLocalScale(Vec3(GetParam().scale));
    if (GetParam().posedBy) {
        RegisterAnimComponents();
        Animator* animator = character->AddComponent<Animator>();
        animator->controller = GetParam().posedBy;
        stage.Run(0.3);
        animator->SetEnabled(false);
    }
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*character);
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    options.totalWeight = 75;
    ASSERT_TRUE(RagdollBuilder::Build(bones, options));
    bones.Bone(HumanBone::Chest)->GetComponent<Rigidbody>()->AddForce(Vec3(0, 0, GetParam().shove),
                                                                       ForceMode::VelocityChange);
    float standing = bones.Bone(HumanBone::Head)->transform.Position().y;
    stage.Run(3);
    EXPECT_LT(bones.Bone(HumanBone::Head)->transform.Position().y, 0.6f * standing) << "collapsed";
    stage.Run(5);
    EXPECT_EQ(PhysicsSystem::Of(stage.scene).AwakeBodyCount(), 0u) << "at rest";
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollRest,
                         ::testing::Values(RestCase{"humanoid_standing", "rigs/humanoid.json", 0, 0},
                                           RestCase{"person_standing", "rigs/person.json", 0, 0},
                                           RestCase{"humanoid_dropped", "rigs/humanoid.json", 0.2f, 0},
                                           RestCase{"humanoid_shoved", "rigs/humanoid.json", 0.3f, 1.5f},
                                           RestCase{"person_shoved", "rigs/person.json", 0.3f, 1.5f},
                                           RestCase{"lizard_standing", "rigs/lizard.json", 0, 0},
                                           RestCase{"lizard_shoved", "rigs/lizard.json", 0.3f, 1.5f},
                                           RestCase{"lizard_big_shoved", "rigs/lizard.json", 0.3f, 1.5f, 2.5f},
                                           RestCase{"humanoid_big", "rigs/humanoid.json", 0, 0, 1.8f},
                                           RestCase{"lizard_on_its_legs", "rigs/lizard.json", 0, 0, 2.5f, "lizard"},
                                           RestCase{"lizard_on_its_legs_shoved", "rigs/lizard.json", 0, 1.5f, 2.5f, "lizard"},
                                           RestCase{"humanoid_running", "rigs/humanoid.json", 0, 0, 1, "enemy"},
                                           RestCase{"lizard_small_on_its_legs", "rigs/lizard.json", 0, 0, 1, "lizard"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ragdoll, WeightFollowsVolume) {
    Stage stage;
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*stage.Character("rigs/humanoid.json"));
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    EXPECT_GT(options.totalWeight, 20.0f);  // from the body's volume
    EXPECT_LT(options.totalWeight, 150.0f);
    ASSERT_TRUE(RagdollBuilder::Build(bones, options));
    auto mass = [&](HumanBone b) { return bones.Bone(b)->GetComponent<Rigidbody>()->mass; };
    EXPECT_GT(mass(HumanBone::Chest), 3 * mass(HumanBone::LeftLowerArm));
    EXPECT_FLOAT_EQ(mass(HumanBone::LeftLowerLeg), mass(HumanBone::RightLowerLeg));
}

TEST(Ragdoll, BuildingTwiceAddsNothingMore) {
    Stage stage;
    SceneObject* character = stage.Character("rigs/humanoid.json");
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*character);
    RagdollOptions options = RagdollBuilder::DetectOptions(bones);
    ASSERT_TRUE(RagdollBuilder::Build(bones, options));
    stage.Run(0.1);
    ASSERT_TRUE(RagdollBuilder::Build(bones, options));
    stage.Run(0.1);
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<Joint*> joints;
    character->GetComponentsInChildren(bodies);
    character->GetComponentsInChildren(colliders);
    character->GetComponentsInChildren(joints);
    EXPECT_EQ(bodies.size(), static_cast<size_t>(kHumanBoneCount));
    EXPECT_EQ(colliders.size(), static_cast<size_t>(kHumanBoneCount));
    EXPECT_EQ(joints.size(), static_cast<size_t>(kHumanBoneCount - 1));
}

struct RiglessCase {
    const char* name;
    SceneObject* (*spoil)(Stage&, SceneObject&);  // the character to build
};

class RiglessCharacter : public ::testing::TestWithParam<RiglessCase> {};

TEST_P(RiglessCharacter, GetsOneLogLineAndNoRagdoll) {
    Stage stage;
    SceneObject* character = stage.Character("rigs/humanoid.json");
    character = GetParam().spoil(stage, *character);
    Log::Clear();
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*character);
    EXPECT_FALSE(RagdollBuilder::Build(bones, RagdollBuilder::DetectOptions(bones)));
    EXPECT_EQ(Log::Lines().size(), 1u);
    stage.Run(0.2);
    std::vector<Rigidbody*> bodies;
    character->GetComponentsInChildren(bodies, true);
    EXPECT_TRUE(bodies.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RiglessCharacter,
    ::testing::Values(RiglessCase{"no_rig",
                                  [](Stage& s, SceneObject& c) {
                                      s.scene.DestroyImmediate(c);
                                      return s.scene.CreateObject("Plain");
                                  }},
                      RiglessCase{"bone_missing",
                                  [](Stage& s, SceneObject& c) {
                                      auto* rig = c.GetComponent<HumanoidRig>();
                                      s.scene.DestroyImmediate(*rig->Bone(HumanBone::LeftLowerArm));
                                      return &c;
                                  }},
                      RiglessCase{"bones_never_built",
                                  [](Stage&, SceneObject& c) {
                                      c.GetComponent<HumanoidRig>()->bones.clear();
                                      return &c;
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Two ragdolls built almost in one place, as two deaths in one spot: their
// parts meet (only a ragdoll's own parts pass through each other), so they
// push apart as they fall and both end on the floor.
TEST(Ragdoll, TwoBuiltInsideEachOtherPushApart) {
    Stage stage;
    auto build = [&](Vec3 at) {
        BoneReferences bones = RagdollBuilder::BoneReferencesOf(*stage.Character("rigs/humanoid.json", at));
        EXPECT_TRUE(RagdollBuilder::Build(bones, RagdollBuilder::DetectOptions(bones)));
        return bones;
    };
    BoneReferences first = build(Vec3(0, 0.3f, 0));
    BoneReferences second = build(Vec3(0.02f, 0.3f, 0));
    auto apart = [&] {
        const Vec3 a = first.Bone(HumanBone::Hips)->transform.Position();
        const Vec3 b = second.Bone(HumanBone::Hips)->transform.Position();
        return glm::length(Vec3(a.x - b.x, 0, a.z - b.z));
    };
    const float atStart = apart();
    // Passing through each other, the two would fall alike for a while;
    // pushed apart, they are a hand's breadth apart within a fifth of a second.
    stage.Run(0.2);
    EXPECT_GT(apart(), atStart + 0.1f);
    stage.Run(3);
    for (const BoneReferences* bones : {&first, &second})
        for (int b = 0; b < kHumanBoneCount; ++b)
            EXPECT_GT(bones->bones[b].Get()->GetComponent<Rigidbody>()->WorldCenterOfMass().y, 0.0f);
}
