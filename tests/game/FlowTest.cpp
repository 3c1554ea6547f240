// The road of a level: choosing and spawning it, starting and ending runs,
// the finish screen's buttons and the weapon pool.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/flow/LevelDisplay.h"
#include "game/player/CrowdDisplay.h"
#include "game/presentation/CanvasManager.h"
#include "game/presentation/ConfettiManager.h"
#include "game/weapons/ButtonDisplay.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/path/PathFollower.h"
#include "platform/render/ParticleEffect.h"
#include "platform/services/Analytics.h"
#include "platform/services/FollowCameraRig.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// Goes through the canvas manager's static instance, so it may only be called once Start has built
// a scene.
std::string Label() { return CanvasManager::instance->levelText->text; }

// The first level list anywhere under `node`.
const nlohmann::json* FindLevelList(const nlohmann::json& node) {
    // A node that holds the key answers before its children are searched, so the outermost list
    // wins. The pointer leads into the caller's document and is good only while that document
    // lives.
    if (node.is_object() && node.contains("levelTemplateList")) return &node["levelTemplateList"];
    // Objects and arrays are walked alike, while a plain value ends the branch. The library keeps
    // object keys sorted, so between siblings "first" means first by key, not by place in the
    // file.
    if (node.is_structured())
        for (const auto& child : node)
            if (const nlohmann::json* found = FindLevelList(child)) return found;
    return nullptr;
}

// The main scene's level list, in order: the templates level N picks from.
std::vector<std::string> ShippedLevelList() {
    // Reads the shipped file itself and not the running game, so the expected order does not come
    // from the code under test. If the file cannot be read, parse throws and the test fails.
    std::ifstream in(THRONG_SOURCE_DIR "/content/scenes/main.json");
    const nlohmann::json scene = nlohmann::json::parse(in);
    std::vector<std::string> list;
    // A scene without the key gives an empty list, so callers check the size before they index or
    // loop.
    if (const nlohmann::json* entries = FindLevelList(scene))
        for (const auto& entry : *entries) list.push_back(entry["template"]);
    return list;
}

// The object name a level template's copy carries.
std::string LevelName(const std::string& levelTemplate) {
    // A list entry is a path below content without its extension, which is added here.
    std::ifstream in(THRONG_SOURCE_DIR "/content/" + levelTemplate + ".json");
    return nlohmann::json::parse(in)["name"];
}

// A stored level number as the list's length n and an offset (n * rounds +
// offset), and the list entry it must play: level n wraps to the first entry.
struct LevelChoice {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int rounds;
    int offset;
    int expectedEntry;
};

class LevelChoiceTest : public GameFixture, public ::testing::WithParamInterface<LevelChoice> {};

TEST_P(LevelChoiceTest, StoredLevelPicksTemplateAndLabel) {
    std::vector<std::string> list = ShippedLevelList();
    // The largest expectedEntry is 2, so three entries are needed to index the list below. A
    // shorter list would also make offset 2 wrap and spoil the arithmetic of the cases.
    ASSERT_GE(list.size(), 3u);
    const LevelChoice& c = GetParam();
    // With a list of 5, two rounds and offset 2 store level 12, which must play entry 2 while the
    // label still says "Level 12".
    int stored = static_cast<int>(list.size()) * c.rounds + c.offset;
    Start(("{\"Level\": " + std::to_string(stored) + "}").c_str());
    ASSERT_TRUE(Levels().currentLevel);
    EXPECT_EQ(Levels().currentLevel->Name(), LevelName(list[static_cast<size_t>(c.expectedEntry)])) << stored;
    EXPECT_EQ(Label(), "Level " + std::to_string(stored));
}

