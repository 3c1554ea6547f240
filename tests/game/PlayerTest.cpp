// The leader: drag steering, the crowd-size scaling, the finish run and the
// defeat.
#include "game/player/PersonDisplay.h"
#include "game/track/FinishPlatform.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/input/Input.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Analytics.h"
#include "platform/tween/Tween.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// Builds one frame of input. A drag is a press frame (pressed and held both true) followed by
// frames with held alone; the steering tests vary x and leave y at 700.
InputFrame Pointer(bool pressed, bool held, float x, float y = 700) {
    InputFrame f;
    f.pointerPressed = pressed;
    f.pointerHeld = held;
    f.pointerPosition = {x, y};
    return f;
}

class SteeringTest : public GameFixture {
protected:
    // The order matters: the session has to be started before there is a leader to adjust. Fixing
    // the clamp at 3 gives the tests their expected 1.5 and 3.0.
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Press("TapToPlay");
        Leader().xClamp = 3;
    }
    // Local x is the offset from the leader's parent, which carries the PathFollower, so the run
    // along the track does not show up in it.
    float X() { return Leader().Owner().transform.LocalPosition().x; }
    void Frame(const InputFrame& f) { session->StepFrame(f); }
};

TEST_F(SteeringTest, HundredPixelsRightMovesHalfAUnitInThatFrame) {
    Frame(Pointer(true, true, 270));
    EXPECT_FLOAT_EQ(X(), 0);
    // The drag is the change since the previous frame, 370 - 270 = 100 pixels. The press frame has
    // nothing to compare with and moves nothing.
    Frame(Pointer(false, true, 370));
    EXPECT_FLOAT_EQ(X(), 0.5f);
}

TEST_F(SteeringTest, HoldingStillMovesNothingWhereverThePressWas) {
    Frame(Pointer(true, true, 100));
    Frame(Pointer(false, true, 500));
    float after = X();
    // If steering measured from the press point, the standing offset of 400 pixels would go on
    // pushing x during these frames.
    for (int i = 0; i < 30; ++i) Frame(Pointer(false, true, 500));
    EXPECT_FLOAT_EQ(X(), after);
    EXPECT_FLOAT_EQ(Leader().Owner().transform.LocalPosition().y, 0);
    EXPECT_FLOAT_EQ(Leader().Owner().transform.LocalPosition().z, 0);
}

TEST_F(SteeringTest, OneHugeDragEndsAtHalfTheClampAndThenClosesOnIt) {
    Frame(Pointer(true, true, 0));
    Frame(Pointer(false, true, 100000));
    EXPECT_FLOAT_EQ(X(), 1.5f);
    // The pointer keeps travelling outwards: the first pass repeats 100000, the last reaches
    // 100000 + 39 * 1000 = 139000.
    for (int i = 0; i < 40; ++i) Frame(Pointer(false, true, 100000 + 1000.0f * i));
    EXPECT_NEAR(X(), 3.0f, 1e-4);
    EXPECT_LE(X(), 3.0f);
    // This is 100 pixels back from 139000. The distance dragged beyond the clamp must not be
    // stored up, or the leader would stay at 3 until it was undone.
    Frame(Pointer(false, true, 100000 + 39000.0f - 100));
    EXPECT_LT(X(), 3.0f) << "dragging back inwards moves at once";
}

TEST_F(SteeringTest, NothingSteersWhileWaitingOrAfterTheRun) {
    Leader().waitInput = true;
    Frame(Pointer(true, true, 0));
    Frame(Pointer(false, true, 200));
    EXPECT_FLOAT_EQ(X(), 0);
    // Clearing waitInput first leaves isGameRunning as the one condition that can hold the leader
    // still in the second half.
    Leader().waitInput = false;
    Game().isGameRunning = false;
    Frame(Pointer(true, true, 0));
    Frame(Pointer(false, true, 200));
    EXPECT_FLOAT_EQ(X(), 0);
}

// Crowd-size scaling, run once per enemy wave cycle.
struct ScaleCase {
    int living;
    // Inactive and dead persons stay in the leader's list, so the counting has to tell them apart
    // from the living.
    int inactive;
    int dead;
    float damage;
    float scale;  // times the start scale
};

