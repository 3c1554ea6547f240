// The tutorial's hint steps and their stored progress, the hand that mirrors
// the finger, the versus screens and the free steering controller.
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/presentation/IoCanvasManager.h"
#include "game/presentation/SplinePlayerController.h"
#include "game/presentation/TapTutorail.h"
#include "game/presentation/TutorialManager.h"
#include "platform/core/Random.h"
#include "platform/path/PathFollower.h"
#include "platform/services/Haptics.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// The frame on which the finger lands: pressed and held are both set, and positions are in pixels.
InputFrame Down(float x, float y) {
    InputFrame f;
    f.pointerPressed = f.pointerHeld = true;
    f.pointerPosition = {x, y};
    return f;
}
// A later frame of the same touch. Pressed stays false, because setting it again would start a new
// touch and lose the point the drag is measured from.
InputFrame Held(float x, float y) {
    InputFrame f;
    f.pointerHeld = true;
    f.pointerPosition = {x, y};
    return f;
}
// The frame of the lift: held is already false, but the position is still given.
InputFrame Up(float x, float y) {
    InputFrame f;
    f.pointerReleased = true;
    f.pointerPosition = {x, y};
    return f;
}

// ---------------------------------------------------------------- hint steps

class HintTest : public GameFixture {
protected:
    TutorialManager& Tutorial() { return *TutorialManager::instance; }
    SceneObject& Step(int i) { return *Tutorial().tutorialStepList[static_cast<size_t>(i)]; }
    // Gives the index of the one active step, -1 for none and -2 when several are active. With
    // steps 1 and 2 both open the answer is -2, so a comparison with either index fails and
    // overlapping hints are noticed.
    int Shown() {
        int shown = -1, count = 0;
        for (int i = 0; i < Tutorial().totalTutorialStep; ++i)
            if (Step(i).ActiveSelf()) shown = i, ++count;
        return count > 1 ? -2 : shown;
    }
    // The old session must go first, as Start would otherwise build the new one while the old one
    // still lives. Start is given no prefs and so leaves the save file as it is, which is how the
    // stored progress carries over.
    void Restart() {
        session.reset();
        Start();
    }
};

TEST_F(HintTest, AStepCompletedBeforeARestartIsFollowedByTheNextOne) {
    Start();
    EXPECT_EQ(Tutorial().totalTutorialStep, 4);
    // The list must match the step count, because Step and Shown index it up to totalTutorialStep.
    ASSERT_EQ(Tutorial().tutorialStepList.size(), 4u);
    EXPECT_EQ(Tutorial().currentTutorialStep, 0);
    Tutorial().OpenTutorialAction();
    EXPECT_EQ(Shown(), 0);
    // Completing stores the next step's number but leaves the hint on screen, so hiding it is a
    // separate matter.
    Tutorial().ComplateTutorialAction();
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 1);
    EXPECT_EQ(Shown(), 0) << "completing does not hide the step";
    Restart();
    EXPECT_EQ(Tutorial().currentTutorialStep, 1);
    Tutorial().OpenTutorialAction();
    EXPECT_EQ(Shown(), 1);
}

TEST_F(HintTest, PastTheLastStepOrOnABadStoredStepNothingIsShown) {
    // Valid steps are 0 to 3. So 4 is the value left by finishing the last step, 40 lies far past
    // the end and -3 lies below the start.
    for (const char* stored : {R"({"TutorialStep": 4})", R"({"TutorialStep": 40})", R"({"TutorialStep": -3})"}) {
        session.reset();
        Start(stored);
        Tutorial().OpenTutorialAction();
        EXPECT_EQ(Shown(), -1) << stored;
    }
}

TEST_F(HintTest, ASecondManagerDestroysItsOwnObjectAndLeavesTheFirst) {
    Start();
    TutorialManager* first = &Tutorial();
    // The copy brings a second manager along. It is held by a Ref, so that its destruction can be
    // seen without touching a dead object.
    Ref<SceneObject> copy = S().Copy(first->Owner(), first->Owner().Parent());
    ASSERT_TRUE(copy);
    // The copy is still there right after the call and destroys itself within the next frames.
    Run(0.05);
    EXPECT_FALSE(copy);
    EXPECT_EQ(TutorialManager::instance.Get(), first);
}

