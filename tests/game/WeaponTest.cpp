// The weapons: call buttons and their watcher, the crew dispatch and the
// camera swing, the units' lives by kind, soldiers, bullets and hit volumes.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "game/bot/Autopilot.h"
#include "game/enemies/EnemyDisplay.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/presentation/DeadChecker.h"
#include "game/track/GateDisplay.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/Destroy.h"
#include "game/weapons/Fire.h"
#include "game/weapons/FireSpeed.h"
#include "game/weapons/HitDisplay.h"
#include "game/weapons/ObjectHit.h"
#include "game/weapons/SoldierDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// A run of the tutorial (button 0: the launcher, crew 5; button 1: the
// truck, crew 4) with a crowd made to measure.
class WeaponFixture : public GameFixture {
protected:
    // Play is pressed once the level script has put its weapons on the
    // buttons, as a player would.
    void StartRun(const char* storedPrefs = nullptr) {
        Start(storedPrefs);
        Run(0.3);
        Press("TapToPlay");
        Run(0.1);
    }
    WeaponManager& Weapons() { return *WeaponManager::instance; }
    // The index here is the button's place in buttonList, and Display and CountText take the same
    // one: 0 is the launcher's button, 1 the truck's.
    UiButton& Button(size_t i) { return *Weapons().buttonList[i]->GetComponent<UiButton>(); }
    ButtonDisplay& Display(size_t i) { return *Weapons().buttonList[i]->GetComponent<ButtonDisplay>(); }
    std::string CountText(size_t i) { return Display(i).myCountText->text; }

    // Persons who join the crowd at the leader.
    std::vector<Ref<SceneObject>> AddMembers(int n) {
        // The person template is borrowed from a gate, so the current level must contain at least
        // one. The copies are therefore made from the same object the gate holds.
        std::vector<GateDisplay*> gates;
        Levels().currentLevel->GetComponentsInChildren(gates, true);
        std::vector<Ref<SceneObject>> made;
        // ADD_FAILURE is used since the fatal ASSERT macros only compile in functions returning
        // void. The empty result lets the caller go on with a failure already recorded.
        if (gates.empty()) {
            ADD_FAILURE() << "no gate to take the person template from";
            return made;
        }
        Vec3 at = Leader().Owner().transform.Position();
        for (int i = 0; i < n; ++i) {
            SceneObject* person = Copy(*gates[0]->personTemplate);
            // Members stand in rows of five behind the leader, 0.4 apart both ways. For i = 7 the
            // column is 2 and the row 1, which gives x = 0.8 - 0.8 = 0 and z = -1 - 0.4 = -1.4.
            person->transform.SetPosition(at + Vec3(0.4f * static_cast<float>(i % 5) - 0.8f, 0, -1.0f - 0.4f * static_cast<float>(i / 5)));
            person->GetComponent<PersonDisplay>()->Open();
            made.push_back(person);
        }
        // One frame passes before returning, because callers read the count texts and button
        // states of the new crowd straight afterwards.
        Run(1.0 / 60);
        return made;
    }

    // The first pool copy of a weapon kind, switched on at `at` facing +z and
    // living as a called unit does (its crew left out).
    WeaponDisplay& CallUnit(int kind, Vec3 at = {0, 0, 20}, Vec3 euler = {0, 0, 0}) {
        // The search goes in pool order and skips copies that are already active, so repeated
        // calls for one kind hand out different units. Place and rotation are set before
        // SetActive, so the unit never appears at its old position.
        for (auto& unit : Weapons().weaponList) {
            auto* display = unit->GetComponent<WeaponDisplay>();
            if (display->myIndex != kind || unit->ActiveSelf()) continue;
            unit->transform.SetPosition(at);
            unit->transform.SetEuler(euler);
            unit->SetActive(true);
            // Actived is started by hand on the leader. Neither the click lock nor the crew
            // dispatch is involved, so a test can have a unit without any crowd.
            StartRoutine(Leader(), display->Actived());
            return *display;
        }
        // A reference has to be returned even on failure, so the first pool copy stands in. This
        // needs a pool that is not empty.
        ADD_FAILURE() << "no free unit of kind " << kind;
        return *Weapons().weaponList.front()->GetComponent<WeaponDisplay>();
    }

    // Membership is judged by identity and says nothing about being active: a unit that has left
    // the pool can still be on the field.
    bool InPool(const WeaponDisplay& unit) {
        auto& pool = Weapons().weaponList;
        return std::find(pool.begin(), pool.end(), Ref<SceneObject>(&unit.Owner())) != pool.end();
    }

    // A bare enemy standing still at full size: tagged, with its flags and
    // a volume weapons can touch (its own appearing and chasing stopped).
    SceneObject& MakeEnemy(Vec3 at, bool listed = true) {
        SceneObject* enemy = S().CreateObject("TestEnemy");
        enemy->SetTag("Enemy");
        enemy->AddComponent<DeadChecker>();
        auto* volume = enemy->AddComponent<CapsuleCollider>();
        volume->isTrigger = true;
        volume->center = {0, 0.9f, 0};
        volume->layer = 3;  // the enemies' layer, as the enemy templates have it
        enemy->transform.SetPosition(at);
        auto* display = enemy->AddComponent<EnemyDisplay>();
        // The frame gives the display the chance to start its own routines; stopping them before
        // it would leave nothing to stop. Scale and volume are then set by hand, since the
        // routines that would have brought them to full size no longer run. Every call therefore
        // moves the simulation on by one frame.
        session->StepFrame(InputFrame{});
        StopAllRoutines(*display);
        enemy->transform.SetLocalScale({1, 1, 1});
        volume->SetEnabled(true);
        if (listed) Levels().sceneEnemyList.push_back(enemy);
        return *enemy;
    }
    // This reads the flag on EnemyDisplay. DeadChecker carries a separate dead flag, which one of
    // the soldier tests sets directly, so the two must not be mixed up.
    static bool Dead(SceneObject& enemy) { return enemy.GetComponent<EnemyDisplay>()->dead; }

    // Units of a kind on the field, in the pool or out of it.
    int ActiveUnits(int kind) {
        // The whole scene is scanned because a called unit leaves weaponList about a second after
        // its movement starts while it is still active. Counting through the pool would lose it.
        int n = 0;
        S().ForEachObject([&](SceneObject& o) {
            auto* unit = o.GetComponent<WeaponDisplay>();
            if (unit && o.ActiveSelf() && unit->myIndex == kind) ++n;
        });
        return n;
    }