class ScaleTest : public GameFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, DamageAndScaleFollowTheCrowd) {
    Start();
    Press("TapToPlay");
    PlayerDisplay& leader = Leader();
    SceneObject* personTemplate = Levels().currentLevel->Find("Group0/Person0");
    ASSERT_NE(personTemplate, nullptr);
    // Puts a copy of a level person straight into the leader's list, bypassing recruitment. The
    // copy is detached from its group, and the dead flag is set before activation.
    auto add = [&](bool active, bool dead) {
        SceneObject* p = Copy(*personTemplate);
        p->SetParent(nullptr, true);
        if (dead) p->GetComponent<PersonDisplay>()->isDead = true;
        p->SetActive(active);
        leader.myPersonList.push_back(p);
    };
    for (int i = 0; i < GetParam().living; ++i) add(true, false);
    for (int i = 0; i < GetParam().inactive; ++i) add(false, false);
    for (int i = 0; i < GetParam().dead; ++i) add(true, true);
    leader.ScaleController();
    // Damage is right as soon as ScaleController returns; the scale is given 4 s to arrive.
    EXPECT_FLOAT_EQ(leader.damage, GetParam().damage);
    Run(4);  // the wave routine rescales from the same crowd meanwhile
    Vec3 scale = leader.Owner().transform.LocalScale();
    EXPECT_NEAR(scale.x, leader.startScale.x * GetParam().scale, 1e-3);
}

// Damage is 2 + n / 25 and scale is 1 + n / 70: 35 persons give 3.4 and 1.5. In the last row the
// scale counts the 20 living ones, while damage 3.0 means n = 25, so one of the two groups of five
// still counts there.
INSTANTIATE_TEST_SUITE_P(Player, ScaleTest,
                         ::testing::Values(ScaleCase{0, 0, 0, 2.0f, 1.0f}, ScaleCase{25, 0, 0, 3.0f, 25 / 70.0f + 1},
                                           ScaleCase{35, 0, 0, 2.0f + 35 / 25.0f, 1.5f},
                                           ScaleCase{20, 5, 5, 3.0f, 20 / 70.0f + 1}),
                         [](const auto& info) {
                             const ScaleCase& c = info.param;
                             return "living_" + std::to_string(c.living) + "_inactive_" + std::to_string(c.inactive) +
                                    "_dead_" + std::to_string(c.dead);
                         });

// Defeat: only an "Enemy" contact with an empty crowd kills the leader.
class DefeatTest : public GameFixture {
protected:
    SceneObject* enemy = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Press("TapToPlay");
        Run(0.5);
    }
    // Simulates one enemy contact. The box is 2 units high and centred 1 above the leader's
    // position, so it reaches down to it, and 0.05 s covers at least two fixed steps of 0.02 s.
    // The enemy is destroyed again, so the pointer must not be used afterwards.
    void Touch() {
        enemy = S().CreateObject("TestEnemy");
        enemy->SetTag("Enemy");
        auto* box = enemy->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 2};
        enemy->transform.SetPosition(Leader().Owner().transform.Position() + Vec3(0, 1, 0));
        Run(0.05);
        Destroy(*enemy);
        Run(0.05);
    }
};

TEST_F(DefeatTest, WithPersonsLeftNothingHappens) {
    SceneObject* person = Levels().currentLevel->Find("Group0/Person0");
    Leader().myPersonList.push_back(person);
    Touch();
    Run(0.5);
    EXPECT_FALSE(Leader().isDead);
    EXPECT_TRUE(Game().isGameRunning);
}

TEST_F(DefeatTest, WithAnEmptyCrowdTheLeaderDiesAndTheRunFailsLater) {
    Leader().myPersonList.clear();
    Touch();
    EXPECT_TRUE(Leader().isDead);
    EXPECT_EQ(Leader()._animator->CurrentState(), "Dead");
    EXPECT_FALSE(Leader()._spline->follow);
    EXPECT_FALSE(Leader()._spline->IsEnabled());
    EXPECT_TRUE(Leader()._enemySpline->follow);
    EXPECT_TRUE(Game().isGameRunning) << "the fail comes 0.3 s after the blow";
    // Touch itself used up 0.1 s, which is short of the 0.3 s delay; this wait carries the clock
    // past it.
    Run(0.3);
    EXPECT_FALSE(Game().isGameRunning);
    EXPECT_EQ(Analytics::Events().back().name, "level_failed");
    // A second blow to a dead leader must not report the failure again, hence the count of exactly
    // one.
    Touch();
    EXPECT_EQ(std::count_if(Analytics::Events().begin(), Analytics::Events().end(),
                            [](auto& e) { return e.name == "level_failed"; }),
              1);
}

// A person whose animator it switched off itself (an idle one, one flying to
// a weapon's seat) starts animating again once the leader is near, however
// often that happens.
class IdlePersonTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Press("TapToPlay");
        Run(0.1);
    }
    // Reads the leader's position at each call because the leader keeps running between the steps
    // of the test.
    Vec3 AheadOfLeader(float z) { return Leader().Owner().transform.Position() + Vec3(0, 0, z); }
};

