// Trigger contacts: enter, stay and exit as objects meet, part, switch off
// and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsScene.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// Log shared by the listeners below, in the order their hooks ran. It is a global and outlives a
// test, so Pair's constructor and the ContactHearers test clear it after setting up, and Heard()
// empties it each time it is read.
std::vector<std::string> heard;

// Writes "A+B" on enter, "A=B" on stay and "A-B" on exit, A hearing of B.
class Recorder : public Component {
    THRONG_COMPONENT(Recorder)
public:
    // A plain function pointer, so a test can only hand it a lambda that captures nothing; what
    // the lambda needs must come through its arguments or a static.
    void (*onEnter)(Recorder&, Collider&) = nullptr;
    void OnTriggerEnter(Collider& other) override {
        // The line is written before the hook runs, because the hook may destroy the other object,
        // after which its name could no longer be read.
        Write('+', other);
        if (onEnter) onEnter(*this, other);
    }
    void OnTriggerStay(Collider& other) override { Write('=', other); }
    void OnTriggerExit(Collider& other) override { Write('-', other); }
    // Adding a char to a string appends that character: owner "A", kind '+' and other "B" give
    // "A+B".
    void Write(char kind, Collider& other) { heard.push_back(Owner().Name() + kind + other.Owner().Name()); }
};

// Joins the log with single spaces and empties it, so a second call with no events between returns
// "". For example {"A+B", "B+A"} becomes "A+B B+A".
std::string Heard() {
    std::string out;
    for (auto& h : heard) out += (out.empty() ? "" : " ") + h;
    heard.clear();
    return out;
}

// Two objects without a Rigidbody: A, a trigger sphere left where it was created, and B, a solid
// box that starts 5 units away along x. A's collider is made first, and the expected strings rely
// on that, since A's line comes before B's in each pair.
struct Pair : PhysicsScene {
    SceneObject* a;
    SceneObject* b;
    Pair() {
        a = scene.CreateObject("A");
        a->AddComponent<SphereCollider>()->isTrigger = true;
        a->AddComponent<Recorder>();
        b = scene.CreateObject("B");
        b->AddComponent<BoxCollider>();
        b->AddComponent<Recorder>();
        b->transform.SetPosition(Vec3(5, 0, 0));
        heard.clear();
    }
    // Moving only writes the transform; the events that follow from it are picked up by the next
    // Step().
    void MoveIn() { b->transform.SetPosition(Vec3(0.5f, 0, 0)); }
    void MoveOut() { b->transform.SetPosition(Vec3(5, 0, 0)); }
    // One frame; its events, or "|" when there were none.
    std::string Step() {
        scene.Step();
        std::string h = Heard();
        // The mark keeps a silent frame visible. Join() puts no separator after text that is still
        // empty, so a leading "" would vanish and two frames would read as one.
        return h.empty() ? "|" : h;
    }
};

// One script: `run` drives a newly built Pair through some frames and returns what was heard,
// which must equal `expected` character for character, including the order of events within a
// frame.
struct ContactCase {
    const char* name;
    std::string (*run)(Pair&);
    const char* expected;
};

class ContactSequence : public ::testing::TestWithParam<ContactCase> {};

// The Pair is built anew for each case, so positions, switched-off components and destroyed
// objects do not carry over to the next one.
TEST_P(ContactSequence, DeliversToBothSides) {
    Pair p;
    EXPECT_EQ(GetParam().run(p), GetParam().expected);
}