TEST_F(HintTest, PlayOpensAndCompletesTheStepsOneAfterAnother) {
    Start();
    EXPECT_EQ(Shown(), -1) << "nothing before the run";
    Press("TapToPlay");
    // A frame without pointer input, in which the hint can open after the button press.
    session->StepFrame({});
    EXPECT_EQ(Shown(), 0);
    // Down and up at the same point make a tap without any drag, which is enough for the first
    // hint but not for the second.
    session->StepFrame(Down(270, 700));
    session->StepFrame(Up(270, 700));
    session->StepFrame({});
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 1) << "a tap completes the first hint";
    EXPECT_EQ(Shown(), 1);
    session->StepFrame(Down(270, 700));
    // The drag is measured from x = 270, so the three held frames stand at 30, 100 and 170 pixels.
    // Only the last is past 150 and completes the hint.
    session->StepFrame(Held(300, 700));
    EXPECT_EQ(Shown(), 1) << "a short drag is not yet a drag";
    session->StepFrame(Held(370, 700));
    EXPECT_EQ(Shown(), 1) << "100 pixels: the hand still slides, the hint waits for 150";
    session->StepFrame(Held(440, 700));
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 2);
    EXPECT_EQ(Shown(), -1);
    // Ends the touch, so the long wait below runs without steering.
    session->StepFrame(Up(440, 700));

    // Waits for the leader to meet a gate, but for 1800 frames at most, so that a leader who never
    // gets there fails the next check and does not hang the test.
    for (int i = 0; i < 60 * 30 && !Leader()._gate; ++i) session->StepFrame({});
    ASSERT_TRUE(Leader()._gate) << "the leader reaches the first gate";
    session->StepFrame({});
    EXPECT_EQ(Shown(), 2);
    // Bounded in the same way. If the hint never closes, the loop runs out and the stored step is
    // still 2.
    for (int i = 0; i < 60 * 30 && Shown() == 2; ++i) session->StepFrame({});
    EXPECT_EQ(PrefsStore::GetInt("TutorialStep"), 3) << "the broken gate completes it";
}

TEST_F(HintTest, AHintLeftOpenWhenTheRunEndsWaitsForTheNextRun) {
    Start();
    Press("TapToPlay");
    session->StepFrame({});
    ASSERT_EQ(Shown(), 0);
    Game().LevelFail();
    Run(0.1);
    EXPECT_EQ(Shown(), -1);
    // Closing the hint this way does not count as completing it: the step stays at 0, so the next
    // run can open it again.
    EXPECT_EQ(Tutorial().currentTutorialStep, 0);
}

// ---------------------------------------------------------------- the hand

struct HandCase {
    const char* name;
    // The furthest the hands may move from their resting place. Longer drags are cut to this
    // length.
    float offset;
    Vec2 from, to;        // pixels, y down
    Vec2 expected;        // anchored position, y up
};

// Lets the test library print a failing case by name in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const HandCase& c) { return out << c.name; }

class HandFixture : public GameFixture {
protected:
    // The scene owns all four objects. The pointers are null until Build has run.
    TapTutorail* hand = nullptr;
    SceneObject* basic = nullptr;
    SceneObject* click = nullptr;
    SceneObject* origin = nullptr;
    // Sets up a hint from scratch under the real canvas. The fields are filled in before the frame
    // at the end, so the component's first frame already sees its hands, origin and flags.
    void Build(float offset, bool alwaysFollow, bool resetMouse) {
        Start();
        SceneObject* canvas = Find("Canvas");
        SceneObject* root = S().CreateObject("HandHint", canvas);
        root->AddComponent<UiRect>();
        auto make = [&](const char* name) {
            SceneObject* o = S().CreateObject(name, root);
            o->AddComponent<UiRect>();
            return o;
        };
        basic = make("Basic");
        click = make("Click");
        // Starts as before any touch, with only the basic hand showing.
        click->SetActive(false);
        origin = make("Origin");
        // Away from zero on purpose: with the origin at (0, 0), a hand sent back there would look
        // the same as one that had never been dragged.
        origin->GetComponent<UiRect>()->anchoredPosition = {40, -70};
        hand = root->AddComponent<TapTutorail>();
        hand->basicHandImage = basic;
        hand->clickHandImage = click;
        hand->origin = origin;
        hand->offset = offset;
        hand->alwaysFollow = alwaysFollow;
        hand->resetMouse = resetMouse;
        session->StepFrame({});
    }
    Vec2 At(SceneObject* o) { return o->GetComponent<UiRect>()->anchoredPosition; }
};