    void Frame() { session->StepFrame(InputFrame{}); }
    // An angle in (-180, 180].
    static float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
    // Frames until `done` holds (at most `limit` seconds); the sim time then.
    template <class F>
    double RunUntil(F done, double limit = 3) {
        // The condition is tested before each frame, so one that already holds returns the current
        // time without stepping. Running out of time is not reported as a failure: the caller has
        // to check the condition or the returned time. Since `done` runs once per frame, several
        // tests also use it to sample values.
        double end = S().Time() + limit;
        while (!done() && S().Time() < end) Frame();
        return S().Time();
    }
};

// ---------------------------------------------------------------- buttons

using ButtonWatcher = WeaponFixture;

// Button 0 pulses first; its 0.4 s pulse holds back the check of button 1.
TEST_F(ButtonWatcher, ExactCountEnablesAndThePulseDelaysTheOtherButton) {
    StartRun();
    AddMembers(4);
    Run(0.2);
    EXPECT_FALSE(Button(0).interactable) << "4 is below the launcher's 5";
    EXPECT_TRUE(Button(1).interactable) << "4 is exactly the truck's 4";
    // Half a second outlasts the 0.4 s pulse of button 1, so the watcher is free again when the
    // fifth member joins.
    Run(0.5);
    AddMembers(1);
    SceneObject& button0 = *Weapons().buttonList[0];
    float scale = button0.transform.LocalScale().x;
    double enabled = RunUntil([&] { return Button(0).interactable; });
    float widest = scale;
    // The lambda returns false on purpose, so the sampling covers the full 0.45 s, a little longer
    // than the pulse. The peak is compared with a margin because a frame may fall just beside the
    // widest moment.
    RunUntil([&] {
        widest = std::max(widest, button0.transform.LocalScale().x);
        return false;
    }, 0.45);
    EXPECT_NEAR(widest, scale * 1.5f, scale * 0.02f);
    EXPECT_NEAR(button0.transform.LocalScale().x, scale, 1e-4f) << "back to its size";
    EXPECT_NEAR(button0.transform.LocalScale().y, scale, 1e-4f);
    EXPECT_GT(enabled, 0);
    // The text reads members present, then members needed: four plus one against the launcher's
    // five.
    EXPECT_EQ(CountText(0), "5/5");
}

TEST_F(ButtonWatcher, BothEnabledTogetherPulseOneAfterTheOther) {
    StartRun();
    AddMembers(5);
    // Five members satisfy both buttons at once. The second wait starts where the first ended, so
    // the difference is the gap between the two; if both lit in the same frame it would be 0 and
    // the test would fail.
    double first = RunUntil([&] { return Button(0).interactable; });
    double second = RunUntil([&] { return Button(1).interactable; });
    EXPECT_NEAR(second - first, 0.4, 0.05) << "button 1 is checked after button 0's pulse";
}

TEST_F(ButtonWatcher, BelowTheNeedDisablesAndHidesTheHand) {
    StartRun();
    auto crowd = AddMembers(5);
    // One second leaves room for both 0.4 s pulses in turn, so both buttons have been handled
    // before a member dies.
    Run(1.0);
    ASSERT_TRUE(Button(0).interactable);
    ASSERT_TRUE(Display(0).handImage->ActiveSelf()) << "the tutorial shows the hand";
    // One death takes the crowd from 5 to 4, which is under the launcher's need but exactly the
    // truck's. One event thus checks both sides of the limit.
    crowd[0]->GetComponent<PersonDisplay>()->Dead();
    Run(0.1);
    EXPECT_FALSE(Button(0).interactable);
    EXPECT_FALSE(Display(0).handImage->ActiveSelf());
    EXPECT_TRUE(Button(1).interactable) << "4 still pays for the truck";
    EXPECT_EQ(CountText(0), "4/5");
    EXPECT_EQ(CountText(1), "4/4");
}

struct HandCase {
    const char* name;
    const char* prefs;
    // True switches the hand off, against what the name suggests: both cases that set it expect no
    // hand, even on levels that otherwise show it.
    bool tutorialHand;
    bool shown;
};

// GoogleTest finds PrintTo by overload and uses it in failure messages. Without it a parameter
// would be shown as raw bytes. The other case structs below have theirs for the same reason.
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class TutorialHandTest : public WeaponFixture, public ::testing::WithParamInterface<HandCase> {};

TEST_P(TutorialHandTest, OnlyOnTheFirstThreeLevelsAndNeverWhenTurnedOff) {
    StartRun(GetParam().prefs);
    // The flag is set before the crowd joins, so it is already in place when the buttons light up.
    // Twelve members cover both needs, which leaves the level and the flag as the only reasons for
    // a missing hand.
    Weapons().tutorialHand = GetParam().tutorialHand;
    AddMembers(12);
    Run(1.5);
    ASSERT_TRUE(Button(0).interactable && Button(1).interactable);
    EXPECT_EQ(Display(0).handImage->ActiveSelf(), GetParam().shown);
    EXPECT_EQ(Display(1).handImage->ActiveSelf(), GetParam().shown);
}