// Takes a braced list on purpose: its elements are evaluated from left to right, so Join({in,
// p.Step(), p.Step()}) runs the two frames in the order written. Plain function arguments would
// carry no such promise. {"|", "A+B B+A"} becomes "| / A+B B+A".
std::string Join(std::initializer_list<std::string> steps) {
    std::string out;
    for (auto& s : steps) out += (out.empty() ? "" : " / ") + s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ContactSequence,
    ::testing::Values(
        ContactCase{"apart_then_overlap",
                    [](Pair& p) {
                        // The frame in which contact begins reports only the enter; stays start
                        // with the frame after it.
                        std::string apart = p.Step();
                        p.MoveIn();
                        std::string first = p.Step();
                        return Join({apart, first, p.Step()});
                    },
                    "| / A+B B+A / A=B B=A"},
        ContactCase{"leave",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        // The exit is told once, in the first frame apart, and the frame after
                        // that is silent.
                        p.MoveOut();
                        std::string out = p.Step();
                        return Join({in, out, p.Step()});
                    },
                    "A+B B+A / A-B B-A / |"},
        ContactCase{"deactivate_ends_without_exit",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        // Neither side hears an exit, not even A, which is still active and was in
                        // contact the frame before.
                        p.b->SetActive(false);
                        return Join({in, p.Step(), p.Step()});
                    },
                    "A+B B+A / | / |"},
        ContactCase{"reactivate_enters_afresh",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        p.b->SetActive(false);
                        std::string off = p.Step();
                        p.b->SetActive(true);
                        return Join({in, off, p.Step()});
                    },
                    "A+B B+A / | / A+B B+A"},
        ContactCase{"reactivate_within_one_frame_enters_afresh",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        // Off and on again between two steps, with nothing moved. Had the old
                        // contact survived, the second frame would read "A=B B=A"; a new enter
                        // shows that it was dropped at once, without an exit.
                        p.a->SetActive(false);
                        p.a->SetActive(true);
                        return Join({in, p.Step()});
                    },
                    "A+B B+A / A+B B+A"},
        ContactCase{"disable_collider_then_enable",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        // Only A's collider is switched, and both Recorders stay enabled, so the
                        // silent frame shows that no exit was sent rather than that nobody was
                        // listening.
                        p.a->GetComponent<Collider>()->SetEnabled(false);
                        std::string off = p.Step();
                        p.a->GetComponent<Collider>()->SetEnabled(true);
                        return Join({in, off, p.Step()});
                    },
                    "A+B B+A / | / A+B B+A"},
        ContactCase{"disabled_listener_hears_nothing",
                    [](Pair& p) {
                        // Only B's listener is off. Its collider still takes part, so A hears of B
                        // as usual.
                        p.b->GetComponent<Recorder>()->SetEnabled(false);
                        p.MoveIn();
                        return p.Step();
                    },
                    "A+B"},
        // Destruction takes effect at the end of the frame: the step of that
        // frame still sees the pair.
        ContactCase{"destroy_ends_without_exit",
                    [](Pair& p) {
                        p.MoveIn();
                        std::string in = p.Step();
                        Destroy(*p.b);
                        return Join({in, p.Step(), p.Step()});
                    },
                    "A+B B+A / A=B B=A / |"},
        ContactCase{"two_solid_fixed_colliders_never_pair",
                    [](Pair& p) {
                        // With A's flag cleared both colliders are solid, and neither object has a
                        // Rigidbody, so even a lasting overlap gives no events.
                        p.a->GetComponent<Collider>()->isTrigger = false;
                        p.MoveIn();
                        return Join({p.Step(), p.Step()});
                    },
                    "| / |"},
        ContactCase{"trigger_turned_on_later_pairs",
                    [](Pair& p) {
                        p.a->GetComponent<Collider>()->isTrigger = false;
                        p.MoveIn();
                        std::string solid = p.Step();
                        // B does not move here: the two already overlapped as solids, and the
                        // change of the flag alone starts the contact. One trigger in the pair is
                        // enough, and this time it is B rather than A.
                        p.b->GetComponent<Collider>()->isTrigger = true;
                        return Join({solid, p.Step()});
                    },
                    "| / A+B B+A"},
        // Layers are read as pairs are looked for, so a collider moved to
        // another layer, or a table changed, counts from the next step on.
        ContactCase{"layer_changed_to_one_that_meets",
                    [](Pair& p) {
                        PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 1, true);
                        p.a->GetComponent<Collider>()->layer = 1;
                        p.b->GetComponent<Collider>()->layer = 1;
                        // This step runs while B is still on layer 1, so that the later change to
                        // layer 2 happens to a collider the world has already stepped with.
                        std::string apart = p.Step();
                        p.b->GetComponent<Collider>()->layer = 2;
                        p.MoveIn();
                        return Join({apart, p.Step()});
                    },
                    "| / A+B B+A"},
        ContactCase{"layer_changed_to_one_that_ignores",
                    [](Pair& p) {
                        PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 2, true);
                        p.a->GetComponent<Collider>()->layer = 1;
                        // Layer 3 is not ignored by layer 1. B passes a step on it before moving
                        // to the ignored layer 2, so the silent second frame depends on the new
                        // layer being read.
                        p.b->GetComponent<Collider>()->layer = 3;
                        std::string apart = p.Step();
                        p.b->GetComponent<Collider>()->layer = 2;
                        p.MoveIn();
                        return Join({apart, p.Step()});
                    },
                    "| / |"},
        ContactCase{"layers_told_to_ignore_after_entering",
                    [](Pair& p) {
                        p.a->GetComponent<Collider>()->layer = 1;
                        p.b->GetComponent<Collider>()->layer = 2;
                        std::string apart = p.Step();
                        // Here the layers stay as they are and the table changes, after a step in
                        // which the two could still have met.
                        PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 2, true);
                        p.MoveIn();
                        return Join({apart, p.Step()});
                    },
                    "| / |"},
        ContactCase{"layers_told_to_meet_again",
                    [](Pair& p) {
                        // Frame one overlaps but is ignored. In frame two the table allows the
                        // pair, yet nothing has moved, so it stays silent. In frame three B has
                        // moved and the pair begins.
                        PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 2, true);
                        p.a->GetComponent<Collider>()->layer = 1;
                        p.b->GetComponent<Collider>()->layer = 2;
                        p.MoveIn();
                        std::string ignored = p.Step();
                        PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 2, false);
                        // Two fixed volumes at rest are not looked at again
                        // until one of them moves.
                        std::string resting = p.Step();
                        // From 0.5 to 0.4 is overlap both before and after; what matters is the
                        // move itself, which has the pair looked at again.
                        p.b->transform.SetPosition(Vec3(0.4f, 0, 0));
                        return Join({ignored, resting, p.Step()});
                    },
                    "| / | / A+B B+A"},
        // A layer outside the table (written in code, past the field's
        // range) ignores nothing, though every layer in it ignores all.
        ContactCase{"layer_outside_the_table_meets_all",
                    [](Pair& p) {
                        // Fills the whole table, the diagonal included, so B's layer 0 ignores
                        // every layer the table knows. Only A's layer of -1, which has no entry
                        // there, lets the two meet.
                        for (int i = 0; i < PhysicsSystem::kLayerCount; ++i)
                            for (int j = 0; j < PhysicsSystem::kLayerCount; ++j)
                                PhysicsSystem::Of(p.scene).SetLayersIgnore(i, j, true);
                        p.a->GetComponent<Collider>()->layer = -1;
                        p.b->GetComponent<Collider>()->layer = 0;
                        p.MoveIn();
                        return p.Step();
                    },
                    "A+B B+A"},
        ContactCase{"enter_hook_deactivates_other_side",
                    [](Pair& p) {
                        // A is told first and its hook switches B off before B's turn, so "B+A" is
                        // missing from the same frame. Delivery has to look at the state of the
                        // second side again after the first side's hook has run.
                        p.a->GetComponent<Recorder>()->onEnter = [](Recorder&, Collider& other) {
                            other.Owner().SetActive(false);
                        };
                        p.MoveIn();
                        return Join({p.Step(), p.Step()});
                    },
                    "A+B / |"},
        ContactCase{"enter_hook_destroys_other_side_at_once",
                    [](Pair& p) {
                        // Harsher than switching off: B and its collider are destroyed in the
                        // middle of delivery, not at the end of the frame as with Destroy(). The
                        // rest of this frame and the next must get by without touching them.
                        p.a->GetComponent<Recorder>()->onEnter = [](Recorder&, Collider& other) {
                            other.Owner().GetScene().DestroyImmediate(other.Owner());
                        };
                        p.MoveIn();
                        return Join({p.Step(), p.Step()});
                    },
                    "A+B / |"}),
    [](const auto& info) { return std::string(info.param.name); });

