// Tweens: values over time per kind and ease, delay and callbacks, pausing,
// killing, destroyed targets, awaiting in routines, shakes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Tintable.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

using namespace platform;

namespace {

// Implements both Tintable and Fadable, so Tween::Color and Tween::Alpha have something to write
// to. The fields are public so that a test can set the start value and read back what a tween
// wrote.
class FakeMesh : public Component, public Tintable, public Fadable {
    THRONG_COMPONENT(FakeMesh)
public:
    Color tint{1, 1, 1, 1};
    float alpha = 1;
    Color GetTint() const override { return tint; }
    void SetTint(Color c) override { tint = c; }
    float GetAlpha() const override { return alpha; }
    void SetAlpha(float a) override { alpha = a; }
};

// Has neither interface, which makes it the target that Color and Alpha tweens must refuse.
class Plain : public Component {
    THRONG_COMPONENT(Plain)
};

class Waiter : public Component {
    THRONG_COMPONENT(Waiter)
public:
    // Negative until the routine gets past its last await. Scene time does not go below zero here,
    // so a value under 0 means "still waiting".
    double resumedAt = -1;
    // The handle is taken by value, so the coroutine frame holds its own copy and the caller's may
    // go out of scope while the routine waits.
    Routine Await(TweenHandle handle) {
        co_await handle;
        resumedAt = GetScene()->Time();
    }
    // Two waited tweens back to back, as a wobble does.
    Routine Wobble(SceneObject* target) {
        // This tween is created when the routine first runs, and the next one only after this
        // await returns, so the second starts from the scale the first one left.
        co_await Tween::LocalScale(*target, Vec3(1.1f), 0.1f);
        co_await Tween::LocalScale(*target, Vec3(1.0f), 0.1f);
        resumedAt = GetScene()->Time();
    }
};

// Frame length for nearly all tests here: 0.5 s is 10 frames and 1 s is 20, so the halfway and end
// times fall on whole frames.
constexpr float kStep = 0.05f;

// A fresh scene for each test, with one object under a moved parent and a mesh on that object.
struct TweenFixture : ::testing::Test {
    Scene scene;
    SceneObject* parent = nullptr;
    SceneObject* obj = nullptr;
    FakeMesh* mesh = nullptr;

    void SetUp() override {
        scene.MakeCurrent();
        Random::Seed(7);
        // Lets a test count log lines and find just its own.
        Log::Clear();
        // A moved parent makes world and local values differ.
        parent = scene.CreateObject("Parent");
        // The parent is neither turned nor scaled, so world position is local plus (10, 20, 30)
        // and obj starts at world (11, 22, 33).
        parent->transform.SetLocalPosition(Vec3(10, 20, 30));
        obj = scene.CreateObject("Obj", parent);
        obj->transform.SetLocalPosition(Vec3(1, 2, 3));
        obj->transform.SetLocalScale(Vec3(1, 1, 1));
        mesh = obj->AddComponent<FakeMesh>();
        // Both start at 0 instead of the class default 1, so the Color and Alpha rows have a
        // distance to cover.
        mesh->tint = Color(0, 0, 0, 1);
        mesh->alpha = 0;
    }
    // Advances the scene in whole frames. The quotient is rounded because a float division can
    // land just below a whole number, and truncating it would drop a frame and shift the times the
    // tests check.
    void Run(float seconds) {
        int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i) scene.Step(kStep);
    }
};

// ---------------------------------------------------------------- values over time

struct KindCase {
    // Becomes the first half of the generated test name, so it must be unique in the table and
    // hold only letters, digits or underscores.
    const char* name;
    // Plain function pointers that take the fixture as an argument: the table is built before any
    // fixture exists, so its lambdas cannot capture one.
    TweenHandle (*start)(TweenFixture&);
    // Reads back a single number, one axis or channel, which is enough to follow the curve.
    float (*read)(TweenFixture&);
    // The value SetUp leaves behind and the one the tween ends on, in the space that read uses.
    float from, to;
};

