// Gates and crowd groups on the track.
#include "game/player/CrowdDisplay.h"
#include "game/player/PersonDisplay.h"
#include "game/track/GateDisplay.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/nav/NavAgent.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/WorldText.h"
#include "platform/ui/UiText.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// A gate takes one punch for each entry in shown and breaks on the next one, so an empty list
// means that the first punch breaks it.
struct GateCase {
    float health;
    float damage;
    std::vector<std::string> shown;  // the number after each punch that does not break it
};

// The parameter interface is added beside GameFixture so that the table test and the plain tests
// share one setup. Only the TEST_P body may call GetParam.
class GateTest : public GameFixture, public ::testing::WithParamInterface<GateCase> {
protected:
    GateDisplay* gate = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        std::vector<GateDisplay*> gates;
        Levels().currentLevel->GetComponentsInChildren(gates);
        ASSERT_FALSE(gates.empty());
        // Takes the first gate found in the level. The tests set its health themselves, so they do
        // not depend on the number written there.
        gate = gates[0];
        Run(0.2);
    }
};

TEST_P(GateTest, NumbersAndTheBreakingPunch) {
    // The reference is taken while the gate still hangs below its root. It turns false once the
    // root is destroyed, which a raw pointer could not show.
    Ref<SceneObject> root(gate->Owner().Parent());
    gate->myHealth = GetParam().health;
    for (const std::string& expected : GetParam().shown) {
        gate->DecreaseHealth(GetParam().damage);
        EXPECT_FALSE(gate->destroyed);
        EXPECT_EQ(gate->myHealthText->text, expected);
    }
    EXPECT_TRUE(gate->Owner().ActiveSelf());
    gate->DecreaseHealth(GetParam().damage);
    EXPECT_TRUE(gate->destroyed);
    EXPECT_FALSE(gate->Owner().ActiveSelf());
    gate->DecreaseHealth(GetParam().damage);  // after the break: nothing
    // 2.4 s and then 0.2 s more bracket the 2.5 s delay: the root must still be there at 2.4 and
    // be gone at 2.6.
    Run(2.4);
    EXPECT_TRUE(root);
    Run(0.2);
    EXPECT_FALSE(root) << "the gate root goes 2.5 s after the break";
}

// A punch breaks the gate when the health before it is 1 or less; otherwise it subtracts and shows
// the whole part, not below 0. Health 7.5 with damage 2 goes 5.5, 3.5, 1.5, -0.5, shown as 5, 3,
// 1, 0, and the fifth punch breaks it. Health 3 with damage 5 falls to -2 yet survives showing 0,
// because it stood above 1 before the blow.
INSTANTIATE_TEST_SUITE_P(Track, GateTest,
                         ::testing::Values(GateCase{10, 3, {"7", "4", "1"}}, GateCase{10, 2.5f, {"7", "5", "2", "0"}},
                                           GateCase{1, 3, {}}, GateCase{0.5f, 3, {}}, GateCase{3, 5, {"0"}},
                                           GateCase{7.5f, 2, {"5", "3", "1", "0"}}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so 2.5 becomes 2_5 and a case
                             // reads health_10_punch_2_5.
                             auto number = [](float v) {
                                 std::string s = GateDisplay::FormatHealth(v);
                                 for (char& c : s)
                                     if (c == '.') c = '_';
                                 return s;
                             };
                             return "health_" + number(info.param.health) + "_punch_" + number(info.param.damage);
                         });

// Only the formatter keeps the fraction. After a punch the text drops it, as the row for 7.5 in
// the table shows with 5 for 5.5.
TEST_F(GateTest, FractionalHealthShowsItsFractionUntilTheFirstPunch) {
    EXPECT_EQ(GateDisplay::FormatHealth(10), "10");
    EXPECT_EQ(GateDisplay::FormatHealth(7.5f), "7.5");
}

TEST_F(GateTest, BreakReleasesTheFivePersonsOnTheGroundAndFreesThePieces) {
    Run(0.5);
    ASSERT_EQ(gate->personList.size(), 5u);
    for (auto& p : gate->personList) p->SetActive(true);  // as when the leader comes near
    Run(0.1);
    // 3 minus 2 leaves 1, which does not break the gate but makes the next punch the breaking one.
    gate->myHealth = 3;
    gate->DecreaseHealth(2);  // the first punch frees the pieces from their kinematic hold
    gate->DecreaseHealth(2);
    for (auto& p : gate->personList) {
        EXPECT_FLOAT_EQ(p->transform.Position().y, 0);
        // Without a parent, a person is no longer below the gate root that is removed 2.5 s later.
        // The pieces are checked for the same below.
        EXPECT_EQ(p->Parent(), nullptr);
        EXPECT_TRUE(p->GetComponent<PersonDisplay>()->actived);
    }
    EXPECT_EQ(Leader().myPersonList.size(), 5u);
    for (auto& piece : gate->myPieceList) {
        EXPECT_FALSE(piece->isKinematic);
        EXPECT_EQ(piece->Owner().Parent(), nullptr);
    }
    // Read after the break but before another frame runs, so the distance covers only the flight
    // of the next 0.3 s.
    Vec3 before = gate->myPieceList[0]->Owner().transform.Position();
    Run(0.3);
    EXPECT_GT(Distance(gate->myPieceList[0]->Owner().transform.Position(), before), 0.5f) << "pieces fly apart";
}

