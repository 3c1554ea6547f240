// Scene objects, components, lifecycle and frame order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

// Drives scenes frame by frame and checks which component hooks run and in what order, when
// destruction takes effect, and how parents affect placement and activity. Probe components append
// their label and the hook's name to the shared `events`, which is cleared once setup is done so
// that a test sees just its own part. Create and enable come during the copy of a template, start
// waits for the first frame in which the component is active, and plain destruction waits for the
// end of a frame. The remaining tests read object state directly.
std::vector<std::string> events;

class Probe : public Component {
    THRONG_COMPONENT(Probe)
public:
    std::string label = "p";
    void Fields(FieldVisitor& v) override { v("label", label); }
    void OnCreate() override { events.push_back(label + ".create"); }
    void OnStart() override { events.push_back(label + ".start"); }
    void OnEnable() override { events.push_back(label + ".enable"); }
    void OnDisable() override { events.push_back(label + ".disable"); }
    void OnDestroy() override { events.push_back(label + ".destroy"); }
    void OnFrame() override { events.push_back(label + ".frame"); }
    void OnFixedStep() override { events.push_back(label + ".fixed"); }
    void OnLateFrame() override { events.push_back(label + ".late"); }
};

// Puts a space between entries and none at the ends, so a whole run compares with one string, as
// in "p.create p.enable".
std::string Joined() {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " ") + e;
    return out;
}

struct LifecycleCase {
    const char* name;
    // Runs after the copy is made, so create and enable are already recorded when it begins.
    void (*act)(Scene&, SceneObject&);
    const char* expected;
};

class LifecycleTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleTest, DeliversHooksInOrder) {
    Scene scene;
    scene.MakeCurrent();
    Scene store(Scene::Kind::TemplateStore);
    SceneObject* tmpl = store.CreateObject("T");
    tmpl->AddComponent<Probe>();
    // Drops whatever building the template recorded; the expected strings begin with the copy.
    events.clear();
    SceneObject& obj = *scene.Copy(*tmpl);
    GetParam().act(scene, obj);
    EXPECT_EQ(Joined(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Core, LifecycleTest,
    ::testing::Values(
        LifecycleCase{"copy_active_then_two_frames",
                      [](Scene& s, SceneObject&) { s.Step(0.02); s.Step(0.02); },
                      "p.create p.enable p.start p.fixed p.frame p.late p.fixed p.frame p.late"},
        LifecycleCase{"copy_then_deactivate_starts_at_later_activation",
                      [](Scene& s, SceneObject& o) {
                          o.SetActive(false);
                          // The object is inactive for this frame, so nothing is recorded, not
                          // even start. The step still uses up one fixed step of 0.02.
                          s.Step(0.02);
                          events.push_back("|");
                          o.SetActive(true);
                          // Start comes now, in the first frame after activation. No fixed hook
                          // appears, because 0.01 is only half a fixed step.
                          s.Step(0.01);
                      },
                      "p.create p.enable p.disable | p.enable p.start p.frame p.late"},
        LifecycleCase{"disabled_component_gets_create_not_enable",
                      [](Scene& s, SceneObject& o) {
                          // The copy was enabled before this runs, so a disable is recorded. The
                          // object itself stays active; only the component misses the next frame,
                          // and with it start.
                          o.GetComponent<Probe>()->SetEnabled(false);
                          s.Step(0.02);
                          o.GetComponent<Probe>()->SetEnabled(true);
                          s.Step(0.01);
                      },
                      "p.create p.enable p.disable p.enable p.start p.frame p.late"},
        LifecycleCase{"destroy_at_end_of_frame",
                      [](Scene& s, SceneObject& o) {
                          s.Step(0.01);
                          Destroy(o);
                          // Asking twice has no further effect: the expected string holds one
                          // disable and one destroy.
                          Destroy(o);
                          events.push_back("|");
                          // The doomed object still gets this whole frame. The two steps of 0.01
                          // add up to 0.02, hence the fixed hook that the first frame lacked.
                          s.Step(0.01);
                      },
                      "p.create p.enable p.start p.frame p.late | p.fixed p.frame p.late p.disable p.destroy"},
        LifecycleCase{"destroy_after_seconds",
                      [](Scene& s, SceneObject& o) {
                          // Frames end at 0.02, 0.04 and 0.06, so the object outlives two of them
                          // and goes at the end of the third, after its late hook.
                          Destroy(o, 0.05);
                          s.Step(0.02);
                          s.Step(0.02);
                          events.push_back("|");
                          s.Step(0.02);
                      },
                      "p.create p.enable p.start p.fixed p.frame p.late p.fixed p.frame p.late | p.fixed p.frame p.late "
                      "p.disable p.destroy"},
        LifecycleCase{"parent_deactivation_reaches_child",
                      [](Scene& s, SceneObject& o) {
                          SceneObject* parent = s.CreateObject("Parent");
                          o.SetParent(parent);
                          parent->SetActive(false);
                          s.Step(0.01);
                          // No frame follows, so enable is the last entry. Start is absent since
                          // the one step ran while the object was inactive.
                          parent->SetActive(true);
                      },
                      "p.create p.enable p.disable p.enable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneObjectTest, RefReadsEmptyAfterDestruction) {
    Scene scene;
    SceneObject* obj = scene.CreateObject("A");
    Ref<SceneObject> ref(obj);
    Ref<Probe> probe(obj->AddComponent<Probe>());
    Destroy(*obj);
    // The object is only marked so far and stays usable until the frame ends; after the step its
    // component's Ref is empty too.
    EXPECT_TRUE(ref);
    scene.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    Destroy(ref.Get());  // already gone: nothing
}

TEST(SceneObjectTest, ReparentKeepsOrResetsWorldPlacement) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("P");
    parent->transform.SetPosition({10, 0, 5});
    parent->transform.SetEuler({0, 90, 0});
    SceneObject* child = scene.CreateObject("C");
    child->transform.SetPosition({1, 2, 3});

    child->SetParent(parent, true);
    Vec3 p = child->transform.Position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);

    // Detaching with the world kept makes the local position (1,2,3) again. Under the parent it
    // was (2,2,-9), which the next call would otherwise carry on.
    child->SetParent(nullptr, true);
    child->SetParent(parent, false);
    // local (1,2,3) under a parent turned 90 degrees about y: +z maps to +x.
    p = child->transform.Position();
    // The turn takes (1,2,3) to (3,2,-1); adding the parent's (10,0,5) gives (13,2,4).
    EXPECT_NEAR(p.x, 13, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    EXPECT_EQ(child->Path(), "P/C");
    EXPECT_EQ(scene.Find("P/C"), child);
    // A bare name also finds an object that is not a root.
    EXPECT_EQ(scene.Find("C"), child);
}

// Destroyed roots leave the others in the order they were made.
TEST(SceneObjectTest, DestroyedRootsLeaveTheOthersInOrder) {
    Scene scene;
    std::vector<SceneObject*> made;
    for (const char* n : {"A", "B", "C", "D", "E"}) made.push_back(scene.CreateObject(n));
    // Marked out of creation order, D before A, to show that the survivors keep theirs regardless.
    Destroy(*made[3]);
    Destroy(*made[0]);
    scene.Step();
    EXPECT_EQ(scene.Roots(), (std::vector<SceneObject*>{made[1], made[2], made[4]}));
    // Takes effect without a step, unlike Destroy above.
    scene.DestroyImmediate(*made[4]);
    EXPECT_EQ(scene.Roots(), (std::vector<SceneObject*>{made[1], made[2]}));
}

TEST(SceneObjectTest, EulerRoundTrips) {
    // Angles are expected back between 0 and 360: 350 must return as 350, not as -10, though both
    // are the same turn.
    for (Vec3 e : {Vec3(0, 0, 0), Vec3(30, 45, 60), Vec3(10, 270, 0), Vec3(350, 10, 20)}) {
        Vec3 back = ToEulerDegrees(EulerDegrees(e));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], e[i], 1e-3) << i;
    }
}

// Frees other objects from its OnDestroy: one at once, one at the frame's end.
class Chain : public Component {
    THRONG_COMPONENT(Chain)
public:
    // Refs read empty once their object is gone, so the hook skips a target that was freed
    // earlier.
    Ref<SceneObject> now, later;
    void OnDestroy() override {
        if (now) GetScene()->DestroyImmediate(*now);
        if (later) Destroy(*later);
    }
};

TEST(SceneObjectTest, OnDestroyMayFreeOtherObjectsAtOnceOrLater) {
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B");
    SceneObject* c = scene.CreateObject("C");
    // Small trees, so the nested free runs while the outer one is mid-subtree.
    for (SceneObject* root : {a, b, c})
        for (const char* n : {"1", "2"}) {
            // Names the children A1, A2, B1 and so on, and labels their probes alike, so each
            // destroy event tells which object it came from.
            SceneObject* kid = scene.CreateObject(root->Name() + n, root);
            kid->AddComponent<Probe>()->label = kid->Name();
        }
    auto* chain = a->AddComponent<Chain>();
    chain->now = b;
    chain->later = c;
    scene.Step();
    events.clear();

    Destroy(*a);
    // One step must clear all three trees: C is only marked while A is being destroyed, at the end
    // of this same frame.
    scene.Step();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    EXPECT_TRUE(scene.Roots().empty());
    std::vector<std::string> destroyed;
    for (const std::string& e : events)
        if (e.ends_with(".destroy")) destroyed.push_back(e);
    // The order among the trees is not under test. Sorting leaves the check that each child was
    // destroyed exactly once.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"A1.destroy", "A2.destroy", "B1.destroy", "B2.destroy",
                                                   "C1.destroy", "C2.destroy"}));
}

class Manager : public Component {
    THRONG_COMPONENT(Manager)
public:
    // Static, so all Managers share it: the first to register keeps the place, and a later one has
    // its object destroyed.
    static inline Ref<Manager> instance;
    void OnCreate() override { RegisterInstance(*this, instance); }
};

TEST(SceneObjectTest, SecondSingleInstanceDestroysItsOwnObject) {
    Scene scene;
    // Held by Ref because one of the two objects is gone after the step, when a raw pointer could
    // not be tested.
    Ref<SceneObject> first(scene.CreateObject("First"));
    first->AddComponent<Manager>();
    Ref<SceneObject> second(scene.CreateObject("Second"));
    second->AddComponent<Manager>();
    scene.Step();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(Manager::instance.Get(), first->GetComponent<Manager>());
}

TEST(SceneObjectTest, ActiveInHierarchyFollowsParents) {
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B", a);
    SceneObject* c = scene.CreateObject("C", b);
    b->SetActive(false);
    EXPECT_TRUE(a->ActiveInHierarchy());
    EXPECT_FALSE(c->ActiveInHierarchy());
    // The object's own flag is untouched by its parent's, which is why activating B alone is
    // enough to make C active again.
    EXPECT_TRUE(c->ActiveSelf());
    b->SetActive(true);
    EXPECT_TRUE(c->ActiveInHierarchy());
}

}  // namespace
