// Spline paths (length, points by distance, world placement, degenerate
// point lists) and the path follower (speed on curves, end, offset, on/off).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathModule.h"
#include "platform/path/SplinePath.h"

using namespace platform;

namespace {

constexpr float kPi = 3.14159265358979f;

// Points on a circle of `radius` around the origin in the ground plane,
// from angle 0 to `degrees`.
std::vector<Vec3> Arc(float radius, float degrees, int count) {
    // The count must be at least 2, because the angle divides by count - 1. Both ends are
    // included: Arc(10, 180, 9) steps by 22.5 degrees, and its fifth point, at 90 degrees, is (0,
    // 0, 10).
    std::vector<Vec3> out;
    for (int i = 0; i < count; ++i) {
        float a = degrees * kPi / 180 * static_cast<float>(i) / static_cast<float>(count - 1);
        out.push_back(Vec3(radius * std::cos(a), 0, radius * std::sin(a)));
    }
    return out;
}

// A track: 20 units straight ahead (+z), a right-hand quarter turn of radius
// 10, then 20 units straight to +x.
std::vector<Vec3> TurningTrack() {
    std::vector<Vec3> out = {Vec3(0, 0, 0), Vec3(0, 0, 10), Vec3(0, 0, 20)};
    // Runs from 1 to 7 because the turn's two ends are pushed by the straights: (0, 0, 20) before
    // the loop and (10, 0, 30) after it. Starting at 0 or ending at 8 would repeat a point. At i =
    // 4 the angle is 45 degrees and the point is about (2.93, 0, 27.07).
    for (int i = 1; i < 8; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 8;
        out.push_back(Vec3(10 - 10 * std::cos(a), 0, 20 + 10 * std::sin(a)));
    }
    out.push_back(Vec3(10, 0, 30));
    out.push_back(Vec3(20, 0, 30));
    out.push_back(Vec3(30, 0, 30));
    return out;
}
// Length of the ideal shape, about 55.71. The spline only approximates the quarter circle, so
// tests compare against this with a tolerance.
const float kTurningTrackLength = 40 + 10 * kPi / 2;

struct PathFixture : ::testing::Test {
    Scene scene;
    SceneObject* trackObject = nullptr;
    SplinePath* track = nullptr;
    void SetUp() override {
        scene.MakeCurrent();
        trackObject = scene.CreateObject("Track");
        track = trackObject->AddComponent<SplinePath>();
    }
    // The rider gets the track itself, not a copy of its points, so a test may fill in the points
    // before or after this call.
    PathFollower* MakeFollower(float speed) {
        SceneObject* rider = scene.CreateObject("Rider");
        auto* f = rider->AddComponent<PathFollower>();
        f->followSpeed = speed;
        f->SetPath(track);
        return f;
    }
};

// ---------------------------------------------------------------- the path

TEST_F(PathFixture, StraightPathIsExactByDistance) {
    // The spans are 4 and 6 long on purpose. Giving each span an equal share of the length would
    // put distance 5 at z = 4, and the checks at 2.5 and 7 would fail.
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 4), Vec3(0, 0, 10)};
    EXPECT_NEAR(track->Length(), 10, 1e-4f);
    for (float d : {0.0f, 2.5f, 4.0f, 7.0f, 10.0f}) {
        Vec3 p = track->PointAt(d);
        EXPECT_NEAR(p.z, d, 1e-3f) << d;
        EXPECT_NEAR(std::abs(p.x) + std::abs(p.y), 0, 1e-4f) << d;
        EXPECT_NEAR(glm::length(track->TangentAt(d) - Vec3(0, 0, 1)), 0, 1e-3f) << d;
    }
    EXPECT_EQ(track->PointAt(-5), track->PointAt(0)) << "clamped before the start";
    EXPECT_EQ(track->PointAt(50), track->PointAt(10)) << "clamped past the end";
}

TEST_F(PathFixture, CurveIsArcLengthParametrisedAndPassesThroughItsPoints) {
    track->points = Arc(10, 180, 9);  // a half circle
    float length = track->Length();
    EXPECT_NEAR(length, 10 * kPi, 10 * kPi * 0.01f);
    // Equal steps of distance are equal steps along the curve.
    const int steps = 200;
    // A step is about 0.157 long. On a radius of 10 the chord differs from its arc by only about
    // one part in 100,000, so the 1% tolerance below is spent on uneven spacing, not on measuring
    // straight across.
    float h = length / steps;
    for (int i = 0; i < steps; ++i) {
        float chord = Distance(track->PointAt(h * i), track->PointAt(h * (i + 1)));
        ASSERT_NEAR(chord, h, h * 0.01f) << "step " << i;
    }
    // A round trip: the distance nearest to a control point must lead back to that same point,
    // which holds only if the curve passes through it.
    for (const Vec3& p : track->points) {
        float d = track->ClosestDistance(p);
        EXPECT_NEAR(Distance(track->PointAt(d), p), 0, 1e-3f);
    }
    // The query lies on the +z axis beyond the arc, so its nearest point is (0, 0, 10), a quarter
    // circle from either end.
    EXPECT_NEAR(track->ClosestDistance(Vec3(0, 0, 30)), length / 2, 0.05f) << "the nearest is the middle";
}

