// At most `maxFalling` ragdolls of a layer fall at once: a new one takes out
// the ones that have fallen longest, in the pose they have; ragdolls at rest
// or removed leave room; other layers are counted apart. Room made before a
// build lets the new ragdoll take over the frozen one's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBudget.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/RagdollRest.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

struct Graveyard {
    Scene scene;
    std::vector<SceneObject*> characters;
    std::vector<RagdollRest*> rests;

    Graveyard() {
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
        scene.MakeCurrent();
        SceneObject* floor = scene.CreateObject("Floor");
        floor->transform.SetPosition(Vec3(0, -0.5f, 0));
        floor->AddComponent<BoxCollider>()->size = Vec3(50, 1, 50);
    }
    // A character standing apart from the others, its ragdoll built at once;
    // with `makeRoom`, room is made before the build, as the game does.
    // `lostBone` takes a bone away before the build, which then builds nothing;
    // `bendDegrees` bends the elbows and knees before it.
    RagdollRest& Kill(int layer, int maxFalling, bool makeRoom = false, bool lostBone = false, float turnDegrees = 0,
                      float bendDegrees = 0) {
        SceneObject* c = scene.CreateObject("Character" + std::to_string(characters.size()));
        c->transform.SetPosition(Vec3(static_cast<float>(characters.size()) * 2.0f, 0, 0));
        c->transform.SetRotation(glm::angleAxis(glm::radians(turnDegrees), Vec3(0, 1, 0)));
        c->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
        RagdollRest* rest = c->AddComponent<RagdollRest>();
        rest->SetEnabled(false);
        rest->layer = layer;
        rest->maxFalling = maxFalling;
        rest->freezeAfterSeconds = 60;
        c->SetActive(false);  // a fresh copy builds its bones when created
        c->SetActive(true);
        BoneReferences bones = RagdollBuilder::BoneReferencesOf(*c);
        for (HumanBone limb : {HumanBone::LeftLowerArm, HumanBone::RightLowerArm, HumanBone::LeftLowerLeg,
                               HumanBone::RightLowerLeg}) {
            Transform& t = bones.Bone(limb)->transform;
            t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(glm::radians(bendDegrees), Vec3(1, 0, 0)));
        }
        if (lostBone) {
            scene.DestroyImmediate(*bones.Bone(HumanBone::LeftLowerArm));
            bones = RagdollBuilder::BoneReferencesOf(*c);
        }
        RagdollOptions options = RagdollBuilder::DetectOptions(bones);
        options.layer = layer;
        if (makeRoom) rest->MakeRoom();
        RagdollBuilder::Build(bones, options);
        rest->Begin();
        characters.push_back(c);
        rests.push_back(rest);
        return *rest;
    }
    std::string FrozenPattern() const {
        std::string s;
        for (const RagdollRest* r : rests) s += r->Frozen() ? 'F' : '.';
        return s;
    }
    int Falling(int layer) { return scene.GetSystem<RagdollBudget>().FallingOn(layer); }
};

struct BoundCase {
    const char* name;
    int maxFalling, killed;
    const char* frozen;  // per ragdoll, oldest first: F frozen, . falling
};

class RagdollBudgetBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RagdollBudgetBound, TheOldestMakeRoom) {
    const BoundCase& c = GetParam();
    Graveyard g;
    for (int i = 0; i < c.killed; ++i) g.Kill(5, c.maxFalling);
    EXPECT_EQ(g.FrozenPattern(), c.frozen);
    const int falling = c.maxFalling > 0 ? std::min(c.killed, c.maxFalling) : c.killed;
    EXPECT_EQ(g.Falling(5), falling);
    EXPECT_EQ(PhysicsSystem::Of(g.scene).BodyCount(), static_cast<size_t>(falling * kHumanBoneCount));
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollBudgetBound,
                         ::testing::Values(BoundCase{"no_bound", 0, 5, "....."},
                                           BoundCase{"within_bound", 3, 3, "..."},
                                           BoundCase{"one_over", 3, 4, "F..."},
                                           BoundCase{"many_over", 2, 6, "FFFF.."},
                                           BoundCase{"bound_of_one", 1, 3, "FF."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Deaths in a row, each making room first as the game does, some characters
// removed meanwhile: only the falling ragdolls hold bodies, and no frozen
// character keeps a part.
TEST(RagdollBudget, RoomMadeDeathAfterDeathLeavesOnlyTheFallingInTheWorld) {
    Graveyard g;
    for (int i = 0; i < 12; ++i) {
        g.Kill(5, 3, true, false, 30.0f * i, 10.0f * (i % 4));
        if (i % 3 == 2) g.scene.Step();
        if (i == 7) g.scene.Destroy(*g.characters[5]);
    }
    g.scene.Step();
    EXPECT_EQ(g.Falling(5), 3);
    EXPECT_EQ(PhysicsSystem::Of(g.scene).BodyCount(), static_cast<size_t>(3 * kHumanBoneCount));
    for (size_t i = 0; i + 3 < g.rests.size(); ++i) {
        if (i == 5) continue;
        for (auto& bone : RagdollBuilder::BoneReferencesOf(*g.characters[i]).bones) {
            EXPECT_EQ(bone.Get()->GetComponent<Rigidbody>(), nullptr) << i << " " << bone.Get()->Name();
            EXPECT_EQ(bone.Get()->GetComponent<Joint>(), nullptr) << i << " " << bone.Get()->Name();
            EXPECT_EQ(bone.Get()->GetComponent<CapsuleCollider>(), nullptr) << i << " " << bone.Get()->Name();
        }
    }
}

// A ragdoll on parts handed on comes to rest by itself about when one on
// fresh parts does: nothing of the parts' last fall keeps it awake.
TEST(RagdollHandOnRest, ComesToRestAsAFreshOneDoes) {
    auto stepsToRest = [](bool handedOn) {
        Graveyard g;
        g.Kill(5, 1, true);
        for (int i = 0; i < 10; ++i) g.scene.Step();
        RagdollRest& second = g.Kill(handedOn ? 5 : 4, 1, true, false, 90, 20);
        second.freezeAfterSeconds = 60;
        int steps = 0;
        while (!second.Frozen() && steps < 2000) {
            g.scene.Step();
            ++steps;
        }
        return steps;
    };
    const int fresh = stepsToRest(false), handed = stepsToRest(true);
    EXPECT_LT(fresh, 2000);
    EXPECT_LT(handed, fresh * 3 / 2 + 10);
}

TEST(RagdollBudget, RestingAndRemovedRagdollsLeaveRoom) {
    Graveyard g;
    g.Kill(5, 2);
    g.Kill(5, 2);
    g.rests[0]->Freeze();  // came to rest by itself
    g.Kill(5, 2);
    EXPECT_EQ(g.FrozenPattern(), "F..");
    g.scene.Destroy(*g.characters[1]);
    g.scene.Step();
    g.Kill(5, 2);
    EXPECT_EQ(g.Falling(5), 2);
    EXPECT_FALSE(g.rests[2]->Frozen());
    EXPECT_FALSE(g.rests[3]->Frozen());
}

TEST(RagdollBudget, LayersAreCountedApart) {
    Graveyard g;
    g.Kill(4, 1);
    g.Kill(5, 1);
    g.Kill(5, 1);
    EXPECT_EQ(g.FrozenPattern(), ".F.");
    EXPECT_EQ(g.Falling(4), 1);
    EXPECT_EQ(g.Falling(5), 1);
}

struct HandOnCase {
    const char* name;
    int firstLayer, secondLayer;
    bool secondLostBone;  // the second builds no ragdoll
    float secondTurn;     // degrees about the vertical
    float secondBend;     // degrees at the elbows and knees: another pose than the first's
};

void PrintTo(const HandOnCase& c, std::ostream* os) { *os << c.name; }

class RagdollHandOn : public ::testing::TestWithParam<HandOnCase> {};

// Whether or not the parts were handed on, the frozen ragdoll leaves nothing
// in the world where it lies, and the new one is joined in its own pose.
TEST_P(RagdollHandOn, TheFrozenLeavesNothingBehindAndTheNewHoldsTogether) {
    const HandOnCase& c = GetParam();
    Graveyard g;
    g.Kill(c.firstLayer, 1, true);
    g.scene.Step();
    g.scene.Step();
    RagdollRest& second = g.Kill(c.secondLayer, 1, true, c.secondLostBone, c.secondTurn, c.secondBend);
    const bool built = second.IsEnabled();
    EXPECT_EQ(g.rests[0]->Frozen(), c.firstLayer == c.secondLayer);
    // The first had been falling for two steps; the new parts start at rest
    // whatever they were before.
    if (built)
        for (auto& bone : RagdollBuilder::BoneReferencesOf(*g.characters[1]).bones) {
            const Rigidbody* body = bone.Get()->GetComponent<Rigidbody>();
            ASSERT_NE(body, nullptr) << bone.Get()->Name();
            EXPECT_EQ(body->Velocity(), Vec3(0)) << bone.Get()->Name();
            EXPECT_EQ(body->AngularVelocity(), Vec3(0)) << bone.Get()->Name();
        }
    // A box dropped onto the first ragdoll's chest falls through when that
    // ragdoll is frozen, and lands on it when it still falls.
    BoneReferences first = RagdollBuilder::BoneReferencesOf(*g.characters[0]);
    const Vec3 chest = first.Bone(HumanBone::Chest)->transform.Position();
    SceneObject* box = g.scene.CreateObject("Box");
    box->transform.SetPosition(chest + Vec3(0, 0.6f, 0));
    box->AddComponent<BoxCollider>()->size = Vec3(0.2f);
    box->AddComponent<Rigidbody>();

    g.scene.Step();
    // By then a frozen ragdoll's parts are gone from its bones, their blocks
    // back in the pools for the next death's.
    if (g.rests[0]->Frozen())
        for (auto& bone : first.bones) {
            EXPECT_EQ(bone.Get()->GetComponent<Rigidbody>(), nullptr) << bone.Get()->Name();
            EXPECT_EQ(bone.Get()->GetComponent<Joint>(), nullptr) << bone.Get()->Name();
            EXPECT_EQ(bone.Get()->GetComponent<CapsuleCollider>(), nullptr) << bone.Get()->Name();
        }
    BoneReferences bones = RagdollBuilder::BoneReferencesOf(*g.characters[1]);
    if (built) {
        for (auto& bone : bones.bones) {
            const Joint* joint = bone.Get()->GetComponent<Joint>();
            if (!joint) continue;
            EXPECT_TRUE(joint->IsInWorld()) << bone.Get()->Name();
            EXPECT_LT(joint->AnchorSeparation(), 0.02f) << bone.Get()->Name();
            EXPECT_LT(joint->BendDegrees(), 5.0f) << bone.Get()->Name();
        }
    }
    const float hipsAtStart = bones.Bone(HumanBone::Hips)->transform.Position().y;
    for (int i = 0; i < 60; ++i) g.scene.Step();
    if (built) EXPECT_LT(bones.Bone(HumanBone::Hips)->transform.Position().y, hipsAtStart - 0.2f);
    const size_t ragdolls = (c.firstLayer == c.secondLayer ? 0 : 1) + (built ? 1 : 0);
    EXPECT_EQ(PhysicsSystem::Of(g.scene).BodyCount(), ragdolls * kHumanBoneCount + 1);
    if (g.rests[0]->Frozen()) {
        EXPECT_EQ(first.Bone(HumanBone::Chest)->transform.Position(), chest);
        EXPECT_LT(box->transform.Position().y, 0.2f);
    } else {
        EXPECT_GT(box->transform.Position().y, 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollHandOn,
                         ::testing::Values(HandOnCase{"handed_on", 5, 5, false, 0, 0},
                                           HandOnCase{"handed_on_turned_and_bent", 5, 5, false, 90, 40},
                                           HandOnCase{"the_new_one_builds_nothing", 5, 5, true, 0, 0},
                                           HandOnCase{"other_layer", 4, 5, false, 90, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
