// Removing a component: disabled at once, freed at the end of the frame, and
// every way of reaching it (references, lookups, the object's list, hook
// lists, copies) sees it gone. Run under the address sanitizer, a reach into
// a freed component fails the test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

std::vector<std::string> events;

// Logs its hooks; `removeIn` names a hook in which it removes itself, and
// `other` is a reference field that copies remap.
class Part : public Component {
    THRONG_COMPONENT(Part)
public:
    std::string label = "p";
    std::string removeIn;
    Ref<Part> other;
    void Fields(FieldVisitor& v) override {
        v("label", label);
        v("other", other);
    }
    void OnCreate() override { Log("create"); }
    void OnEnable() override { Log("enable"); }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }
    void OnFrame() override { Log("frame"); }

    // Ticks each frame; one left running after its part is removed would
    // tick again, or resume on a freed part.
    Routine Ticking() {
        for (;;) {
            co_await NextFrame();
            Log("tick");
            if (removeIn == "routine") Owner().RemoveComponent(*this);
        }
    }

private:
    void Log(const char* hook) {
        events.push_back(label + "." + hook);
        if (removeIn == hook) Owner().RemoveComponent(*this);
    }
};

std::string Joined() {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " ") + e;
    return out;
}

// An object with parts a and b, b referring to a, both started; events are
// cleared before the case acts.
struct Bench {
    Scene scene;
    SceneObject* obj = nullptr;
    Part* a = nullptr;
    Part* b = nullptr;
    Ref<Part> refA;
    Bench() {
        scene.MakeCurrent();
        obj = scene.CreateObject("O");
        a = obj->AddComponent<Part>();
        a->label = "a";
        b = obj->AddComponent<Part>();
        b->label = "b";
        b->other = a;
        refA = a;
        scene.Step(0.01);
        events.clear();
    }
    void Mark() { events.push_back("|"); }
};