TEST_F(PathFixture, UnevenlySpacedPointsMakeNoLoops) {
    // Centripetal parametrisation: a short hop next to long spans does not
    // overshoot into a loop, so distance keeps moving forward.
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 20), Vec3(0.5f, 0, 20.5f), Vec3(20, 0, 21)};
    float length = track->Length();
    // Starts below zero so that the first sample, whose closest distance may be exactly 0, still
    // counts as moving forward.
    float previous = -1;
    // The short hop is about 0.71 long, so steps of 0.25 land on it at least twice. Where a loop
    // crossed itself, the closest distance could jump back to the earlier pass.
    for (float d = 0; d <= length; d += 0.25f) {
        float along = track->ClosestDistance(track->PointAt(d));
        EXPECT_GT(along, previous);
        previous = along;
    }
}

TEST_F(PathFixture, PointsAreInTheObjectsSpaceAndChangesAreSeen) {
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 5)};
    trackObject->transform.SetPosition(Vec3(100, 0, 0));
    trackObject->transform.SetEuler(Vec3(0, 90, 0));  // local +z faces world +x
    trackObject->transform.SetLocalScale(Vec3(2, 2, 2));
    // Distances are in world units: 5 local units at scale 2 give 10, and the far end lies at x =
    // 100 + 10.
    EXPECT_NEAR(track->Length(), 10, 1e-3f);
    EXPECT_NEAR(glm::length(track->PointAt(10) - Vec3(110, 0, 0)), 0, 1e-3f);
    EXPECT_NEAR(glm::length(track->TangentAt(3) - Vec3(1, 0, 0)), 0, 1e-3f);

    // Nothing tells the path that its points or its object's scale changed. Lengths measured
    // earlier must not be reused here: 10 local units at scale 2 give 20, then 10 at scale 1.
    track->points.push_back(Vec3(0, 0, 10));
    EXPECT_NEAR(track->Length(), 20, 1e-3f);
    trackObject->transform.SetLocalScale(Vec3(1, 1, 1));
    EXPECT_NEAR(track->Length(), 10, 1e-3f);
}

struct DegenerateCase {
    const char* name;
    std::vector<Vec3> points;
    float length;
    // In world space, so it includes the (1, 2, 3) the test moves the object by: the single point
    // (0, 0, 4) becomes (1, 2, 7).
    Vec3 pointAt1;
};

// PathFixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
struct DegeneratePaths : PathFixture, ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(DegeneratePaths, AnswerWithoutNaN) {
    trackObject->transform.SetPosition(Vec3(1, 2, 3));
    track->points = GetParam().points;
    EXPECT_NEAR(track->Length(), GetParam().length, 1e-4f);
    Vec3 p = track->PointAt(1);
    Vec3 t = track->TangentAt(1);
    EXPECT_NEAR(glm::length(p - GetParam().pointAt1), 0, 1e-4f);
    // Even a path with no direction must give a unit tangent. A NaN fails this check too, since it
    // is never within the tolerance.
    EXPECT_NEAR(glm::length(t), 1, 1e-4f);
    EXPECT_FALSE(std::isnan(track->ClosestDistance(Vec3(5, 5, 5))));
}

INSTANTIATE_TEST_SUITE_P(
    Path, DegeneratePaths,
    ::testing::Values(DegenerateCase{"no_points", {}, 0, Vec3(1, 2, 3)},
                      DegenerateCase{"one_point", {Vec3(0, 0, 4)}, 0, Vec3(1, 2, 7)},
                      DegenerateCase{"same_point_twice", {Vec3(0, 0, 4), Vec3(0, 0, 4)}, 0, Vec3(1, 2, 7)},
                      DegenerateCase{"repeated_point_inside",
                                     {Vec3(0, 0, 0), Vec3(0, 0, 2), Vec3(0, 0, 2), Vec3(0, 0, 4)},
                                     4,
                                     Vec3(1, 2, 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathFixture, FarFlungPointsFromContentDoNotBreakTheTable) {
    // Coordinates close to the largest float: their squares overflow to infinity, and so does the
    // sum of the two spans. The four calls below only have to return; their results are not
    // checked.
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 3e38f), Vec3(-3e38f, 0, 3e38f)};
    track->Length();
    track->PointAt(1);
    track->TangentAt(1);
    track->ClosestDistance(Vec3(0, 0, 0));
    // Large, but its square still fits in a float, so the length must be right again, here to
    // 0.1%.
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 1e15f)};
    EXPECT_NEAR(track->Length(), 1e15f, 1e12f);
}