class HandDrag : public HandFixture, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandDrag, BothHandsFollowTheDragUpToTheOffset) {
    const HandCase& c = GetParam();
    Build(c.offset, false, false);
    session->StepFrame(Down(c.from.x, c.from.y));
    EXPECT_FALSE(basic->ActiveSelf());
    EXPECT_TRUE(click->ActiveSelf());
    // The whole drag arrives in a single frame, so the result depends on the distance from the
    // press and not on the number of steps.
    session->StepFrame(Held(c.to.x, c.to.y));
    // The hidden hand has to move too, or it would jump when the two change places on the lift.
    for (SceneObject* o : {basic, click}) {
        EXPECT_NEAR(At(o).x, c.expected.x, 1e-3f) << o->Name();
        EXPECT_NEAR(At(o).y, c.expected.y, 1e-3f) << o->Name();
    }
}

// The diagonal case shows both rules. The drag (300, -400) is 500 long and is scaled down to 50,
// giving (30, -40), and turning y upward makes that (30, 40). Clamping each axis by itself would
// give (50, 50).
INSTANTIATE_TEST_SUITE_P(Hints, HandDrag,
                         ::testing::Values(HandCase{"drag_300_offset_100", 100, {100, 500}, {400, 500}, {100, 0}},
                                           HandCase{"drag_50_offset_100", 100, {100, 500}, {150, 500}, {50, 0}},
                                           HandCase{"drag_left", 100, {400, 500}, {340, 500}, {-60, 0}},
                                           HandCase{"drag_up_the_screen", 100, {100, 500}, {100, 200}, {0, 100}},
                                           HandCase{"diagonal_clamped", 50, {0, 0}, {300, -400}, {30, 40}},
                                           HandCase{"no_drag", 100, {100, 500}, {100, 500}, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandFixture, LiftingWithResetSendsBothHandsToTheOrigin) {
    Build(100, false, true);
    session->StepFrame(Down(100, 500));
    session->StepFrame(Held(400, 500));
    session->StepFrame(Up(400, 500));
    EXPECT_TRUE(basic->ActiveSelf());
    EXPECT_FALSE(click->ActiveSelf());
    session->StepFrame({});
    click->SetActive(true);  // laid out again once shown
    session->StepFrame({});
    // The drag alone would leave the hands at an anchored (100, 0), while the origin is at (40,
    // -70), so only a real reset passes.
    for (SceneObject* o : {basic, click})
        EXPECT_LT(glm::length(o->transform.Position() - origin->transform.Position()), 1e-3f) << o->Name();
}

TEST_F(HandFixture, WithAlwaysFollowTheHandsStayAtTheDragOffsetAfterTheLift) {
    // Both flags are set to show which one wins: alwaysFollow keeps the hands in place even though
    // resetMouse asks for a return.
    Build(100, true, true);
    session->StepFrame(Down(100, 500));
    session->StepFrame(Held(400, 500));
    session->StepFrame(Up(400, 500));
    Run(0.2);
    for (SceneObject* o : {basic, click}) {
        // The drag of 300 pixels is cut to the offset of 100, and that is where the hands stay.
        EXPECT_NEAR(At(o).x, 100, 1e-3f) << o->Name();
        EXPECT_NEAR(At(o).y, 0, 1e-3f) << o->Name();
    }
}

// ---------------------------------------------------------------- versus

class VersusTest : public GameFixture {
protected:
    IoCanvasManager& Versus() { return *IoCanvasManager::instance; }
    void SetUp() override {
        // Comes first because it names the save file and clears the log, and Start needs that
        // name.
        GameFixture::SetUp();
        Start();
        // The count-in test counts impacts, so haptics must be on whatever the settings say.
        Haptics::SetEnabled(true);
    }
};

TEST_F(VersusTest, TheStartPanelShowsOncePerRunOfTheApplication) {
    ASSERT_TRUE(Versus().startRect);
    EXPECT_TRUE(Versus().startRect->ActiveSelf());
    EXPECT_TRUE(Versus().nickWrited);
    // Hidden by hand, so that the second manager or the start of the run would be caught if it
    // showed the panel again.
    Versus().startRect->SetActive(false);
    IoCanvasManager* first = &Versus();
    Ref<SceneObject> second = S().Copy(first->Owner(), first->Owner().Parent());
    Run(0.1);
    EXPECT_FALSE(second) << "a second one destroys its own object";
    EXPECT_EQ(IoCanvasManager::instance.Get(), first);
    EXPECT_FALSE(Versus().startRect->ActiveSelf());
    Press("TapToPlay");
    Run(0.1);
    EXPECT_FALSE(Versus().startRect->ActiveSelf());
}

class WinnerPanel : public VersusTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WinnerPanel, ShowsTheWinnerWhetherOrNotTheRunWasWon) {
    SceneObject* picture = S().CreateObject("Picture");
    auto* image = picture->AddComponent<UiImage>();
    image->picture = "ui/pictures/flag_sun.png";
    // This button and the in-game panel are switched on first, so finding them off below proves
    // that the call hid them.
    Versus().retryLevelButton->SetActive(true);
    Versus().inGameRect->SetActive(true);
    auto* group = Versus().finishRect->GetComponent<UiGroup>();
    // A start other than zero shows that the fade goes on from the present alpha and does not jump
    // back to nothing.
    group->alpha = 0.25f;
    // The flag takes both values across the two runs, yet every check below is the same for each.
    Versus().OpenFinishRect(GetParam(), "Ada", *image);
    EXPECT_EQ(Versus().finishInfoText->text, "Winner");
    EXPECT_EQ(Versus().winnerName->text, "Ada");
    EXPECT_EQ(Versus().winnerPlayerFlag->picture, "ui/pictures/flag_sun.png");
    EXPECT_TRUE(Versus().nextLevelButton->ActiveSelf());
    EXPECT_FALSE(Versus().retryLevelButton->ActiveSelf());
    EXPECT_FALSE(Versus().inGameRect->ActiveSelf());
    EXPECT_TRUE(Versus().finishRect->ActiveSelf());
    Run(1.0);
    EXPECT_GT(group->alpha, 0.25f) << "fades in from where it was";
    EXPECT_LT(group->alpha, 1.0f);
    Run(1.1);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Versus, WinnerPanel, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("won") : std::string("lost"); });