// C stays where it was created, inside A's trigger. B and C are both solid and fixed, so they give
// no events between them. The two sides of a pair are told one after the other, and the pair with
// B comes before the pair with C because B's collider is older.
TEST(Contacts, DeliveredInCreationOrderOfColliders) {
    Pair p;
    SceneObject* c = p.scene.CreateObject("C");
    c->AddComponent<BoxCollider>();
    c->AddComponent<Recorder>();
    p.MoveIn();
    EXPECT_EQ(p.Step(), "A+B B+A A+C C+A");
}

// A crowd's members on one layer that ignores itself never pair with each
// other, yet still meet everything else.
TEST(Contacts, LayersThatIgnoreEachOtherNeverPair) {
    Pair p;
    PhysicsSystem::Of(p.scene).SetLayersIgnore(1, 1, true);
    p.a->GetComponent<Collider>()->layer = 1;
    p.b->GetComponent<Collider>()->layer = 1;
    SceneObject* c = p.scene.CreateObject("C");
    // C is on a layer that layer 1 does not ignore, so A still meets it, while B, overlapping A
    // just as well, is left out because both are on layer 1.
    c->AddComponent<BoxCollider>()->layer = 2;
    c->AddComponent<Recorder>();
    p.MoveIn();
    EXPECT_EQ(p.Step(), "A+C C+A");
    EXPECT_TRUE(PhysicsSystem::Of(p.scene).LayersIgnore(1, 1));
    EXPECT_FALSE(PhysicsSystem::Of(p.scene).LayersIgnore(1, 2));
}