// ---------------------------------------------------------------- the follower

TEST_F(PathFixture, FollowerCoversItsSpeedPerSecondOnCurves) {
    track->points = TurningTrack();
    PathFollower* f = MakeFollower(6);
    scene.Step();
    // Read after the first step, so whatever that step covered is left out of the sum.
    float startDistance = f->distance;
    // Sum the object's own travel frame by frame through the turn.
    Vec3 last = f->Owner().transform.Position();
    float travelled = 0;
    // 300 frames of 1/60 s are 5 s, which at speed 6 makes 30 units. The turn begins at 20, so
    // about the last third of the ride is on the curve.
    for (int i = 0; i < 60 * 5; ++i) {
        scene.Step(1.0 / 60);
        Vec3 now = f->Owner().transform.Position();
        travelled += Distance(last, now);
        last = now;
    }
    EXPECT_NEAR(travelled, 30, 30 * 0.01f);
    EXPECT_NEAR(f->distance - startDistance, 30, 1e-3f);
}

TEST_F(PathFixture, FollowerStopsAtTheEnd) {
    track->points = TurningTrack();
    PathFollower* f = MakeFollower(20);
    // Speed 20 for 10 s would cover 200 units, far more than the track has, so the distance must
    // be held at the end.
    scene.RunFor(10);
    EXPECT_NEAR(track->Length(), kTurningTrackLength, kTurningTrackLength * 0.005f);
    EXPECT_NEAR(f->distance, track->Length(), 1e-4f);
    EXPECT_FLOAT_EQ(f->Progress(), 1);
    EXPECT_NEAR(glm::length(f->Owner().transform.Position() - Vec3(30, 0, 30)), 0, 1e-3f);
    EXPECT_NEAR(glm::length(f->Owner().transform.Forward() - Vec3(1, 0, 0)), 0, 1e-3f);
}

TEST_F(PathFixture, OffsetIsAcrossTheTrackAndUpThroughTheTurn) {
    track->points = TurningTrack();
    // With speed 0 a step still places the rider but does not advance it, so each distance written
    // below is the one that gets tested.
    PathFollower* f = MakeFollower(0);
    f->offset = Vec2(2, 1);
    struct Spot { float distance; Vec3 expected; Vec3 forward; };
    // Before the turn the track's right is +x; after it, right is -z.
    const Spot spots[] = {{10, Vec3(2, 1, 10), Vec3(0, 0, 1)},
                          {20 + 10 * kPi / 4, Vec3(10 - 8 * std::cos(kPi / 4), 1, 20 + 8 * std::sin(kPi / 4)),
                           glm::normalize(Vec3(1, 0, 1))},
                          {kTurningTrackLength - 5, Vec3(25, 1, 28), Vec3(1, 0, 0)}};
    for (const Spot& s : spots) {
        f->distance = s.distance;
        scene.Step();
        EXPECT_NEAR(glm::length(f->Owner().transform.Position() - s.expected), 0, 0.02f) << s.distance;
        EXPECT_NEAR(glm::length(f->Owner().transform.Forward() - s.forward), 0, 0.01f) << s.distance;
        EXPECT_NEAR(glm::length(f->Owner().transform.Up() - Vec3(0, 1, 0)), 0, 1e-4f) << s.distance;
    }
}

struct StopCase {
    const char* name;
    void (*stop)(PathFollower&);
    void (*restart)(PathFollower&);
};

struct Stopping : PathFixture, ::testing::WithParamInterface<StopCase> {};

