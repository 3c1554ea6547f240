// Pausing a run, the player's settings and the sounds of the game's events.
#include <fstream>
#include <sstream>

#include "game/flow/GameManager.h"
#include "game/presentation/GameSettings.h"
#include "game/presentation/PauseMenu.h"
#include "game/track/GateDisplay.h"
#include "platform/audio/Audio.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/services/Haptics.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiText.h"
#include "tests/game/GameFixture.h"

namespace gametest {

// Waits a second of scene time, then notes that it woke.
class SecondWaiter : public Component {
    THRONG_COMPONENT(SecondWaiter)
public:
    bool woke = false;
    // The second starts counting when the component starts, not when the object is created.
    void OnStart() override { StartRoutine(*this, WaitASecond()); }
    Routine WaitASecond() {
        co_await Wait(1.0);
        woke = true;
    }
};

namespace {

using namespace game;

// Reads the whole file as text. A file that cannot be opened gives an empty string, so the
// searches on it fail and the expectation reports it.
std::string SavedText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(GameFixture, PauseHoldsTheClockRoutinesAndSoundUntilResumed) {
    ComponentRegistry::Add<SecondWaiter>();
    Start();
    Press("TapToPlay");
    auto* waiter = S().CreateObject("Waiter")->AddComponent<SecondWaiter>();
    // Uses up about half of the waiter's second before the pause, leaving half a second for it to
    // wait out afterwards.
    Run(0.5);
    Press("PauseButton");
    // One frame lets the pause take hold before the clock and the leader's position are noted as
    // the frozen values.
    Run(1.0 / 60);
    const double frozenAt = S().Time();
    const Vec3 leaderAt = Leader().Owner().transform.Position();
    EXPECT_TRUE(Find("Pause")->ActiveInHierarchy());
    EXPECT_TRUE(Audio::Paused());

    // Four times what the waiter has left, so a routine that counted real time would wake here.
    Run(2.0);
    EXPECT_DOUBLE_EQ(S().Time(), frozenAt) << "the scene clock stands";
    EXPECT_FALSE(waiter->woke) << "a routine waiting a second does not resume while paused";
    EXPECT_EQ(Leader().Owner().transform.Position(), leaderAt);

    Press("Resume");
    EXPECT_FALSE(Find("Pause")->ActiveInHierarchy());
    // Running time is now about 0.5 + 0.3 = 0.8 seconds, still short of the second; the 0.5 after
    // it brings the total to about 1.3 and wakes the routine.
    Run(0.3);
    EXPECT_FALSE(Audio::Paused());
    EXPECT_FALSE(waiter->woke) << "the routine's second counts only running time";
    Run(0.5);
    EXPECT_TRUE(waiter->woke);
}

TEST_F(GameFixture, LosingFocusInARunShowsTapToContinue) {
    Start();
    Press("TapToPlay");
    Run(0.5);
    session->FocusChanged(false);
    Run(1.0);
    EXPECT_TRUE(S().Paused());
    EXPECT_TRUE(Find("Main/Canvas/Pause/Hint")->ActiveInHierarchy());
    EXPECT_EQ(Find("Main/Canvas/Pause/Hint")->GetComponent<UiText>()->text, "tap to continue");
    session->FocusChanged(true);
    // Checked straight after focus returns: in a run, focus alone must not lift the pause, and the
    // tap on the dimmed screen does.
    EXPECT_TRUE(S().Paused()) << "coming back waits for a tap";
    Press("Dim");
    Run(1.0 / 60);
    EXPECT_FALSE(S().Paused());
}

TEST_F(GameFixture, LosingFocusOnTheMenuHoldsTheGameWithoutAPanel) {
    Start();
    session->FocusChanged(false);
    Run(0.5);
    EXPECT_TRUE(S().Paused());
    EXPECT_FALSE(Find("Pause")->ActiveInHierarchy());
    // With no run going there is nothing to protect from a sudden restart, so the pause ends with
    // the focus change itself, before another frame is stepped.
    session->FocusChanged(true);
    EXPECT_FALSE(S().Paused());
}

TEST_F(GameFixture, RetryFromThePauseGivesTheRunUpAndSetsTheLevelAgain) {
    Start("{\"Level\": 2}");
    Press("TapToPlay");
    Run(1.0);
    Press("PauseButton");
    Press("Retry");
    Run(0.2);
    EXPECT_FALSE(S().Paused());
    EXPECT_FALSE(Game().isGameRunning);
    // Giving up counts as a failed level, and that must be the last event sent, so an event logged
    // later in the retry would break this check.
    EXPECT_EQ(Analytics::Events().back().name, "level_failed");
    EXPECT_EQ(Levels().level, 2);
    EXPECT_TRUE(Find("MainMenu")->ActiveInHierarchy());
    EXPECT_FALSE(Find("InGame")->ActiveInHierarchy());
    // Playing again from the menu shows that the retry left a level that can be started, not just
    // the right panels.
    Press("TapToPlay");
    EXPECT_TRUE(Game().isGameRunning);
}

TEST_F(GameFixture, SettingsPersistAcrossRestartsAndOldSavesHaveThemOn) {
    // This save has no keys for sound, music or vibration, and a missing key must read as on.
    Start("{\"Level\": 3, \"TutorialStep\": 1}");
    EXPECT_TRUE(Audio::SoundOn());
    EXPECT_TRUE(Audio::MusicOn());
    EXPECT_TRUE(Haptics::Enabled());
    EXPECT_EQ(Levels().level, 3) << "an old save still loads";

    Press("SettingsButton");
    Press("SoundToggle");
    Press("VibrationToggle");
    EXPECT_FALSE(Audio::SoundOn());
    EXPECT_FALSE(Haptics::Enabled());
    EXPECT_EQ(Find("Main/Canvas/Settings/Panel/SoundToggle/Label")->GetComponent<UiText>()->text, "SOUND: OFF");
    // Read while the session is still alive, so the toggles must have been written at once and not
    // on shutdown. The level must survive the write beside them.
    std::string saved = SavedText(prefs);
    EXPECT_NE(saved.find("\"Sound\": 0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Level\": 3"), std::string::npos) << saved;

    // The sound and vibration switches outlive the session. Setting them on before the restart
    // makes sure that the off state found afterwards was loaded from the save and not left over.
    session.reset();
    Audio::SetSoundOn(true);  // what a fresh process would have
    Haptics::SetEnabled(true);
    Start();
    EXPECT_FALSE(Audio::SoundOn());
    EXPECT_TRUE(Audio::MusicOn());
    EXPECT_FALSE(Haptics::Enabled());
    EXPECT_EQ(Find("Main/Canvas/Settings/Panel/VibrationToggle/Label")->GetComponent<UiText>()->text, "VIBRATION: OFF");

    // Muted: a gate's blow starts no voice.
    Press("TapToPlay");
    // Counts voices that really started, so a muted call to Play must leave the number as it was.
    long long before = Audio::Budget().GetCounts().started;
    Audio::Play("gate_break");
    EXPECT_EQ(Audio::Budget().GetCounts().started, before);
    // Sound and vibration are switched on again because their state is shared by the tests that
    // run later in this process.
    Press("SettingsButton");
    Press("SoundToggle");
    Haptics::SetEnabled(true);
}

TEST_F(GameFixture, MenuAndRunHaveTheirOwnMusic) {
    Start();
    EXPECT_EQ(Audio::CurrentMusic(), "menu_music");
    Press("TapToPlay");
    EXPECT_EQ(Audio::CurrentMusic(), "run_music");
    Run(2.0);
    EXPECT_FLOAT_EQ(Audio::MusicLevel("menu_music"), 0.0f) << "the menu loop has faded out";
    // The sound counters run on across tests, so the checks compare against a value taken just
    // before the event.
    long long stings = Audio::StartedCount("fail_sting");
    Game().LevelFail();
    EXPECT_EQ(Audio::StartedCount("fail_sting"), stings + 1);
    EXPECT_EQ(Audio::CurrentMusic(), "");
}

TEST_F(GameFixture, GateBlowsJoinsAndClicksPlayTheirSounds) {
    Start();
    long long clicks = Audio::StartedCount("click");
    Press("TapToPlay");
    EXPECT_EQ(Audio::StartedCount("click"), clicks + 1);
    GateDisplay* gate = nullptr;
    // Keeps the first gate met and passes over the rest; the visit itself goes on through the
    // whole scene.
    S().ForEachObject([&](SceneObject& o) {
        if (!gate) gate = o.GetComponent<GateDisplay>();
    });
    ASSERT_NE(gate, nullptr);
    // Health is set by hand to choose the outcome: 5 less 2 leaves the gate standing and plays a
    // punch, while 1 less 2 breaks it. Across both blows a single haptic impact is expected.
    gate->myHealth = 5;
    long long punches = Audio::StartedCount("punch"), breaks = Audio::StartedCount("gate_break");
    int impacts = Haptics::ImpactCount();
    gate->DecreaseHealth(2);
    EXPECT_EQ(Audio::StartedCount("punch"), punches + 1);
    gate->myHealth = 1;
    gate->DecreaseHealth(2);
    EXPECT_EQ(Audio::StartedCount("gate_break"), breaks + 1);
    EXPECT_EQ(Haptics::ImpactCount(), impacts + 1);

    long long joins = Audio::StartedCount("join");
    Run(8.0);  // the leader runs into the first group
    // Tests for more rather than for an exact number, since how many joins sound depends on how
    // the group is met.
    EXPECT_GT(Audio::StartedCount("join"), joins);
}

TEST_F(GameFixture, EveryFinishScreenFadesInEvenWhenNextIsPressedEarly) {
    Start();
    Press("TapToPlay");
    Game().LevelComplete();
    // Leaves the first fade unfinished when the next level is pressed, which is the case under
    // test.
    Run(1.2);  // the fade is still running
    Press("NextLevel");
    Press("TapToPlay");
    Game().LevelComplete();
    auto* group = Find("Finish")->GetComponent<UiGroup>();
    Run(1.0 / 60);
    // One frame into the second screen, an alpha kept from the first, or its fade still running,
    // would show up here as too high a value.
    EXPECT_LT(group->alpha, 0.1f) << "the second finish screen starts clear";
    Run(1.0);
    // Between the two bounds the second fade is partly done: it has begun anew and has not jumped
    // to its end.
    EXPECT_GT(group->alpha, 0.3f);
    EXPECT_LT(group->alpha, 1.0f);
}

}  // namespace
}  // namespace gametest