// The cases are written relative to n, so they hold when the shipped list grows. Level 0 is absent
// because it plays the tutorial, and entry 0 is first reached at level n.
INSTANTIATE_TEST_SUITE_P(Flow, LevelChoiceTest,
                         ::testing::Values(LevelChoice{"level_1_plays_the_second_entry", 0, 1, 1},
                                           LevelChoice{"level_2", 0, 2, 2},
                                           LevelChoice{"level_n_wraps_to_the_first_entry", 1, 0, 0},
                                           LevelChoice{"one_past_n_cycles_back", 1, 1, 1},
                                           LevelChoice{"two_rounds_on", 2, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TutorialChoice {
    const char* name;
    // Null makes Start write no save file at all, and SetUp has already removed any left behind.
    const char* prefs;
};

class TutorialChoiceTest : public GameFixture, public ::testing::WithParamInterface<TutorialChoice> {};

TEST_P(TutorialChoiceTest, NoSaveOrALevelBelowOnePlaysTheTutorial) {
    Start(GetParam().prefs);
    ASSERT_TRUE(Levels().currentLevel);
    EXPECT_EQ(Levels().currentLevel->Name(), "Tutorial");
    EXPECT_EQ(Label(), "Tutorial");
}

INSTANTIATE_TEST_SUITE_P(Flow, TutorialChoiceTest,
                         ::testing::Values(TutorialChoice{"no_save", nullptr},
                                           TutorialChoice{"negative_level", "{\"Level\": -3}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A person touching an idle group's volume releases it, idle or not: groups
// set too close together release each other as the level loads, and persons
// released before the run never follow the leader (yet keep it from ever being
// caught). No shipped level, the tutorial or any in the list, does that.
TEST_F(GameFixture, NoGroupOfAShippedLevelIsReleasedBeforeTheRun) {
    int levels = static_cast<int>(ShippedLevelList().size());
    ASSERT_GT(levels, 0);
    // Runs one past the last index on purpose: level 0 is the tutorial, and entry 0 of the list
    // only comes up at level n. With 5 entries, levels 1 to 4 play entries 1 to 4 and level 5
    // plays entry 0.
    for (int level = 0; level <= levels; ++level) {
        // A fresh game each time: a level changed outside a frame would meet
        // the last one's persons, still there until the frame's end.
        session.reset();
        Start(("{\"Level\": " + std::to_string(level) + "}").c_str());
        // Gives groups that stand too close the time to touch. TapToPlay is not pressed, so a
        // release seen here happened before the run.
        Run(0.2);
        std::vector<CrowdDisplay*> groups;
        Levels().currentLevel->GetComponentsInChildren(groups);
        // Without this, a level in which no group was found would pass the loop below unchecked.
        EXPECT_FALSE(groups.empty()) << Levels().currentLevel->Name();
        for (CrowdDisplay* group : groups)
            EXPECT_FALSE(group->actived) << Levels().currentLevel->Name() << "/" << group->Owner().Name();
    }
}

TEST_F(GameFixture, TapToPlayStartsTheRunAtTheLeadersSpeeds) {
    Start();
    PathFollower* runner = Leader()._spline.Get();
    PathFollower* spawn = Leader()._enemySpline.Get();
    Vec3 before = Leader().Owner().transform.Position();
    Run(1.0);
    EXPECT_EQ(Leader().Owner().transform.Position(), before) << "nothing moves before the start";
    EXPECT_FALSE(Game().isGameRunning);

    Press("TapToPlay");
    EXPECT_TRUE(Game().isGameRunning);
    EXPECT_TRUE(Log::Contains("<color=#5fe769><b>Game is started!</b> </color>"));
    // Must stop the test when it fails, since back() on an empty list is undefined.
    ASSERT_FALSE(Analytics::Events().empty());
    EXPECT_EQ(Analytics::Events().back().name, "level_started");
    EXPECT_EQ(Analytics::Events().back().level, 0);
    EXPECT_FLOAT_EQ(runner->followSpeed, Leader().movementSpeed);
    // The enemies' follower goes at 65 percent of the leader's speed: a movementSpeed of 10 gives
    // it 6.5.
    EXPECT_FLOAT_EQ(spawn->followSpeed, Leader().movementSpeed * 0.65f);
    EXPECT_FALSE(Find("MainMenu")->ActiveInHierarchy());
    EXPECT_TRUE(Find("InGame")->ActiveInHierarchy());
    EXPECT_FLOAT_EQ(Levels()._camera->TurnSpeed(), Levels().cameraTurnSpeed);

    // Measured from here because the leader may already have a distance along the path when the
    // run starts.
    float from = runner->distance;
    Run(1.0);
    // One second at speed v should cover v units. The 0.2 leaves room for the frames at either
    // end.
    EXPECT_NEAR(runner->distance - from, Leader().movementSpeed, 0.2);
}

TEST_F(GameFixture, WeaponPoolHoldsTenInactiveCopiesOfEachWeaponInCatalogueOrder) {
    Start();
    WeaponManager& weapons = *WeaponManager::instance;
    ASSERT_EQ(weapons.weaponList.size(), 10 * weapons.weaponReferenceList.size());
    for (size_t i = 0; i < weapons.weaponList.size(); ++i) {
        SceneObject& unit = *weapons.weaponList[i];
        // The pool is laid out in blocks of ten, so whole division finds the catalogue entry:
        // units 0 to 9 belong to entry 0, units 10 to 19 to entry 1.
        auto* entry = weapons.weaponReferenceList[i / 10]->GetComponent<WeaponDisplay>();
        auto* display = unit.GetComponent<WeaponDisplay>();
        EXPECT_FALSE(unit.ActiveSelf());
        EXPECT_EQ(unit.transform.Position(), Vec3(0, 0, 0));
        EXPECT_EQ(display->myIndex, entry->myIndex) << i;
        // The count a weapon needs to open follows from its pieces: 40 pieces with a decreaseValue
        // of 10 would give 4.
        EXPECT_EQ(display->openCount, static_cast<int>(display->pieceList.size()) / weapons.decreaseValue);
    }
}

TEST_F(GameFixture, LevelScriptPutsItsWeaponsOnTheButtonsAfterAFifthOfASecond) {
    Start("{\"Level\": 2}");
    WeaponManager& weapons = *WeaponManager::instance;
    auto* level = Levels().currentLevel->GetComponent<LevelDisplay>();
    auto* first = weapons.buttonList[0]->GetComponent<ButtonDisplay>();
    auto* second = weapons.buttonList[1]->GetComponent<ButtonDisplay>();
    // Just past the fifth of a second after which the level script fills the buttons. Reading them
    // sooner could meet their earlier content.
    Run(0.25);
    EXPECT_EQ(first->myIndex, level->firstOpenIndex);
    EXPECT_EQ(second->myIndex, level->secondOpenIndex);
    // The level's open indexes count into the catalogue list, not into the pool, where each weapon
    // takes ten places.
    auto* firstWeapon = weapons.weaponReferenceList[level->firstOpenIndex]->GetComponent<WeaponDisplay>();
    EXPECT_EQ(first->myImage->picture, firstWeapon->myImage);
    EXPECT_EQ(first->myCountText->text, "0/" + std::to_string(firstWeapon->openCount));
}

TEST_F(GameFixture, FinishScreenNextStoresTheNextLevelBeforeSpawningIt) {
    Start();
    Press("TapToPlay");
    // Called directly, so the test need not play the level through. The event below still carries
    // level 0, because the number only moves on when the button is pressed.
    Game().LevelComplete();
    EXPECT_EQ(CanvasManager::instance->finishInfoText->text, "Congratulations");
    EXPECT_TRUE(Find("NextLevel")->ActiveInHierarchy());
    // Asks for the button's own flag: a hidden parent would also make ActiveInHierarchy false and
    // prove nothing about the button.
    EXPECT_FALSE(Find("RetryLevel")->ActiveSelf());
    EXPECT_EQ(Analytics::Events().back().name, "level_completed");
    EXPECT_EQ(Analytics::Events().back().level, 0);
    auto* group = Find("Finish")->GetComponent<UiGroup>();
    // The fade is caught partway after one second and must be complete after 2.1.
    Run(1.0);
    EXPECT_GT(group->alpha, 0.3f);
    EXPECT_LT(group->alpha, 1.0f);
    Run(1.1);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);

    // A speed other than zero, so that the zero checked after the press can only come from the
    // level change.
    Levels()._camera->SetTurnSpeed(3);
    Press("NextLevel");
    EXPECT_EQ(Levels().level, 1);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 1);
    // Reads the file while the session still runs, which shows that the press itself saved the
    // level and not the shutdown.
    std::ifstream saved(prefs);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("\"Level\": 1"), std::string::npos);
    EXPECT_EQ(Label(), "Level 1");
    EXPECT_FLOAT_EQ(Levels()._camera->TurnSpeed(), 0);
    EXPECT_EQ(Levels()._camera->Owner().transform.Euler(), Vec3(0, 0, 0));
    EXPECT_TRUE(Find("MainMenu")->ActiveInHierarchy());
    EXPECT_FALSE(Find("Finish")->ActiveInHierarchy());
    Run(1.0);
    EXPECT_FLOAT_EQ(Levels()._camera->TurnSpeed(), 0) << "no turning before the next start";
}

TEST_F(GameFixture, WinningTheLastLevelNumberThereIsKeepsIt) {
    // The largest 32-bit int. Adding one to it would overflow, which is undefined for a signed
    // number and in practice tends to give a negative one, and a level below one plays the
    // tutorial.
    Start("{\"Level\": 2147483647}");
    EXPECT_EQ(Label(), "Level 2147483647");
    Press("TapToPlay");
    Game().LevelComplete();
    Run(2.2);
    Press("NextLevel");
    EXPECT_EQ(Levels().level, 2147483647);
    EXPECT_EQ(PrefsStore::GetInt("Level"), 2147483647) << "not wrapped round to the tutorial";
    EXPECT_EQ(Label(), "Level 2147483647");
}

TEST_F(GameFixture, FailedRunRetriesTheSameLevel) {
    Start("{\"Level\": 3}");
    Press("TapToPlay");
    Game().LevelFail();
    EXPECT_EQ(CanvasManager::instance->finishInfoText->text, "Fail");
    EXPECT_TRUE(Find("RetryLevel")->ActiveInHierarchy());
    EXPECT_FALSE(Find("NextLevel")->ActiveSelf());
    EXPECT_EQ(Analytics::Events().back().name, "level_failed");
    EXPECT_EQ(Analytics::Events().back().level, 3);
    Run(0.5);
    Press("RetryLevel");
    EXPECT_EQ(Levels().level, 3);
    EXPECT_EQ(PrefsStore::GetInt("Level", -1), 3);
    EXPECT_EQ(Label(), "Level 3");
}

TEST_F(GameFixture, LevelChangeStopsTheConfettiAndDestroysTheOldLevel) {
    Start();
    // Both are copied before SetLevel puts new objects in their place. A Ref turns false once its
    // object is destroyed, where a plain pointer would dangle.
    Ref<SceneObject> oldLevel = Levels().currentLevel;
    Ref<SceneObject> oldLeader = Levels().player;
    // Playing first gives the level change something to stop.
    ConfettiManager::instance->Play();
    Levels().SetLevel();
    // Destruction takes effect at a frame's end, so some frames must pass before the old objects
    // are gone.
    Run(0.1);
    EXPECT_FALSE(oldLevel);
    EXPECT_FALSE(oldLeader);
    for (auto& effect : ConfettiManager::instance->confettiParticlesList) EXPECT_FALSE(effect->IsPlaying());
}

// Enemies and gate pieces come and go all level long: the level's list keeps
// what is alive (for the level change to destroy) and lets go of the rest.
TEST_F(GameFixture, LevelListDropsObjectsDestroyedBeforeTheLevelChange) {
    Start();
    std::vector<Ref<SceneObject>> kept;
    for (int i = 0; i < 1000; ++i) {
        SceneObject* object = S().CreateObject("Passing");
        Levels().AddToLevel(*object);
        // Every hundredth object stays alive, so 10 are kept and 990 destroyed.
        if (i % 100 == 0) kept.push_back(object);
        else Destroy(object);
        // One frame for each object lets its destruction finish before the next is added, as in a
        // long level.
        Run(1.0 / 60);
    }
    // A list that let go of nothing would hold at least 1000 entries. The bound leaves room for
    // the 10 kept, the level's own objects and some not yet dropped.
    EXPECT_LT(Levels().currentLevelObjectsList.size(), 200u);
    for (auto& object : kept) {
        ASSERT_TRUE(object);
        EXPECT_NE(std::find(Levels().currentLevelObjectsList.begin(), Levels().currentLevelObjectsList.end(), object),
                  Levels().currentLevelObjectsList.end());
    }
    Levels().SetLevel();
    Run(0.1);
    for (auto& object : kept) EXPECT_FALSE(object);
}

TEST_F(GameFixture, ConfettiListEmptyWritesTheWhiteLineAndChangesNothing) {
    Start();
    ConfettiManager::instance->confettiParticlesList.clear();
    // Drops the lines written while the game started, so the counts below cover only the three
    // calls.
    Log::Clear();
    ConfettiManager::instance->Play();
    ConfettiManager::instance->Stop();
    EXPECT_EQ(Log::Count("<color=white><b>(!) Couldn't find confetti in the Confetti List.</b> </color>"), 2u);
    ConfettiManager::instance->Toggle();
    // Still two lines in all: on an empty list Toggle writes nothing, unlike Play and Stop.
    EXPECT_EQ(Log::Lines().size(), 2u);
}

TEST_F(GameFixture, ProgressBarFillsAsTheLeaderRuns) {
    Start();
    Press("TapToPlay");
    auto* fill = CanvasManager::instance->levelSliderImage.Get();
    Run(0.2);
    float early = fill->fillAmount;
    Run(4);
    EXPECT_GT(fill->fillAmount, early);
    EXPECT_GT(fill->fillAmount, 0.1f);
    // The upper bound catches a bar that fills too fast: after 4.2 seconds the run must still be
    // well short of its end.
    EXPECT_LT(fill->fillAmount, 0.6f);
}

}  // namespace
}  // namespace gametest