// One row per kind of tween, each lasting 1 s. World kinds read world values and local kinds local
// ones: MoveX starts at 11 (parent 10 plus local 1), LocalMoveX at 1. Some rows run downwards or
// across zero, so the sign of the change is covered too.
const KindCase kKinds[] = {
    {"Move", [](TweenFixture& f) { return Tween::Move(*f.obj, Vec3(15, 22, 33), 1); },
     [](TweenFixture& f) { return f.obj->transform.Position().x; }, 11, 15},
    {"MoveX", [](TweenFixture& f) { return Tween::MoveX(*f.obj, 15, 1); },
     [](TweenFixture& f) { return f.obj->transform.Position().x; }, 11, 15},
    {"MoveY", [](TweenFixture& f) { return Tween::MoveY(*f.obj, 30, 1); },
     [](TweenFixture& f) { return f.obj->transform.Position().y; }, 22, 30},
    {"MoveZ", [](TweenFixture& f) { return Tween::MoveZ(*f.obj, 13, 1); },
     [](TweenFixture& f) { return f.obj->transform.Position().z; }, 33, 13},
    {"LocalMove", [](TweenFixture& f) { return Tween::LocalMove(*f.obj, Vec3(5, 2, 3), 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalPosition().x; }, 1, 5},
    {"LocalMoveX", [](TweenFixture& f) { return Tween::LocalMoveX(*f.obj, -3, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalPosition().x; }, 1, -3},
    {"LocalMoveY", [](TweenFixture& f) { return Tween::LocalMoveY(*f.obj, -0.5f, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalPosition().y; }, 2, -0.5f},
    {"LocalMoveZ", [](TweenFixture& f) { return Tween::LocalMoveZ(*f.obj, 7, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalPosition().z; }, 3, 7},
    {"LocalRotate", [](TweenFixture& f) { return Tween::LocalRotate(*f.obj, Vec3(0, 90, 0), 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalEuler().y; }, 0, 90},
    {"Rotate", [](TweenFixture& f) { return Tween::Rotate(*f.obj, Vec3(60, 0, 0), 1); },
     [](TweenFixture& f) { return f.obj->transform.Euler().x; }, 0, 60},
    {"LocalScale", [](TweenFixture& f) { return Tween::LocalScale(*f.obj, Vec3(3, 3, 3), 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalScale().z; }, 1, 3},
    {"LocalScaleX", [](TweenFixture& f) { return Tween::LocalScaleX(*f.obj, 1.5f, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalScale().x; }, 1, 1.5f},
    {"LocalScaleY", [](TweenFixture& f) { return Tween::LocalScaleY(*f.obj, 0, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalScale().y; }, 1, 0},
    {"LocalScaleZ", [](TweenFixture& f) { return Tween::LocalScaleZ(*f.obj, 2, 1); },
     [](TweenFixture& f) { return f.obj->transform.LocalScale().z; }, 1, 2},
    {"Color", [](TweenFixture& f) { return Tween::Color(*f.mesh, Color(0.5f, 0.5f, 0.5f, 1), 1); },
     [](TweenFixture& f) { return f.mesh->tint.r; }, 0, 0.5f},
    {"Alpha", [](TweenFixture& f) { return Tween::Alpha(*f.mesh, 1, 1); },
     [](TweenFixture& f) { return f.mesh->alpha; }, 0, 1},
};

// Runs the 16 kinds with two eases, 32 tests in all.
struct TweenValues : TweenFixture, ::testing::WithParamInterface<std::tuple<KindCase, Ease>> {};

TEST_P(TweenValues, FollowTheEaseFromStartToEnd) {
    const KindCase& k = std::get<0>(GetParam());
    Ease ease = std::get<1>(GetParam());
    TweenHandle h = k.start(*this);
    // The ease is left unset when it equals the default, so those cases also show that a tween
    // uses kDefaultEase without being told.
    if (ease != kDefaultEase) h.SetEase(ease);
    // Creating a tween must not write to the target; the first write comes with a scene step.
    EXPECT_NEAR(k.read(*this), k.from, 1e-4f) << "untouched before the first frame";
    Run(0.5f);
    // For MoveX, from 11 to 15, halfway in time is 11 + 4 * 0.75 = 14 with OutQuad and 13 with
    // Linear.
    EXPECT_NEAR(k.read(*this), k.from + (k.to - k.from) * EvaluateEase(ease, 0.5f), 2e-3f);
    EXPECT_TRUE(h.IsActive());
    Run(0.5f);
    EXPECT_NEAR(k.read(*this), k.to, 1e-4f);
    // The handle turns inactive in the same frame that writes the end value, not one frame later.
    EXPECT_FALSE(h.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenValues,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::Values(Ease::OutQuad, Ease::Linear)),
                         [](const auto& info) {
                             // Kind and ease together keep the names unique, which GoogleTest
                             // requires within a suite.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    EaseName(std::get<1>(info.param));
                         });

TEST_F(TweenFixture, DefaultEaseIsOutQuad) {
    Tween::LocalMoveX(*obj, 5, 1);
    Run(0.5f);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so x has gone 3 of its 4 units and stands at
    // 4. A linear default would give 3.
    EXPECT_NEAR(obj->transform.LocalPosition().x, 1 + 4 * 0.75f, 2e-3f);
}

TEST_F(TweenFixture, SingleAxisLeavesTheOtherAxesToOtherWriters) {
    Tween::MoveX(*obj, 15, 1);
    Tween::LocalScaleY(*obj, 2, 1);
    Run(0.5f);
    // Halfway through, another writer changes y and z but keeps the x the tween has reached. A
    // tween that stored and rewrote the whole vector would undo this in the next frame.
    obj->transform.SetLocalPosition(Vec3(obj->transform.LocalPosition().x, 7, 9));
    obj->transform.SetLocalScale(Vec3(4, obj->transform.LocalScale().y, 5));
    Run(0.5f);
    // World y and z are the new local values plus the parent's offset, 20 + 7 and 30 + 9, while x
    // still arrives at 15.
    EXPECT_EQ(obj->transform.Position(), Vec3(15, 27, 39));
    EXPECT_EQ(obj->transform.LocalScale(), Vec3(4, 2, 5));
}

TEST_F(TweenFixture, RotationTakesTheShortWayRound) {
    // From 350 to 10 is 20 degrees forward through 360, against 340 degrees back through 180.
    obj->transform.SetLocalEuler(Vec3(0, 350, 0));
    Tween::LocalRotate(*obj, Vec3(0, 10, 0), 1).SetEase(Ease::Linear);
    Run(0.5f);
    float yaw = obj->transform.LocalEuler().y;
    // Halfway along the short way the yaw is 0, which may be read as just above 0 or just below
    // 360. Taking the smaller distance accepts both; the long way round would give 180.
    EXPECT_NEAR(std::min(yaw, 360 - yaw), 0, 0.01f) << yaw;
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalEuler().y, 10, 0.01f);
}

TEST_F(TweenFixture, StartsFromTheValueWhenMadeNotFromTheLastTween) {
    Tween::LocalMoveX(*obj, 5, 1).SetEase(Ease::Linear);
    Run(0.5f);  // x = 3
    // Its start value is the 3 that x holds now, so half a second later it is at 3 + 4 * 0.5 = 5.
    // Starting from the first tween's end value would put it at 6.
    Tween::LocalMoveX(*obj, 7, 1).SetEase(Ease::Linear);
    Run(0.5f);
    // The first ends at 5 this frame, the newer one writes after it and wins.
    EXPECT_NEAR(obj->transform.LocalPosition().x, 5, 1e-4f);
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 7, 1e-4f);
}

TEST_F(TweenFixture, ZeroDurationLandsOnTheNextFrame) {
    TweenHandle h = Tween::LocalMove(*obj, Vec3(0, 0, 0), 0);
    // Zero length does not mean finished at once: the tween still waits for a scene step, so
    // callbacks or an ease can be set on the handle first.
    EXPECT_TRUE(h.IsActive());
    scene.Step(kStep);
    EXPECT_EQ(obj->transform.LocalPosition(), Vec3(0, 0, 0));
    EXPECT_FALSE(h.IsActive());
}

// ---------------------------------------------------------------- delay and callbacks

TEST_F(TweenFixture, DelayHoldsTheStartThenCallbackRunsOnceAtTheEnd) {
    int calls = 0;
    // The delay comes on top of the duration: x rests at 1 until 0.5 s, is at 3 at 1.0 s and
    // reaches 5 at 1.5 s, where the callback fires.
    Tween::LocalMoveX(*obj, 5, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { ++calls; });
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 1, 1e-4f);
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 3, 2e-3f);
    EXPECT_EQ(calls, 0);
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 5, 1e-4f);
    EXPECT_EQ(calls, 1);
    // Runs well past the end to show that the finished tween does not call back again.
    Run(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenFixture, CallbackMayChainANewTweenReusingThePool) {
    // The callback creates a tween while the system is in the middle of finishing one, so the pool
    // must tolerate growing or reusing a slot at that point.
    Tween::LocalMoveX(*obj, 5, 0.5f).OnComplete([this] { Tween::LocalMoveX(*obj, -5, 0.5f); });
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 5, 1e-4f);
    // The finished tween no longer counts and the chained one already does.
    EXPECT_EQ(scene.GetSystem<TweenSystem>().ActiveCount(), 1u);
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, -5, 1e-4f);
    EXPECT_EQ(scene.GetSystem<TweenSystem>().ActiveCount(), 0u);
}

// ---------------------------------------------------------------- pause, kill, destroy

TEST_F(TweenFixture, PauseHoldsEveryTweenOfTheObjectAndItsComponentsUntilResumed) {
    SceneObject* other = scene.CreateObject("Other");
    Tween::LocalMoveX(*obj, 5, 1).SetEase(Ease::Linear);
    Tween::Alpha(*mesh, 1, 1).SetEase(Ease::Linear);
    TweenHandle untouched = Tween::LocalMoveX(*other, 4, 1).SetEase(Ease::Linear);
    Run(0.5f);
    // Pausing by object also reaches the alpha tween, whose target is a component on that object.
    Tween::Pause(*obj);
    Run(1);
    // Both stay at their halfway values through a full second, in which the other object's tween
    // uses up its remaining half second.
    EXPECT_NEAR(obj->transform.LocalPosition().x, 3, 2e-3f);
    EXPECT_NEAR(mesh->alpha, 0.5f, 2e-3f);
    EXPECT_FALSE(untouched.IsActive()) << "another object's tween runs on";
    Tween::Resume(*obj);
    // The paused second did not count, so exactly half the duration is left.
    Run(0.5f);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 5, 1e-4f);
    EXPECT_NEAR(mesh->alpha, 1, 1e-4f);
}

TEST_F(TweenFixture, KillStopsWhereItStandsWithoutCallback) {
    int calls = 0;
    TweenHandle byHandle = Tween::LocalMoveX(*obj, 5, 1).SetEase(Ease::Linear).OnComplete([&] { ++calls; });
    TweenHandle byTarget = Tween::Alpha(*mesh, 1, 1).OnComplete([&] { ++calls; });
    Run(0.5f);
    // Two ways to kill: the handle stops one tween, the object stops those on it and on its
    // components.
    byHandle.Kill();
    Tween::Kill(*obj);
    EXPECT_FALSE(byHandle.IsActive());
    EXPECT_FALSE(byTarget.IsActive());
    float alpha = mesh->alpha;
    Run(1);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 3, 2e-3f);
    // Compared exactly, because nothing may write alpha after the kill, not even a last jump to
    // the end value.
    EXPECT_EQ(mesh->alpha, alpha);
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenFixture, FinishedHandleDoesNotReachTheTweenThatReusesItsSlot) {
    TweenHandle old = Tween::LocalMoveX(*obj, 5, 0.1f);
    Run(0.1f);
    // The first tween has ended, so its slot in the pool is free for this one to take.
    TweenHandle fresh = Tween::LocalMoveX(*obj, 9, 1);
    old.Kill();
    // If the stale handle still worked, the 10 s delay would hold x at 5 and the callback would
    // fail the test.
    old.SetDelay(10).OnComplete([] { FAIL() << "a stale handle reached a new tween"; });
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
    Run(1);
    EXPECT_NEAR(obj->transform.LocalPosition().x, 9, 1e-4f);
}