TEST_F(VersusTest, AfterARaceOnlyTheWinnerPanelOpens) {
    SceneObject* flag = Versus().startRect->Find("Flag");
    ASSERT_TRUE(flag);
    auto* image = flag->GetComponent<UiImage>();
    ASSERT_TRUE(image);
    // The in-game panel is what marks a race as under way: with it off the call opens nothing, and
    // with it on the same call opens the finish panel.
    Versus().inGameRect->SetActive(false);
    Versus().OpenFinishRectAfterRace("You", *image);
    EXPECT_FALSE(Versus().finishRect->ActiveSelf()) << "no race, no winner panel";
    Versus().inGameRect->SetActive(true);
    Versus().OpenFinishRectAfterRace("You", *image);
    EXPECT_TRUE(Versus().finishRect->ActiveSelf());
}

TEST_F(VersusTest, TheCountInWaitsThenCountsDownWithAHapticPerCountAndStartsTheRace) {
    // The number of waiting rounds is random. Several fixed seeds try different lengths and still
    // give the same result on each run.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Random::Seed(seed);
        Versus().waitText->Owner().SetActive(true);
        Versus().inGameRect->SetActive(true);
        // The counter is a running total, so only the difference from here belongs to this
        // count-in.
        int haptics = Haptics::ImpactCount();
        StartRoutine(Versus(), Versus().WaitingForOppenent());
        std::vector<std::pair<double, std::string>> texts;
        std::string last = Versus().waitText->text;  // from before the count-in
        double start = S().Time();
        // The count-in is over when its text hides itself. The limit of ten simulated seconds
        // keeps a stuck routine from looping for ever.
        while (Versus().waitText->Owner().ActiveSelf() && S().Time() - start < 10) {
            // Notes a text only when it changes, with the time since the start. The assignment
            // inside the braces updates last and stores the new text in one go.
            if (Versus().waitText->text != last) texts.push_back({S().Time() - start, last = Versus().waitText->text});
            session->StepFrame({});
        }
        double hidden = S().Time() - start;
        // One waiting round of three texts and the four counts make seven. With fewer than four
        // texts, n - 4 would wrap round, as size_t has no negative values.
        ASSERT_GE(texts.size(), 7u) << seed;
        size_t n = texts.size();
        EXPECT_EQ(texts[n - 4].second, "3");
        EXPECT_EQ(texts[n - 3].second, "2");
        EXPECT_EQ(texts[n - 2].second, "1");
        EXPECT_EQ(texts[n - 1].second, "GO !");
        // All times are taken from the "3", since the wait before it varies. "2" comes at 0.5
        // seconds, "1" at 1.0, "GO !" at 2.0 and the text hides at 2.5.
        double three = texts[n - 4].first;
        EXPECT_NEAR(texts[n - 3].first - three, 0.5, 0.03);
        EXPECT_NEAR(texts[n - 2].first - three, 1.0, 0.03);
        EXPECT_NEAR(texts[n - 1].first - three, 2.0, 0.03);
        EXPECT_NEAR(hidden - texts[n - 1].first, 0.5, 0.03);
        // Everything before the counts is waiting text: of 10 texts the last 4 are counts, which
        // leaves 6, or two full rounds.
        size_t dots = n - 4;
        EXPECT_EQ(dots % 3, 0u) << seed;
        EXPECT_GE(dots / 3, 1u);
        EXPECT_LE(dots / 3, 4u);
        // The dots go 1, 2, 3 and begin again: text 4 has 4 % 3 + 1 = 2 dots.
        for (size_t i = 0; i < dots; ++i)
            EXPECT_EQ(texts[i].second, std::string("Waiting For Oppenent") + std::string(i % 3 + 1, '.'));
        EXPECT_EQ(Haptics::ImpactCount() - haptics, 4) << "one per count and one for GO";
        EXPECT_TRUE(Game().isGameRunning) << "the race starts once the count-in is gone";
        // Ends the race and loads the level afresh, so the next seed begins with no run going. The
        // short runs let each change take effect.
        Game().LevelFail();
        Run(0.1);
        Levels().SetLevel();
        Run(0.1);
    }
}