struct RemovalCase {
    const char* name;
    void (*act)(Bench&);
    const char* expected;
    bool objectSurvives = true;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class ComponentRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(ComponentRemovalTest, FreesAtFrameEndAndLeavesNothingPointingAtIt) {
    Bench t;
    Ref<SceneObject> obj = t.obj;
    GetParam().act(t);
    EXPECT_EQ(Joined(), GetParam().expected);
    EXPECT_FALSE(t.refA) << "the removed part is still reachable";
    if (!GetParam().objectSurvives) {
        EXPECT_FALSE(obj);
        return;
    }
    ASSERT_TRUE(obj);
    ASSERT_EQ(obj->Components().size(), 1u);
    EXPECT_EQ(obj->GetComponent<Part>(), t.b);
    EXPECT_FALSE(t.b->other);
    // The survivor still runs; the hook lists hold nothing freed.
    events.clear();
    t.scene.Step(0.01);
    EXPECT_EQ(Joined(), "b.frame");
}

INSTANTIATE_TEST_SUITE_P(
    Core, ComponentRemovalTest,
    ::testing::Values(
        RemovalCase{"read_through_ref_until_frame_end",
                    [](Bench& t) {
                        t.obj->RemoveComponent(*t.a);
                        // Still there to read, but passed over by lookups.
                        EXPECT_EQ(t.refA.Get(), t.a);
                        EXPECT_TRUE(t.refA->IsRemovePending());
                        EXPECT_FALSE(t.a->IsEnabled());
                        EXPECT_EQ(t.obj->GetComponent<Part>(), t.b);
                        EXPECT_EQ(t.obj->GetComponents<Part>().size(), 1u);
                        EXPECT_EQ(t.b->other.Get(), t.a);
                        t.Mark();
                        t.scene.Step(0.01);
                    },
                    "a.disable | b.frame a.destroy"},
        RemovalCase{"removed_twice",
                    [](Bench& t) {
                        t.obj->RemoveComponent(*t.a);
                        t.obj->RemoveComponent(*t.a);
                        t.Mark();
                        t.scene.Step(0.01);
                        t.Mark();
                        t.scene.Step(0.01);
                    },
                    "a.disable | b.frame a.destroy | b.frame"},
        RemovalCase{"enabling_again_is_refused",
                    [](Bench& t) {
                        t.obj->RemoveComponent(*t.a);
                        t.a->SetEnabled(true);
                        t.obj->SetActive(false);
                        t.obj->SetActive(true);
                        t.scene.Step(0.01);
                    },
                    "a.disable b.disable b.enable b.frame a.destroy"},
        RemovalCase{"another_objects_part_is_left_alone",
                    [](Bench& t) {
                        SceneObject* stranger = t.scene.CreateObject("S");
                        stranger->RemoveComponent(*t.a);
                        EXPECT_FALSE(t.a->IsRemovePending());
                        t.obj->RemoveComponent(*t.a);
                        t.scene.Step(0.01);
                    },
                    "a.disable b.frame a.destroy"},
        RemovalCase{"removed_then_object_destroyed",
                    [](Bench& t) {
                        t.obj->RemoveComponent(*t.a);
                        Destroy(*t.obj);
                        t.scene.Step(0.01);
                    },
                    "a.disable b.frame a.destroy b.disable b.destroy", false},
        RemovalCase{"object_destroyed_then_removed",
                    [](Bench& t) {
                        Destroy(*t.obj);
                        t.obj->RemoveComponent(*t.a);
                        t.scene.Step(0.01);
                    },
                    "a.disable b.frame a.destroy b.disable b.destroy", false},
        RemovalCase{"removed_in_its_objects_destruction",
                    [](Bench& t) {
                        t.a->removeIn = "destroy";
                        Destroy(*t.obj);
                        t.scene.Step(0.01);
                        t.scene.Step(0.01);
                    },
                    "a.frame b.frame a.disable b.disable a.destroy b.destroy", false},
        RemovalCase{"removed_in_its_own_frame",
                    [](Bench& t) {
                        t.a->removeIn = "frame";
                        t.scene.Step(0.01);
                        t.Mark();
                        t.scene.Step(0.01);
                    },
                    "a.frame a.disable b.frame a.destroy | b.frame"},
        RemovalCase{"removed_in_its_own_disable",
                    [](Bench& t) {
                        t.a->removeIn = "disable";
                        t.a->SetEnabled(false);
                        t.scene.Step(0.01);
                    },
                    "a.disable b.frame a.destroy"},
        RemovalCase{"removed_in_its_own_enable",
                    [](Bench& t) {
                        t.a->removeIn = "enable";
                        t.a->SetEnabled(false);
                        t.a->SetEnabled(true);
                        t.scene.Step(0.01);
                    },
                    "a.disable a.enable a.disable b.frame a.destroy"},
        RemovalCase{"removed_in_its_own_routine",
                    [](Bench& t) {
                        t.a->removeIn = "routine";
                        StartRoutine(*t.a, t.a->Ticking());
                        t.scene.Step(0.01);
                        t.Mark();
                        t.scene.Step(0.01);
                    },
                    "a.frame b.frame a.tick a.disable a.destroy | b.frame"},
        RemovalCase{"copied_after_removal",
                    [](Bench& t) {
                        t.obj->RemoveComponent(*t.a);
                        SceneObject* copy = Copy(*t.obj);
                        ASSERT_EQ(copy->Components().size(), 1u);
                        auto* bCopy = copy->GetComponent<Part>();
                        EXPECT_EQ(bCopy->label, "b");
                        EXPECT_FALSE(bCopy->other) << "a copy refers to a part it does not have";
                        Destroy(*copy);
                        t.scene.Step(0.01);
                        // A copy after the frame has only b as well.
                        SceneObject* later = Copy(*t.obj);
                        EXPECT_EQ(later->Components().size(), 1u);
                        Destroy(*later);
                        t.scene.Step(0.01);
                        events.clear();
                    },
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentRemovalTest, TemplateStoreFreesAtOnce) {
    Scene store(Scene::Kind::TemplateStore);
    SceneObject* t = store.CreateObject("T");
    Ref<Part> a = t->AddComponent<Part>();
    t->AddComponent<Part>()->other = a;
    t->RemoveComponent(*a);
    EXPECT_FALSE(a);
    EXPECT_EQ(t->Components().size(), 1u);
}

// Each removal gives its block back, so parts made and removed frame after
// frame take nothing new.
TEST(ComponentRemovalTest, BlockGoesBackToThePool) {
    if (!BlockPool::kPooled) GTEST_SKIP() << "plain heap in this build";
    Bench t;
    for (int i = 0; i < 3; ++i) {
        Part* x = t.obj->AddComponent<Part>();
        Part* y = t.obj->AddComponent<Part>();
        const size_t before = BlockPool::FreeCount(sizeof(Part));
        t.obj->RemoveComponent(*x);
        t.obj->RemoveComponent(*y);
        t.scene.Step(0.01);
        EXPECT_EQ(BlockPool::FreeCount(sizeof(Part)), before + 2);
    }
}

// A component moved to another object goes as it is: no hook runs, its
// references still reach it, it runs on there, and only the new object lists
// it. Between objects that disagree on being active nothing moves.
TEST(ComponentMoveTest, MovesAsItIsOrNotAtAll) {
    Bench t;
    SceneObject* to = t.scene.CreateObject("To");
    SceneObject* off = t.scene.CreateObject("Off");
    off->SetActive(false);
    t.scene.Step(0.01);
    events.clear();
    Component* both[] = {t.a, t.b};
    EXPECT_FALSE(t.obj->MoveComponents(both, *off));
    EXPECT_EQ(t.obj->Components().size(), 2u);
    // One that is not this object's, or none at all, stops the whole move.
    Component* stray = t.scene.CreateObject("Stray")->AddComponent<Part>();
    for (Component* odd : {stray, static_cast<Component*>(nullptr)}) {
        Component* mixed[] = {t.a, odd};
        EXPECT_FALSE(t.obj->CanMoveComponents(mixed, *to));
        EXPECT_FALSE(t.obj->MoveComponents(mixed, *to));
        EXPECT_EQ(t.obj->Components().size(), 2u);
        EXPECT_EQ(&t.a->Owner(), t.obj);
    }
    t.scene.DestroyImmediate(stray->Owner());
    events.clear();
    ASSERT_TRUE(t.obj->MoveComponents(both, *to));
    EXPECT_EQ(Joined(), "");
    EXPECT_TRUE(t.obj->Components().empty());
    ASSERT_EQ(to->Components().size(), 2u);
    EXPECT_EQ(to->GetComponent<Part>(), t.a);
    EXPECT_EQ(&t.a->Owner(), to);
    EXPECT_EQ(t.refA.Get(), t.a);
    EXPECT_EQ(t.b->other.Get(), t.a);
    EXPECT_TRUE(t.a->IsEnableDelivered());
    t.scene.Step(0.01);
    EXPECT_EQ(Joined(), "a.frame b.frame");
    events.clear();
    t.scene.Destroy(*to);
    t.scene.Step(0.01);
    EXPECT_EQ(Joined(), "a.frame b.frame a.disable b.disable a.destroy b.destroy");
    EXPECT_FALSE(t.refA);
}

}  // namespace
