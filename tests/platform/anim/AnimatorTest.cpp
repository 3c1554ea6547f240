// The animator's state machine, clip events, state behaviours and posing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ContentFixture.h"
#include "platform/anim/AnimModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/anim/StateBehaviours.h"
#include "platform/core/Log.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

// Records the operations clip events send to the character.
class EventRecorder : public Component {
    THRONG_COMPONENT(EventRecorder)
public:
    std::vector<std::string> calls;
    std::vector<double> times;
    bool disableAnimatorOnPing = false;
};

std::vector<std::string> hookLog;

class ProbeBehaviour : public StateMachineBehaviour {
public:
    std::string label;
    Ref<EventRecorder> recorder;
    void Fields(FieldVisitor& v) override {
        v("label", label);
        v("recorder", recorder);
    }
    void OnStateEnter(Animator& a) override {
        hookLog.push_back("enter " + label + " in " + a.CurrentState() + (recorder ? " linked" : ""));
    }
    void OnStateExit(Animator& a) override { hookLog.push_back("exit " + label + " in " + a.CurrentState()); }
};

void RegisterTestTypes() {
    RegisterAnimComponents();
    StateBehaviours::Add<ProbeBehaviour>("Probe");
    for (const char* op : {"Ping", "Pong", "Start"})
        Operations::Add<EventRecorder>(op, [op](EventRecorder& r, const OperationArgument&) {
            r.calls.push_back(op);
            r.times.push_back(r.GetScene()->Time());
            if (r.disableAnimatorOnPing && std::string(op) == "Ping") r.Owner().GetComponent<Animator>()->SetEnabled(false);
        });
}

const char* kLoopClip = R"({"length": 1.0, "bones": {"LeftUpperArm": [{"time": 0, "euler": [0, 0, 0]},
    {"time": 0.5, "euler": [-60, 0, 0]}, {"time": 1.0, "euler": [0, 0, 0]}]},
    "events": [{"time": 0.3, "operation": "Ping"}]})";
const char* kShortClip = R"({"length": 0.5, "bones": {"LeftUpperArm": [{"time": 0, "euler": [40, 0, 0]}]},
    "events": [{"time": 0, "operation": "Start"}, {"time": 0.5, "operation": "Pong"}]})";
const char* kController = R"({
  "triggers": ["Go", "Stop", "Die"],
  "floats": {"Speed": 0.5},
  "defaultState": "A",
  "states": [
    {"name": "A", "clip": "loop", "behaviours": [{"type": "Probe", "fields": {"label": "a", "recorder": "."}}]},
    {"name": "B", "clip": "short", "loop": false, "behaviours": [{"type": "Probe", "fields": {"label": "b"}}]},
    {"name": "C", "clip": "loop", "speedParameter": "Speed"},
    {"name": "Dead", "clip": "short", "loop": false, "final": true}
  ],
  "transitions": [
    {"from": "A", "to": "B", "trigger": "Go", "duration": 0.2},
    {"from": "B", "to": "C", "afterEnd": true, "duration": 0},
    {"from": "C", "to": "B", "trigger": "Go", "afterEnd": true},
    {"from": "*", "to": "A", "trigger": "Stop"},
    {"from": "*", "to": "Dead", "trigger": "Die"}
  ]})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        content.Write("animation/clips/loop.json", kLoopClip);
        content.Write("animation/clips/short.json", kShortClip);
        content.Write("animation/test.controller.json", kController);
        content.Write("rigs/humanoid.json", RigText());
        scene.MakeCurrent();
        hookLog.clear();
        Log::Clear();
    }
    static std::string RigText() {
        std::ifstream in(THRONG_SOURCE_DIR "/content/rigs/humanoid.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    SceneObject* Character(const char* controller = "test") {
        SceneObject* o = scene.CreateObject("Character");
        o->AddComponent<EventRecorder>();
        o->AddComponent<HumanoidRig>();
        o->AddComponent<Animator>()->controller = controller;
        return o;
    }
    ContentFixture content;
    Scene scene;
};