// Kinematic and fixed objects pair with triggers: the collision groups are
// set so that they do.
TEST(Contacts, KinematicBodyMovedIntoATriggerEnters) {
    Pair p;
    Rigidbody* body = p.b->AddComponent<Rigidbody>();
    // Kinematic, so gravity does not move the body and B is exactly where the test puts it at each
    // step.
    body->SetKinematic(true);
    EXPECT_EQ(p.Step(), "|");
    p.MoveIn();
    EXPECT_EQ(p.Step(), "A+B B+A");
    EXPECT_EQ(p.b->GetComponent<Collider>()->AttachedRigidbody(), body);
}

TEST(Contacts, StaticTriggersFollowTheirParents) {
    Pair p;
    SceneObject* holder = p.scene.CreateObject("Holder");
    holder->transform.SetPosition(Vec3(0, 10, 0));
    p.b->SetParent(holder, false);
    p.b->transform.SetLocalPosition(Vec3(0, 0, 0));
    EXPECT_EQ(p.Step(), "|");
    // Only the parent is moved. B's local position is zero, so it goes from (0, 10, 0) to (0.3, 0,
    // 0) in the world, into A, without its own transform being written.
    holder->transform.SetPosition(Vec3(0.3f, 0, 0));
    EXPECT_EQ(p.Step(), "A+B B+A");
}

