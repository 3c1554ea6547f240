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
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/RagdollRest.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Analytics.h"
#include "platform/tween/Tween.h"
#include "game/track/FinishPlatform.h"
#include "tests/FixtureContent.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;
using fixturecontent::FixtureContent;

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

// Level 1 is the tests' own field level: groups, gates, traps, a lizard and
// waves of two.
class EnemyTest : public GameFixture {
protected:
    FixtureContent content{{"field"}};
    void SetUp() override {
        GameFixture::SetUp();
        Start(R"({"Level": 1})", "scenes/main", content.Dir());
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

// ---------------------------------------------------------------- one enemy at a time

// A running game whose leader stands still at a known spot, with a crowd
// made by hand and enemies taken from the pool by hand, so that distances
// are exact and nothing moves unless the test lets it.
// Level 1 is the tests' own field level (see EnemyTest); the tutorial and
// level 2 are fixtures with other wave sizes, for the wave size test.
class FieldTest : public GameFixture {
protected:
    FixtureContent content{{"turns", "field"}, "chase"};
    Vec3 leaderAt;
    void SetUp() override {
        GameFixture::SetUp();
        Start(R"({"Level": 1})", "scenes/main", content.Dir());
        RunStats::Reset();
        Press("TapToPlay");
        Run(0.1);
        Hold();
    }
    // Stops the leader and its spawn point, and puts the leader at z 10.
    void Hold() {
        Leader()._spline->follow = false;
        Leader()._enemySpline->follow = false;
        Leader().Owner().Parent()->transform.SetPosition({0, 0, 10});
        Leader().Owner().transform.SetLocalPosition({0, 0, 0});
        leaderAt = Leader().Owner().transform.Position();
        ASSERT_EQ(leaderAt, Vec3(0, 0, 10));
    }
    // A crowd member standing still where the test puts it.
    PersonDisplay& Person(Vec3 at) {
        SceneObject* source = Levels().currentLevel->Find("Group0/Person0");
        SceneObject* p = Copy(*source);
        p->SetParent(nullptr, true);
        p->transform.SetPosition(at);
        p->transform.SetEuler({0, 0, 0});
        auto* person = p->GetComponent<PersonDisplay>();
        person->actived = true;  // in the crowd, but not walking after the leader
        Leader().myPersonList.push_back(p);
        Run(1.0 / 60);
        person->_navmesh->SetEnabled(false);
        return *person;
    }
    // A pool enemy activated at `at`; with `still`, its agent is off so it
    // stays where it is put.
    EnemyDisplay& Enemy(Vec3 at, bool still, bool waiting = false) {
        SceneObject& o = *Levels().enemyList.at(0);
        auto* enemy = o.GetComponent<EnemyDisplay>();
        enemy->distanceAttack = waiting;
        o.transform.SetPosition(at);
        o.SetActive(true);
        Run(1.0 / 60);
        if (still) enemy->_navmesh->SetEnabled(false);
        return *enemy;
    }
    LizzardDisplay& Lizard() {
        SceneObject* o = Levels().currentLevel->Find("Lizard0/Lizard");
        return *o->GetComponent<LizzardDisplay>();
    }
    // A lizard that has sprung out, put at `at`.
    LizzardDisplay& SprungLizard(Vec3 at) {
        LizzardDisplay& lizard = Lizard();
        lizard.trigged = true;
        lizard.Owner().transform.SetPosition(at);
        lizard.Owner().transform.SetLocalScale(lizard.startScale);
        lizard.Owner().transform.SetEuler({0, 0, 0});
        lizard._collider->SetEnabled(true);
        return lizard;
    }
};

// Reach: a chasing enemy targets only persons strictly closer than its
// attackDistance, a lizard snaps at one at that distance or closer.
struct ReachCase {
    const char* name;
    bool lizard;
    float beyondReach;  // how much farther than attackDistance the person stands
    bool reached;
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class ReachTest : public FieldTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, PersonAtTheReachCountsForALizardOnly) {
    const ReachCase& c = GetParam();
    Vec3 at{0, 0, 40};
    if (c.lizard) {
        LizzardDisplay& lizard = SprungLizard(at);
        PersonDisplay& person = Person(at + Vec3(lizard.attackDistance + c.beyondReach, 0, 0));
        ASSERT_EQ(Distance(person.Owner().transform.Position(), at) == lizard.attackDistance, c.beyondReach == 0);
        Run(0.1);
        // A snap speeds the agent up threefold; a chase heads for the leader.
        float speed = lizard._navmesh->Speed();
        EXPECT_EQ(speed == 3 * lizard.movementSpeed, c.reached) << speed;
        EXPECT_EQ(lizard._animator->IsTriggerSet("Attack") || lizard._animator->CurrentState() == "Snap", c.reached);
        EXPECT_FALSE(person.isDead) << "out of touch";
    } else {
        EnemyDisplay& enemy = Enemy(at, true);
        PersonDisplay& person = Person(at + Vec3(enemy.attackDistance + c.beyondReach, 0, 0));
        Run(0.5);
        EXPECT_EQ(enemy.target == Ref<SceneObject>(&person.Owner()), c.reached);
        EXPECT_FALSE(person.isDead) << "out of touch";
    }
}

INSTANTIATE_TEST_SUITE_P(Enemies, ReachTest,
                         ::testing::Values(ReachCase{"enemy_just_inside", false, -0.01f, true},
                                           ReachCase{"enemy_at_the_reach", false, 0, false},
                                           ReachCase{"lizard_at_the_reach", true, 0, true},
                                           ReachCase{"lizard_just_beyond", true, 0.01f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, ADeadPersonInReachIsNeverTargetedAndItsContactDoesNothing) {
    EnemyDisplay& enemy = Enemy({0, 0, 40}, true);
    PersonDisplay& person = Person({1, 0, 40});
    person.Dead();
    RunStats::Reset();
    Run(0.6);
    EXPECT_FALSE(enemy.target);
    person.Owner().transform.SetPosition({0, 0, 40});  // right inside the enemy
    Run(0.3);
    EXPECT_EQ(RunStats::personsKilled, 0);
}

// The crowd is searched in its order: the first living person in reach is
// the target, even with a nearer one after it.
TEST_F(FieldTest, TheTargetIsTheFirstLivingPersonInReachInCrowdOrder) {
    EnemyDisplay& enemy = Enemy({0, 0, 40}, true);
    const float reach = enemy.attackDistance;
    Person({reach + 1, 0, 40});                     // out of reach
    PersonDisplay& dead = Person({0.5f * reach, 0, 40});
    dead.Dead();
    PersonDisplay& first = Person({-0.9f * reach, 0, 40});
    Person({0, 0, 40 + 0.1f * reach});              // nearer, but later in the list
    Run(0.5);
    EXPECT_EQ(enemy.target, Ref<SceneObject>(&first.Owner()));
}

// Each choice measures the crowd where it stands then: a person walked into
// reach (or out of it) since the last choice is seen at the next one.
TEST_F(FieldTest, EachChoiceSeesWhereTheCrowdStandsNow) {
    EnemyDisplay& enemy = Enemy({0, 0, 40}, true);
    enemy._navmesh->SetEnabled(false);  // it stays where it is put
    const float reach = enemy.attackDistance;
    PersonDisplay& near = Person({reach + 1, 0, 40});
    PersonDisplay& far = Person({-reach - 1, 0, 40});
    near._navmesh->SetEnabled(false);
    far._navmesh->SetEnabled(false);
    Run(0.5);
    EXPECT_FALSE(enemy.target) << "nobody in reach yet";
    far.Owner().transform.SetPosition({-0.5f * reach, 0, 40});
    Run(0.25);
    EXPECT_EQ(enemy.target, Ref<SceneObject>(&far.Owner())) << "walked into reach";
}

TEST_F(FieldTest, WithTheCrowdEmptyAnEnemyInReachLungesAtTheLeader) {
    EnemyDisplay& enemy = Enemy(leaderAt - Vec3(0, 0, 1.5f), true);
    Run(0.5);
    EXPECT_EQ(enemy.target, Ref<SceneObject>(&Leader().Owner()));
}

// The lunge: twice the chase speed for 0.2 s, then exactly 2 for 0.5 s, then
// the chase speed again, 0.9 s in all with the pause after it.
TEST_F(FieldTest, LungeRunsAtTwiceTheSpeedThenExactlyTwoThenTheChaseSpeed) {
    Levels().enemyMovementSpeed = 5;
    EnemyDisplay& enemy = Enemy({0, 0, 40}, false);
    enemy._navmesh->SetEnabled(false);  // still until a target is chosen
    Person({1, 0, 40});
    struct Sample {
        double t;
        float speed;
    };
    std::vector<Sample> samples;
    double chosenAt = -1;
    for (int f = 0; f < 150; ++f) {
        Run(1.0 / 60);
        if (chosenAt < 0 && enemy.target) chosenAt = S().Time();
        if (chosenAt >= 0) samples.push_back({S().Time() - chosenAt, enemy._navmesh->Speed()});
    }
    ASSERT_GE(chosenAt, 0) << "no target chosen";
    float m = enemy.movementSpeed;
    ASSERT_TRUE(m == 5.0f || m == 5.5f) << m;
    // Times from the choice: the lunge starts 0.2 s later.
    auto speedAt = [&](double t) {
        for (auto& s : samples)
            if (s.t >= t) return s.speed;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(speedAt(0.05), m);
    EXPECT_FLOAT_EQ(speedAt(0.3), 2 * m);
    EXPECT_FLOAT_EQ(speedAt(0.5), 2.0f);
    EXPECT_FLOAT_EQ(speedAt(0.85), 2.0f);
    EXPECT_FLOAT_EQ(speedAt(1.0), m);
    // How long each speed held, to within a frame either side.
    double twiceFrom = -1, twoFrom = -1, backFrom = -1;
    for (auto& s : samples) {
        if (twiceFrom < 0 && s.speed == 2 * m) twiceFrom = s.t;
        if (twiceFrom >= 0 && twoFrom < 0 && s.speed == 2.0f) twoFrom = s.t;
        if (twoFrom >= 0 && backFrom < 0 && s.speed == m) backFrom = s.t;
    }
    EXPECT_NEAR(twoFrom - twiceFrom, 0.2, 1.5 / 60);
    EXPECT_NEAR(backFrom - twoFrom, 0.5, 1.5 / 60);
}

// Waiting mode: an enemy placed in the level wakes only when the leader is
// within detectDistance and level with it (within 4 along z, or along x
// with directionX).
struct WakeCase {
    const char* name;
    bool directionX;
    Vec3 offset;  // from the leader, on the road (an agent is kept on it)
    bool wakes;
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class WakeTest : public FieldTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeTest, WakesOnlyWhenNearAndLevelWithTheLeader) {
    SceneObject& o = *Levels().enemyList.at(0);
    auto* waiting = o.GetComponent<EnemyDisplay>();
    waiting->detectDistance = 12;
    waiting->directionX = GetParam().directionX;
    EnemyDisplay& enemy = Enemy(leaderAt + GetParam().offset, true, true);
    Run(0.5);
    EXPECT_EQ(enemy._collider->IsEnabled(), GetParam().wakes);
    EXPECT_EQ(enemy._animator->CurrentState() == "Run" || enemy._animator->IsTriggerSet("Run"), GetParam().wakes);
}

INSTANTIATE_TEST_SUITE_P(
    Enemies, WakeTest,
    ::testing::Values(WakeCase{"along_z_three_apart_wakes_whatever_x", false, {4, 0, 3}, true},
                      WakeCase{"along_z_five_apart_waits", false, {0, 0, 5}, false},
                      WakeCase{"along_x_three_apart_wakes_whatever_z", true, {3, 0, 9}, true},
                      WakeCase{"along_x_five_apart_waits", true, {-5, 0, 3}, false},
                      WakeCase{"level_but_beyond_detect_waits", true, {0, 0, 12.5f}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, AWaitingEnemyStaysHarmlessThenChasesOnceWoken) {
    SceneObject& o = *Levels().enemyList.at(0);
    o.GetComponent<EnemyDisplay>()->detectDistance = 12;
    EnemyDisplay& enemy = Enemy(leaderAt + Vec3(0, 0, 8), false, true);
    PersonDisplay& person = Person(leaderAt + Vec3(0, 0, 8));  // standing right in it
    Run(1);
    EXPECT_FALSE(person.isDead) << "a waiting enemy's collider is off";
    Leader().Owner().Parent()->transform.SetPosition(leaderAt + Vec3(0, 0, 5));
    Run(1);
    EXPECT_TRUE(enemy._collider->IsEnabled());
    EXPECT_TRUE(enemy._navmesh->HasDestination());
}

TEST_F(FieldTest, AnEnemyTouchingALivingPersonKillsIt) {
    PersonDisplay& person = Person({0, 0, 40});
    Enemy({0.3f, 0, 40}, true);
    Run(0.4);  // its collider comes on after 0.2 s
    EXPECT_TRUE(person.isDead);
    EXPECT_EQ(RunStats::personsKilled, 1);
    EXPECT_TRUE(Leader().myPersonList.empty());
}

// Appearing: scale 0 and no collider, in the field list after 0.2 s, full
// size (1 or 1.5 times the template's) 1 s later, and a quarter are big.
TEST_F(FieldTest, EnemiesAppearGrowAndOneInFourIsBigAndFaster) {
    Levels().enemyMovementSpeed = 6;
    Run(4);  // enough pool for a sample
    int big = 0, count = 0;
    std::vector<EnemyDisplay*> placed;
    for (size_t i = 0; i < 120 && i < Levels().enemyList.size(); ++i) {
        SceneObject& o = *Levels().enemyList[i];
        Vec3 templateScale = o.transform.LocalScale();
        o.transform.SetPosition({0, 0, 60.0f + i});
        o.SetActive(true);
        auto* e = o.GetComponent<EnemyDisplay>();
        Run(1.0 / 60);
        EXPECT_EQ(o.transform.LocalScale(), Vec3(0)) << "starts at scale 0";
        EXPECT_FALSE(e->_collider->IsEnabled());
        EXPECT_EQ(e->startScale, templateScale * (e->extraScale ? 1.5f : 1.0f));
        EXPECT_FLOAT_EQ(e->movementSpeed, e->extraScale ? 6.6f : 6.0f);
        EXPECT_FLOAT_EQ(e->_navmesh->Speed(), e->movementSpeed);
        big += e->extraScale;
        ++count;
        placed.push_back(e);
    }
    EXPECT_GT(big, count / 8);
    EXPECT_LT(big, count / 2);
    Run(1.3);
    for (EnemyDisplay* e : placed) {
        EXPECT_NEAR(e->Owner().transform.LocalScale().x, e->startScale.x, 1e-4);
        EXPECT_EQ(std::count(Levels().sceneEnemyList.begin(), Levels().sceneEnemyList.end(), Ref<SceneObject>(&e->Owner())), 1);
    }
}

// Killed half-way through growing in, an enemy keeps the size it had: its
// ragdoll never goes on scaling.
TEST_F(FieldTest, AnEnemyKilledWhileGrowingStopsGrowing) {
    Run(4);
    SceneObject& o = *Levels().enemyList.front();
    o.transform.SetPosition({0, 0, 60});
    o.SetActive(true);
    Run(0.5);
    float half = o.transform.LocalScale().x;
    ASSERT_GT(half, 0.0f);
    o.GetComponent<EnemyDisplay>()->Dead();
    Run(0.8);
    EXPECT_FLOAT_EQ(o.transform.LocalScale().x, half);
}

// ---------------------------------------------------------------- waves

// Waves on a stopped spawn point: after the pause, enemies are placed 1 unit
// behind it with its rotation, one per fixed step, and join the field 0.2 s
// later.
TEST_F(FieldTest, AWaveIsPlacedBehindTheSpawnPointOnePerFixedStep) {
    auto* level = Levels().currentLevel->GetComponent<LevelDisplay>();
    level->enemySpawnMinDelay = level->enemySpawnMaxDelay = 30;  // no more waves while the pool fills
    Run(7);
    for (auto& e : Levels().enemyList) e->GetComponent<EnemyDisplay>()->_navmesh->SetEnabled(false);
    ASSERT_GE(Levels().enemyList.size(), 300u);
    Leader().openEnemyCount = 4;
    SceneObject& spawn = *Leader().enemySpawnPosition;
    spawn.transform.SetPosition({1, 0, 3});
    spawn.transform.SetEuler({0, 30, 0});
    Vec3 expected = spawn.transform.Position() - spawn.transform.Forward();
    Levels().enemyList[1]->GetComponent<EnemyDisplay>()->dead = true;  // skipped as if killed
    level->enemySpawnMinDelay = level->enemySpawnMaxDelay = 0.5f;

    std::vector<size_t> activeAtStep;
    size_t steps = 0;
    double waveStart = S().Time();
    while (S().Time() - waveStart < 32 && (activeAtStep.empty() || activeAtStep.back() < 4)) {
        Run(1.0 / 60);
        size_t active = 0;
        for (auto& e : Levels().enemyList) active += e->ActiveSelf();
        activeAtStep.push_back(active);
        ++steps;
    }
    ASSERT_EQ(activeAtStep.back(), 4u);
    // Seen frame by frame: the count goes up by at most one a fixed step.
    size_t firstFrame = std::find(activeAtStep.begin(), activeAtStep.end(), 1u) - activeAtStep.begin();
    size_t lastFrame = std::find(activeAtStep.begin(), activeAtStep.end(), 4u) - activeAtStep.begin();
    EXPECT_NEAR((lastFrame - firstFrame) / 60.0, 3 * 0.02, 1.5 / 60);
    std::vector<SceneObject*> taken;
    for (auto& e : Levels().enemyList)
        if (e->ActiveSelf()) taken.push_back(e.Get());
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0], Levels().enemyList[0].Get());
    EXPECT_EQ(taken[1], Levels().enemyList[2].Get()) << "a dead entry is skipped";
    for (SceneObject* e : taken) {
        EXPECT_NEAR(Distance(e->transform.Position(), expected), 0, 1e-4);
        EXPECT_NEAR(e->transform.Euler().y, 30, 1e-3);
        EXPECT_FALSE(e->GetComponent<EnemyDisplay>()->distanceAttack);
    }
}

TEST_F(FieldTest, WavesWithAnEmptyPoolPlaceNobodyAndGoOn) {
    Levels().enemyTemplateList.clear();
    Levels().SetLevel();
    Press("TapToPlay");
    auto* level = Levels().currentLevel->GetComponent<LevelDisplay>();
    level->enemySpawnMinDelay = level->enemySpawnMaxDelay = 0.3f;
    Run(5);
    EXPECT_TRUE(Levels().enemyList.empty());
    EXPECT_TRUE(Game().isGameRunning);
}

TEST_F(FieldTest, EveryLevelSetsItsWaveSizeAndThePausesBetweenWaves) {
    struct Expect {
        int level;
        int count;
    };
    // The fixtures: the tutorial "chase" has waves of five, level 1 "field"
    // of two, level 2 "turns" of three.
    for (Expect e : {Expect{0, 5}, Expect{1, 2}, Expect{2, 3}}) {
        Levels().level = e.level;
        Levels().SetLevel();
        Run(0.1);
        SCOPED_TRACE(e.level);
        EXPECT_EQ(Leader().openEnemyCount, e.count);
        auto* display = Levels().currentLevel->GetComponent<LevelDisplay>();
        EXPECT_GT(display->enemySpawnMinDelay, 0);
        EXPECT_LE(display->enemySpawnMinDelay, display->enemySpawnMaxDelay);
    }
}

// Every shipped level, the tutorial and each entry of the list, pauses
// between its waves.
TEST_F(GameFixture, EveryShippedLevelPausesBetweenItsWaves) {
    Start();
    int levels = static_cast<int>(Levels().levelTemplateList.size());
    ASSERT_GT(levels, 0);
    for (int level = 0; level <= levels; ++level) {
        Levels().level = level;
        Levels().SetLevel();
        Run(0.1);
        SCOPED_TRACE(Levels().currentLevel->Name());
        auto* display = Levels().currentLevel->GetComponent<LevelDisplay>();
        EXPECT_GT(display->enemySpawnMinDelay, 0);
        EXPECT_LE(display->enemySpawnMinDelay, display->enemySpawnMaxDelay);
    }
}

// ---------------------------------------------------------------- the run lost and won

TEST_F(FieldTest, AnEnemyReachingTheLeaderWithTheCrowdGoneEndsTheRunOnTheFailScreenAndRetryReplaysIt) {
    ASSERT_TRUE(Leader().myPersonList.empty());
    Enemy(leaderAt - Vec3(0, 0, 4), false);
    double start = S().Time();
    while (!Leader().isDead && S().Time() - start < 5) Run(1.0 / 60);
    ASSERT_TRUE(Leader().isDead) << "the enemy never reached the leader";
    double diedAt = S().Time();
    EXPECT_TRUE(Leader()._animator->IsTriggerSet("Dead") || Leader()._animator->CurrentState() == "Dead");
    while (Game().isGameRunning && S().Time() - diedAt < 2) Run(1.0 / 60);
    EXPECT_NEAR(S().Time() - diedAt, 0.3, 1.5 / 60);
    EXPECT_EQ(Analytics::Events().back().name, "level_failed");
    Run(0.5);
    EXPECT_TRUE(Find("RetryLevel")->ActiveInHierarchy());
    Press("RetryLevel");
    Run(0.1);
    EXPECT_EQ(Levels().level, 1);
    EXPECT_FALSE(Leader().isDead);
    EXPECT_TRUE(Find("TapToPlay")->ActiveInHierarchy());
}

TEST_F(FieldTest, TheFinishRunSendsTheLivingEnemiesAtTheLeader) {
    Run(2);
    std::vector<EnemyDisplay*> enemies;
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = *Levels().enemyList.at(static_cast<size_t>(i));
        o.transform.SetPosition(leaderAt - Vec3(2.0f * i - 2, 0, 15));
        o.SetActive(true);
        enemies.push_back(o.GetComponent<EnemyDisplay>());
    }
    Run(0.5);
    enemies[2]->Dead();
    Game().isGameRunning = false;  // the chase routines stop with the run
    Run(0.3);
    std::vector<FinishPlatform*> finishes;
    Levels().currentLevel->GetComponentsInChildren(finishes);
    ASSERT_EQ(finishes.size(), 1u);
    Game().isGameRunning = true;
    StartRoutine(*finishes[0], Leader().Finish(finishes[0]->gatePositions, Ref<FinishPlatform>(finishes[0])));
    Run(4);
    Vec3 gate = finishes[0]->gatePositions->transform.Position();
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(enemies[i]->_navmesh->Destination().z, gate.z, 0.5) << i;
    }
}

// ---------------------------------------------------------------- lizards

struct SpringCase {
    const char* name;
    Vec3 offset;  // of the lizard from the leader
    bool springs;
};

void PrintTo(const SpringCase& c, std::ostream* os) { *os << c.name; }

class SpringTest : public FieldTest, public ::testing::WithParamInterface<SpringCase> {};

TEST_P(SpringTest, SpringsOutOnlyStrictlyWithinTenUnitsAndAheadOfTheLeader) {
    LizzardDisplay& lizard = Lizard();
    lizard.Owner().transform.SetPosition(leaderAt + GetParam().offset);
    Run(0.1);
    EXPECT_EQ(lizard.trigged, GetParam().springs);
    EXPECT_EQ(lizard._collider->IsEnabled(), GetParam().springs);
}

INSTANTIATE_TEST_SUITE_P(Enemies, SpringTest,
                         ::testing::Values(SpringCase{"nine_point_nine_ahead", {0, 0, 9.9f}, true},
                                           SpringCase{"exactly_ten_ahead", {0, 0, 10}, false},
                                           SpringCase{"close_but_level", {2, 0, 0}, false},
                                           SpringCase{"close_but_behind", {0, 0, -1}, false},
                                           SpringCase{"ahead_and_to_the_side_within_ten", {6, 0, 7}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, ASprungLizardGrowsStandsRisesThenLandsOnItsMarkTwoSecondsLater) {
    LizzardDisplay& lizard = Lizard();
    Vec3 start = leaderAt + Vec3(2, -1.2f, 6);
    lizard.Owner().transform.SetPosition(start);
    lizard.Owner().transform.SetEuler({20, 170, 0});
    Vec3 mark = lizard.targetPos->transform.Position();
    ASSERT_EQ(lizard.targetPos->Parent(), nullptr) << "the mark is detached when the lizard starts";
    Run(1.0 / 60);
    ASSERT_TRUE(lizard.trigged);
    double sprang = S().Time();
    Run(0.3);
    EXPECT_NEAR(lizard.Owner().transform.LocalScale().x, lizard.startScale.x, 1e-4);
    while (S().Time() - sprang < 1.02) Run(1.0 / 60);
    EXPECT_NEAR(lizard.Owner().transform.Position().y, leaderAt.y, 1e-3) << "at the leader's height after 1 s";
    EXPECT_NEAR(lizard.Owner().transform.Euler().x, 0, 0.5);
    EXPECT_NEAR(lizard.Owner().transform.Euler().y, 170, 0.5) << "its heading is kept";
    EXPECT_FALSE(lizard._navmesh->IsEnabled()) << "not yet landed";
    // Landed on its mark 2 s after springing; its agent takes over from the
    // next step on.
    Vec3 landed = lizard.Owner().transform.Position();
    while (!lizard._navmesh->IsEnabled() && S().Time() - sprang < 3) {
        landed = lizard.Owner().transform.Position();
        Run(1.0 / 60);
    }
    EXPECT_NEAR(S().Time() - sprang, 2.0, 3.5 / 60);
    EXPECT_NEAR(landed.x, mark.x, 1e-3);
    EXPECT_NEAR(landed.z, mark.z, 1e-3);
}

TEST_F(FieldTest, ALizardWithTheCrowdGoneChasesTheLeaderAndTouchingItDoesNothing) {
    LizzardDisplay& lizard = SprungLizard(leaderAt + Vec3(0, 0, 3));
    Run(0.6);
    EXPECT_NEAR(Distance(lizard._navmesh->Destination(), leaderAt), 0, 0.01);
    Leader().Owner().Parent()->transform.SetPosition(leaderAt + Vec3(1, 0, 1));
    Run(0.6);
    EXPECT_NEAR(Distance(lizard._navmesh->Destination(), leaderAt + Vec3(1, 0, 1)), 0, 0.01) << "re-aimed every 0.5 s";
    lizard.Owner().transform.SetPosition(Leader().Owner().transform.Position());
    Run(1);
    EXPECT_FALSE(Leader().isDead);
    EXPECT_TRUE(Game().isGameRunning);
}

TEST_F(FieldTest, EveryPersonALizardKillsWritesDeadEnemyOnce) {
    SprungLizard({0, 0, 40});
    Log::Clear();
    PersonDisplay& first = Person({0.2f, 0, 40});
    Run(0.1);
    EXPECT_TRUE(first.isDead);
    EXPECT_EQ(Log::Count("Dead Enemy"), 1u);
    PersonDisplay& second = Person({-0.2f, 0, 40.5f});
    Run(0.1);
    EXPECT_TRUE(second.isDead);
    EXPECT_EQ(Log::Count("Dead Enemy"), 2u);
    Run(0.5);
    EXPECT_EQ(Log::Count("Dead Enemy"), 2u) << "a dead person is not killed again";
}

TEST_F(FieldTest, ALizardDiesOnceFallsAsARagdollThatLiesStillAndGoesTwoSecondsLater) {
    LizzardDisplay& lizard = SprungLizard({0, 0, 45.5f});
    Ref<SceneObject> object = &lizard.Owner();
    Run(0.5);
    ASSERT_EQ(std::count(Levels().sceneEnemyList.begin(), Levels().sceneEnemyList.end(), object), 1);
    Log::Clear();
    lizard.Dead();
    lizard.Dead();
    EXPECT_TRUE(object->GetComponent<DeadChecker>()->dead);
    EXPECT_TRUE(lizard.deadEffect->ActiveSelf());
    EXPECT_FALSE(lizard._collider->IsEnabled());
    EXPECT_FALSE(lizard._animator->IsEnabled());
    EXPECT_FALSE(lizard._navmesh->IsEnabled());
    EXPECT_EQ(std::count(Levels().sceneEnemyList.begin(), Levels().sceneEnemyList.end(), object), 0);
    EXPECT_EQ(Log::Count("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>"), 1u);
    EXPECT_EQ(RunStats::enemiesKilled, 1);
    // Lying still by then, it has been taken out of the simulation where it
    // came to rest (its parts removed from the bones), on the road.
    Run(1.9);
    ASSERT_TRUE(object);
    const RagdollRest* rest = object->GetComponentInChildren<RagdollRest>(true);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(rest->Frozen()) << "settles rather than trembles";
    std::vector<Rigidbody*> bodies;
    object->GetComponentsInChildren(bodies);
    EXPECT_TRUE(bodies.empty());
    const BoneReferences bones = RagdollBuilder::BoneReferencesOf(*object);
    ASSERT_TRUE(bones.IsComplete());
    for (const auto& bone : bones.bones) EXPECT_GT(bone.Get()->transform.Position().y, -0.05f) << bone.Get()->Name() << " on the road";
    Run(0.2);
    EXPECT_FALSE(object);
}

// ---------------------------------------------------------------- the autopilot

TEST_F(GameFixture, TheAutopilotPassesALizardsLandingMarkAtTheSide) {
    FixtureContent content({"field"});
    withBot = true;
    Start(R"({"Level": 1})", "scenes/main", content.Dir());
    SceneObject* lizard = Levels().currentLevel->Find("Lizard0/Lizard");
    ASSERT_NE(lizard, nullptr);
    SceneObject* mark = lizard->GetComponent<LizzardDisplay>()->targetPos.Get();
    ASSERT_NE(mark, nullptr);
    Vec3 at = mark->transform.Position();
    float closest = 1e9f;
    while (S().Time() < 60 && Leader().Owner().transform.Position().z < at.z) {
        Run(1.0 / 60);
        Vec3 leader = Leader().Owner().transform.Position();
        if (at.z - leader.z < 4) closest = std::min(closest, std::abs(leader.x - at.x));
    }
    ASSERT_LT(closest, 1e9f) << "the leader never came up to the mark";
    EXPECT_GT(closest, 2.2f) << "it ran over the landing mark";
}

}  // namespace
}  // namespace gametest