// A script of steps: "set T", "reset T", "step S" (seconds, in 1/60 s frames),
// "state S" (expect the state), "latched T" / "clear T" (expect the trigger),
// "time S" (expect the seconds into the state's clip).
struct ScriptCase {
    const char* name;
    const char* script;
};

class AnimatorScriptTest : public AnimatorTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(AnimatorScriptTest, FollowsTransitions) {
    Animator& a = *Character()->GetComponent<Animator>();
    std::istringstream in(GetParam().script);
    std::string verb, arg;
    while (in >> verb >> arg) {
        SCOPED_TRACE(verb + " " + arg + " at " + std::to_string(scene.Time()));
        if (verb == "set") a.SetTrigger(arg);
        else if (verb == "reset") a.ResetTrigger(arg);
        else if (verb == "step") for (int f = 0, n = static_cast<int>(std::stod(arg) * 60 + 0.5); f < n; ++f) scene.Step(1.0 / 60);
        else if (verb == "state") EXPECT_EQ(a.CurrentState(), arg);
        else if (verb == "latched") EXPECT_TRUE(a.IsTriggerSet(arg));
        else if (verb == "clear") EXPECT_FALSE(a.IsTriggerSet(arg));
        else if (verb == "time") EXPECT_NEAR(a.StateTime(), std::stod(arg), 0.02);
        else FAIL() << "bad script verb " << verb;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Anim, AnimatorScriptTest,
    ::testing::Values(
        ScriptCase{"starts_in_default_state", "state A step 0.5 state A"},
        ScriptCase{"trigger_fires_and_is_consumed", "set Go step 0.05 state B clear Go"},
        ScriptCase{"reset_trigger_cancels", "set Go reset Go step 0.1 state A clear Go"},
        // B plays 0.5 s, then leaves by itself for C.
        ScriptCase{"exit_time_transition", "set Go step 0.05 state B step 0.3 state B step 0.3 state C"},
        // Go has no transition from B, so it stays set until C's clip has ended
        // (1 s at half speed is 2 s) and C -> B takes it.
        ScriptCase{"trigger_latches_until_a_transition_takes_it",
                   "set Go step 0.05 state B set Go step 0.6 state C latched Go step 1.5 state C latched Go "
                   "step 0.6 state B clear Go"},
        ScriptCase{"from_any_state", "set Go step 0.05 state B set Stop step 0.05 state A clear Stop"},
        // An any-state trigger for the playing state is used up without a
        // restart, so it cannot cut the next state short.
        ScriptCase{"any_state_trigger_for_playing_state_is_used_up",
                   "step 0.5 set Stop step 0.05 state A time 0.55 clear Stop set Go step 0.05 state B step 0.2 state B"},
        ScriptCase{"final_state_ignores_any_state", "set Die step 0.05 state Dead set Stop step 0.5 state Dead"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, LoopingEventFiresOncePerPass) {
    auto& recorder = *Character()->GetComponent<EventRecorder>();
    for (int f = 0; f < 150; ++f) scene.Step(1.0 / 60);  // 2.5 s
    ASSERT_EQ(recorder.calls.size(), 3u);
    const double expected[] = {0.3, 1.3, 2.3};
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(recorder.times[i], expected[i], 1.0 / 60 + 1e-6) << i;
}

TEST_F(AnimatorTest, LongFrameFiresEveryPassItCrosses) {
    SceneObject* o = Character();
    auto& recorder = *o->GetComponent<EventRecorder>();
    // The scene caps its frames, so the stall is fed to the animator directly.
    o->GetComponent<Animator>()->Advance(0.01f);
    o->GetComponent<Animator>()->Advance(2.5f);
    EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST_F(AnimatorTest, OneShotClipFiresStartAndEndEventsOnce) {
    SceneObject* o = Character();
    auto& recorder = *o->GetComponent<EventRecorder>();
    o->GetComponent<Animator>()->SetTrigger("Go");
    scene.Step(1.0 / 60);  // A -> B
    recorder.calls.clear();
    for (int f = 0; f < 30; ++f) scene.Step(1.0 / 60);  // B plays out and hands over to C
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Start", "Pong"}));
}

TEST_F(AnimatorTest, EventThatDisablesTheAnimatorStopsIt) {
    SceneObject* o = Character();
    auto& recorder = *o->GetComponent<EventRecorder>();
    recorder.disableAnimatorOnPing = true;
    scene.RunFor(2.0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    double stopped = o->GetComponent<Animator>()->StateTime();
    EXPECT_NEAR(stopped, 0.3, 0.05);
    EXPECT_EQ(scene.GetSystem<AnimatorSystem>().Count(), 0u);
}

TEST_F(AnimatorTest, StateBehavioursHearEnterAndExit) {
    SceneObject* o = Character();
    Animator& a = *o->GetComponent<Animator>();
    EXPECT_TRUE(hookLog.empty());  // the first step enters the default state
    scene.Step(1.0 / 60);
    a.SetTrigger("Go");
    scene.Step(1.0 / 60);
    for (int f = 0; f < 40; ++f) scene.Step(1.0 / 60);  // B ends, C has no behaviour
    EXPECT_EQ(hookLog, (std::vector<std::string>{"enter a in A linked", "exit a in A", "enter b in B", "exit b in B"}));
}

TEST_F(AnimatorTest, EachAnimatorHasItsOwnBehaviours) {
    Character();
    Character();
    scene.Step(1.0 / 60);
    EXPECT_EQ(hookLog.size(), 2u);
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsStillButKeepsTriggers) {
    Animator& a = *Character()->GetComponent<Animator>();
    a.SetEnabled(false);
    a.SetTrigger("Go");
    scene.RunFor(0.5);
    EXPECT_EQ(a.CurrentState(), "A");
    EXPECT_EQ(a.StateTime(), 0);
    a.SetEnabled(true);
    scene.Step(1.0 / 60);
    EXPECT_EQ(a.CurrentState(), "B");
}

TEST_F(AnimatorTest, MissingControllerLogsOnceAndStaysInert) {
    SceneObject* first = Character("nowhere");
    SceneObject* second = Character("nowhere");
    Animator& a = *first->GetComponent<Animator>();
    a.SetTrigger("Go");
    a.SetFloat("Speed", 2);
    EXPECT_EQ(a.GetFloat("Speed"), 0);
    scene.RunFor(0.5);
    EXPECT_FALSE(a.HasController());
    EXPECT_EQ(a.CurrentState(), "");
    EXPECT_FALSE(second->GetComponent<Animator>()->IsInState("A"));
    ASSERT_EQ(Log::Lines().size(), 1u) << Log::Lines()[1];
    EXPECT_NE(Log::Lines()[0].find("animation/nowhere.controller.json"), std::string::npos) << Log::Lines()[0];
}

TEST_F(AnimatorTest, FloatsStartAtTheirDefaultsAndScaleSpeed) {
    Animator& a = *Character()->GetComponent<Animator>();
    EXPECT_EQ(a.GetFloat("Speed"), 0.5f);
    a.SetTrigger("Go");
    scene.Step(1.0 / 60);
    scene.RunFor(0.55);  // B ends -> C
    ASSERT_EQ(a.CurrentState(), "C");
    a.SetFloat("Speed", 2);
    double before = a.StateTime();
    scene.RunFor(0.25);
    EXPECT_NEAR(a.StateTime() - before, 0.5, 0.04);
}

TEST_F(AnimatorTest, PosesBonesAndCrossFades) {
    SceneObject* o = Character();
    Animator& a = *o->GetComponent<Animator>();
    SceneObject* arm = o->GetComponent<HumanoidRig>()->Bone(HumanBone::LeftUpperArm);
    scene.RunFor(0.5);
    EXPECT_NEAR(arm->transform.LocalEuler().x, 300, 2);  // -60 degrees at the middle of the loop
    a.SetTrigger("Go");  // to B, which holds the arm at +40 over a 0.2 s fade
    scene.Step(1.0 / 60);
    scene.RunFor(0.1);
    float halfway = arm->transform.LocalEuler().x;
    EXPECT_TRUE(halfway > 300 || halfway < 40) << halfway;
    EXPECT_FALSE(std::abs(halfway - 40) < 2) << halfway;
    scene.RunFor(0.15);
    EXPECT_NEAR(arm->transform.LocalEuler().x, 40, 1);
}

// Bones a clip holds still are written when a state begins, not every frame;
// a change with no fade, and bones moved while the animator was off, must
// still end up in the clip's pose.
TEST_F(AnimatorTest, HeldBonesTakeTheNewStatesPoseAndComeBackAfterBeingOff) {
    content.Write("animation/clips/hold_a.json", R"({"length": 1, "bones": {
        "RightUpperArm": [{"time": 0, "euler": [20, 0, 0]}],
        "LeftUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [-60, 0, 0]}]}})");
    content.Write("animation/clips/hold_b.json", R"({"length": 1, "bones": {
        "RightUpperArm": [{"time": 0, "euler": [-30, 0, 0]}],
        "LeftUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [60, 0, 0]}]}})");
    content.Write("animation/hold.controller.json", R"({"triggers": ["Go"], "defaultState": "A",
        "states": [{"name": "A", "clip": "hold_a"}, {"name": "B", "clip": "hold_b"}],
        "transitions": [{"from": "A", "to": "B", "trigger": "Go", "duration": 0}]})");
    SceneObject* o = Character("hold");
    Animator& a = *o->GetComponent<Animator>();
    auto* rig = o->GetComponent<HumanoidRig>();
    Transform& right = rig->Bone(HumanBone::RightUpperArm)->transform;
    Transform& head = rig->Bone(HumanBone::Head)->transform;
    auto pitch = [](Transform& t) { return std::remainder(t.LocalEuler().x, 360.0f); };
    scene.RunFor(0.3);
    EXPECT_NEAR(pitch(right), 20, 0.01);
    a.SetTrigger("Go");
    scene.Step(1.0 / 60);
    ASSERT_EQ(a.CurrentState(), "B");
    EXPECT_NEAR(pitch(right), -30, 0.01);

    a.SetEnabled(false);
    right.SetLocalEuler({70, 0, 0});
    head.SetLocalEuler({0, 45, 0});
    a.SetEnabled(true);
    scene.Step(1.0 / 60);
    EXPECT_NEAR(pitch(right), -30, 0.01);
    EXPECT_LT(glm::degrees(2 * std::acos(std::min(1.0f, std::abs(head.LocalRotation().w)))), 0.01f);
}

// The animator keeps its bones' transforms between frames; a bone destroyed,
// or moved out of the character and destroyed later, must be let go of
// before its memory is reused (the sanitizer build sees a stale one), while
// the other bones go on animating.
struct LostBoneCase {
    const char* name;
    bool moveOutFirst;  // taken out of the character a frame before it is destroyed
    bool elsewhere;     // an object outside the character is destroyed instead
};

class AnimatorLostBone : public AnimatorTest, public ::testing::WithParamInterface<LostBoneCase> {};

TEST_P(AnimatorLostBone, OtherBonesGoOnAnimating) {
    const LostBoneCase& c = GetParam();
    content.Write("animation/clips/both.json", R"({"length": 1, "bones": {
        "RightUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [-60, 0, 0]}],
        "LeftUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [60, 0, 0]}]}})");
    content.Write("animation/both.controller.json", R"({"defaultState": "A", "states": [{"name": "A", "clip": "both"}]})");
    SceneObject* o = Character("both");
    auto* rig = o->GetComponent<HumanoidRig>();
    SceneObject* left = rig->Bone(HumanBone::LeftUpperArm);
    Transform& right = rig->Bone(HumanBone::RightUpperArm)->transform;
    SceneObject* bystander = scene.CreateObject("Bystander");
    scene.RunFor(0.2);
    if (c.moveOutFirst) {
        left->SetParent(nullptr, true);
        scene.Step(1.0 / 60);
    }
    scene.Destroy(c.elsewhere ? *bystander : *left);
    scene.Step(1.0 / 60);
    for (int i = 0; i < 3; ++i) scene.Step(1.0 / 60);  // freed objects' memory is reused meanwhile
    for (int i = 0; i < 8; ++i) scene.CreateObject("Filler")->AddComponent<HumanoidRig>();
    scene.RunFor(0.3);
    EXPECT_NEAR(std::remainder(right.LocalEuler().x, 360.0f), -60 * (0.2f + 0.3f + 5 / 60.0f + (c.moveOutFirst ? 1 / 60.0f : 0)), 2);
    EXPECT_EQ(rig->Bone(HumanBone::LeftUpperArm) == nullptr, !c.elsewhere);
}

INSTANTIATE_TEST_SUITE_P(Anim, AnimatorLostBone,
                         ::testing::Values(LostBoneCase{"bone_destroyed", false, false},
                                           LostBoneCase{"bone_moved_out_then_destroyed", true, false},
                                           LostBoneCase{"object_elsewhere_destroyed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, CopyAnimatesItsOwnBones) {
    SceneObject* original = Character();
    scene.RunFor(0.2);
    SceneObject* copy = scene.Copy(*original);
    Animator& a = *copy->GetComponent<Animator>();
    EXPECT_EQ(a.controller, "test");
    scene.RunFor(0.5);
    SceneObject* copyArm = copy->GetComponent<HumanoidRig>()->Bone(HumanBone::LeftUpperArm);
    SceneObject* arm = original->GetComponent<HumanoidRig>()->Bone(HumanBone::LeftUpperArm);
    EXPECT_NE(copyArm, arm);
    // The copy starts its own clip at 0, 0.2 s behind the original.
    EXPECT_GT(std::abs(copyArm->transform.LocalEuler().x - arm->transform.LocalEuler().x), 5);
}

TEST_F(AnimatorTest, AnimatorWithoutRigStillRunsItsStateMachine) {
    SceneObject* o = scene.CreateObject("Trap");
    auto& recorder = *o->AddComponent<EventRecorder>();
    o->AddComponent<Animator>()->controller = "test";
    scene.RunFor(0.5);
    EXPECT_EQ(recorder.calls.size(), 1u);
}

// Out of the last view drawn an animator leaves its bones alone; whenever
// they get the pose (the character comes into view, the renderer asks, the
// animator stops) it must be exactly the pose of a twin that was in view
// all along, cross-fades included.
struct UnseenCase {
    const char* name;
    double before;          // seconds played before the trigger
    bool trigger;           // "Go": a 0.2 s cross-fade to B
    double after;           // seconds played after it
    const char* settledBy;  // "view", "settle" or "disable"
};

class AnimatorUnseen : public AnimatorTest, public ::testing::WithParamInterface<UnseenCase> {};

TEST_P(AnimatorUnseen, BonesGetTheSamePoseAsATwinInView) {
    const UnseenCase& c = GetParam();
    ViewVolume view;
    view.planes.fill(Vec4(1, 0, 0, 0));  // everything with x >= 0 is in view
    scene.GetSystem<AnimatorSystem>().SetDrawnView(view);
    SceneObject* seen = Character();
    SceneObject* unseen = Character();
    unseen->transform.SetPosition({-100, 0, 0});
    Animator& a = *unseen->GetComponent<Animator>();
    auto bones = [](SceneObject* o) {
        std::vector<float> values;
        auto* rig = o->GetComponent<HumanoidRig>();
        for (int b = 0; b < kHumanBoneCount; ++b) {
            const Transform& t = rig->Bone(static_cast<HumanBone>(b))->transform;
            Quat q = t.LocalRotation();
            values.insert(values.end(), {q.w, q.x, q.y, q.z});
        }
        Vec3 hips = rig->Bone(HumanBone::Hips)->transform.LocalPosition();
        values.insert(values.end(), {hips.x, hips.y, hips.z});
        return values;
    };
    const std::vector<float> rest = bones(unseen);

    scene.RunFor(c.before);
    if (c.trigger) {
        seen->GetComponent<Animator>()->SetTrigger("Go");
        a.SetTrigger("Go");
    }
    scene.RunFor(c.after);
    ASSERT_EQ(a.CurrentState(), seen->GetComponent<Animator>()->CurrentState());
    EXPECT_TRUE(a.PoseOwed());
    EXPECT_EQ(bones(unseen), rest) << "bones out of view were written";
    EXPECT_NE(bones(seen), rest);

    if (std::string(c.settledBy) == "view") {
        unseen->transform.SetPosition({0, 0, 0});
        seen->transform.SetPosition({0, 0, 0});
        scene.Step(1.0 / 60);
    } else if (std::string(c.settledBy) == "settle") {
        a.SettlePose();
    } else {
        a.SetEnabled(false);
        seen->GetComponent<Animator>()->SetEnabled(false);
    }
    EXPECT_FALSE(a.PoseOwed());
    EXPECT_EQ(bones(unseen), bones(seen));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorUnseen,
                         ::testing::Values(UnseenCase{"Steady", 0.5, false, 0, "settle"},
                                           UnseenCase{"ComesIntoView", 0.4, false, 0.2, "view"},
                                           UnseenCase{"MidFadeComesIntoView", 0.4, true, 0.1, "view"},
                                           UnseenCase{"MidFadeSettled", 0.4, true, 0.1, "settle"},
                                           UnseenCase{"FadeBegunOutOfViewThenStopped", 0.3, true, 0.05, "disable"},
                                           UnseenCase{"AfterTheFade", 0.3, true, 0.5, "settle"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Out of view with nothing due, an animator's clock runs in the system and
// the animator is left alone; whatever happens to it then (a speed change, a
// trigger, its clip's end) must come out as for a twin in view, to the step.
struct CoastCase {
    const char* name;
    const char* script;  // "run S", "speed V", "go", "view" (both step into view), "check"
};

class AnimatorCoast : public AnimatorTest, public ::testing::WithParamInterface<CoastCase> {};

TEST_P(AnimatorCoast, KeepsStepWithATwinInView) {
    // No events: they would need every step.
    content.Write("animation/clips/stride.json", R"({"length": 0.8, "bones": {
        "LeftUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 0.4, "euler": [-50, 0, 0]}, {"time": 0.8, "euler": [0, 0, 0]}]},
        "hipsOffset": [{"time": 0, "offset": [0, 0, 0]}, {"time": 0.4, "offset": [0, 0.1, 0]}, {"time": 0.8, "offset": [0, 0, 0]}]})");
    content.Write("animation/clips/wave.json", R"({"length": 0.5, "bones": {
        "RightUpperArm": [{"time": 0, "euler": [0, 0, 0]}, {"time": 0.5, "euler": [0, 0, 70]}]}})");
    content.Write("animation/quiet.controller.json", R"({"triggers": ["Go"], "floats": {"Speed": 1},
        "defaultState": "Run",
        "states": [{"name": "Run", "clip": "stride", "speedParameter": "Speed"},
                   {"name": "Wave", "clip": "wave", "loop": false}],
        "transitions": [{"from": "Run", "to": "Wave", "trigger": "Go", "duration": 0.1},
                        {"from": "Wave", "to": "Run", "afterEnd": true, "duration": 0.1}]})");
    ViewVolume view;
    view.planes.fill(Vec4(1, 0, 0, 0));  // everything with x >= 0 is in view
    scene.GetSystem<AnimatorSystem>().SetDrawnView(view);
    SceneObject* seen = Character("quiet");
    SceneObject* unseen = Character("quiet");
    unseen->transform.SetPosition({-100, 0, 0});
    Animator& s = *seen->GetComponent<Animator>();
    Animator& u = *unseen->GetComponent<Animator>();
    auto bones = [](SceneObject* o) {
        std::vector<float> values;
        auto* rig = o->GetComponent<HumanoidRig>();
        for (int b = 0; b < kHumanBoneCount; ++b) {
            Quat q = rig->Bone(static_cast<HumanBone>(b))->transform.LocalRotation();
            values.insert(values.end(), {q.w, q.x, q.y, q.z});
        }
        Vec3 hips = rig->Bone(HumanBone::Hips)->transform.LocalPosition();
        values.insert(values.end(), {hips.x, hips.y, hips.z});
        return values;
    };

    std::istringstream script(GetParam().script);
    for (std::string word; script >> word;) {
        if (word == "run") {
            double seconds = 0;
            script >> seconds;
            for (int f = 0; f < static_cast<int>(std::lround(seconds * 60)); ++f) {
                scene.Step(1.0 / 60);
                ASSERT_EQ(u.CurrentState(), s.CurrentState()) << "at " << scene.Time();
                ASSERT_EQ(u.StateTime(), s.StateTime()) << "at " << scene.Time();
            }
        } else if (word == "speed") {
            float speed = 0;
            script >> speed;
            s.SetFloat("Speed", speed);
            u.SetFloat("Speed", speed);
        } else if (word == "go") {
            s.SetTrigger("Go");
            u.SetTrigger("Go");
        } else if (word == "view") {
            // A coasting root is looked at once in kCoastLookEvery frames
            // (a renderer drawing it settles its pose before that).
            unseen->transform.SetPosition({0, 0, 5});
            seen->transform.SetPosition({0, 0, 5});
            for (uint32_t f = 0; f < AnimatorSystem::kCoastLookEvery && (f == 0 || u.PoseOwed()); ++f) {
                scene.Step(1.0 / 60);
                ASSERT_EQ(u.StateTime(), s.StateTime()) << "at " << scene.Time();
            }
            EXPECT_FALSE(u.PoseOwed());
            EXPECT_EQ(bones(unseen), bones(seen));
        } else if (word == "check") {
            EXPECT_TRUE(u.PoseOwed());
            u.SettlePose();
            EXPECT_EQ(bones(unseen), bones(seen));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorCoast,
                         ::testing::Values(CoastCase{"Steady", "run 2 check run 0.5 view"},
                                           CoastCase{"SpeedChangedUnseen", "run 0.6 speed 2.5 run 0.7 speed 0 run 0.2 view"},
                                           CoastCase{"TriggerAndClipEndUnseen", "run 1 go run 0.3 check run 0.5 view"},
                                           CoastCase{"IntoViewMidFade", "run 0.5 go run 0.05 view run 0.3"},
                                           CoastCase{"SettledMidFadeUnseen", "run 0.5 go run 0.05 check run 0.3 view"},
                                           CoastCase{"FadeEndsUnseen", "run 0.5 go run 0.2 check run 0.1 view"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A behaviour class that does not act each frame is not called each frame;
// one registered without saying so is called.
TEST_F(AnimatorTest, BehavioursSayWhetherTheyActEachFrame) {
    struct Quiet : StateMachineBehaviour {};
    struct Busy : StateMachineBehaviour {
        void OnStateUpdate(Animator&) override {}
    };
    StateBehaviours::Add<Quiet>("QuietProbe");
    StateBehaviours::Add<Busy>("BusyProbe");
    StateBehaviours::AddFactory("PlainProbe", [] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<Quiet>()); });
    EXPECT_FALSE(StateBehaviours::Updates("QuietProbe"));
    EXPECT_TRUE(StateBehaviours::Updates("BusyProbe"));
    EXPECT_TRUE(StateBehaviours::Updates("PlainProbe"));
}

}  // namespace