TEST_F(TweenFixture, DestroyedTargetEndsItsTweensQuietly) {
    int calls = 0;
    TweenHandle move = Tween::LocalMoveX(*obj, 5, 1).OnComplete([&] { ++calls; });
    // Targets the mesh, which goes away together with its object, so component targets are covered
    // as well.
    TweenHandle colour = Tween::Color(*mesh, Color(1, 0, 0, 1), 1).OnComplete([&] { ++calls; });
    Run(0.5f);
    Destroy(*obj);
    Run(1);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(colour.IsActive());
    EXPECT_EQ(calls, 0);
    // Beyond being inactive, the tweens must have left the system and not linger in its pool.
    EXPECT_EQ(scene.GetSystem<TweenSystem>().ActiveCount(), 0u);
}

TEST_F(TweenFixture, ComponentWithoutTheInterfaceIsWarnedAndGetsNoTween) {
    Plain* plain = obj->AddComponent<Plain>();
    TweenHandle colour = Tween::Color(*plain, Color(1, 0, 0, 1), 1);
    TweenHandle alpha = Tween::Alpha(*plain, 0, 1);
    EXPECT_FALSE(colour.IsActive());
    EXPECT_FALSE(alpha.IsActive());
    // One warning for each of the two refused calls.
    EXPECT_EQ(Log::Lines().size(), 2u);
    colour.SetEase(Ease::Linear).SetDelay(1).OnComplete([] {});  // harmless on an inactive handle
}

