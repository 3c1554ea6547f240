// The enemy side of the game: the enemy and bullet pools, the waves behind
// the crowd, chasing enemies with their lunge, waiting enemies, lizards,
// deaths, and the defeat through a real enemy.
#include <algorithm>
#include <string>
#include <vector>

#include "game/enemies/EnemyDisplay.h"
#include "game/enemies/LizzardDisplay.h"
#include "game/flow/LevelDisplay.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// Writes down the pools' sizes at every fixed step, so the tests can tell
// on which step each copy was made.
class PoolRecorder : public Component {
    THRONG_COMPONENT(PoolRecorder)
public:
    struct Sizes {
        size_t enemies, bullets, ballBullets;
    };
    std::vector<Sizes> steps;
    void OnFixedStep() override {
        LevelManager& m = *LevelManager::instance;
        steps.push_back({m.enemyList.size(), m.bulletList.size(), m.ballBulletList.size()});
    }
};

class PoolTest : public GameFixture {
protected:
    PoolRecorder* recorder = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start();
    }
    // A fresh level with the recorder listening from the first step after it.
    void Restart() {
        if (!recorder) recorder = S().CreateObject("Recorder")->AddComponent<PoolRecorder>();
        Levels().SetLevel();
        recorder->steps.clear();
    }
    // The first recorded step (1-based: the n-th fixed step after SetLevel)
    // whose sizes satisfy the test, or 0.
    template <class Test>
    size_t FirstStep(Test test) const {
        for (size_t i = 0; i < recorder->steps.size(); ++i)
            if (test(recorder->steps[i])) return i + 1;
        return 0;
    }
};

TEST_F(PoolTest, TwoTemplatesFillThreeHundredInRandomMixThenTheBulletsAfterThreeHundredTwoSteps) {
    ASSERT_EQ(Levels().enemyTemplateList.size(), 2u);
    Restart();
    EXPECT_EQ(Levels().enemyList.size(), 1u) << "the first copy is made at once";
    Run(16);
    LevelManager& m = Levels();
    ASSERT_EQ(m.enemyList.size(), 300u);
    EXPECT_EQ(m.bulletList.size(), 250u);
    EXPECT_EQ(m.ballBulletList.size(), 150u);
    int runners = 0, brutes = 0;
    for (auto& e : m.enemyList) {
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->ActiveSelf());
        EXPECT_TRUE(e->CompareTag("Enemy"));
        (e->Name() == "EnemyRunner" ? runners : brutes) += 1;
    }
    EXPECT_GT(runners, 100);
    EXPECT_GT(brutes, 100);
    for (auto& b : m.bulletList) EXPECT_FALSE(b->ActiveSelf());
    for (auto& b : m.ballBulletList) EXPECT_FALSE(b->ActiveSelf());

    // One copy per step; a step's copy is seen by the next step's hooks.
    EXPECT_EQ(FirstStep([](auto& s) { return s.enemies == 150; }), 150u);
    EXPECT_EQ(FirstStep([](auto& s) { return s.enemies == 151; }), 152u) << "one extra step after the batch";
    EXPECT_EQ(FirstStep([](auto& s) { return s.enemies == 300; }), 301u);
    EXPECT_EQ(FirstStep([](auto& s) { return s.bullets > 0; }), 303u) << "the first bullet is made in step 302";
    EXPECT_EQ(FirstStep([](auto& s) { return s.bullets == 250; }), 552u);
    EXPECT_EQ(FirstStep([](auto& s) { return s.ballBullets == 150; }), 702u);
}

TEST_F(PoolTest, AnEmptyTemplateListStartsTheBulletsAtOnce) {
    Levels().enemyTemplateList.clear();
    Restart();
    EXPECT_TRUE(Levels().enemyList.empty());
    EXPECT_EQ(Levels().bulletList.size(), 1u);
}

TEST_F(PoolTest, ALevelChangeMidFillNeverAddsToTheNewLevelsLists) {
    Restart();
    Run(1.0);  // fifty steps into the first batch
    std::vector<Ref<SceneObject>> old = Levels().enemyList;
    ASSERT_GT(old.size(), 40u);
    Restart();
    Run(16);
    EXPECT_EQ(Levels().enemyList.size(), 300u);
    EXPECT_EQ(Levels().bulletList.size(), 250u);
    EXPECT_EQ(Levels().ballBulletList.size(), 150u);
    for (auto& o : old) EXPECT_FALSE(o) << "the old level's copies are destroyed";
}

// ---------------------------------------------------------------- deaths

class EnemyTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start(R"({"Level": 1})");
        RunStats::Reset();
    }
    // An enemy out of the pool, activated where the test wants it.
    EnemyDisplay& Place(Vec3 at, size_t index = 0) {
        SceneObject& o = *Levels().enemyList.at(index);
        o.transform.SetPosition(at);
        o.SetActive(true);
        return *o.GetComponent<EnemyDisplay>();
    }
};

TEST_F(EnemyTest, DeathShowsTheEffectFallsAsARagdollLeavesBothListsAndIsGoneTwoSecondsLater) {
    Press("TapToPlay");
    Run(3.5);  // the pool holds a few enemies by now
    ASSERT_GT(Levels().enemyList.size(), 3u);
    EnemyDisplay& enemy = Place({0, 0, 20}, 1);
    Ref<SceneObject> object = &enemy.Owner();
    Run(0.5);
    ASSERT_NE(std::find(Levels().sceneEnemyList.begin(), Levels().sceneEnemyList.end(), object),
              Levels().sceneEnemyList.end());
    Log::Clear();

    enemy.Dead();
    EXPECT_TRUE(enemy.dead);
    EXPECT_TRUE(enemy.isDead);
    EXPECT_TRUE(object->GetComponent<DeadChecker>()->dead);
    EXPECT_TRUE(enemy.deadEffect->ActiveSelf());
    EXPECT_FALSE(enemy._collider->IsEnabled());
    EXPECT_FALSE(enemy._animator->IsEnabled());
    EXPECT_FALSE(enemy._navmesh->IsEnabled());
    EXPECT_EQ(std::count(Levels().enemyList.begin(), Levels().enemyList.end(), object), 0);
    EXPECT_EQ(std::count(Levels().sceneEnemyList.begin(), Levels().sceneEnemyList.end(), object), 0);
    EXPECT_EQ(Log::Count("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>"), 1u);
    EXPECT_EQ(RunStats::enemiesKilled, 1);

    enemy.Dead();  // a second death changes nothing
    EXPECT_EQ(Log::Count("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>"), 1u);
    EXPECT_EQ(RunStats::enemiesKilled, 1);

    Run(1.9);
    ASSERT_TRUE(object);
    Run(0.2);
    EXPECT_FALSE(object) << "destroyed 2 s after its death";
}

TEST_F(EnemyTest, AKilledEnemyNeverComesBackInALaterWave) {
    Press("TapToPlay");
    Run(8);  // the pool is full well before the first waves are over
    std::vector<Ref<SceneObject>> killed;
    for (int wave = 0; wave < 4; ++wave) {
        for (auto& e : Levels().sceneEnemyList)
            if (e && e->GetComponent<EnemyDisplay>()) killed.push_back(e);
        for (auto& e : killed)
            if (e) e->GetComponent<EnemyDisplay>()->Dead();
        Run(6);
    }
    ASSERT_GT(killed.size(), 3u);
    for (auto& e : killed) EXPECT_FALSE(e) << "a killed enemy is destroyed, not taken again";
    for (auto& e : Levels().enemyList) EXPECT_FALSE(e->GetComponent<EnemyDisplay>()->dead);
}

}  // namespace
}  // namespace gametest
