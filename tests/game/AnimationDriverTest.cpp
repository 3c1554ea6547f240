// The animation drivers beside the characters' controllers: the named
// actions of AnimatorDisplay, the keyboard test driver AnimationSystem and
// the TriggerCleaner state behaviour that lets it act.
#include <string>

#include "game/presentation/AnimationSystem.h"
#include "game/presentation/AnimatorDisplay.h"
#include "game/presentation/TriggerCleaner.h"
#include "platform/anim/Animator.h"
#include "platform/anim/HumanoidRig.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// A character on the leader's controller, whose "Run" state carries a
// TriggerCleaner linked to the AnimationSystem on the character itself.
class DriverTest : public GameFixture {
protected:
    // The fixture never deletes these four pointers: SetUp fills them from the scene's
    // CreateObject and AddComponent, and they are null before it has run.
    SceneObject* character = nullptr;
    Animator* animator = nullptr;
    AnimatorDisplay* display = nullptr;
    AnimationSystem* keys = nullptr;
    // All components and the controller's name go on before the object is switched off and on. The
    // closing frame has no keys pressed, so each test begins with a character that has been
    // stepped once without input.
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        character = S().CreateObject("Dummy");
        character->AddComponent<HumanoidRig>()->rig = "rigs/humanoid.json";
        animator = character->AddComponent<Animator>();
        animator->controller = "leader";
        display = character->AddComponent<AnimatorDisplay>();
        keys = character->AddComponent<AnimationSystem>();
        character->SetActive(false);  // created again, so that OnCreate finds the animator
        character->SetActive(true);
        Frame();
    }
    // Steps the session once with the given keys. They go into this frame's input alone, so a key
    // to be held has to be named again in the next call.
    void Frame(std::vector<std::string> pressed = {}) {
        InputFrame f;
        f.keys = std::move(pressed);
        session->StepFrame(f);
    }
    // Adds the nine bools as 0 or 1. A sum of 1 together with a true expected flag therefore
    // proves that the other eight are clear.
    int FlagsSet() const {
        return display->isIdle + display->isWalk + display->isRun + display->isJump + display->isAttack +
               display->isSlide + display->isDodge + display->isBlock + display->isFly;
    }
};

struct ForwardCase {
    const char* name;
    float speed;
    bool AnimatorDisplay::*flag;  // nullptr: every flag clear
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ForwardCase. Failure messages then show the case's name instead of its raw bytes.
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class ForwardTest : public DriverTest, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardTest, SetsTheFlagOfItsSpeedTheRunTriggerAndYDir) {
    display->StartJump(1);  // a flag of another action, to be cleared
    // StartJump sets its trigger as well as its flag. Taking the trigger back leaves just the
    // stale flag for ForwardMovement to clear.
    animator->ResetTrigger("Jump");
    display->ForwardMovement(GetParam().speed);
    // With speed 3 there is no flag to look up, and the sum must be 0: the jump flag is cleared
    // even when no new one is chosen.
    if (GetParam().flag) {
        EXPECT_TRUE(display->*GetParam().flag);
        EXPECT_EQ(FlagsSet(), 1);
    } else {
        EXPECT_EQ(FlagsSet(), 0);
    }
    // Expected at every speed, also at 0 and 3, where the character does not run. The speed
    // reaches yDir with its sign, so -1 stays -1.
    EXPECT_TRUE(animator->IsTriggerSet("Run"));
    EXPECT_FLOAT_EQ(animator->GetFloat("yDir"), GetParam().speed);
}