// A dynamic body touches triggers with each of its colliders; the trigger is
// told which one.
TEST(Contacts, FallingBodyReportsItsOwnCollider) {
    Pair p;
    p.b->transform.SetPosition(Vec3(0, 3, 0));
    auto* upper = p.b->GetComponent<BoxCollider>();
    upper->center = Vec3(0, 0.5f, 0);
    upper->size = Vec3(0.5f);
    SceneObject* lower = p.scene.CreateObject("Lower");
    lower->SetParent(p.b, false);
    auto* body = p.b->AddComponent<Rigidbody>();
    auto* second = p.b->AddComponent<SphereCollider>();
    // With the body at y = 3 the box spans 3.25 to 3.75 (centre 0.5 up, size 0.5) and this sphere
    // 2.25 to 2.75 (centre 0.5 down, radius 0.25), so the sphere reaches A first although it was
    // added later.
    second->center = Vec3(0, -0.5f, 0);
    second->radius = 0.25f;
    std::vector<Collider*> touched;
    // The hook cannot capture, but it may name a static, so a static pointer leads it to the local
    // vector. It must be set before the first step, and it dangles once the test has returned.
    static std::vector<Collider*>* sink;
    sink = &touched;
    p.a->GetComponent<Recorder>()->onEnter = [](Recorder&, Collider& other) { sink->push_back(&other); };
    // Stops as soon as both colliders have been reported. The limit of 60 frames makes a missing
    // contact fail at the check below instead of looping for ever.
    for (int i = 0; i < 60 && touched.size() < 2; ++i) p.Step();
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched[0], second);  // the lower part arrives first
    EXPECT_EQ(touched[1], upper);
    EXPECT_EQ(second->AttachedRigidbody(), body);
    EXPECT_LT(p.b->transform.Position().y, 3.0f);
}