TEST_P(Stopping, StoppedFollowerStaysAndLetsOthersMoveItThenGoesOn) {
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 100)};
    PathFollower* f = MakeFollower(10);
    scene.RunFor(1);
    float distance = f->distance;
    GetParam().stop(*f);
    f->Owner().transform.SetPosition(Vec3(5, 5, 5));  // a tween or script moves it meanwhile
    scene.RunFor(1);
    // Compared exactly, as are the positions: a stopped follower must not write at all, not even a
    // tiny change.
    EXPECT_EQ(f->distance, distance);
    EXPECT_EQ(f->Owner().transform.Position(), Vec3(5, 5, 5));
    GetParam().restart(*f);
    scene.RunFor(0.5);
    // Half a second at speed 10 adds 5. If the stopped second were caught up on, it would add 15.
    EXPECT_NEAR(f->distance, distance + 5, 1e-3f) << "goes on from where it stopped";
    EXPECT_NEAR(f->Owner().transform.Position().z, distance + 5, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Path, Stopping,
    ::testing::Values(StopCase{"disabled", [](PathFollower& f) { f.SetEnabled(false); },
                               [](PathFollower& f) { f.SetEnabled(true); }},
                      StopCase{"following_off", [](PathFollower& f) { f.follow = false; },
                               [](PathFollower& f) { f.follow = true; }},
                      StopCase{"object_inactive", [](PathFollower& f) { f.Owner().SetActive(false); },
                               [](PathFollower& f) { f.Owner().SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathFixture, SpeedZeroHoldsItOnThePath) {
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 100)};
    PathFollower* f = MakeFollower(10);
    scene.RunFor(1);
    // Unlike switching follow off, zero speed keeps the follower in charge of the position, so the
    // move to (5, 5, 5) is undone by the next step.
    f->followSpeed = 0;
    f->Owner().transform.SetPosition(Vec3(5, 5, 5));
    scene.Step();
    EXPECT_NEAR(glm::length(f->Owner().transform.Position() - Vec3(0, 0, 10)), 0, 1e-3f);
}

TEST_F(PathFixture, AssignedPathStartsFromItsBeginning) {
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 100)};
    PathFollower* f = MakeFollower(10);
    scene.RunFor(2);
    SplinePath* other = scene.CreateObject("Other")->AddComponent<SplinePath>();
    other->points = {Vec3(50, 0, 0), Vec3(50, 0, 100)};

    f->path = other;  // written directly, as a designer binding would
    scene.Step();
    // The distance was about 20 on the old path. The step that notices the new one resets it and
    // does not advance, hence exactly 0.
    EXPECT_EQ(f->distance, 0);
    EXPECT_NEAR(glm::length(f->Owner().transform.Position() - Vec3(50, 0, 0)), 0, 1e-3f);
    scene.RunFor(1);
    EXPECT_NEAR(f->distance, 10, 1e-3f);

    // With following off and no step run, the zeros below can only come from SetPath itself.
    f->follow = false;
    f->SetPath(track);
    EXPECT_EQ(f->distance, 0);
    EXPECT_FLOAT_EQ(f->Progress(), 0);
    f->follow = true;
    scene.Step();
    EXPECT_NEAR(glm::length(f->Owner().transform.Position() - Vec3(0, 0, 0)), 0, 1e-3f);
}

TEST_F(PathFixture, MissingOrDestroyedPathLeavesItBe) {
    PathFollower* f = MakeFollower(10);
    f->path = nullptr;
    f->Owner().transform.SetPosition(Vec3(1, 2, 3));
    scene.RunFor(0.5);
    EXPECT_EQ(f->Owner().transform.Position(), Vec3(1, 2, 3));
    EXPECT_EQ(f->Progress(), 0);

    f->SetPath(track);
    track->points = {Vec3(0, 0, 0), Vec3(0, 0, 100)};
    scene.RunFor(0.5);
    Destroy(*trackObject);
    // Lets the destruction take effect before the position is read. After that the rider must stay
    // put, although it was moving at speed 10 until its path went.
    scene.Step();
    Vec3 at = f->Owner().transform.Position();
    scene.RunFor(0.5);
    EXPECT_EQ(f->Owner().transform.Position(), at);
}

TEST(PathModule, RegistersBothComponentsWithTheirFields) {
    RegisterPathComponents();
    ASSERT_TRUE(ComponentRegistry::Has("SplinePath"));
    ASSERT_TRUE(ComponentRegistry::Has("PathFollower"));
    struct Names : FieldVisitor {
        std::vector<std::string> names;
        void Visit(const FieldInfo& f) override { names.push_back(f.name); }
    } names;
    ComponentRegistry::Create("PathFollower")->Fields(names);
    // Compares order as well as names, so adding, renaming or reordering a field of the follower
    // means updating this list.
    EXPECT_EQ(names.names, (std::vector<std::string>{"followSpeed", "follow", "path", "offset", "distance"}));
}

}  // namespace
