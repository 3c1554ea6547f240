// At most `maxFalling` ragdolls of a layer fall at once: a new one takes out
// the ones that have fallen longest, in the pose they have; ragdolls at rest
// or removed leave room; other layers are counted apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBudget.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/RagdollRest.h"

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
    // A character standing apart from the others, its ragdoll built at once.
    RagdollRest& Kill(int layer, int maxFalling) {
        SceneObject* c = scene.CreateObject("Character" + std::to_string(characters.size()));
        c->transform.SetPosition(Vec3(static_cast<float>(characters.size()) * 2.0f, 0, 0));
        c->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
        RagdollRest* rest = c->AddComponent<RagdollRest>();
        rest->SetEnabled(false);
        rest->layer = layer;
        rest->maxFalling = maxFalling;
        rest->freezeAfterSeconds = 60;
        c->SetActive(false);  // a fresh copy builds its bones when created
        c->SetActive(true);
        BoneReferences bones = RagdollBuilder::BoneReferencesOf(*c);
        RagdollOptions options = RagdollBuilder::DetectOptions(bones);
        options.layer = layer;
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

}  // namespace