// ---------------------------------------------------------------- awaiting

struct AwaitCase {
    const char* name;
    // A null pointer leaves the tween to finish by itself.
    void (*interrupt)(TweenFixture&, TweenHandle);  // at 0.5 s, or nothing
    // Seconds counted from the moment the routine was started, not from the start of the scene.
    double resumesAt;
};

struct Awaiting : TweenFixture, ::testing::WithParamInterface<AwaitCase> {};

TEST_P(Awaiting, RoutineGoesOnWhenTheTweenIsDone) {
    Waiter* waiter = scene.CreateObject("Waiter")->AddComponent<Waiter>();
    scene.Step(kStep);
    // Taken after the extra step, so that frame does not enter the measured time.
    double started = scene.Time();
    TweenHandle h = Tween::LocalMoveX(*obj, 5, 1);
    StartRoutine(*waiter, waiter->Await(h));
    Run(0.5f);
    EXPECT_LT(waiter->resumedAt, 0);
    if (GetParam().interrupt) GetParam().interrupt(*this, h);
    Run(1);
    // A kill at 0.5 s is noticed in the following frame, 0.5 + 0.05 = 0.55, while a natural end
    // resumes the routine in that very frame, at 1.0. A routine that never resumed would still
    // hold -1 and fail here.
    EXPECT_NEAR(waiter->resumedAt - started, GetParam().resumesAt, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Tween, Awaiting,
    ::testing::Values(
        AwaitCase{"completed_in_the_frame_it_ends", nullptr, 1.0},
        AwaitCase{"killed_by_handle", [](TweenFixture&, TweenHandle h) { h.Kill(); }, 0.55},
        AwaitCase{"killed_by_target", [](TweenFixture& f, TweenHandle) { Tween::Kill(*f.obj); }, 0.55},
        // Destruction takes effect at the end of the next frame; the routine
        // goes on in the frame after.
        AwaitCase{"target_destroyed", [](TweenFixture& f, TweenHandle) { Destroy(*f.obj); }, 0.6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenFixture, RoutineAwaitsTweensOneAfterAnother) {
    Waiter* waiter = scene.CreateObject("Waiter")->AddComponent<Waiter>();
    scene.Step(kStep);
    double started = scene.Time();
    StartRoutine(*waiter, waiter->Wobble(obj));
    Run(0.1f);
    // The second tween has been created by now, but it does not write before its first step, so
    // the peak of the first is still visible.
    EXPECT_NEAR(obj->transform.LocalScale().x, 1.1f, 1e-4f);
    Run(0.1f);
    EXPECT_NEAR(obj->transform.LocalScale().x, 1.0f, 1e-4f);
    // Two tweens of 0.1 s take 0.2 s in total. Losing a frame between them would give 0.25.
    EXPECT_NEAR(waiter->resumedAt - started, 0.2, 1e-6);
}

TEST_F(TweenFixture, AwaitingAnEmptyHandleDoesNotWait) {
    Waiter* waiter = scene.CreateObject("Waiter")->AddComponent<Waiter>();
    scene.Step(kStep);
    StartRoutine(*waiter, waiter->Await(TweenHandle()));
    // No scene step lies between starting the routine and this check, so it ran to its end inside
    // StartRoutine.
    EXPECT_EQ(waiter->resumedAt, scene.Time());
}

// ---------------------------------------------------------------- shake

struct ShakeCase {
    const char* name;
    float seconds, strength;
    int vibrato;
    float randomness;
    bool fadeOut;
};

struct Shaking : TweenFixture, ::testing::WithParamInterface<ShakeCase> {};

TEST_P(Shaking, MovesWithinItsStrengthAndReturnsToTheStart) {
    const ShakeCase& c = GetParam();
    Vec3 start = obj->transform.LocalPosition();
    TweenHandle h = Tween::ShakePosition(*obj, c.seconds, c.strength, c.vibrato, c.randomness, c.fadeOut);
    float largest = 0;
    // The count only guards against a shake that never ends: 1000 frames are over 16 s and the
    // longest case lasts 1 s.
    for (int i = 0; h.IsActive() && i < 1000; ++i) {
        // Finer than kStep, because a 0.2 s shake would give just four samples at 0.05 s and its
        // peak could be missed.
        scene.Step(1.0 / 60);
        largest = std::max(largest, Distance(obj->transform.LocalPosition(), start));
    }
    EXPECT_FALSE(h.IsActive());
    // An exact match: the shake must put back the start position and not leave a small offset that
    // adds up over repeated shakes.
    EXPECT_EQ(obj->transform.LocalPosition(), start);
    EXPECT_GT(largest, c.strength * 0.2f) << "it did shake";
    // Strength is the limit on the distance from the start, not on each axis; the small margin is
    // for float rounding.
    EXPECT_LE(largest, c.strength + 1e-4f);
}

// The cases vary vibrato (1, 30, 10), randomness (90 and 0) and fading out, so the same bounds are
// checked for very different paths.
INSTANTIATE_TEST_SUITE_P(Tween, Shaking,
                         ::testing::Values(ShakeCase{"camera_slam", 0.2f, 0.2f, 1, 90, true},
                                           ShakeCase{"long_busy", 1.0f, 0.5f, 30, 90, false},
                                           ShakeCase{"straight_back_and_forth", 0.5f, 1, 10, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- eases

TEST(Ease, EveryCurveRunsFromZeroToOneAndParsesByName) {
    // Walks the enum by number, which relies on its values being contiguous from 0 with
    // InOutBounce last. An ease placed after that one would not be checked until this bound is
    // moved.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        Ease e = static_cast<Ease>(i);
        // Exact at both ends, since tweens rely on landing precisely on their start and end
        // values.
        EXPECT_EQ(EvaluateEase(e, 0), 0) << EaseName(e);
        EXPECT_EQ(EvaluateEase(e, 1), 1) << EaseName(e);
        EXPECT_NEAR(EvaluateEase(e, 0.001f), 0, 0.02f) << EaseName(e) << " starts without a jump";
        EXPECT_NEAR(EvaluateEase(e, 0.999f), 1, 0.02f) << EaseName(e) << " ends without a jump";
        Ease parsed = Ease::Linear;
        EXPECT_TRUE(ParseEase(EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
    }
}

TEST(Ease, KnownValuesAndNames) {
    // Worked by hand: InQuad is 0.5 squared, OutQuad is 1 minus that, and InOutQuad at a quarter
    // is 2 * 0.25 * 0.25 = 0.125.
    EXPECT_NEAR(EvaluateEase(Ease::InQuad, 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(EvaluateEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
    EXPECT_NEAR(EvaluateEase(Ease::InOutQuad, 0.25f), 0.125f, 1e-6f);
    EXPECT_NEAR(EvaluateEase(Ease::InOutCubic, 0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(EvaluateEase(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
    // The back curves leave the 0 to 1 range on purpose, so code that uses an eased value must not
    // assume it stays inside.
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.3f), 0.0f);
    // The first bounce touches the end value at 1 / 2.75, long before the curve is over.
    EXPECT_NEAR(EvaluateEase(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-5f);

    Ease e = Ease::Linear;
    // Case is ignored, but the whole name has to match: a longer word that begins with a valid
    // name is refused below.
    EXPECT_TRUE(ParseEase("outback", e));
    EXPECT_EQ(e, Ease::OutBack);
    EXPECT_FALSE(ParseEase("OutBackwards", e));
    EXPECT_FALSE(ParseEase("", e));
    EXPECT_EQ(e, Ease::OutBack) << "a failed parse leaves the value";
}

}  // namespace
