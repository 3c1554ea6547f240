// Obstacle spawners, traps, turn markers and the hazards that kill crowd
// members, on small fixtures in the running game and on the tests' own levels.
#include <cmath>
#include <string>
#include <vector>

#include "game/player/CrowdDisplay.h"
#include "game/player/PersonDisplay.h"
#include "game/track/HazardDisplay.h"
#include "game/track/ObstacleDisplay.h"
#include "game/track/TrapDisplay.h"
#include "game/track/TurnDisplay.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "tests/FixtureContent.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;
using fixturecontent::FixtureContent;

// ---------------------------------------------------------------- spawners

struct SpawnCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    bool randomSpawn;
    bool directOpenObject;
    int templates;
    int points;
    std::vector<int> filled;          // spawn points that hold something already
    std::vector<int> expectedPoints;  // where obstacles end up, in creation order
};

// GoogleTest finds this through the argument's namespace and prints a failing case by its name
// rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const SpawnCase& c) { return out << c.name; }

// A spawner far from the leader, built in the running game: spawn points in a
// row, obstacle templates kept inactive beside it.
class SpawnerFixture : public GameFixture {
protected:
    ObstacleDisplay* spawner = nullptr;
    std::vector<SceneObject*> points;
    std::vector<SceneObject*> prefilled;

    // Sets the fields after adding the component but before the first frame runs, because the
    // spawner reads them when it starts. Anything a test changes after Build comes too late for
    // the spawning itself.
    void Build(const SpawnCase& c, Vec3 at = {200, 0, 5000}) {
        Start();
        SceneObject* root = S().CreateObject("Spawner");
        root->transform.SetPosition(at);
        // The turned root, together with a different turn on each point, makes world and local
        // placement differ. Point 2, for example, sits at local x 4 with a yaw of 20, which is 50
        // in the world. An obstacle that ignored its point's transform would fail the checks.
        root->transform.SetEuler({0, 30, 0});
        SceneObject* holder = S().CreateObject("SpawnPositions", root);
        for (int i = 0; i < c.points; ++i) {
            SceneObject* p = S().CreateObject("P" + std::to_string(i), holder);
            p->transform.SetLocalPosition({static_cast<float>(i) * 2, 0, 0});
            p->transform.SetLocalEuler({0, 10.0f * static_cast<float>(i), 0});
            points.push_back(p);
        }
        // A child object is what makes a point count as filled. The indices must be below the
        // number of points, since nothing checks them here.
        for (int i : c.filled) prefilled.push_back(S().CreateObject("Decoration", points[static_cast<size_t>(i)]));
        spawner = root->AddComponent<ObstacleDisplay>();
        spawner->spawnPositions = holder;
        for (int i = 0; i < c.templates; ++i) {
            SceneObject* t = S().CreateObject("Obstacle" + std::to_string(i));
            // The templates are inactive, so an obstacle that turns out active was switched on by
            // the spawner.
            t->SetActive(false);
            spawner->spawnObjectTemplateList.push_back(t);
        }
        spawner->randomSpawn = c.randomSpawn;
        spawner->directOpenObject = c.directOpenObject;
        // Near() puts the spawner 5 from the leader, well inside this distance, and the default
        // position is thousands of units outside it.
        spawner->spawnDetectDistance = 20;
        Run(0.05);  // the spawner starts and spawns
    }
};

class SpawnTable : public SpawnerFixture, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnTable, FillsItsPointsAndHidesWhatItMade) {
    const SpawnCase& c = GetParam();
    Build(c);
    // A fatal check, because the loop below indexes the list by the expected count.
    ASSERT_EQ(spawner->obstacleObjectList.size(), c.expectedPoints.size());
    for (size_t k = 0; k < c.expectedPoints.size(); ++k) {
        SceneObject* o = spawner->obstacleObjectList[k].Get();
        SceneObject* point = points[static_cast<size_t>(c.expectedPoints[k])];
        ASSERT_TRUE(o);
        // Parent, local offset and world position are checked separately: an obstacle must hang
        // under its point and also sit exactly on it.
        EXPECT_EQ(o->Parent(), point) << k;
        EXPECT_LT(glm::length(o->transform.LocalPosition()), 1e-4f);
        EXPECT_LT(glm::length(o->transform.Position() - point->transform.Position()), 1e-3f);
        EXPECT_NEAR(o->transform.Euler().y, point->transform.Euler().y, 0.01f);
        // Random mode may pick any template, so the name is predictable just in ordered mode,
        // where obstacle k comes from template k. Comparing the prefix lets the copy's name carry
        // a suffix.
        if (!c.randomSpawn) {
            EXPECT_EQ(o->Name().rfind("Obstacle" + std::to_string(k), 0), 0u) << o->Name();
        }
        EXPECT_EQ(o->ActiveSelf(), c.directOpenObject) << "hidden unless open from the start";
    }
    // The decoration must still be its point's sole child, which shows that the spawner neither
    // replaced it nor added beside it.
    for (SceneObject* d : prefilled) {
        EXPECT_TRUE(d->ActiveSelf()) << "what a point held stays as it was";
        EXPECT_EQ(d->Parent()->transform.ChildCount(), 1u) << "a filled point gets no obstacle";
    }
    // Holds for directly opened obstacles too: the flag records a reveal by distance, not whether
    // the obstacles can be seen.
    EXPECT_FALSE(spawner->allObjectOpen);
}