// 40 capsules sweep through 40 boxes; pairs beginning and ending on the same
// objects again and again must never leave a stale pair behind.
TEST(Contacts, MovingCrowdEndsWithNoPairs) {
    PhysicsScene world;
    Scene& scene = world.scene;
    std::vector<SceneObject*> movers;
    for (int i = 0; i < 40; ++i) {
        SceneObject* box = scene.CreateObject("Box");
        box->AddComponent<BoxCollider>()->isTrigger = true;
        // Each box has one mover on its own x, starting at z = -10, and neighbours stand 2 units
        // apart, so a mover crosses its own box and no other.
        box->transform.SetPosition(Vec3(i * 2.0f, 0, 0));
        SceneObject* mover = scene.CreateObject("Mover");
        mover->AddComponent<CapsuleCollider>()->isTrigger = true;
        mover->transform.SetPosition(Vec3(i * 2.0f, 0, -10));
        movers.push_back(mover);
    }
    auto& physics = PhysicsSystem::Of(scene);
    size_t most = 0;
    for (int step = 0; step < 100; ++step) {
        // 100 steps of 0.2 carry each mover 20 units, from z = -10 to z = 10. All move in step, so
        // the 40 pairs are in contact at the same time midway and all have parted by the end.
        for (SceneObject* m : movers) m->transform.SetPosition(m->transform.Position() + Vec3(0, 0, 0.2f));
        scene.Step();
        most = std::max(most, physics.TouchingPairCount());
    }
    // More than 40 would mean pairs between neighbours or pairs counted twice, fewer that some
    // were missed. The zero below would be wrong if any pair were kept after parting.
    EXPECT_EQ(most, 40u);
    EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

// Hears only that it stays in contact; has no contact hooks at all.
class StayListener : public Component {
    THRONG_COMPONENT(StayListener)
public:
    // Writes '~' where Recorder writes '=', so the two can be told apart when both sit on the same
    // object.
    void OnTriggerStay(Collider& other) override { heard.push_back(Owner().Name() + "~" + other.Owner().Name()); }
};
// Filler: it takes a place among an object's components but overrides no contact hook.
class Deaf : public Component {
    THRONG_COMPONENT(Deaf)
};

struct HearerCase {
    const char* name;
    // Gives A (a trigger sphere first) more components; B is a box with a Recorder.
    void (*build)(SceneObject& a);
    const char* expected;  // two frames in contact, then one apart
};

class ContactHearers : public ::testing::TestWithParam<HearerCase> {};

// Contacts reach each component whose class has the hook, wherever it sits
// among components that have none, also after components before it went.
TEST_P(ContactHearers, ReachEveryComponentWithTheHook) {
    PhysicsScene p;
    SceneObject* a = p.scene.CreateObject("A");
    a->AddComponent<SphereCollider>()->isTrigger = true;
    GetParam().build(*a);
    SceneObject* b = p.scene.CreateObject("B");
    b->AddComponent<BoxCollider>();
    b->AddComponent<Recorder>();
    b->transform.SetPosition(Vec3(0.5f, 0, 0));
    heard.clear();
    std::string out;
    for (int frame = 0; frame < 3; ++frame) {
        // B overlaps A for frames 0 and 1 and is moved away before frame 2, so a full listener
        // reports an enter, a stay and an exit.
        if (frame == 2) b->transform.SetPosition(Vec3(5, 0, 0));
        p.scene.Step();
        const std::string h = Heard();
        out += (frame ? " / " : "") + (h.empty() ? std::string("|") : h);
    }
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ContactHearers,
    ::testing::Values(
        HearerCase{"stay_only_hears_stays",
                   [](SceneObject& a) {
                       a.AddComponent<Deaf>();
                       // A has no enter or exit hook, so the first and last frames hold only B's
                       // side, from its Recorder.
                       a.AddComponent<StayListener>();
                   },
                   "B+A / A~B B=A / B-A"},
        HearerCase{"hearer_past_sixty_four_others",
                   [](SceneObject& a) {
                       // With the sphere, 71 components come before the Recorder, so both
                       // listeners sit past the 64th place. They are still told in the order they
                       // were added, "A=B" before "A~B".
                       for (int i = 0; i < 70; ++i) a.AddComponent<Deaf>();
                       a.AddComponent<Recorder>();
                       a.AddComponent<StayListener>();
                   },
                   "A+B B+A / A=B A~B B=A / A-B B-A"},
        HearerCase{"hearers_each_side_of_sixty_four",
                   [](SceneObject& a) {
                       // Sphere and fillers make 63, so StayListener is the 64th component and
                       // Recorder the 66th, one on each side of the boundary. The order of A's
                       // stays is the reverse of the case above because StayListener now comes
                       // first.
                       for (int i = 0; i < 62; ++i) a.AddComponent<Deaf>();
                       a.AddComponent<StayListener>();
                       a.AddComponent<Deaf>();
                       a.AddComponent<Recorder>();
                   },
                   "A+B B+A / A~B A=B B=A / A-B B-A"},
        HearerCase{"hearer_moves_down_as_others_go",
                   [](SceneObject& a) {
                       std::vector<Deaf*> gone;
                       for (int i = 0; i < 66; ++i) gone.push_back(a.AddComponent<Deaf>());
                       a.AddComponent<Recorder>();
                       a.AddComponent<Deaf>();
                       // The Recorder was added 68th, after the sphere and 66 fillers. Once those
                       // fillers are gone only the sphere is ahead of it, and it must still be
                       // found at its new place, with the last Deaf behind it.
                       for (Deaf* d : gone) a.RemoveComponent(*d);
                   },
                   "A+B B+A / A=B B=A / A-B B-A"},
        HearerCase{"others_take_a_gone_hearers_place",
                   [](SceneObject& a) {
                       Recorder* r = a.AddComponent<Recorder>();
                       a.AddComponent<Deaf>();
                       a.AddComponent<StayListener>();
                       // Removing the Recorder lets Deaf and StayListener move down. Deaf must not
                       // be taken for the listener that was there, so no "A+B" appears, and
                       // StayListener must still hear its stay.
                       a.RemoveComponent(*r);
                   },
                   "B+A / A~B B=A / B-A"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