// The level comes from the stored prefs, with null giving the tutorial. Level 2 is the last with a
// hand and level 3 the first without, so the limit is checked from both sides. The last argument
// turns each case name into a test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Weapons, TutorialHandTest,
                         ::testing::Values(HandCase{"tutorial", nullptr, false, true},
                                           HandCase{"level_2", R"({"Level": 2})", false, true},
                                           HandCase{"level_3", R"({"Level": 3})", false, false},
                                           HandCase{"tutorial_hand_off", nullptr, true, false},
                                           HandCase{"level_1_hand_off", R"({"Level": 1})", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- clicks

using CallTest = WeaponFixture;

// The clicks fall at 0, 0.5 and 1.1 s. The lock is found open at 1.1 s, which also shows that the
// ignored click did not restart it: a fresh second from 0.5 would have lasted until 1.5. Twelve
// members pay for the two launchers, 5 + 5.
TEST_F(CallTest, ASecondClickWithinASecondIsIgnored) {
    StartRun();
    AddMembers(12);
    Run(0.5);
    Weapons().CallWeaponFromButton(0);
    EXPECT_TRUE(Weapons().used);
    Run(0.5);
    EXPECT_EQ(ActiveUnits(0), 1);
    Weapons().CallWeaponFromButton(0);
    Run(0.4);
    EXPECT_EQ(ActiveUnits(0), 1) << "within the lock";
    Run(0.2);
    EXPECT_FALSE(Weapons().used);
    Weapons().CallWeaponFromButton(0);
    Run(0.1);
    EXPECT_EQ(ActiveUnits(0), 2);
}

TEST_F(CallTest, BelowTheNeedAClickDoesNothingNotEvenTheLock) {
    StartRun();
    AddMembers(4);
    Run(0.2);
    Weapons().CallWeaponFromButton(0);
    // The flag is read before any frame runs, so even a lock set for a moment by the refused click
    // would be seen.
    EXPECT_FALSE(Weapons().used);
    Run(0.3);
    EXPECT_EQ(ActiveUnits(0), 0);
}

// Copies are matched by kind, not by catalogue position.
TEST_F(CallTest, AnEntryTakesTheFirstFreeCopyOfItsKind) {
    StartRun();
    AddMembers(12);
    Run(0.2);
    // The entry at catalogue position 2 is given the launcher's kind and need. If copies were
    // chosen by position, or by the entry's former kind 3, the launcher count would stay at 0.
    auto* truckEntry = Weapons().weaponReferenceList[2]->GetComponent<WeaponDisplay>();
    truckEntry->myIndex = 0;
    truckEntry->openCount = 5;
    Weapons().CallWeaponFromButton(2);
    Run(0.2);
    EXPECT_EQ(ActiveUnits(0), 1) << "a launcher copy answered";
    EXPECT_EQ(ActiveUnits(3), 0);
    EXPECT_TRUE(Weapons().weaponList[0]->ActiveSelf()) << "the first launcher copy in the pool";
}

TEST_F(CallTest, AfterTenCallsOfOneWeaponAClickOnlyStartsTheLock) {
    StartRun();
    AddMembers(3);
    // With a need of 0, set on the pool copies as well as on the catalogue entry, three members
    // can make ten calls without the crowd running out.
    for (auto& unit : Weapons().weaponList) unit->GetComponent<WeaponDisplay>()->openCount = 0;
    Weapons().weaponReferenceList[0]->GetComponent<WeaponDisplay>()->openCount = 0;
    for (int i = 0; i < 10; ++i) {
        Weapons().CallWeaponFromButton(0);
        // Each wait is slightly longer than the one-second lock; at exactly a second a click could
        // still be swallowed and fewer than ten copies would be used.
        Run(1.05);
    }
    // A copy leaves the pool a second after its movement starts. This extra wait makes sure the
    // tenth has gone too before the pool is counted.
    Run(1.0);
    int launchersLeft = 0;
    for (auto& unit : Weapons().weaponList)
        if (unit->GetComponent<WeaponDisplay>()->myIndex == 0) ++launchersLeft;
    EXPECT_EQ(launchersLeft, 0) << "every called copy left the pool";
    // The counter is static, so the test compares it with its value just before the click and does
    // not rely on an absolute number.
    int calledBefore = RunStats::weaponsCalled;
    Weapons().CallWeaponFromButton(0);
    EXPECT_TRUE(Weapons().used) << "the lock starts all the same";
    Run(0.3);
    EXPECT_EQ(RunStats::weaponsCalled, calledBefore);
}

TEST_F(CallTest, EveryJoinDeathAndBoardingRewritesBothCounts) {
    StartRun();
    auto crowd = AddMembers(7);
    EXPECT_EQ(CountText(0), "7/5");
    EXPECT_EQ(CountText(1), "7/4");
    crowd[6]->GetComponent<PersonDisplay>()->Dead();
    // No frame runs between the death and this check, so Dead itself has to bring the text up to
    // date before it returns.
    EXPECT_EQ(CountText(0), "6/5");
    Run(0.5);
    // The launcher takes five of the remaining six. One is left, and both texts must show it
    // although only button 0 was used.
    Weapons().CallWeaponFromButton(0);
    Run(0.3);
    EXPECT_EQ(CountText(0), "1/5");
    EXPECT_EQ(CountText(1), "1/4");
}

// ---------------------------------------------------------------- the crew

enum Member { kFree, kDead, kBoarded, kInactive };

// In the first case members 1, 3 and 5 are dead, inactive and already boarded, so the five seats
// go to 0, 2, 4, 6 and 7. In the last case only four of six are free, and nobody may be sent.
struct CrewCase {
    const char* name;
    std::vector<Member> crowd;
    std::vector<int> sent;  // indexes into crowd, in seat order; empty: the call fails
};

void PrintTo(const CrewCase& c, std::ostream* os) { *os << c.name; }

class CrewTest : public WeaponFixture, public ::testing::WithParamInterface<CrewCase> {};

TEST_P(CrewTest, TheFirstFreeMembersBoardInSeatOrder) {
    const CrewCase& c = GetParam();
    StartRun();
    auto crowd = AddMembers(static_cast<int>(c.crowd.size()));
    for (size_t i = 0; i < crowd.size(); ++i) {
        auto* person = crowd[i]->GetComponent<PersonDisplay>();
        // The states are set directly on the flags, which leaves the persons in myPersonList. The
        // checks at the end rely on that: whoever is not sent must still be listed.
        if (c.crowd[i] == kDead) person->isDead = true;
        if (c.crowd[i] == kBoarded) person->weapon = true;
        if (c.crowd[i] == kInactive) crowd[i]->SetActive(false);
    }
    Run(0.1);
    // The count alone would refuse a short crowd; the dispatch checks again.
    Weapons().activePersonCount = 99;
    SceneObject* rider = Leader().Owner().Parent();
    // The position is taken before the call because the rider moves on during the following frame.
    // The 0.5 margin below covers that movement.
    Vec3 placedAt = rider->transform.Position();
    Weapons().CallWeaponFromButton(0);
    Run(1.0 / 60);
    SceneObject& unit = *Weapons().weaponList[0];
    EXPECT_NEAR(Distance(unit.transform.Position(), placedAt), 0, 0.5f) << "placed at the leader";
    // The 540 is a full turn plus the expected half turn. With the unit at 200 and the rider at 20
    // degrees, 180 + 540 = 720, and the remainder by 360 is 0. The extra full turn keeps the sum
    // positive when the difference is -180.
    EXPECT_NEAR(std::fmod(unit.transform.Euler().y - rider->transform.Euler().y + 540.0f, 360.0f), 0, 0.1f)
        << "facing back along the path";
    Run(1.5);
    auto& seats = unit.GetComponent<WeaponDisplay>()->pieceList;
    // The placement checks above also hold for a crew that is one short, so the unit is put in
    // position before the crew is known to be complete. Here such a unit must be switched off,
    // while a full one is still on after 1.5 s.
    EXPECT_EQ(unit.ActiveSelf(), !c.sent.empty());
    for (size_t i = 0; i < crowd.size(); ++i) {
        bool sent = std::find(c.sent.begin(), c.sent.end(), static_cast<int>(i)) != c.sent.end();
        auto& list = Leader().myPersonList;
        bool listed = std::find(list.begin(), list.end(), crowd[i]) != list.end();
        if (sent) {
            // The seat is the member's rank among those sent, not its place in the crowd. In the
            // first case member 4 is third in the list and so belongs on seat 2.
            size_t seat = static_cast<size_t>(std::find(c.sent.begin(), c.sent.end(), static_cast<int>(i)) - c.sent.begin());
            EXPECT_EQ(crowd[i]->Parent(), seats[seat].Get()) << "member " << i;
            EXPECT_TRUE(crowd[i]->GetComponent<PersonDisplay>()->weapon);
            EXPECT_FALSE(listed) << "member " << i;
        } else {
            bool seated = std::find(seats.begin(), seats.end(), Ref<SceneObject>(crowd[i]->Parent())) != seats.end();
            EXPECT_FALSE(seated) << "member " << i;
            EXPECT_TRUE(listed) << "member " << i << " stays in the crowd";
            // A free member who was not sent must not keep the boarded flag. This matters most
            // when the crew is one short: marking members before the count is known would make
            // four of them useless for the next call.
            EXPECT_FALSE(c.crowd[i] == kFree && crowd[i]->GetComponent<PersonDisplay>()->weapon);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, CrewTest,
    ::testing::Values(CrewCase{"exactly_enough_among_others", {kFree, kDead, kFree, kInactive, kFree, kBoarded, kFree, kFree},
                               {0, 2, 4, 6, 7}},
                      CrewCase{"more_than_enough", {kFree, kFree, kFree, kFree, kFree, kFree, kFree}, {0, 1, 2, 3, 4}},
                      CrewCase{"one_short", {kFree, kFree, kDead, kFree, kFree, kInactive}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the camera

struct SwingCase {
    const char* name;
    // When false, GoWeapon has to leave both the camera's parent and the two follow speeds
    // untouched.
    bool cameraEffect;
    bool atGate;
    // Copied into the leader's waitInput before the swing starts.
    bool finishBegun;
};

void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.name; }

class CameraSwingTest : public WeaponFixture, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(CameraSwingTest, ToTheCallViewAndBack) {
    const SwingCase& c = GetParam();
    StartRun();
    AddMembers(6);
    Run(2.5);  // the camera has settled on the running view
    Levels().cameraEffect = c.cameraEffect;
    FollowCameraRig& rig = *Levels()._camera;
    SceneObject& camera = Camera::Main()->Owner();
    PathFollower& follower = *Leader()._spline;
    // A marker value is planted in both followers, so the checks at the end can tell a speed that
    // was written from one that was left alone.
    const float marker = 3.25f;
    follower.followSpeed = marker;
    Leader()._enemySpline->followSpeed = marker;
    if (c.atGate) {
        std::vector<GateDisplay*> gates;
        Levels().currentLevel->GetComponentsInChildren(gates, true);
        Leader()._gate = gates[0];
    }
    Leader().waitInput = c.finishBegun;
    // The routine is started directly, without a click or a crew, so nothing but the three flags
    // of the case decides what the swing does.
    StartRoutine(Weapons(), Leader().GoWeapon(Weapons().weaponList[0]));
    Run(1.5);
    if (c.cameraEffect) {
        // At 1.5 s the camera has to hang on anchor 1 with no local offset left, and the rig must
        // have stopped moving.
        EXPECT_EQ(camera.Parent(), rig.Anchor(1)) << "on the weapon-call view";
        EXPECT_EQ(rig.MoveSpeed(), 0);
        EXPECT_NEAR(Distance(camera.transform.LocalPosition(), {0, 0, 0}), 0, 1e-3f);
    } else {
        EXPECT_EQ(camera.Parent(), rig.Anchor(0));
    }
    Run(4.0);
    EXPECT_EQ(camera.Parent(), rig.Anchor(c.cameraEffect && c.finishBegun ? 1 : 0));
    // The begun finish does not enter here: it keeps the camera on the call view, but the
    // followers still get their speeds back. A gate does the opposite, as the camera returns while
    // the speeds stay as they were.
    bool restored = c.cameraEffect && !c.atGate;
    EXPECT_EQ(follower.followSpeed, restored ? Leader().movementSpeed : marker);
    EXPECT_EQ(Leader()._enemySpline->followSpeed, restored ? Leader().movementSpeed : marker);
    if (c.cameraEffect) {
        // The rig's own speeds come back in each case that swung, including the one whose camera
        // stays on the call view.
        EXPECT_EQ(rig.MoveSpeed(), 6);
        EXPECT_EQ(rig.TurnSpeed(), Levels().cameraTurnSpeed);
    }
}

INSTANTIATE_TEST_SUITE_P(Weapons, CameraSwingTest,
                         ::testing::Values(SwingCase{"swings_and_restores_the_speeds", true, false, false},
                                           SwingCase{"effect_off_leaves_all_alone", false, false, false},
                                           SwingCase{"at_a_gate_keeps_the_gate_speeds", true, true, false},
                                           SwingCase{"after_the_finish_began_stays_on_the_call_view", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- unit lives

struct TimelineCase {
    const char* name;
    // The value is compared with WeaponDisplay's myIndex: 0 launcher, 1 slam, 2 soldiers, 3 truck.
    int kind;
    double movementAfter;  // seconds from the call to the start of its movement
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class UnitTimelineTest : public WeaponFixture, public ::testing::WithParamInterface<TimelineCase> {};

// Seen through the pool: a copy leaves it 1 s after its movement starts and
// switches off 6 s after.
TEST_P(UnitTimelineTest, LeavesThePoolAfterASecondAndGoesAfterSix) {
    StartRun();
    WeaponDisplay& unit = CallUnit(GetParam().kind);
    // All waits are measured against this absolute start, so the rounding of one Run to whole
    // frames does not add to the next. For the soldiers, with a start of 0.58 s, the unit must
    // leave the pool around 1.58 s and switch off around 6.58 s after the call.
    double start = S().Time() + GetParam().movementAfter;
    EXPECT_TRUE(unit.used);
    Run(start + 0.96 - S().Time());
    EXPECT_TRUE(InPool(unit));
    Run(start + 1.06 - S().Time());
    EXPECT_FALSE(InPool(unit));
    Run(start + 5.9 - S().Time());
    EXPECT_TRUE(unit.Owner().ActiveSelf());
    Run(start + 6.08 - S().Time());
    EXPECT_FALSE(unit.Owner().ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Weapons, UnitTimelineTest,
                         ::testing::Values(TimelineCase{"launcher_at_once", 0, 0}, TimelineCase{"slam_at_once", 1, 0},
                                           TimelineCase{"truck_at_once", 3, 0},
                                           // 0.5 s, then one fixed step per soldier of four
                                           TimelineCase{"soldiers_after_popping_in", 2, 0.58}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponFixture, SoldiersPopInOneFixedStepApartAfterHalfASecond) {
    StartRun();
    WeaponDisplay& unit = CallUnit(2);
    // Just short of the half second, so a soldier appearing early would be caught.
    Run(0.45);
    for (auto& soldier : unit.soldierList) EXPECT_FALSE(soldier->ActiveSelf());
    double first = RunUntil([&] { return unit.soldierList[0]->ActiveSelf(); });
    double last = RunUntil([&] { return unit.soldierList.back()->ActiveSelf(); });
    // One fixed step is 0.02 s, and n soldiers have n - 1 gaps between them: four give 0.06 s. The
    // margin of one step allows for seeing them only at frame ends.
    EXPECT_NEAR(last - first, 0.02 * static_cast<double>(unit.soldierList.size() - 1), 0.02);
    Run(0.6);
    for (auto& soldier : unit.soldierList) EXPECT_NEAR(soldier->transform.LocalScale().x, 1, 1e-3f) << "grown in";
}

TEST_F(WeaponFixture, ALauncherWithThreeMuzzlesAndTwoFreeBallsFiresTwo) {
    StartRun();
    StopAllRoutines(Levels());  // the pools fill no further
    // The existing balls are destroyed and the list then cleared, so it keeps no entries for
    // objects that are gone. The two copies added below are switched off because that is how a
    // ball counts as free.
    for (auto& ball : Levels().ballBulletList) platform::Destroy(ball.Get());
    Levels().ballBulletList.clear();
    for (int i = 0; i < 2; ++i) {
        SceneObject* ball = Copy(*Levels().ballBulletTemplate);
        ball->SetActive(false);
        Levels().ballBulletList.push_back(ball);
    }
    WeaponDisplay& unit = CallUnit(0);
    // The muzzle count is changed right after the call, well before the first volley about a
    // second later. Three muzzles against two balls makes the pool the limit.
    unit.bulletPosList.resize(3);
    Run(1.1);
    int active = 0;
    for (auto& ball : Levels().ballBulletList) active += ball->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(active, 2);
    Run(0.25);  // the second volley finds no free ball
    // The pool must not grow to serve the second volley, which comes 0.2 s after the first.
    EXPECT_EQ(Levels().ballBulletList.size(), 2u);
    for (auto& ball : Levels().ballBulletList) {
        EXPECT_TRUE(ball->ActiveSelf());
        EXPECT_GT(Distance(ball->transform.Position(), unit.Owner().transform.Position()), 3.0f) << "launched";
    }
}

TEST_F(WeaponFixture, TheRecoilReturnsToTheStartingPitchWithNoRoll) {
    StartRun();
    // The unit starts with a pitch, a yaw and a roll that all differ from zero, so the end can
    // show that the first two come back while the roll of 8 is dropped.
    WeaponDisplay& unit = CallUnit(0, {0, 0, 20}, {6, 30, 8});
    // Wait 1 s, one step, two volleys 0.2 s apart, kick 0.1 s, back 0.2 s.
    double called = S().Time();
    double kicked = RunUntil([&] { return Signed(unit.Owner().transform.LocalEuler().x) < 0; });
    // The kick is due after about 1 + 0.02 + 0.4 s. RunUntil gives up silently after 3 s, so the
    // time is checked before anything is concluded from the angles.
    ASSERT_LT(kicked - called, 2.0) << "kicked up";
    // From the first frame with a negative pitch, at most the rest of the 0.1 s kick and the 0.2 s
    // return remain, so 0.32 s is enough to reach rest.
    Run(0.32);
    Vec3 e = unit.Owner().transform.LocalEuler();
    EXPECT_NEAR(Signed(e.x), 6, 0.05f);
    EXPECT_NEAR(Signed(e.y), 30, 0.05f);
    EXPECT_NEAR(Signed(e.z), 0, 0.05f);
}

TEST_F(WeaponFixture, ASlamComesDownRoughlyEverySevenTenthsOfASecond) {
    StartRun();
    WeaponDisplay& unit = CallUnit(1);
    std::vector<double> landings;
    bool up = false;
    RunUntil([&] {
        float y = unit.Owner().transform.Position().y;
        // Two heights are used to count each slam once: it must have been above 4.5 before
        // reaching the ground counts as a landing. Otherwise every frame spent on the ground would
        // be another landing.
        if (y > 4.5f) up = true;
        if (up && y < 0.01f) {
            landings.push_back(S().Time());
            up = false;
        }
        return !unit.Owner().ActiveSelf();
    }, 7);
    // This also guards the loop below, which would pass without checking a single interval if
    // there were fewer than two landings.
    ASSERT_GE(landings.size(), 5u) << "it repeats until it shrinks";
    for (size_t i = 1; i < landings.size(); ++i) EXPECT_NEAR(landings[i] - landings[i - 1], 0.72, 0.04);
    EXPECT_TRUE(unit.fistVfx->ActiveSelf());
}

TEST_F(WeaponFixture, TheTruckDrivesAlongItsForwardAxisEveryFixedStep) {
    StartRun();
    // A yaw of 180 degrees turns the forward axis to -z, so a truck driving along its own axis
    // loses z and keeps its x.
    WeaponDisplay& unit = CallUnit(3, {0, 0, 40}, {0, 180, 0});
    Run(1.2);
    Vec3 from = unit.Owner().transform.Position();
    long long steps = S().FixedStepCount();
    Run(1.0);
    Vec3 moved = unit.Owner().transform.Position() - from;
    // The speed is a distance per fixed step, not per second, so the expected way is built from
    // the steps actually counted. One step of margin remains for where the movement falls within a
    // step.
    float expected = unit.truckMovementSpeed * static_cast<float>(S().FixedStepCount() - steps);
    EXPECT_NEAR(moved.z, -expected, unit.truckMovementSpeed + 1e-3f) << "back along the track";
    EXPECT_NEAR(moved.x, 0, 1e-3f);
}

TEST_F(WeaponFixture, ContactKillsEnemiesEvenWhileTheUnitShrinks) {
    StartRun();
    WeaponDisplay& unit = CallUnit(2);  // soldiers: it stands still
    // The soldiers' movement starts at 0.58 s and the unit switches off 6 s later, so 5.98 s lies
    // in the shrinking at the end. The two assertions below confirm this moment before the enemy
    // is placed.
    Run(0.58 + 5.4);
    ASSERT_LT(unit.Owner().transform.LocalScale().x, 0.9f) << "shrinking";
    ASSERT_TRUE(unit.Owner().ActiveSelf());
    SceneObject& enemy = MakeEnemy(unit.Owner().transform.Position());
    Run(0.05);
    EXPECT_TRUE(Dead(enemy));
}

// ---------------------------------------------------------------- soldiers

struct ReachCase {
    const char* name;
    Vec3 offset;         // from the soldier
    float reachExtra;    // added to the exact distance to make detectDistance
    bool picked;
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class SoldierReachTest : public WeaponFixture, public ::testing::WithParamInterface<ReachCase> {};

// The soldier must have no target beforehand, or an enemy already on the level could be mistaken
// for the one under test.
TEST_P(SoldierReachTest, PicksOnlyStrictlyWithinReachAndAboveTheFloor) {
    StartRun();
    WeaponDisplay& unit = CallUnit(2, {0, 0, 30});
    Run(1.0);
    SoldierDisplay& soldier = *unit.soldierList[0]->GetComponent<SoldierDisplay>();
    ASSERT_FALSE(soldier.target);
    Vec3 here = soldier.Owner().transform.Position();
    Vec3 there = here + GetParam().offset;
    // A height other than 0 is taken as the world height, not as an offset from the soldier. The
    // limit at -0.5 is thus met exactly, wherever the soldier stands.
    if (GetParam().offset.y != 0) there.y = GetParam().offset.y;
    // The reach is derived from the measured distance, so an extra of 0 gives equality and tests
    // that the comparison is strict. The two height cases get a full unit of extra reach, which
    // leaves height as the only reason to refuse.
    soldier.detectDistance = Distance(here, there) + GetParam().reachExtra;
    SceneObject& enemy = MakeEnemy(there);
    Run(0.05);
    EXPECT_EQ(soldier.target.Get() == &enemy, GetParam().picked);
}

INSTANTIATE_TEST_SUITE_P(Weapons, SoldierReachTest,
                         ::testing::Values(ReachCase{"exactly_at_reach", {0, 0, 12}, 0, false},
                                           ReachCase{"just_inside_reach", {0, 0, 12}, 0.01f, true},
                                           ReachCase{"at_height_minus_half", {0, -0.5f, 6}, 1, false},
                                           ReachCase{"just_above_minus_half", {0, -0.49f, 6}, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponFixture, ASoldierIdlesAtLeastOneStepBetweenTargets) {
    StartRun();
    WeaponDisplay& unit = CallUnit(2, {0, 0, 30});
    Run(1.0);
    SoldierDisplay& soldier = *unit.soldierList[0]->GetComponent<SoldierDisplay>();
    // Both enemies, at 8 and 10 units, lie within this reach. The second is therefore passed over
    // because of the first and not for its distance.
    soldier.detectDistance = 20;
    Vec3 here = soldier.Owner().transform.Position();
    SceneObject& first = MakeEnemy(here + Vec3(0, 0, 8));
    SceneObject& second = MakeEnemy(here + Vec3(0, 0, 10));
    RunUntil([&] { return !soldier.idle; });
    ASSERT_EQ(soldier.target.Get(), &first);
    // Only the DeadChecker flag is set. The enemy object stays in the scene, so the soldier has to
    // drop it because of the flag.
    first.GetComponent<DeadChecker>()->dead = true;
    bool idled = false;
    RunUntil([&] {
        // Idling may last a single step, so it is recorded on every frame while waiting for the
        // second target; looking only at the end would miss it.
        if (soldier.idle) idled = true;
        return soldier.target.Get() == &second && !soldier.idle;
    });
    EXPECT_TRUE(idled);
    EXPECT_EQ(soldier.target.Get(), &second);
}

// The whole chain: aim, the shooting animation's event, a pooled bullet, the kill.
TEST_F(WeaponFixture, SoldiersShootDownAnEnemyInReach) {
    StartRun();
    Run(6.5);  // the bullet pool fills after the enemy pool
    // An empty pool would make the soldiers look unable to shoot, so this is ruled out first.
    ASSERT_FALSE(Levels().bulletList.empty());
    WeaponDisplay& unit = CallUnit(2, {0, 0, 30});
    Run(1.0);
    SceneObject& enemy = MakeEnemy(unit.Owner().transform.Position() + Vec3(0, 0, 12));
    double seen = S().Time();
    double killed = RunUntil([&] { return Dead(enemy); }, 2);
    EXPECT_TRUE(Dead(enemy));
    EXPECT_LT(killed - seen, 0.6) << "four soldiers, each shooting about three times a second";
}

// ---------------------------------------------------------------- bullets

using BulletTest = WeaponFixture;

TEST_F(BulletTest, WithNoTargetABulletGoesAtTheNextFixedStep) {
    StartRun();
    SceneObject* bullet = Copy(*Levels().bulletTemplate);
    // A frame does not have to contain a fixed step, so the test waits for the step counter to
    // move instead of running one frame.
    long long step = S().FixedStepCount();
    RunUntil([&] { return S().FixedStepCount() > step; });
    EXPECT_FALSE(bullet->ActiveSelf());
}

TEST_F(BulletTest, AHomingBulletKillsItsTargetAndGoesBack) {
    StartRun();
    SceneObject& enemy = MakeEnemy({3, 0, 40});
    SceneObject* bullet = Copy(*Levels().bulletTemplate);
    // The bullet is switched off while its place and target are set, then on again, so its flight
    // starts with both known. Without a target it would switch itself off at the next fixed step.
    bullet->SetActive(false);
    bullet->transform.SetPosition({3, 1, 30});
    bullet->GetComponent<FireSpeed>()->target = &enemy;
    bullet->SetActive(true);
    Run(0.2);
    EXPECT_TRUE(Dead(enemy));
    // The bullet ends switched off but still exists, which is what lets a pool hand it out again.
    EXPECT_FALSE(bullet->ActiveSelf());
}

// Bullets freed out of order leave the others flying at their targets (each
// bullet's step looks at the ones made after it).
TEST_F(BulletTest, BulletsFreedOutOfOrderLeaveTheRestHoming) {
    StartRun();
    std::vector<SceneObject*> bullets;
    std::vector<SceneObject*> enemies;
    for (int i = 0; i < 12; ++i) {
        // Twelve lanes run from x = -11 to 11, two units apart. Each bullet starts 10 units in
        // front of its own enemy and 1 above it.
        SceneObject& enemy = MakeEnemy({-11.0f + 2 * i, 0, 40});
        SceneObject* bullet = Copy(*Levels().bulletTemplate);
        bullet->SetActive(false);
        bullet->transform.SetPosition(enemy.transform.Position() + Vec3(0, 1, -10));
        bullet->GetComponent<FireSpeed>()->target = &enemy;
        bullet->SetActive(true);
        bullets.push_back(bullet);
        enemies.push_back(&enemy);
    }
    // The first and the last bullet made are among those removed, along with two from the middle,
    // and the order matches neither creation nor its reverse.
    for (int gone : {3, 11, 0, 7}) platform::Destroy(*bullets[gone]);
    Run(0.3);
    for (int i : {1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_TRUE(Dead(*enemies[i])) << i;
}

// Only the first flight is timed; a reused bullet hovers until its target goes.
TEST_F(BulletTest, AReusedBulletThatReachesNothingStaysUntilItsTargetGoes) {
    StartRun();
    // The post has no collider, so the bullet can arrive without hitting anything. It is held in a
    // Ref because its removal later has to be noticed.
    Ref<SceneObject> post(S().CreateObject("Post"));
    post->transform.SetPosition({0, 0, 50});
    SceneObject* bullet = Copy(*Levels().bulletTemplate);
    bullet->SetActive(false);
    bullet->GetComponent<FireSpeed>()->target = post;
    bullet->SetActive(true);
    Run(2.1);
    EXPECT_FALSE(bullet->ActiveSelf()) << "the first flight ends after 2 s";
    // The target is left as it was. The 3 s that follow are longer than the first flight's 2 s, so
    // a timer started again would show as a bullet switched off.
    bullet->SetActive(true);
    Run(3.0);
    EXPECT_TRUE(bullet->ActiveSelf());
    // The bullet rests 1 unit above the target's position, hence y = 1 for a post standing at 0.
    EXPECT_NEAR(Distance(bullet->transform.Position(), {0, 1, 50}), 0, 1e-3f);
    platform::Destroy(post.Get());
    Run(0.1);
    EXPECT_FALSE(bullet->ActiveSelf());
}

TEST_F(BulletTest, ABlastVolumeKillsSeveralAndABulletVolumeEndsAfterTwoSeconds) {
    StartRun();
    // Both rounds use the same box and the same pair of enemies. They differ in the bullet flag
    // and in their side of the track, 40 units apart, so neither volume reaches the other's
    // enemies.
    for (bool isBullet : {false, true}) {
        SceneObject* volume = S().CreateObject(isBullet ? "BulletVolume" : "BlastVolume");
        volume->transform.SetPosition({isBullet ? 20.0f : -20.0f, 0, 30});
        auto* box = volume->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {4, 4, 4};
        volume->AddComponent<HitDisplay>()->bullet = isBullet;
        // The volume was already on when its flag was set. Switching it off and on makes it start
        // anew with the flag in place.
        volume->SetActive(false);
        volume->SetActive(true);
        // The box is 4 wide and so reaches 2 units to either side, which puts both enemies at -1
        // and +1 inside it.
        SceneObject& a = MakeEnemy(volume->transform.Position() + Vec3(-1, 0, 0));
        SceneObject& b = MakeEnemy(volume->transform.Position() + Vec3(1, 0, 0));
        Run(0.1);
        EXPECT_TRUE(Dead(a) && Dead(b)) << volume->Name();
        Run(2.0);
        EXPECT_EQ(volume->ActiveSelf(), !isBullet) << volume->Name();
    }
}

TEST_F(BulletTest, ACatcherTurnsBulletsIntoBlastsAndIgnoresTheRest) {
    StartRun();
    SceneObject* catcher = S().CreateObject("Catcher");
    catcher->transform.SetPosition({0, 0, 60});
    auto* box = catcher->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 3, 3};
    SceneObject* area = S().CreateObject("Area", catcher);
    // The area sits 2 above the catcher, which is itself at (0, 0, 60). A blast at (0, 2, 60)
    // therefore proves that the area's position is used and not the catcher's or the bullet's.
    area->transform.SetLocalPosition({0, 2, 0});
    SceneObject* blast = S().CreateObject("TestBlast");
    // The template is turned by 45 degrees so that a copy taking over its rotation can be told
    // from one placed with none.
    blast->transform.SetEuler({0, 45, 0});
    blast->SetActive(false);
    auto* hit = catcher->AddComponent<ObjectHit>();
    hit->hitBlast = blast;
    hit->hitArea = area;

    // The stranger and the bullet share place and collider type, which leaves the tag as the
    // difference that matters. Both are held in Refs, which turn false once their object is
    // destroyed.
    Ref<SceneObject> stranger(S().CreateObject("Stranger"));
    stranger->AddComponent<SphereCollider>()->isTrigger = true;
    stranger->transform.SetPosition({0, 0, 60});
    Ref<SceneObject> bullet(S().CreateObject("Shot"));
    bullet->SetTag("Bullet");
    bullet->AddComponent<SphereCollider>()->isTrigger = true;
    bullet->transform.SetPosition({0, 0, 60});
    Run(0.1);
    EXPECT_TRUE(stranger);
    EXPECT_FALSE(bullet);
    int blasts = 0;
    S().ForEachObject([&](SceneObject& o) {
        // Copies keep the template's name, so the template itself is left out by its address.
        if (o.Name() != "TestBlast" || &o == blast) return;
        ++blasts;
        EXPECT_NEAR(Distance(o.transform.Position(), {0, 2, 60}), 0, 1e-4f);
        EXPECT_NEAR(o.transform.Euler().y, 0, 1e-3f) << "no rotation";
    });
    EXPECT_EQ(blasts, 1);
}

TEST_F(BulletTest, TimedRemovalGoesAfterItsTimer) {
    StartRun();
    Ref<SceneObject> effect(S().CreateObject("Effect"));
    // The qualifier picks the component type; platform::Destroy, used elsewhere in these tests, is
    // the function that removes an object at once.
    effect->AddComponent<game::Destroy>()->timer = 0.5f;
    Run(0.45);
    EXPECT_TRUE(effect);
    Run(0.1);
    EXPECT_FALSE(effect);
}

// ---------------------------------------------------------------- the test gun

struct GunCase {
    const char* name;
    // Simulation times in seconds, in rising order: the loop only ever looks at the next one.
    std::vector<double> presses;
    int shots;
};

void PrintTo(const GunCase& c, std::ostream* os) { *os << c.name; }

class TestGun : public GameFixture, public ::testing::WithParamInterface<GunCase> {};

TEST_P(TestGun, FiresOncePerPressNoFasterThanItsDelay) {
    // The gun has a scene of its own without a run or a crowd, which is why this suite builds on
    // GameFixture directly.
    Start(nullptr, "scenes/gun_test");
    const GunCase& c = GetParam();
    // Blasts are gathered by object id over the whole run. One that lives for many frames counts
    // once, and one that has already vanished still counts.
    std::set<int> blasts;
    size_t next = 0;
    while (S().Time() < 2.0) {
        InputFrame frame;
        if (next < c.presses.size() && S().Time() >= c.presses[next]) {
            // The key is sent in a single frame, the first whose time has reached the press, so
            // each entry is one short press and not a held key.
            frame.keys.push_back("F");
            ++next;
        }
        session->StepFrame(frame);
        S().ForEachObject([&](SceneObject& o) {
            if (o.Name() == "GunBlast") blasts.insert(o.Id());
        });
    }
    EXPECT_EQ(static_cast<int>(blasts.size()), c.shots) << "each shot leaves one muzzle blast";
}

INSTANTIATE_TEST_SUITE_P(Weapons, TestGun,
                         ::testing::Values(GunCase{"before_the_first_delay", {0.2}, 0},
                                           GunCase{"presses_too_close", {1.6, 1.8}, 1},
                                           GunCase{"presses_far_enough_apart", {1.0, 1.6}, 2},
                                           GunCase{"no_press", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the autopilot

struct BotCallCase {
    const char* name;
    bool callWeapons;
    float enemyBehind;  // units behind the leader (negative: ahead)
    bool calls;
};

void PrintTo(const BotCallCase& c, std::ostream* os) { *os << c.name; }

class BotCallTest : public WeaponFixture, public ::testing::WithParamInterface<BotCallCase> {};

TEST_P(BotCallTest, CallsALitButtonOnlyWhenAnEnemyClosesIn) {
    const BotCallCase& c = GetParam();
    StartRun();
    AddMembers(12);
    Run(1.5);
    ASSERT_TRUE(Button(0).interactable);
    Autopilot::Settings settings;
    settings.callWeapons = c.callWeapons;
    // The limit lies between the enemy distances of 10 and 30 used below. The enemy 10 ahead is
    // also within it, so only its direction can hold the call back.
    settings.threatDistance = 18;
    Autopilot bot(settings);
    // Subtracting along z puts a positive value behind the leader and a negative one ahead: 10
    // gives a z lower by 10, -10 a z higher by 10.
    MakeEnemy(Leader().Owner().transform.Position() - Vec3(0, 0, c.enemyBehind));
    // The bot is asked for one frame of input and the answer is inspected without being played, so
    // the test judges the decision and not its effect.
    const InputFrame& frame = bot.FrameAt(S().Time());
    bool called = std::find(frame.buttons.begin(), frame.buttons.end(), "CallButton0") != frame.buttons.end();
    EXPECT_EQ(called, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Weapons, BotCallTest,
                         ::testing::Values(BotCallCase{"enemy_close", true, 10, true},
                                           BotCallCase{"enemy_far", true, 30, false},
                                           // the launcher fires back along the track only
                                           BotCallCase{"enemy_ahead_of_a_launcher", true, -10, false},
                                           BotCallCase{"enemy_close_calls_turned_off", false, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- steering

// A press that starts on a call button's corner steers like any other.
TEST_F(WeaponFixture, APressStartingOnACallButtonSteers) {
    StartRun();
    // The sideways limit is set explicitly, so there is room for the movement that is measured at
    // the end.
    Leader().xClamp = 3;
    InputFrame down;
    // pointerPressed is set in this first frame only; the frames after it report just pointerHeld,
    // as one continuous drag.
    down.pointerPressed = down.pointerHeld = true;
    down.pointerPosition = {120, 835};
    session->StepFrame(down);
    for (int i = 1; i <= 10; ++i) {
        InputFrame drag;
        drag.pointerHeld = true;
        // The pointer moves 20 to the right per frame at constant height, from 120 to 320 in ten
        // frames. If the button had swallowed the press, the leader would not follow and x would
        // stay below 0.5.
        drag.pointerPosition = {120.0f + 20.0f * static_cast<float>(i), 835};
        session->StepFrame(drag);
    }
    EXPECT_GT(Leader().Owner().transform.LocalPosition().x, 0.5f);
}

}  // namespace
}  // namespace gametest
