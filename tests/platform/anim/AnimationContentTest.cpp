// Faults in controllers and clips, and the shipped animation content.
#include <gtest/gtest.h>

#include <cmath>

#include "ContentFixture.h"
#include "platform/anim/AnimModule.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/StateBehaviours.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

// Runs animation content through two kinds of check. Small JSON texts are written to a content
// fixture and either passed to the "animation" validator, whose first fault is compared with the
// expected one, or loaded as a clip and sampled. The shipped controllers are validated from the
// source tree and then played on a humanoid rig in a scene, where states, operation counts and
// bone rotations are read back. Tests that validate or play a controller call the shared
// registration helper first, because controllers refer to behaviours by name. Those registrations
// and the content root are set through static calls, so each test sets what it needs.
class NamedBehaviour : public StateMachineBehaviour {
public:
    // Two kinds of field are covered: an array of strings, and an object reference that the JSON
    // gives as a string such as "Hips". A plain string for "names" must be reported as a wrong
    // type.
    std::vector<std::string> names;
    Ref<SceneObject> link;
    void Fields(FieldVisitor& v) override {
        v("names", names);
        v("link", link);
    }
};

// Stands in for the game's behaviour of that name, which the game registers.
class TriggerCleanerStandIn : public StateMachineBehaviour {
public:
    Ref<SceneObject> _AnimationSystem;
    // A field in the JSON that is not visited here counts as an unknown field, so this name has to
    // match the one controllers use.
    void Fields(FieldVisitor& v) override { v("_AnimationSystem", _AnimationSystem); }
};

// Runs at the start of many tests in the same process, so repeated calls have to be harmless.
// "Named" is added again each time.
void Register() {
    RegisterAnimComponents();
    StateBehaviours::Add<NamedBehaviour>("Named");
    // Added only when the name is free, so a behaviour already registered under it stays in place.
    if (!StateBehaviours::Has("TriggerCleaner")) StateBehaviours::Add<TriggerCleanerStandIn>("TriggerCleaner");
}

// A character on the default rig playing a shipped controller, `trigger` set.
SceneObject* Playing(Scene& scene, const char* name, const char* controller, const char* trigger) {
    SceneObject* o = scene.CreateObject(name);
    o->AddComponent<HumanoidRig>();
    Animator* a = o->AddComponent<Animator>();
    // A short name: "leader" stands for animation/leader.controller.json. It is assigned before
    // the trigger is set because trigger names are declared by the controller.
    a->controller = controller;
    // Set before the scene has stepped. A trigger stays latched until a transition takes it, so it
    // is still there when the animator first runs.
    a->SetTrigger(trigger);
    return o;
}

// Written for every fault case, so that a state's "clip": "good" resolves and the only fault left
// is the one the case is about.
const char* kGoodClip = R"({"length": 1, "bones": {"Head": [{"time": 0, "euler": [0, 0, 0]}]}})";

struct FaultCase {
    const char* name;
    const char* file;  // the file checked: a controller or a clip
    const char* json;
    // Slash-separated place in the JSON with indices from 0: the second state's name is
    // "/states/1/name". It is empty when the fault concerns the whole text, as with malformed
    // JSON.
    const char* path;
    const char* message;  // a part of the expected message; "" with path "" means clean
};

class AnimationFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AnimationFaultTest, ReportsFileJsonPathAndExpectation) {
    Register();
    ContentFixture content;
    content.Write("animation/clips/good.json", kGoodClip);
    content.Write(GetParam().file, GetParam().json);
    std::vector<ContentFault> faults;
    (*Assets::FindValidator("animation"))(GetParam().file, faults);
    // Both strings must be empty for a clean case. Malformed JSON also has an empty path, but its
    // message keeps it out of this branch.
    if (!*GetParam().path && !*GetParam().message) {
        // Prints every unexpected fault, where a bare check for emptiness would only say that
        // there were some.
        for (auto& f : faults) ADD_FAILURE() << f.Line();
        return;
    }
    // Must be the fatal form, since the lines below read faults[0].
    ASSERT_FALSE(faults.empty());
    // Only the first fault is compared; later ones are ignored. A new case should therefore hold
    // one mistake, or have the intended one reported first.
    EXPECT_EQ(faults[0].file, GetParam().file);
    EXPECT_EQ(faults[0].path, GetParam().path) << faults[0].Line();
    EXPECT_NE(faults[0].message.find(GetParam().message), std::string::npos) << faults[0].Line();
}

