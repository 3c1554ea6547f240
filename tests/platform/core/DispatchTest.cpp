// How the scene reaches components: hooks of siblings changed from inside
// other hooks, step hooks of components switched within a phase, and
// component lookups by base class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"

using namespace platform;

namespace {

std::vector<std::string> events;

std::string Joined() {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
}

// Logs its hooks; on a chosen hook it switches a sibling (found by label)
// on or off, logging before and after.
class Switcher : public Component {
    THRONG_COMPONENT(Switcher)
public:
    std::string label = "s";
    std::string act;          // "create", "enable", "disable", "frame" or "fixed"
    std::string targetLabel;  // the sibling to switch
    bool targetOn = false;

    void OnCreate() override { Hook("create"); }
    void OnEnable() override { Hook("enable"); }
    void OnDisable() override { Hook("disable"); }
    void OnFrame() override { Hook("frame"); }
    void OnFixedStep() override { Hook("fixed"); }

private:
    void Hook(const std::string& hook) {
        events.push_back(label + "." + hook);
        if (hook != act) return;
        for (auto& c : Owner().Components())
            if (auto* s = dynamic_cast<Switcher*>(c.get()); s && s->label == targetLabel) s->SetEnabled(targetOn);
        events.push_back(label + "." + hook + "-done");
    }
};

Switcher* AddSwitcher(SceneObject& o, const std::string& label, const std::string& act = "",
                      const std::string& target = "", bool on = false) {
    // Set up before it is attached, so that the hooks of its making log
    // under its own label.
    auto c = std::make_unique<Switcher>();
    c->label = label;
    c->act = act;
    c->targetLabel = target;
    c->targetOn = on;
    return static_cast<Switcher*>(o.AttachComponent(std::move(c)));
}

struct SiblingCase {
    const char* name;
    // Builds the object's components (the log cleared after), then acts.
    void (*build)(SceneObject&);
    void (*act)(Scene&, SceneObject&);
    const char* expected;
};

class SiblingHooks : public ::testing::TestWithParam<SiblingCase> {};

// A hook that switches a sibling sees the sibling's hook run inside it, and
// a component still to be enabled after its OnCreate is enabled by such a
// switch before OnCreate goes on, as a walk over all components does.
TEST_P(SiblingHooks, RunInsideTheHookThatCausedThem) {
    Scene scene;
    scene.MakeCurrent();
    SceneObject* o = scene.CreateObject("O");
    GetParam().build(*o);
    events.clear();
    GetParam().act(scene, *o);
    EXPECT_EQ(Joined(), GetParam().expected);
}

Switcher* Find(SceneObject& o, const std::string& label) {
    for (auto& c : o.Components())
        if (auto* s = dynamic_cast<Switcher*>(c.get()); s && s->label == label) return s;
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Core, SiblingHooks,
    ::testing::Values(
        SiblingCase{"create_switches_earlier_sibling_off",
                    [](SceneObject& o) { AddSwitcher(o, "b"); },
                    [](Scene&, SceneObject& o) { AddSwitcher(o, "a", "create", "b", false); },
                    "a.create b.disable a.enable a.create-done"},
        SiblingCase{"disable_switches_sibling_off",
                    [](SceneObject& o) {
                        AddSwitcher(o, "a", "disable", "b", false);
                        AddSwitcher(o, "b");
                    },
                    [](Scene&, SceneObject& o) { Find(o, "a")->SetEnabled(false); },
                    "a.disable b.disable a.disable-done"},
        SiblingCase{"enable_switches_sibling_back_on",
                    [](SceneObject& o) {
                        AddSwitcher(o, "a", "enable", "b", true);
                        AddSwitcher(o, "b")->SetEnabled(false);
                        Find(o, "a")->SetEnabled(false);
                    },
                    [](Scene&, SceneObject& o) { Find(o, "a")->SetEnabled(true); },
                    "a.enable b.enable a.enable-done"},
        SiblingCase{"deactivation_walks_all_while_one_switches_another",
                    [](SceneObject& o) {
                        AddSwitcher(o, "a", "disable", "c", true);
                        AddSwitcher(o, "b");
                        AddSwitcher(o, "c")->SetEnabled(false);
                    },
                    [](Scene&, SceneObject& o) { o.SetActive(false); },
                    "a.disable b.disable a.disable-done"},
        SiblingCase{"inactive_object_switch_delivers_nothing",
                    [](SceneObject& o) {
                        AddSwitcher(o, "a");
                        o.SetActive(false);
                    },
                    [](Scene&, SceneObject& o) {
                        Find(o, "a")->SetEnabled(false);
                        Find(o, "a")->SetEnabled(true);
                        events.push_back("|");
                        o.SetActive(true);
                    },
                    "| a.enable"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PhaseCase {
    const char* name;
    const char* act;  // the first component's hook that switches the second
    bool on;          // switches it on (it starts off) or off
    const char* expected;
};

class StepHookSwitch : public ::testing::TestWithParam<PhaseCase> {};

// A component switched on or off by an earlier one in the same phase runs,
// or not, in that very phase; one made inactive and active again runs again.
TEST_P(StepHookSwitch, TakesEffectInTheSamePhase) {
    Scene scene;
    scene.MakeCurrent();
    SceneObject* o = scene.CreateObject("O");
    Switcher* a = AddSwitcher(*o, "a");
    Switcher* b = AddSwitcher(*o, "b");
    scene.Step(0.02);  // both started
    a->act = GetParam().act;
    a->targetLabel = "b";
    a->targetOn = GetParam().on;
    if (GetParam().on) b->SetEnabled(false);
    events.clear();
    scene.Step(0.02);
    events.push_back("|");
    o->SetActive(false);
    o->SetActive(true);
    scene.Step(0.02);
    EXPECT_EQ(Joined(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Core, StepHookSwitch,
    ::testing::Values(
        PhaseCase{"frame_switches_off", "frame", false,
                  "a.fixed b.fixed a.frame b.disable a.frame-done | a.disable a.enable a.fixed a.frame a.frame-done"},
        PhaseCase{"frame_switches_on", "frame", true,
                  "a.fixed a.frame b.enable a.frame-done b.frame | a.disable b.disable a.enable b.enable a.fixed "
                  "b.fixed a.frame a.frame-done b.frame"},
        PhaseCase{"fixed_step_switches_on", "fixed", true,
                  "a.fixed b.enable a.fixed-done b.fixed a.frame b.frame | a.disable b.disable a.enable b.enable "
                  "a.fixed a.fixed-done b.fixed a.frame b.frame"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lookups by class, through a base, and for a class whose Component base is
// not its first: each answer twice, the second from what the first learnt.
class Part : public Component {
public:
    int side = 0;
};
class LeftPart final : public Part {
    THRONG_COMPONENT(LeftPart)
};
class RightPart final : public Part {
    THRONG_COMPONENT(RightPart)
};
struct Payload {
    double weight = 7.5;
};
class Carried final : public Payload, public Component {
    THRONG_COMPONENT(Carried)
public:
    int tag = 42;
};
class Plain final : public Component {
    THRONG_COMPONENT(Plain)
};

TEST(ComponentLookup, FindsByClassOrBaseAndSkipsOthers) {
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    a->AddComponent<Plain>();
    RightPart* right = a->AddComponent<RightPart>();
    right->side = 2;
    Carried* carried = a->AddComponent<Carried>();
    SceneObject* b = scene.CreateObject("B");
    LeftPart* left = b->AddComponent<LeftPart>();
    left->side = 1;
    b->AddComponent<RightPart>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(a->GetComponent<Part>(), right);
        EXPECT_EQ(a->GetComponent<LeftPart>(), nullptr);
        EXPECT_EQ(a->GetComponent<RightPart>(), right);
        EXPECT_EQ(b->GetComponent<Part>(), left);
        EXPECT_EQ(b->GetComponent<Part>()->side, 1);
        EXPECT_EQ(b->GetComponents<Part>().size(), 2u);
        EXPECT_EQ(b->GetComponent<Carried>(), nullptr);
        ASSERT_EQ(a->GetComponent<Carried>(), carried);
        EXPECT_EQ(a->GetComponent<Carried>()->tag, 42);
        EXPECT_EQ(a->GetComponent<Carried>()->weight, 7.5);
        EXPECT_EQ(a->GetComponent<Payload>(), static_cast<Payload*>(carried));
    }
}

}  // namespace
