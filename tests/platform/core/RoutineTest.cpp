// Routines: waits, ownership and nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"

using namespace platform;

namespace {

// Starts coroutine routines on a component and steps a scene by hand to check when they resume,
// who waits for whom and what ends them. Routine bodies append markers to the shared `trace` or
// set fields on their component, and the tests compare these after stepping. The fixture gives
// each test a scene with one object carrying a Runner. A started routine runs at once up to its
// first wait, so markers before that wait appear without any step. Tests that run several cases in
// one scene must clear the trace between them.
std::vector<std::string> trace;

class Runner : public Component {
    THRONG_COMPONENT(Runner)
public:
    // Negative until the wait ends, which lets a test tell a routine still waiting from one that
    // has resumed.
    double resumedAt = -1;
    long long resumedAtStep = -1;
    int loops = 0;

    Routine WaitHalfSecond() {
        co_await Wait(0.5);
        resumedAt = GetScene()->Time();
        resumedAtStep = GetScene()->FixedStepCount();
    }
    // Takes the name by value so that the coroutine keeps its own copy: it is read again after the
    // wait, when a caller's temporary would be gone.
    Routine Child(std::string name) {
        trace.push_back(name + ".begin");
        co_await Wait(0.1);
        trace.push_back(name + ".end");
    }
    // The second child begins only after the first has ended, so the two waits of 0.1 add up to at
    // least 0.2 seconds.
    Routine Parent() {
        trace.push_back("parent.begin");
        co_await Child("child");
        trace.push_back("parent.after");
        co_await Child("second");
        trace.push_back("parent.end");
    }
    // Has no wait; the co_return is needed because a body without a co_ keyword would not be a
    // coroutine.
    Routine Immediate() {
        trace.push_back("immediate");
        co_return;
    }
    Routine ParentOfImmediate() {
        co_await Immediate();
        trace.push_back("went on");
    }
    // Counts before it waits, so starting it makes `loops` 1 at once and each fixed step after
    // that adds one. It has no end of its own and runs until it is stopped or its owner ends it.
    Routine Forever() {
        for (;;) {
            ++loops;
            co_await NextFixedStep();
        }
    }
    Routine DeactivateSelf() {
        co_await NextFrame();
        trace.push_back("before");
        // Deactivating the owner does not cut off the body that is running; the routine is dropped
        // when it reaches its next wait.
        Owner().SetActive(false);
        trace.push_back("still runs to its wait");
        co_await NextFrame();
        trace.push_back("never");
    }
};

struct Fixture : ::testing::Test {
    Scene scene;
    SceneObject* obj = nullptr;
    Runner* runner = nullptr;
    void SetUp() override {
        scene.MakeCurrent();
        trace.clear();
        obj = scene.CreateObject("R");
        runner = obj->AddComponent<Runner>();
        // Scene time is no longer zero when a test body begins, so tests record a start value and
        // compare differences.
        scene.Step();
    }
};

TEST_F(Fixture, HalfSecondWaitResumesAfterExactlyTwentyFiveFixedSteps) {
    double startedAt = scene.Time();
    long long startStep = scene.FixedStepCount();
    StartRoutine(*runner, runner->WaitHalfSecond());
    // A default step is 1/60 second: 29 of them make about 0.483, the 30th makes 0.5. Fixed steps
    // are 0.02 long, so 25 of them fill the same span.
    for (int i = 0; i < 29; ++i) scene.Step();
    EXPECT_LT(runner->resumedAt, 0) << "one frame early";
    scene.Step();
    EXPECT_NEAR(runner->resumedAt - startedAt, 0.5, 1e-9);
    EXPECT_EQ(runner->resumedAtStep - startStep, 25);
}

TEST_F(Fixture, AwaitedChildRunsUnderSameOwnerAndParentResumesAfterIt) {
    StartRoutine(*runner, runner->Parent());
    scene.RunFor(0.5);
    EXPECT_EQ(trace, (std::vector<std::string>{"parent.begin", "child.begin", "child.end", "parent.after",
                                               "second.begin", "second.end", "parent.end"}));
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(Fixture, ChildEndingAtOnceLetsParentGoOn) {
    StartRoutine(*runner, runner->ParentOfImmediate());
    // No step comes between the start and this check, so the child and the rest of the parent both
    // ran inside StartRoutine.
    EXPECT_EQ(trace, (std::vector<std::string>{"immediate", "went on"}));
}

// Reserved records are handed out like recycled ones: routines started on
// them, with one still running when more room is made, each run their course.
TEST_F(Fixture, RoutinesOnReservedRecordsRunAndStop) {
    StartRoutine(*runner, runner->Forever());
    // Room is made while Forever is suspended, so its record must survive the change; the loop
    // count below shows that it kept running.
    scene.ReserveRoutines(2);
    StartRoutine(*runner, runner->Child("a"));
    scene.ReserveRoutines(3);
    StartRoutine(*runner, runner->Child("b"));
    EXPECT_EQ(scene.RoutineCount(), 3u);
    scene.RunFor(0.5);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.begin", "b.begin", "a.end", "b.end"}));
    EXPECT_EQ(scene.RoutineCount(), 1u);
    // Half a second holds 25 fixed steps and the start itself counts one, so about 26 loops are
    // due; the bound leaves slack.
    EXPECT_GT(runner->loops, 20);
    scene.StopAllRoutines(*runner);
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

// Routines that end leave the scene's list at the end of the frame, and the
// ones after them move up: those still wake on time, whichever way they wait.
TEST_F(Fixture, RoutinesWakeOnTimeAfterOnesBeforeThemEnded) {
    StartRoutine(*runner, runner->Child("short"));  // ends first, ahead of the others in the list
    const double startedAt = scene.Time();
    StartRoutine(*runner, runner->WaitHalfSecond());
    StartRoutine(*runner, runner->Forever());
    scene.RunFor(0.2);
    ASSERT_EQ(trace, (std::vector<std::string>{"short.begin", "short.end"}));
    // By now 0.2 seconds have passed: the short routine is gone from the list, while the
    // half-second wait has 0.3 to go and must end within the next 0.4.
    const int loops = runner->loops;
    scene.RunFor(0.4);
    EXPECT_EQ(runner->loops - loops, 20) << "one loop a fixed step";
    EXPECT_NEAR(runner->resumedAt - startedAt, 0.5, 1e-9);
}

struct OwnerEndCase {
    const char* name;
    // A plain function pointer, so the cases are lambdas without captures and get all they act on
    // as arguments.
    void (*end)(Scene&, SceneObject&, Runner&);
};

class OwnerEnds : public Fixture, public ::testing::WithParamInterface<OwnerEndCase> {};

TEST_P(OwnerEnds, StopsItsRoutinesMidWait) {
    // One case destroys the runner. The Ref then reads empty, which guards the later read of
    // `loops` through the raw pointer.
    Ref<Runner> alive(runner);
    StartRoutine(*runner, runner->Forever());
    StartRoutine(*runner, runner->Parent());
    // Shorter than the child's 0.1 second wait, so Parent is still held up in its first child when
    // the owner ends.
    scene.RunFor(0.05);
    int loopsBefore = runner->loops;
    GetParam().end(scene, *obj, *runner);
    EXPECT_EQ(scene.RoutineCount(), 0u);
    scene.RunFor(0.5);
    if (alive) {
        EXPECT_EQ(runner->loops, loopsBefore);
    }
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "parent.after"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Core, OwnerEnds,
    ::testing::Values(OwnerEndCase{"deactivated", [](Scene&, SceneObject& o, Runner&) { o.SetActive(false); }},
                      OwnerEndCase{"destroyed",
                                   [](Scene& s, SceneObject& o, Runner&) {
                                       Destroy(o);
                                       // Destroy takes effect at the end of a frame, so this case
                                       // needs a step before the routines can be counted.
                                       s.Step();
                                   }},
                      OwnerEndCase{"stopped", [](Scene&, SceneObject&, Runner& r) { StopAllRoutines(r); }},
                      OwnerEndCase{"parent_deactivated",
                                   [](Scene& s, SceneObject& o, Runner&) {
                                       // The owner's own active flag stays set here; it turns
                                       // inactive only through its new parent.
                                       SceneObject* p = s.CreateObject("P");
                                       o.SetParent(p);
                                       p->SetActive(false);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, DisablingComponentKeepsItsRoutines) {
    StartRoutine(*runner, runner->Forever());
    // Routines hang on the object being active, not on the component being enabled: 0.1 seconds
    // still bring about five loops beyond the first.
    runner->SetEnabled(false);
    scene.RunFor(0.1);
    EXPECT_GT(runner->loops, 3);
}

TEST_F(Fixture, RoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
    StartRoutine(*runner, runner->DeactivateSelf());
    scene.RunFor(0.1);
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "still runs to its wait"}));
    // Activating the object again does not bring the dropped routine back, so the trace keeps its
    // two entries.
    obj->SetActive(true);
    scene.RunFor(0.1);
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(Fixture, InactiveOwnerStartsNothing) {
    obj->SetActive(false);
    RoutineId id = StartRoutine(*runner, runner->Forever());
    EXPECT_FALSE(id.IsRunning());
    // Forever counts before its first wait, so zero shows that not even the opening part of the
    // body ran.
    EXPECT_EQ(runner->loops, 0);
}

class Waiter : public Component {
    THRONG_COMPONENT(Waiter)
public:
    // Must be set before AwaitTarget is started, since the body reads it straight away.
    RoutineId target;
    bool done = false;
    Routine AwaitTarget() {
        co_await target;
        done = true;
    }
};

TEST_F(Fixture, AwaitingAStartedRoutineById) {
    auto* waiter = scene.CreateObject("W")->AddComponent<Waiter>();
    waiter->target = StartRoutine(*runner, runner->Child("c"));
    StartRoutine(*waiter, waiter->AwaitTarget());
    // The target waits 0.1 seconds: at 0.05 it is still running, at 0.15 it has ended and its
    // waiter has gone on.
    scene.RunFor(0.05);
    EXPECT_FALSE(waiter->done);
    scene.RunFor(0.1);
    EXPECT_TRUE(waiter->done);
}

// Parents go on after their children whether or not someone else awaits a
// routine by its id at the same time (the scheduler finds the waiters of an
// ended routine in two ways, depending on that).
TEST_F(Fixture, ParentsGoOnAfterTheirChildrenBesideAWaitByIdOrNot) {
    for (bool byId : {false, true}) {
        // Both rounds share the fixture's scene and the trace, so entries of the first would
        // otherwise count in the second.
        trace.clear();
        Waiter* waiter = nullptr;
        if (byId) {
            waiter = scene.CreateObject("W")->AddComponent<Waiter>();
            waiter->target = StartRoutine(*runner, runner->Child("awaited"));
            StartRoutine(*waiter, waiter->AwaitTarget());
        }
        StartRoutine(*runner, runner->Parent());
        scene.RunFor(0.5);
        const std::vector<std::string> parent = {"parent.begin", "child.begin", "child.end", "parent.after",
                                                 "second.begin", "second.end", "parent.end"};
        std::vector<std::string> seen;
        // The awaited child writes its markers in between the parent's; dropping those that start
        // with its name leaves one expected list for both rounds.
        for (const std::string& t : trace)
            if (t.rfind("awaited", 0) != 0) seen.push_back(t);
        EXPECT_EQ(seen, parent) << (byId ? "beside a wait by id" : "alone");
        if (waiter) EXPECT_TRUE(waiter->done);
    }
}

}  // namespace

// Whether a routine is due is decided when the pass over the routines comes
// to it, not when the pass begins: one stopped by a routine before it does
// not run, one woken and made due again before its turn runs again, and one
// started during the pass waits for the next frame.
class Relay : public Component {
    THRONG_COMPONENT(Relay)
public:
    RoutineId other;  // whom the routine stops or awaits
    // Tags a marker with the current frame, such as "late@9", so that the order within a pass and
    // the frame can both be checked.
    std::string Mark(const std::string& name) { return name + "@" + std::to_string(GetScene()->FrameCount()); }
    Routine Step(std::string name) {
        co_await Wait(0.1);
        trace.push_back(Mark(name));
    }
    Routine Stopper() {
        co_await Wait(0.1);
        trace.push_back(Mark("stopper"));
        StopRoutine(other);
    }
    Routine Follower() {
        co_await other;
        trace.push_back(Mark("woke"));
        // A zero wait is due at once, so the routine can run again in the same pass if its turn is
        // still to come.
        co_await Wait(0);
        trace.push_back(Mark("again"));
    }
    Routine Late() {
        co_await Wait(0);
        trace.push_back(Mark("late"));
    }
    Routine Starter() {
        co_await Wait(0.1);
        trace.push_back(Mark("starter"));
        StartRoutine(*this, Late());
    }
};

TEST_F(Fixture, DueRoutinesAreJudgedAtTheirTurnInThePass) {
    struct Case {
        const char* name;
        void (*start)(Relay&);
        std::vector<std::string> expected;  // frames counted from the frame the waits end
    };
    const std::vector<Case> cases = {
        {"stopped before its turn",
         [](Relay& r) {
             StartRoutine(r, r.Stopper());  // reads `other` when its wait ends
             r.other = StartRoutine(r, r.Step("victim"));
             StartRoutine(r, r.Step("after"));
         },
         {"stopper@0", "after@0"}},
        {"woken and due again before its turn",
         [](Relay& r) {
             // Here `other` has to be set before Follower starts, because Follower awaits it in
             // its first statement.
             r.other = StartRoutine(r, r.Step("awaited"));
             StartRoutine(r, r.Follower());
         },
         {"awaited@0", "woke@0", "again@0"}},
        {"started during the pass",
         [](Relay& r) {
             StartRoutine(r, r.Starter());
             StartRoutine(r, r.Step("beside"));
         },
         {"starter@0", "beside@0", "late@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        auto* relay = scene.CreateObject("Relay")->AddComponent<Relay>();
        scene.Step();
        c.start(*relay);
        const long long begun = scene.FrameCount();
        while (trace.empty()) scene.Step();
        // The loop stops at the first frame with markers; further frames are needed to catch
        // "late", and any marker that should not have come.
        scene.Step();
        scene.Step();
        // Frame numbers relative to the frame in which the waits ended.
        long long first = -1;
        std::vector<std::string> seen;
        for (const std::string& t : trace) {
            const size_t at = t.find('@');
            const long long frame = std::stoll(t.substr(at + 1));
            // The first marker sets frame zero: "starter@9", "beside@9", "late@10" become
            // "starter@0", "beside@0", "late@1".
            if (first < 0) first = frame;
            seen.push_back(t.substr(0, at) + "@" + std::to_string(frame - first));
        }
        EXPECT_GT(first, begun);
        EXPECT_EQ(seen, c.expected);
        // The scene goes on to the next case, so nothing left on this relay may write into its
        // trace.
        scene.StopAllRoutines(*relay);
    }
}