constexpr const char* kCtl = "animation/t.controller.json";
constexpr const char* kClip = "animation/clips/c.json";

// The limits show in the cases: a key at 0.5 in a clip 0.5 s long is accepted, while one at 1.5 in
// a 1 s clip is not. Where two entries clash, the later one is blamed: times 0.5 then 0.2 give
// "/bones/Head/1/time". Case names become test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Anim, AnimationFaultTest,
    ::testing::Values(
        FaultCase{"clean_controller", kCtl, R"({"triggers": ["Go"], "floats": {"f": 1}, "defaultState": "A",
            "states": [{"name": "A", "clip": "good", "behaviours": ["Named",
                {"type": "Named", "fields": {"names": ["x"], "link": "Hips"}}]}, {"name": "B", "clip": "good"}],
            "transitions": [{"from": "*", "to": "B", "trigger": "Go"}, {"from": "B", "to": "A", "afterEnd": true}]})",
                  "", ""},
        FaultCase{"missing_clip", kCtl, R"({"defaultState": "A", "states": [{"name": "A", "clip": "absent"}]})",
                  "/states/0/clip", "clip 'absent'"},
        FaultCase{"unknown_default_state", kCtl, R"({"defaultState": "Z", "states": [{"name": "A", "clip": "good"}]})",
                  "/defaultState", "unknown state 'Z'"},
        FaultCase{"no_states", kCtl, R"({"defaultState": "A", "states": []})", "/states", "at least one"},
        FaultCase{"speed_not_number", kCtl,
                  R"({"defaultState": "A", "states": [{"name": "A", "clip": "good", "speed": "fast"}]})",
                  "/states/0/speed", "a number"},
        FaultCase{"negative_speed", kCtl,
                  R"({"defaultState": "A", "states": [{"name": "A", "clip": "good", "speed": -1}]})",
                  "/states/0/speed", "from 0"},
        FaultCase{"unknown_trigger", kCtl, R"({"defaultState": "A", "states": [{"name": "A", "clip": "good"}],
            "transitions": [{"from": "*", "to": "A", "trigger": "Jump"}]})",
                  "/transitions/0/trigger", "unknown trigger 'Jump'"},
        FaultCase{"unknown_target_state", kCtl, R"({"triggers": ["Go"], "defaultState": "A",
            "states": [{"name": "A", "clip": "good"}], "transitions": [{"from": "A", "to": "Q", "trigger": "Go"}]})",
                  "/transitions/0/to", "unknown state 'Q'"},
        FaultCase{"transition_without_condition", kCtl, R"({"defaultState": "A",
            "states": [{"name": "A", "clip": "good"}], "transitions": [{"from": "A", "to": "A"}]})",
                  "/transitions/0", "a trigger or"},
        FaultCase{"unknown_behaviour", kCtl, R"({"defaultState": "A",
            "states": [{"name": "A", "clip": "good", "behaviours": ["Nope"]}]})",
                  "/states/0/behaviours/0", "unknown state behaviour 'Nope'"},
        FaultCase{"unknown_behaviour_field", kCtl, R"({"defaultState": "A",
            "states": [{"name": "A", "clip": "good", "behaviours": [{"type": "Named", "fields": {"colour": 1}}]}]})",
                  "/states/0/behaviours/0/fields/colour", "unknown field"},
        FaultCase{"behaviour_field_wrong_type", kCtl, R"({"defaultState": "A",
            "states": [{"name": "A", "clip": "good", "behaviours": [{"type": "Named", "fields": {"names": "x"}}]}]})",
                  "/states/0/behaviours/0/fields/names", "array of strings"},
        FaultCase{"duplicate_state", kCtl, R"({"defaultState": "A",
            "states": [{"name": "A", "clip": "good"}, {"name": "A", "clip": "good"}]})",
                  "/states/1/name", "twice"},
        FaultCase{"clean_clip", kClip, R"({"length": 0.5, "bones": {"Hips": [{"time": 0, "euler": [0, 0, 0]},
            {"time": 0.5, "euler": [10, 0, 0]}]}, "hipsOffset": [{"time": 0, "offset": [0, 0.1, 0]}],
            "events": [{"time": 0.25, "operation": "HitGate"}]})", "", ""},
        FaultCase{"clip_unknown_bone", kClip, R"({"length": 1, "bones": {"Tail": [{"time": 0, "euler": [0, 0, 0]}]}})",
                  "/bones/Tail", "unknown bone 'Tail'"},
        FaultCase{"clip_zero_length", kClip, R"({"length": 0, "bones": {}})", "/length", "a number from"},
        FaultCase{"clip_keys_out_of_order", kClip, R"({"length": 1, "bones": {"Head": [
            {"time": 0.5, "euler": [0, 0, 0]}, {"time": 0.2, "euler": [0, 0, 0]}]}})",
                  "/bones/Head/1/time", "increasing"},
        FaultCase{"clip_key_past_end", kClip, R"({"length": 1, "bones": {"Head": [{"time": 1.5, "euler": [0, 0, 0]}]}})",
                  "/bones/Head/0/time", "from 0"},
        FaultCase{"clip_bad_euler", kClip, R"({"length": 1, "bones": {"Head": [{"time": 0, "euler": [0, "a", 0]}]}})",
                  "/bones/Head/0/euler", "3 numbers"},
        FaultCase{"clip_empty_track", kClip, R"({"length": 1, "bones": {"Head": []}})", "/bones/Head", "non-empty"},
        FaultCase{"clip_event_past_end", kClip, R"({"length": 1, "bones": {},
            "events": [{"time": 2, "operation": "HitGate"}]})", "/events/0/time", "from 0"},
        FaultCase{"clip_event_without_operation", kClip, R"({"length": 1, "bones": {}, "events": [{"time": 0.5}]})",
                  "/events/0/operation", "missing"},
        FaultCase{"not_json", kClip, "{", "", "malformed JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sampling a track against the spherical blend of its authored keys.
struct SamplingCase {
    const char* name;
    const char* keys;  // a LeftUpperArm track over a clip 1 s long
};

class ClipSamplingTest : public ::testing::TestWithParam<SamplingCase> {};

// The turn, in degrees, between two rotations (in double precision: an
// inverse cosine of floats cannot tell apart turns under 0.04 degrees).
double DegreesApart(Quat a, Quat b) {
    // The conjugate of a times b is the rotation that leads from a to b. Both are normalised first
    // because a sampled rotation may be slightly off unit length.
    glm::dquat r = glm::conjugate(glm::normalize(glm::dquat(a))) * glm::normalize(glm::dquat(b));
    // A rotation by angle A has a vector part of length sin(A/2) and w of cos(A/2), hence the
    // doubling. The absolute value makes a quaternion and its negative count as the same rotation:
    // a 10 degree turn stored negated still gives 10, not 350.
    return glm::degrees(2 * std::atan2(glm::length(glm::dvec3(r.x, r.y, r.z)), std::abs(r.w)));
}

TEST_P(ClipSamplingTest, FollowsTheSphericalBlendOfItsKeys) {
    ContentFixture content;
    content.Write("animation/clips/s.json",
                  std::string(R"({"length": 1, "bones": {"LeftUpperArm": )") + GetParam().keys + "}}");
    std::vector<ContentFault> faults;
    auto clip = AnimationClip::Load("animation/clips/s.json", faults);
    // Fatal, since the clip is dereferenced next. The first fault is printed if there is one.
    ASSERT_TRUE(clip) << (faults.empty() ? "" : faults[0].Line());
    const int arm = static_cast<int>(HumanBone::LeftUpperArm);
    const auto& track = clip->bones[arm];
    // The reference answer, found by a plain search from the first key on each call. With keys at
    // 0, 0.3, 0.35 and 1, t = 0.32 moves i to 1 and blends by 0.02 / 0.05 = 0.4. The search stops
    // at the last span, so the next key can always be read when there are two or more.
    auto exact = [&](float t) {
        size_t i = 0;
        while (i + 2 < track.times.size() && track.times[i + 1] < t) ++i;
        // A single key holds for the whole clip, and times up to the first key take that key's
        // rotation.
        if (track.times.size() == 1 || t <= track.times[i]) return track.rotations[i];
        // Past the last key the blend is held at 1: with keys at 0.2 and 0.7, t = 0.9 would give
        // 1.4. Key times have to increase, so the divisor is not zero.
        float blend = std::min(1.0f, (t - track.times[i]) / (track.times[i + 1] - track.times[i]));
        // glm::slerp negates one end when the two quaternions point apart, so the reference also
        // goes the short way round.
        return glm::slerp(track.rotations[i], track.rotations[i + 1], blend);
    };
    // Forwards in frame steps, then round the loop again from early on: the
    // span remembered from the last sample must not change the answer.
    std::vector<float> times;
    for (int f = 0; f <= 60; ++f) times.push_back(f / 60.0f);
    for (float t : {0.05f, 0.5f, 0.2f, 1.0f, 0.0f}) times.push_back(t);
    // Carried from one sample to the next on purpose; resetting it inside the loop would leave the
    // remembered span untested.
    size_t keySpan = 0;
    for (float t : times) {
        SCOPED_TRACE(t);
        Quat sampled = clip->SampleRotation(arm, t, keySpan);
        // Exact equality: sampling with a remembered span and without one must give the same bits,
        // not just a close rotation.
        EXPECT_EQ(sampled, clip->SampleRotation(arm, t));
        EXPECT_LT(DegreesApart(sampled, exact(t)), 0.01);
        // The length is only held to within 0.005 of 1, so callers should not count on an exactly
        // unit quaternion.
        EXPECT_NEAR(glm::length(sampled), 1.0f, 0.005f);
    }
}

// The sets differ in how hard they are to blend: a held key, a 4 degree turn, a span of 0.05 s
// that only about three frames fall in, a turn where both ways round are almost equally long, and
// keys that leave both ends of the clip uncovered.
INSTANTIATE_TEST_SUITE_P(
    Anim, ClipSamplingTest,
    ::testing::Values(
        SamplingCase{"one_key", R"([{"time": 0.3, "euler": [25, 0, 0]}])"},
        SamplingCase{"small_turn", R"([{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [4, 0, 0]}])"},
        SamplingCase{"wide_swings", R"([{"time": 0, "euler": [40, 0, -8]}, {"time": 0.3, "euler": [-45, 0, -8]},
            {"time": 0.35, "euler": [-45, 10, -8]}, {"time": 1, "euler": [40, 0, -8]}])"},
        SamplingCase{"nearly_half_a_turn", R"([{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [0, 170, 30]}])"},
        // The quaternions of these keys point away from each other: the
        // short way round is 10 degrees, not 350.
        SamplingCase{"short_way_round", R"([{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [0, 350, 0]}])"},
        SamplingCase{"keys_inside_the_clip", R"([{"time": 0.2, "euler": [0, 0, 0]}, {"time": 0.7, "euler": [90, 0, 0]}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnimationContentTest, ShippedControllersAndClipsAreClean) {
    // Needed before validating, because a behaviour name that is not registered is itself a fault.
    Register();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    const char* files[] = {"animation/leader.controller.json", "animation/enemy.controller.json",
                           "animation/soldier.controller.json", "animation/lizard.controller.json"};
    for (const char* file : files) {
        std::vector<ContentFault> faults;
        (*Assets::FindValidator("animation"))(file, faults);
        // Non-fatal, so one run lists the faults of all four controllers.
        for (auto& f : faults) ADD_FAILURE() << f.Line();
    }
}

// The controllers answer the trigger names the game sets on them.
struct ControllerCase {
    const char* controller;
    const char* trigger;
    // Need not match the trigger: "Attack" leads the soldier to "Shoot", and two lizard triggers
    // both lead to "Snap".
    const char* state;
};

class ShippedControllerTest : public ::testing::TestWithParam<ControllerCase> {};

TEST_P(ShippedControllerTest, TriggerLeadsToState) {
    Register();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    Scene scene;
    SceneObject* o = scene.CreateObject("Character");
    o->AddComponent<HumanoidRig>();
    Animator& a = *o->AddComponent<Animator>();
    a.controller = GetParam().controller;
    // Lets the animator enter its default state first, so the trigger is tried from there.
    scene.Step();
    a.SetTrigger(GetParam().trigger);
    // One step is enough even if the transition fades, since the current state is the target as
    // soon as the transition begins.
    scene.Step();
    EXPECT_EQ(a.CurrentState(), GetParam().state);
}

// Test names join controller and trigger, so each pair may appear only once.
INSTANTIATE_TEST_SUITE_P(
    Anim, ShippedControllerTest,
    ::testing::Values(ControllerCase{"leader", "Run", "Run"}, ControllerCase{"leader", "Hit", "Hit"},
                      ControllerCase{"leader", "Dead", "Dead"}, ControllerCase{"leader", "Jump", "Jump"},
                      ControllerCase{"leader", "Slide", "Slide"}, ControllerCase{"leader", "Dodge", "Dodge"},
                      ControllerCase{"leader", "Block", "Block"}, ControllerCase{"leader", "Fly", "Fly"},
                      ControllerCase{"leader", "Attack", "Attack"}, ControllerCase{"enemy", "Run", "Run"},
                      ControllerCase{"enemy", "Attack", "Attack"}, ControllerCase{"enemy", "Dead", "Dead"},
                      ControllerCase{"soldier", "Attack", "Shoot"}, ControllerCase{"lizard", "Attack", "Snap"},
                      ControllerCase{"lizard", "Active", "Snap"}),
    [](const auto& info) { return std::string(info.param.controller) + "_" + info.param.trigger; });

// Sits on the same object as the animator and counts the operations its clip events call. Having
// both counters on one type also shows when a character calls the wrong one.
class Puncher : public Component {
    THRONG_COMPONENT(Puncher)
public:
    int blows = 0;
    int shots = 0;
};

TEST(AnimationContentTest, PunchBlowsAndShotsCallTheirOperations) {
    Register();
    // The name must equal the "operation" text of the clip event, which is how the event finds
    // this handler.
    Operations::Add<Puncher>("HitGate", [](Puncher& p, const OperationArgument&) { ++p.blows; });
    Operations::Add<Puncher>("SendBullet", [](Puncher& p, const OperationArgument&) { ++p.shots; });
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    Scene scene;
    auto character = [&](const char* controller, const char* trigger) {
        // The component is added before the scene runs, so even an event in the first frame is
        // counted.
        return Playing(scene, controller, controller, trigger)->AddComponent<Puncher>();
    };
    Puncher* leader = character("leader", "Hit");
    Puncher* soldier = character("soldier", "Attack");
    scene.RunFor(2.0);
    // The punch cycle repeats every 0.5 s; the 0.5 s shot plays 1.6 times
    // as fast, so a shot every 0.3125 s from 0.0625 s on.
    EXPECT_EQ(leader->blows, 4);
    EXPECT_EQ(leader->shots, 0);
    // Shots fall at 0.0625 + 0.3125 k. The seventh (k = 6) is at 1.9375 s and the next would be at
    // 2.25 s, after the run has ended.
    EXPECT_EQ(soldier->shots, 7);
}

TEST(AnimationContentTest, RunSwingsArmsAndLegsInOpposition) {
    Register();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    Scene scene;
    auto* rig = Playing(scene, "Leader", "leader", "Run")->GetComponent<HumanoidRig>();
    // Forward swing of a limb: how far its tip moves along +z.
    auto swing = [&](HumanBone bone) { return rig->Bone(bone)->transform.Rotation() * Vec3(0, -1, 0); };
    // The times are absolute, so each pass runs only the remainder: 0.5 s first, then 0.15 s more.
    // Two moments make a lucky match at a single pose less likely to pass.
    for (double t : {0.5, 0.65}) {
        scene.RunFor(t - scene.Time());
        SCOPED_TRACE(t);
        float leftLeg = swing(HumanBone::LeftUpperLeg).z, rightLeg = swing(HumanBone::RightUpperLeg).z;
        float leftArm = swing(HumanBone::LeftUpperArm).z, rightArm = swing(HumanBone::RightUpperArm).z;
        // A negative product means the limbs point to opposite sides, as 0.4 and -0.3 do. A limb
        // hanging exactly straight gives 0 and fails.
        EXPECT_LT(leftLeg * rightLeg, 0);
        EXPECT_LT(leftArm * rightArm, 0);
        // Together with the two checks above, this also puts the right arm opposite the right leg.
        EXPECT_LT(leftArm * leftLeg, 0);
    }
}

TEST(AnimationContentTest, DeadLaysTheFigureDown) {
    Register();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    Scene scene;
    auto* rig = Playing(scene, "Enemy", "enemy", "Dead")->GetComponent<HumanoidRig>();
    scene.RunFor(1.5);
    // The scene position, not the local one: the head's offset from its parent bone would not show
    // that the body has gone down.
    Vec3 head = rig->Bone(HumanBone::Head)->transform.Position();
    EXPECT_LT(head.y, 0.5f);
}

}  // namespace