// The last argument makes each case's name the suffix of its test, so names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, ForwardTest,
                         ::testing::Values(ForwardCase{"zero_is_idle", 0, &AnimatorDisplay::isIdle},
                                           ForwardCase{"one_and_a_half_walks", 1.5f, &AnimatorDisplay::isWalk},
                                           ForwardCase{"backwards_walks", -1, &AnimatorDisplay::isWalk},
                                           ForwardCase{"exactly_two_runs", 2, &AnimatorDisplay::isRun},
                                           ForwardCase{"three_sets_nothing", 3, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ActionCase {
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing.
    void (*start)(AnimatorDisplay&, float);
    bool AnimatorDisplay::*flag;
    // Also the stem of the blend value's name: "Jump" is checked against the float "JumpFloat".
    const char* trigger;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class ActionTest : public DriverTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTest, ClearsTheOthersSetsItsFlagTriggerAndBlendValue) {
    const ActionCase& c = GetParam();
    // Sets isIdle, so that there is a flag of another action to clear. The log is emptied
    // afterwards, so that only what the action itself writes is counted.
    display->ForwardMovement(0);
    Log::Clear();
    c.start(*display, 0.25f);
    EXPECT_TRUE(display->*c.flag);
    EXPECT_EQ(FlagsSet(), 1);
    EXPECT_TRUE(animator->IsTriggerSet(c.trigger));
    EXPECT_FLOAT_EQ(animator->GetFloat(std::string(c.trigger) + "Float"), 0.25f);
    // Only a dodge writes its blend value to the log.
    EXPECT_EQ(Log::Count("0.25"), std::string(c.trigger) == "Dodge" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, ActionTest,
    ::testing::Values(
        ActionCase{"jump", [](AnimatorDisplay& a, float i) { a.StartJump(i); }, &AnimatorDisplay::isJump, "Jump"},
        ActionCase{"attack", [](AnimatorDisplay& a, float i) { a.StartAttack(i); }, &AnimatorDisplay::isAttack, "Attack"},
        ActionCase{"slide", [](AnimatorDisplay& a, float i) { a.StartSlide(i); }, &AnimatorDisplay::isSlide, "Slide"},
        ActionCase{"dodge", [](AnimatorDisplay& a, float i) { a.StartDodge(i); }, &AnimatorDisplay::isDodge, "Dodge"},
        ActionCase{"block", [](AnimatorDisplay& a, float i) { a.StartBlock(i); }, &AnimatorDisplay::isBlock, "Block"},
        ActionCase{"fly", [](AnimatorDisplay& a, float i) { a.StartFly(i); }, &AnimatorDisplay::isFly, "Fly"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, StartStateTriggersAndBlendsByNameButSetsNoFlag) {
    // Leaves isAttack set, so the sum of 0 below shows that StartState clears old flags too.
    display->StartAttack(1);
    display->StartState("Jump", 0.3f);
    EXPECT_EQ(FlagsSet(), 0);
    EXPECT_TRUE(animator->IsTriggerSet("Jump"));
    EXPECT_FLOAT_EQ(animator->GetFloat("JumpFloat"), 0.3f);
}

TEST_F(DriverTest, KeysDoNothingUntilAStateAllowsActions) {
    ASSERT_FALSE(keys->canDoAction);
    // Beyond z 50, where the test of the "Run" state sees the character put back at the origin.
    // Staying at 60 shows that this move is held back along with the keys.
    character->transform.SetPosition({0, 0, 60});
    Frame({"Space", "Up", "Down"});
    EXPECT_FALSE(animator->IsTriggerSet("Attack"));
    EXPECT_FALSE(animator->IsTriggerSet("Jump"));
    EXPECT_FALSE(animator->IsTriggerSet("Slide"));
    EXPECT_FLOAT_EQ(character->transform.Position().z, 60) << "not moved back";
}

// Entering "Run" lets the keys act and draws fresh blend values; leaving it
// forbids them again.
TEST_F(DriverTest, TheRunStateLetsTheKeysActWhileItPlays) {
    // The trigger only asks for the state; the frame after it makes the animator enter "Run" and
    // call the cleaner's hook.
    animator->SetTrigger("Run");
    Frame();
    ASSERT_EQ(animator->CurrentState(), "Run");
    EXPECT_TRUE(keys->canDoAction);
    for (const char* f : {"AttackFloat", "JumpFloat", "SlideFloat"}) {
        EXPECT_GE(animator->GetFloat(f), 0.0f) << f;
        EXPECT_LE(animator->GetFloat(f), 1.0f) << f;
    }
    character->transform.SetPosition({0, 0, 50.5f});
    Frame({"Space"});
    // Either answer is right: the trigger may still be waiting, or the animator may have used it
    // up in the same frame and be in "Attack" already.
    EXPECT_TRUE(animator->IsTriggerSet("Attack") || animator->CurrentState() == "Attack");
    EXPECT_EQ(character->transform.Position(), Vec3(0)) << "put back at the origin beyond z 50";
    Frame();
    EXPECT_NE(animator->CurrentState(), "Run");
    EXPECT_FALSE(keys->canDoAction) << "forbidden once the state is left";
}

TEST_F(DriverTest, ACleanerWithoutALinkChangesNothing) {
    // Made by hand and attached to no state, so its hooks run only where the test calls them.
    TriggerCleaner cleaner;
    // Before each hook the flag is set to the opposite of what a linked cleaner would write, false
    // before entering and true before leaving, so any write would show.
    keys->canDoAction = false;
    animator->SetFloat("JumpFloat", 0.7f);
    cleaner.OnStateEnter(*animator);
    EXPECT_FALSE(keys->canDoAction);
    EXPECT_FLOAT_EQ(animator->GetFloat("JumpFloat"), 0.7f);
    keys->canDoAction = true;
    cleaner.OnStateExit(*animator);
    EXPECT_TRUE(keys->canDoAction);
}

}  // namespace
}  // namespace gametest