TEST_F(IdlePersonTest, AnimatesAgainNearTheLeaderAfterItSwitchedItsAnimatorOff) {
    SceneObject* p = Levels().currentLevel->Find("Group1/Person0");
    ASSERT_NE(p, nullptr);
    auto* person = p->GetComponent<PersonDisplay>();
    ASSERT_TRUE(person->_animator);
    Animator& animator = *person->_animator;
    p->transform.SetPosition(AheadOfLeader(5));
    Run(1.0 / 60);
    EXPECT_TRUE(animator.IsEnabled()) << "near the leader";

    SceneObject* seat = S().CreateObject("Seat");
    seat->transform.SetPosition(AheadOfLeader(100));
    p->transform.SetPosition(seat->transform.Position());
    StartRoutine(*person, person->GoWeapon(seat));
    Run(1.0 / 60);
    EXPECT_FALSE(animator.IsEnabled()) << "switched off while boarding, far from the leader";
    // Only the seat is moved, so the person has to come back near the leader by way of the
    // boarding routine.
    seat->transform.SetPosition(AheadOfLeader(5));
    Run(1.0 / 60);
    EXPECT_TRUE(animator.IsEnabled()) << "near the leader again";
}

// The finish run, started as the platform starts it.
class FinishTest : public GameFixture {
protected:
    FinishPlatform* platformDisplay = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Press("TapToPlay");
        Run(0.5);
        std::vector<FinishPlatform*> finishes;
        Levels().currentLevel->GetComponentsInChildren(finishes);
        ASSERT_EQ(finishes.size(), 1u);
        platformDisplay = finishes[0];
    }
    // The routine runs on the platform, not on the leader. It takes effect at once up to its first
    // wait, which is why the tests can check the leader before another frame runs.
    void StartFinish() {
        StartRoutine(*platformDisplay,
                     Leader().Finish(platformDisplay->gatePositions, Ref<FinishPlatform>(platformDisplay)));
    }
};

TEST_F(FinishTest, EmptyCrowdStillCompletesAfterTheTimedWaits) {
    Leader().myPersonList.clear();
    double start = S().Time();
    StartFinish();
    EXPECT_TRUE(Leader().waitInput);
    EXPECT_FALSE(Leader()._spline->follow);
    while (Game().isGameRunning && S().Time() - start < 10) Run(1.0 / 60);
    // The tiny allowance absorbs rounding in the summed frame times; the 10 s limit in the loop
    // ends the test if the finish never completes.
    EXPECT_GE(S().Time() - start, 2.75 - 1e-6);
    EXPECT_LT(S().Time() - start, 3.2);
    EXPECT_EQ(Analytics::Events().back().name, "level_completed");
    EXPECT_EQ(Leader().Owner().transform.LocalScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(Leader().myMesh->IsEnabled());
    for (auto& figure : platformDisplay->personList) EXPECT_TRUE(figure->ActiveSelf());
}

TEST_F(FinishTest, ScaleEndsAtOneEvenWithACrowdTweenStillUnderWay) {
    Leader().myPersonList.clear();
    // The tween would need 4 s to reach 2.5, and an empty finish takes about 2.75 s, so it would
    // still be changing the scale at the end unless the finish overrides it.
    Tween::LocalScale(Leader().Owner(), {2.5f, 2.5f, 2.5f}, 4.0f);
    Run(0.1);
    StartFinish();
    while (Game().isGameRunning) Run(1.0 / 60);
    EXPECT_EQ(Leader().Owner().transform.LocalScale(), Vec3(1, 1, 1));
}

TEST_F(FinishTest, ThreePersonsOneInactiveStartTwoWalksAndTakeThreeSteps) {
    std::vector<SceneObject*> persons;
    for (const char* path : {"Group1/Person0", "Group1/Person1", "Group1/Person2"}) {
        SceneObject* p = Levels().currentLevel->Find(path);
        ASSERT_NE(p, nullptr);
        p->GetComponent<PersonDisplay>()->Open();
        persons.push_back(p);
    }
    Run(0.1);
    // Switched off after Open and before the list is filled: the walk meets an inactive entry in
    // the middle and must still get to the third person.
    persons[1]->SetActive(false);
    Leader().myPersonList.assign(persons.begin(), persons.end());
    StartFinish();
    long long steps = S().FixedStepCount();
    Run(0.04);  // two fixed steps: the walk has visited two entries
    EXPECT_TRUE(persons[0]->ActiveSelf());
    Run(2.1);
    EXPECT_FALSE(persons[0]->ActiveSelf()) << "walked into the gate and hidden";
    EXPECT_FALSE(persons[2]->ActiveSelf());
    EXPECT_GE(S().FixedStepCount() - steps, 3);
    while (Game().isGameRunning) Run(1.0 / 60);
    EXPECT_EQ(Analytics::Events().back().name, "level_completed");
}

TEST_F(FinishTest, EnemyContactDuringTheFinishDoesNothing) {
    Leader().myPersonList.clear();
    StartFinish();
    // Starts the defeat directly instead of through a collision, so the refusal has to come from
    // Dead itself.
    StartRoutine(Leader(), Leader().Dead());
    EXPECT_FALSE(Leader().isDead);
}

}  // namespace
}  // namespace gametest