// Random mode fills each empty point, reusing templates as needed: 2 templates on 5 points with 1
// and 3 filled give obstacles at 0, 2 and 4. Ordered mode stops at the shorter of the two lists,
// so 3 templates on 2 points give 2 obstacles. With no templates nothing is made in either mode.
INSTANTIATE_TEST_SUITE_P(
    Obstacles, SpawnTable,
    ::testing::Values(SpawnCase{"empty_template_list", true, false, 0, 3, {1}, {}},
                      SpawnCase{"empty_template_list_ordered", false, false, 0, 3, {}, {}},
                      SpawnCase{"random_skips_filled_points", true, false, 2, 5, {1, 3}, {0, 2, 4}},
                      SpawnCase{"random_every_point_filled", true, false, 2, 2, {0, 1}, {}},
                      SpawnCase{"ordered_template_i_at_point_i", false, false, 3, 4, {}, {0, 1, 2}},
                      SpawnCase{"ordered_more_templates_than_points", false, false, 3, 2, {}, {0, 1}},
                      SpawnCase{"open_from_the_start", true, true, 1, 3, {}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

class SpawnerReveal : public SpawnerFixture {
protected:
    // Moves the spawner to the leader rather than the reverse, so the leader's own run is
    // undisturbed.
    void Near() { spawner->Owner().transform.SetPosition(Leader().Owner().transform.Position() + Vec3(0, 0, 5)); }
    void Far() { spawner->Owner().transform.SetPosition({200, 0, 5000}); }
    int Shown() const {
        int n = 0;
        for (auto& o : spawner->obstacleObjectList) n += o->ActiveSelf();
        return n;
    }
};

TEST_F(SpawnerReveal, HiddenObstaclesAppearAllAtOnceWhenTheLeaderIsNearAndNeverHideAgain) {
    Build({"hidden", true, false, 1, 4, {}, {}});
    Run(3);
    EXPECT_EQ(Shown(), 0) << "a leader never near keeps them hidden";
    Near();
    // Exactly one frame is stepped, so obstacles revealed one by one over several frames would be
    // counted short.
    session->StepFrame({});
    EXPECT_EQ(Shown(), 4) << "all in the same frame";
    EXPECT_TRUE(spawner->allObjectOpen);
    // Going out of range again must not undo the reveal.
    Far();
    Run(1);
    EXPECT_EQ(Shown(), 4);
}

TEST_F(SpawnerReveal, OpenFromTheStartStaysOpenWhateverTheLeaderDoes) {
    Build({"open", false, true, 2, 2, {}, {}});
    EXPECT_EQ(Shown(), 2);
    Near();
    Run(0.5);
    Far();
    Run(0.5);
    EXPECT_EQ(Shown(), 2);
    EXPECT_FALSE(spawner->allObjectOpen) << "the distance test is off";
}

TEST_F(SpawnerReveal, APresetOpenFlagKeepsHiddenObstaclesHidden) {
    Build({"preset", true, false, 1, 2, {}, {}});
    // Set after the spawner has started and before it comes near. The flag means the reveal is
    // already over, so the distance test no longer acts, and setting it does not itself show
    // anything.
    spawner->allObjectOpen = true;
    Near();
    Run(0.5);
    EXPECT_EQ(Shown(), 0);
}

// ---------------------------------------------------------------- traps

// On the tests' own field level, which has traps and groups.
class TrapTest : public GameFixture {
protected:
    // Built with the fixture object, so its directory exists by the time SetUp hands it to Start.
    FixtureContent content{{"field"}};
    TrapDisplay* trap = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start(R"({"Level": 1})", "scenes/main", content.Dir());
        std::vector<TrapDisplay*> traps;
        Levels().currentLevel->GetComponentsInChildren(traps);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the trap
        // pointer without checking it again.
        ASSERT_FALSE(traps.empty());
        trap = traps[0];
        Run(0.1);
    }
    // Dereferences without a check; the first test asserts that the animator exists before calling
    // this.
    Animator& TrapAnimator() { return *trap->_animator; }
};

TEST_F(TrapTest, StandsStillUntilSprungThenSpringsOnceAndItsButtonSinksOnce) {
    ASSERT_TRUE(trap->_animator);
    EXPECT_FALSE(TrapAnimator().IsEnabled());
    SceneObject& head = *trap->Owner().Find("Pivot/Head");
    // Measured across the trap in its own space, so the sign tells the side whichever way the trap
    // faces. A negative product with the resting value means the head has crossed over.
    auto side = [&] { return trap->Owner().transform.InverseTransformPoint(head.transform.Position()).x; };
    float rest = side();
    Run(1);
    EXPECT_FLOAT_EQ(side(), rest) << "the hammer waits, held up on one side";
    EXPECT_GT(std::abs(rest), 4.5f) << "off the road";

    float buttonY = trap->button->transform.LocalPosition().y;
    EXPECT_GT(buttonY, 0);
    // Springs the trap directly, without a collider, so the timing of the swing starts at a known
    // moment.
    trap->Actived();
    Run(0.8);  // half a swing: over the road to the other side
    EXPECT_LT(side() * rest, 0) << "the hammer swings across";
    // Comes in mid-swing, when a trap that accepted it would sink the button a second time and
    // miss the exact height checked below.
    trap->Actived();  // a second touch
    Run(0.7);
    EXPECT_TRUE(trap->actived);
    EXPECT_TRUE(TrapAnimator().IsEnabled());
    EXPECT_TRUE(TrapAnimator().IsInState("Active"));
    EXPECT_FLOAT_EQ(trap->button->transform.LocalPosition().y, -0.5f) << "sunk to -0.5 once, not twice";
}

TEST_F(TrapTest, TheLeaderSpringsItByRunningOverItsPad) {
    Press("TapToPlay");
    auto* pad = trap->Owner().GetComponent<BoxCollider>();
    ASSERT_TRUE(pad);
    SceneObject& leader = Leader().Owner();
    // Held on the pad's side of the (straight) road until the leader reaches it.
    float side = pad->center.x;
    // Stops after 1200 frames, so a trap that is not sprung gives a failed expectation instead of
    // an endless loop. The sideways position is set again before each frame, while height and
    // forward position are kept so that the run carries on.
    for (int i = 0; i < 60 * 20 && !trap->actived; ++i) {
        leader.transform.SetLocalPosition({side, leader.transform.LocalPosition().y, leader.transform.LocalPosition().z});
        session->StepFrame({});
    }
    EXPECT_TRUE(trap->actived);
}

TEST_F(TrapTest, ASwingingHammerKillsTheCrowdMemberItHitsAndOnlyThat) {
    trap->Actived();
    SceneObject& head = *trap->Owner().Find("Pivot/Head");
    auto* hazard = head.GetComponent<HazardDisplay>();
    ASSERT_TRUE(hazard);
    std::vector<PersonDisplay*> persons;
    Levels().currentLevel->GetComponentsInChildren(persons);
    ASSERT_GE(persons.size(), 2u);
    PersonDisplay& member = *persons[0];
    PersonDisplay& idle = *persons[1];
    // Opening makes this person a crowd member; the other is left idle as the control.
    member.Open();
    Run(0.1);
    // With the agents off, navigation cannot carry the two away from the spot they are placed on
    // below.
    for (PersonDisplay* p : {&member, &idle})
        if (p->_navmesh) p->_navmesh->SetEnabled(false);
    // Both stand where the hammer passes at the bottom of its swing.
    Vec3 bottom = trap->Owner().transform.TransformPoint({0, 0, 3});
    // Both stand at the same point, so the hammer reaches them alike and their different fates can
    // come just from their state.
    member.Owner().transform.SetPosition(bottom);
    idle.Owner().transform.SetPosition(bottom);
    // Runs well past the middle of the swing, so the head has swept over the spot before the
    // checks.
    Run(1.6);
    EXPECT_TRUE(member.isDead);
    EXPECT_FALSE(idle.isDead) << "an idle person is no crowd member";
    // A count of one shows both that the idle person was not counted and that the member was not
    // counted twice.
    EXPECT_EQ(hazard->killCount, 1);
}

// ---------------------------------------------------------------- turns

TEST_F(GameFixture, TurnMarkersCarryTheirSideAndTheRoadAfterThemAndChangeNothingWhenTouched) {
    FixtureContent content({"turns"});  // turns both ways
    Start(R"({"Level": 1})", "scenes/main", content.Dir());
    std::vector<TurnDisplay*> turns;
    Levels().currentLevel->GetComponentsInChildren(turns);
    ASSERT_GE(turns.size(), 2u);
    bool anyRight = false, anyLeft = false;
    for (TurnDisplay* t : turns) {
        anyRight = anyRight || t->right;
        anyLeft = anyLeft || !t->right;
        // Fatal, because the next line follows the reference to the platform's parent.
        ASSERT_TRUE(t->nextPlatform) << t->Owner().Name();
        EXPECT_EQ(t->nextPlatform->Parent()->Name(), "Road");
    }
    EXPECT_TRUE(anyRight && anyLeft);

    TurnDisplay& turn = *turns[0];
    // The marker's state and the leader's speed are noted before the touch, to be compared after
    // it.
    Ref<SceneObject> next = turn.nextPlatform;
    bool right = turn.right;
    auto* leaderCollider = Leader().Owner().GetComponent<Collider>();
    ASSERT_TRUE(leaderCollider);
    float speed = Leader().movementSpeed;
    // The handler is called directly and no frame is stepped afterwards, so any difference found
    // below could come from the touch alone. That is also why the speed can be compared exactly.
    turn.OnTriggerEnter(*leaderCollider);
    EXPECT_EQ(turn.right, right);
    EXPECT_FALSE(turn.actived);
    EXPECT_TRUE(turn.nextPlatform == next);
    EXPECT_EQ(Leader().movementSpeed, speed);
}

}  // namespace
}  // namespace gametest