// Gates whose health is 1 or less at the start break on the first blow:
// their pieces are still held kinematic and their persons may not be shown.
TEST_F(GateTest, BrokenByItsFirstBlowItFlingsItsPiecesAndItsHiddenPersonsJoin) {
    Run(0.5);
    ASSERT_EQ(gate->personList.size(), 5u);
    // Hidden persons are the point of this case. If they were already shown, it would not exercise
    // joining from the inactive state.
    for (auto& p : gate->personList) ASSERT_FALSE(p->ActiveSelf());
    // 1 is the highest health that still breaks on the first blow.
    gate->myHealth = 1;
    gate->DecreaseHealth(3);
    ASSERT_TRUE(gate->destroyed);
    EXPECT_EQ(Leader().myPersonList.size(), 5u);
    Vec3 before = gate->myPieceList[0]->Owner().transform.Position();
    Run(0.3);
    for (auto& piece : gate->myPieceList) EXPECT_FALSE(piece->isKinematic);
    EXPECT_GT(Distance(gate->myPieceList[0]->Owner().transform.Position(), before), 0.5f);
    for (auto& p : gate->personList) {
        auto* person = p->GetComponent<PersonDisplay>();
        EXPECT_TRUE(p->ActiveSelf());
        EXPECT_EQ(person->myMesh->GetTint(), person->tempColor) << "not left grey";
        // Rules out that the stored colour is itself the idle grey, in which case the comparison
        // above would pass on a person left grey.
        EXPECT_NE(person->tempColor, Color(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_TRUE(p->GetComponent<NavAgent>()->IsEnabled()) << "it follows the leader";
    }
}

TEST_F(GateTest, GatePersonsAppearOnlyWhenTheLeaderIsNear) {
    Run(1.0);
    ASSERT_EQ(gate->personList.size(), 5u);
    for (auto& p : gate->personList) EXPECT_FALSE(p->ActiveSelf()) << "the leader is far";
    // Moves the leader's parent, not the leader, to 30 units before the gate along z. The persons
    // then get 2 s to appear.
    Leader().Owner().Parent()->transform.SetPosition(gate->Owner().transform.Position() - Vec3(0, 0, 30));
    Run(2.0);
    for (auto& p : gate->personList) EXPECT_TRUE(p->ActiveSelf());
}

// Crowd groups: their openCount rule and the join.
class CrowdTest : public GameFixture {
protected:
    CrowdDisplay* group = nullptr;
    std::vector<PersonDisplay*> persons;
    // TapToPlay is pressed here, unlike in GateTest, so each crowd test begins with the run
    // started. The persons are collected once, and the tests use their place in this list as the
    // index in the group.
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        Press("TapToPlay");
        SceneObject* g = Levels().currentLevel->Find("Group1");
        ASSERT_NE(g, nullptr);
        group = g->GetComponent<CrowdDisplay>();
        g->GetComponentsInChildren(persons);
        ASSERT_EQ(persons.size(), 6u);
    }
};

TEST_F(CrowdTest, IdlePersonsAreGreyAndJoinWithTheirOwnColour) {
    PersonDisplay& p = *persons[0];
    EXPECT_EQ(p.myMesh->GetTint(), Color(0.5f, 0.5f, 0.5f, 1));
    group->Actived();
    EXPECT_EQ(p.myMesh->GetTint(), p.tempColor);
    EXPECT_EQ(Leader().myPersonList.size(), 6u);
    EXPECT_TRUE(p._navmesh->IsEnabled());
}

// openCount is the last index kept, not a number of persons: 2 keeps 0, 1 and 2, so three join and
// the other three are switched off. The second Actived must add nobody.
TEST_F(CrowdTest, OpenCountNKeepsIndexesZeroToN) {
    group->openCount = 2;
    group->Actived();
    group->Actived();
    EXPECT_EQ(Leader().myPersonList.size(), 3u);
    for (size_t i = 0; i < persons.size(); ++i) EXPECT_EQ(persons[i]->Owner().ActiveSelf(), i <= 2) << i;
}

// Enabling resets openCount to 0, and by the same rule only index 0 is left to join.
TEST_F(CrowdTest, EnablingTheGroupKeepsOnlyItsFirstPerson) {
    group->SetEnabled(true);
    EXPECT_EQ(group->openCount, 0);
    group->Actived();
    EXPECT_EQ(Leader().myPersonList.size(), 1u);
}

// The number before the slash is the current crowd size. It goes 1, 2 and back to 1 when a joined
// person dies, with no frame run in between, so the text has to be rewritten within Open and Dead
// themselves.
TEST_F(CrowdTest, OpenTwiceJoinsOnceAndEveryJoinAndDeathRewritesTheButtons) {
    Run(0.3);  // the level script has put the weapons on the buttons
    auto* button = WeaponManager::instance->buttonList[0]->GetComponent<ButtonDisplay>();
    persons[0]->Open();
    persons[0]->Open();
    EXPECT_EQ(Leader().myPersonList.size(), 1u);
    EXPECT_EQ(button->myCountText->text, "1/" + std::to_string(button->myCount));
    persons[1]->Open();
    EXPECT_EQ(button->myCountText->text, "2/" + std::to_string(button->myCount));
    persons[0]->Dead();
    EXPECT_EQ(button->myCountText->text, "1/" + std::to_string(button->myCount));
    EXPECT_EQ(Leader().myPersonList.size(), 1u);
}

TEST_F(CrowdTest, DeadIdlePersonLeavesTheCrowdAloneAndDiesOnce) {
    // Empties the log so that the count below covers only the two Dead calls. Exactly one message
    // means that the second call built no second ragdoll. The text is matched with its markup.
    Log::Clear();
    persons[3]->Dead();
    persons[3]->Dead();
    EXPECT_TRUE(persons[3]->isDead);
    EXPECT_TRUE(Leader().myPersonList.empty());
    EXPECT_EQ(Log::Count("<color=#34ED0B><b> A ragdoll was successfully created. </b> </color>"), 1u);
}

// Tries both ways in, through the group and by a direct Open. The other five still join, so one
// dead member does not hold up the rest.
TEST_F(CrowdTest, DeadIdlePersonNeverJoinsWhenItsGroupIsTouched) {
    persons[1]->Dead();
    group->Actived();
    persons[1]->Open();
    for (auto& member : Leader().myPersonList) EXPECT_NE(member.Get(), &persons[1]->Owner());
    EXPECT_FALSE(persons[1]->actived);
    EXPECT_EQ(Leader().myPersonList.size(), persons.size() - 1);
}

TEST_F(CrowdTest, DeadPersonFallsAsARagdollAndStaysLying) {
    SceneObject& body = persons[2]->Owner();
    // Measured before Dead, as the collapse is judged relative to this height.
    float standing = body.GetComponent<HumanoidRig>()->Bone(HumanBone::Head)->transform.Position().y;
    persons[2]->Dead();
    std::vector<Rigidbody*> parts;
    body.GetComponentsInChildren(parts);
    // One rigid body for each bone, with masses that add up to 75 for the whole figure.
    ASSERT_EQ(parts.size(), static_cast<size_t>(kHumanBoneCount));
    float weight = 0;
    for (Rigidbody* part : parts) weight += part->mass;
    EXPECT_NEAR(weight, 75.0f, 1e-3);
    std::vector<Joint*> joints;
    body.GetComponentsInChildren(joints);
    // The joints link the bones as a tree, so every bone except the root has one, which makes one
    // fewer than the bones.
    EXPECT_EQ(joints.size(), static_cast<size_t>(kHumanBoneCount - 1));
    for (Joint* joint : joints) {
        EXPECT_NE(dynamic_cast<CharacterJoint*>(joint), nullptr) << "character joints only";
        EXPECT_TRUE(joint->enableProjection);
        EXPECT_TRUE(joint->enablePreprocessing);
    }
    Run(3);
    // A head that stood at 1.5 would have to be below 0.9 by now. The same height is compared
    // again 2 s later to show that the body has come to rest.
    float head = body.GetComponent<HumanoidRig>()->Bone(HumanBone::Head)->transform.Position().y;
    EXPECT_LT(head, standing * 0.6f) << "collapsed";
    EXPECT_GT(head, -0.3f) << "on the road, not through it";
    Run(2);
    EXPECT_NEAR(body.GetComponent<HumanoidRig>()->Bone(HumanBone::Head)->transform.Position().y, head, 0.05f)
        << "stays lying";
}

TEST_F(CrowdTest, FollowersStopWhenTheRunEnds) {
    group->Actived();
    Run(1.0);
    Game().isGameRunning = false;
    Run(0.8);  // the next 0.2 s tick aims each at itself; it brakes
    // Taken after the braking time, so only drift in the following second counts against the
    // limit.
    Vec3 at = persons[0]->Owner().transform.Position();
    Run(1.0);
    EXPECT_LT(Distance(persons[0]->Owner().transform.Position(), at), 0.05f);
}

// Nothing is released by hand here: 6 s of running have to bring the leader to Group0. The crowd
// is checked with at least, since further joins on the way would raise it.
TEST_F(CrowdTest, TheLeaderRunningIntoAGroupReleasesIt) {
    Run(6);
    EXPECT_TRUE(Levels().currentLevel->Find("Group0")->GetComponent<CrowdDisplay>()->actived);
    EXPECT_GE(Leader().myPersonList.size(), 3u);
}

}  // namespace
}  // namespace gametest