// ---------------------------------------------------------------- free steering

struct SteerCase {
    const char* name;
    Vec2 startOffset;
    std::vector<Vec2> drag;  // pointer positions: the first goes down, the rest are held
    float expectedX;
};

// As for the hand cases, a failure then shows the case's name.
std::ostream& operator<<(std::ostream& out, const SteerCase& c) { return out << c.name; }

class FreeSteering : public GameFixture, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(FreeSteering, DragShiftsTheFigureSidewaysWithinFiveUnits) {
    const SteerCase& c = GetParam();
    Start();
    SceneObject* figure = S().CreateObject("Figure");
    auto* follower = figure->AddComponent<PathFollower>();
    follower->offset = c.startOffset;
    auto* steering = figure->AddComponent<SplinePlayerController>();
    // The expected values rest on this factor: at 0.01 units a pixel, a drag of 300 pixels moves
    // the figure 3 units.
    EXPECT_FLOAT_EQ(steering->sensivity, 0.01f);
    session->StepFrame(Down(c.drag[0].x, c.drag[0].y));
    // Each held frame adds its own step from the frame before, so the case can turn back midway.
    for (size_t i = 1; i < c.drag.size(); ++i) session->StepFrame(Held(c.drag[i].x, c.drag[i].y));
    // Lifts at the last held point, so the release itself adds no movement.
    session->StepFrame(Up(c.drag.back().x, c.drag.back().y));
    session->StepFrame({});
    EXPECT_NEAR(follower->offset.x, c.expectedX, 1e-4f);
    // Holds for every case: steering sets y to zero even where the follower began at 2.
    EXPECT_EQ(follower->offset.y, 0.0f);
}

// 600 pixels would give 6 and stop at 5. From -4.5, 100 pixels to the left would give -5.5 and
// stop at -5. There and back is +2 and then -1.5, leaving 0.5.
INSTANTIATE_TEST_SUITE_P(
    Steering, FreeSteering,
    ::testing::Values(SteerCase{"right_300_pixels", {0, 0}, {{100, 500}, {400, 500}}, 3},
                      SteerCase{"right_600_stops_at_5", {0, 0}, {{100, 500}, {400, 500}, {700, 500}}, 5},
                      SteerCase{"left_100_from_minus_4_5", {-4.5f, 0}, {{300, 500}, {200, 500}}, -5},
                      SteerCase{"vertical_only_clears_y", {1.5f, 2}, {{300, 500}, {300, 200}, {300, 100}}, 1.5f},
                      SteerCase{"there_and_back", {0, 0}, {{100, 500}, {300, 500}, {150, 500}}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gametest
