// Walkable surfaces, the neighbour grid and navigation agents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/content/ContentLibrary.h"
#include "platform/core/Assets.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavModule.h"
#include "platform/nav/NavSurface.h"
#include "platform/nav/NavSystem.h"
#include "platform/nav/NeighbourGrid.h"
#include "platform/nav/WalkableRegion.h"
#include "tests/TestFolder.h"

using namespace platform;

namespace {

constexpr float kPi = 3.14159265358979f;

float GroundDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// A scene with helpers to lay out road pieces and place agents.
class NavFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterNavComponents();
        scene.MakeCurrent();
    }

    NavSurface* AddRoad(Vec3 position, float yawDegrees, Vec3 size) {
        SceneObject* o = scene.CreateObject("Road");
        o->transform.SetPosition(position);
        o->transform.SetEuler({0, yawDegrees, 0});
        auto* s = o->AddComponent<NavSurface>();
        s->size = size;
        return s;
    }

    NavAgent* AddAgent(Vec3 position, float speed = 4, float radius = 0.5f) {
        SceneObject* o = scene.CreateObject("Agent");
        o->transform.SetPosition(position);
        auto* a = o->AddComponent<NavAgent>();
        a->SetSpeed(speed);
        a->SetRadius(radius);
        a->SetAcceleration(10);
        return a;
    }

    static Vec3 At(const NavAgent* a) { return a->Owner().transform.Position(); }

    // How far `p` lies outside the walkable region (0 inside).
    float OutsideBy(Vec3 p) {
        auto& system = scene.GetSystem<NavSystem>();
        system.RefreshRegion();
        return glm::length(system.Region().Nearest(Vec2(p.x, p.z), p.y).xz - Vec2(p.x, p.z));
    }

    Scene scene;
};

// ------------------------------------------------------------ walkable region

struct NearestCase {
    const char* name;
    Vec2 point;
    Vec2 expected;
    float expectedHeight;
    bool inside;
};

class WalkableRegionTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(WalkableRegionTest, FindsNearestWalkablePoint) {
    WalkableRegion region;
    region.AddBox({0, 0}, 0, {2, 5}, 0);             // x in [-2, 2], z in [-5, 5]
    region.AddBox({10, 0}, kPi / 4, {1, 3}, 0);      // turned 45 degrees
    region.AddBox({0, 4}, 0, {1, 1}, 3);             // a raised pad inside the first
    region.AddBox({0, 30}, 0, {0.5f, 22}, 0);        // long and thin: z in [8, 52], its centre far off
    const NearestCase& c = GetParam();
    WalkableRegion::Point p = region.Nearest(c.point, 0);
    EXPECT_NEAR(p.xz.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.xz.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.height, c.expectedHeight, 1e-4f);
    EXPECT_EQ(p.inside, c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Nav, WalkableRegionTest,
    ::testing::Values(
        NearestCase{"inside_stays", {1, 1}, {1, 1}, 0, true},
        NearestCase{"beside_goes_to_side_edge", {5, 1}, {2, 1}, 0, false},
        NearestCase{"past_corner_goes_to_corner", {-4, -8}, {-2, -5}, 0, false},
        // The turned box's local z runs along (sin 45, cos 45); 3 along it is its end.
        NearestCase{"turned_box_end", {10 + 4 * 0.70710678f, 4 * 0.70710678f},
                    {10 + 3 * 0.70710678f, 3 * 0.70710678f}, 0, false},
        NearestCase{"turned_box_inside", {10.5f, 0.5f}, {10.5f, 0.5f}, 0, true},
        // Two overlapping pieces: the one nearer the asking height wins.
        NearestCase{"overlap_takes_nearest_height", {0, 4}, {0, 4}, 0, true},
        // Nearer the long piece's end than the first box, though its centre is 23 away.
        NearestCase{"long_piece_end_beats_a_nearer_centre", {0, 7}, {0, 8}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WalkableRegionTest, OverlapPrefersHeightNearReference) {
    WalkableRegion region;
    region.AddBox({0, 0}, 0, {2, 2}, 0);
    region.AddBox({0, 0}, 0, {2, 2}, 3);
    EXPECT_FLOAT_EQ(region.Nearest({0, 0}, 2.5f).height, 3);
    EXPECT_FLOAT_EQ(region.Nearest({0, 0}, 0.5f).height, 0);
    WalkableRegion empty;
    WalkableRegion::Point p = empty.Nearest({7, 8}, 1.5f);
    EXPECT_EQ(p.xz, Vec2(7, 8));
    EXPECT_FLOAT_EQ(p.height, 1.5f);
}

// ------------------------------------------------------------ neighbour grid

TEST(NeighbourGridTest, FindsEveryPointWithinOneCellAcrossRebuilds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-30, 30);
    NeighbourGrid grid;
    // Different sizes re-use and regrow the arrays; negative coordinates and
    // far-apart cells sharing buckets must not hide or repeat anyone.
    for (size_t n : {200u, 50u, 400u}) {
        std::vector<Vec2> points(n);
        for (auto& p : points) p = Vec2(coord(rng), coord(rng));
        points[1] = points[0];  // two on one spot
        const float cell = 1.5f;
        grid.Build(points, cell);
        for (size_t i = 0; i < n; ++i) {
            std::vector<uint32_t> found;
            grid.ForEachNear(points[i], [&](uint32_t j) { found.push_back(j); });
            std::vector<uint32_t> sorted = found;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a point came twice";
            for (size_t j = 0; j < n; ++j) {
                if (glm::length(points[i] - points[j]) > cell) continue;
                ASSERT_TRUE(std::binary_search(sorted.begin(), sorted.end(), static_cast<uint32_t>(j)))
                    << "point " << j << " near " << i << " was missed (n=" << n << ")";
            }
        }
    }
}

// A query from a number on, or on part of a grid, sees the same points in
// the same order as a query on the whole grid (the separation's results hang
// on that order), less those it leaves out.
TEST(NeighbourGridTest, PartsAndLaterNumbersKeepTheWholeGridsOrder) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-6, 6);
    std::vector<Vec2> points(300);
    for (auto& p : points) p = Vec2(coord(rng), coord(rng));
    for (size_t i = 100; i < 140; ++i) points[i] = points[99];  // a heap on one spot
    std::vector<uint8_t> keep(points.size());
    for (size_t i = 0; i < keep.size(); ++i) keep[i] = i % 3 != 0 && i < 250;  // none of the last ones
    NeighbourGrid whole, part;
    whole.Build(points, 0.4f);
    part.BuildPart(whole, keep);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto first = static_cast<uint32_t>(i + 1);
        std::vector<uint32_t> all, later, kept, keptLater;
        whole.ForEachNear(points[i], [&](uint32_t j) { all.push_back(j); });
        whole.ForEachNearFrom(points[i], first, [&](uint32_t j) { later.push_back(j); });
        part.ForEachNear(points[i], [&](uint32_t j) { kept.push_back(j); });
        part.ForEachNearFrom(points[i], first, [&](uint32_t j) { keptLater.push_back(j); });
        std::vector<uint32_t> expectLater, expectKept, expectKeptLater;
        for (uint32_t j : all) {
            if (j >= first) expectLater.push_back(j);
            if (keep[j]) expectKept.push_back(j);
            if (keep[j] && j >= first) expectKeptLater.push_back(j);
        }
        ASSERT_EQ(later, expectLater) << "from point " << i;
        ASSERT_EQ(kept, expectKept) << "part, point " << i;
        ASSERT_EQ(keptLater, expectKeptLater) << "part from point " << i;
    }
}

// The separation's results hang on the order a query visits its neighbours:
// row by row of the 3 x 3 cells, left to right, each cell by number. A crowd
// on a road, packed or strung out, is visited in exactly that order, also
// from a place pushed off its own cell or past the crowd's bounds.
TEST(NeighbourGridTest, VisitsCellsRowByRowEachByNumber) {
    const float cell = 0.5f;  // a power of two, so the test's cells are the grid's
    auto cellOf = [&](Vec2 p) { return glm::ivec2(std::floor(p.x * (1 / cell)), std::floor(p.y * (1 / cell))); };
    struct Case {
        const char* name;
        Vec2 spread;
    };
    const Case cases[] = {{"packed road", {6, 20}}, {"strung out", {4, 120}}};
    std::mt19937 rng(5);
    NeighbourGrid grid;
    for (const Case& c : cases) {
        std::uniform_real_distribution<float> x(-c.spread.x / 2, c.spread.x / 2), z(-c.spread.y / 2, c.spread.y / 2);
        std::vector<Vec2> points(500);
        for (auto& p : points) p = Vec2(x(rng), z(rng));
        grid.Build(points, cell);
        std::vector<Vec2> queries = points;
        for (size_t i = 0; i < points.size(); i += 5) queries.push_back(points[i] + Vec2(0.3f, -0.2f));
        queries.push_back(Vec2(c.spread.x / 2 + 0.2f, 0));  // just past the crowd's edge
        for (size_t q = 0; q < queries.size(); ++q) {
            const glm::ivec2 home = cellOf(queries[q]);
            auto nearHome = [&](glm::ivec2 at) { return glm::abs(at.x - home.x) <= 1 && glm::abs(at.y - home.y) <= 1; };
            std::vector<uint32_t> visited, expected;
            // Points of other cells may come along (they share a bucket);
            // callers filter those out by distance.
            grid.ForEachNear(queries[q], [&](uint32_t j) {
                if (nearHome(cellOf(points[j]))) visited.push_back(j);
            });
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                    for (uint32_t j = 0; j < points.size(); ++j)
                        if (cellOf(points[j]) == home + glm::ivec2(dx, dz)) expected.push_back(j);
            ASSERT_EQ(visited, expected) << c.name << ", query " << q;
        }
    }
}

// Separation meets each pair from its earlier place in the list: every two
// points within a cell of each other are met exactly once, in a dense block
// and in hashed buckets (where cells share a bucket and places are by bucket).
TEST(NeighbourGridTest, RunsAfterAPlaceMeetEachNearPairOnce) {
    struct Case {
        const char* name;
        Vec2 spread;
        bool farOff;  // one point far away: the grid hashes
    };
    const Case cases[] = {{"packed road", {6, 20}, false}, {"hashed", {6, 20}, true}, {"hashed, sparse", {40, 200}, true}};
    const float cell = 0.5f;
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        std::uniform_real_distribution<float> x(-c.spread.x / 2, c.spread.x / 2), z(-c.spread.y / 2, c.spread.y / 2);
        std::vector<Vec2> points(400);
        for (auto& p : points) p = Vec2(x(rng), z(rng));
        for (size_t i = 1; i < 20; ++i) points[i] = points[0];  // a heap on one spot
        if (c.farOff) points.back() = Vec2(1e6f, -1e6f);
        NeighbourGrid grid;
        grid.Build(points, cell);
        const uint32_t n = static_cast<uint32_t>(points.size());
        std::vector<int> met(n * n, 0);
        for (uint32_t k = 0; k < grid.ItemCount(); ++k) {
            const uint32_t i = grid.ItemAt(k);
            grid.ForEachPlaceRunAfter(points[i], k, [&](uint32_t lo, uint32_t hi) {
                for (uint32_t t = lo; t < hi; ++t) {
                    ASSERT_GT(t, k) << c.name;
                    const uint32_t j = grid.ItemAt(t);
                    ++met[std::min(i, j) * n + std::max(i, j)];
                }
            });
        }
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = i + 1; j < n; ++j) {
                const int times = met[i * n + j];
                ASSERT_LE(times, 1) << c.name << ": pair " << i << ", " << j << " met twice";
                if (glm::length(points[i] - points[j]) < cell) {
                    ASSERT_EQ(times, 1) << c.name << ": pair " << i << ", " << j;
                }
            }
    }
}

// A crowd member thrown to the edge of what a float holds (or to NaN) must
// not overflow the cell index; each is still found from its own place.
TEST(NeighbourGridTest, FarOffPointsShareTheEdgeCellsWithoutOverflow) {
    const float far = 2147483647.0f;
    std::vector<Vec2> points = {Vec2(far, 0), Vec2(-3e38f, 3e38f), Vec2(std::nanf(""), 1), Vec2(0, 0)};
    NeighbourGrid grid;
    grid.Build(points, 0.5f);
    for (uint32_t i = 0; i < points.size(); ++i) {
        bool self = false;
        grid.ForEachNear(points[i], [&](uint32_t j) { self = self || j == i; });
        EXPECT_TRUE(self) << "point " << i;
    }
}

// ------------------------------------------------------------ single agents

// A road and a walker read from a template file, and a walker whose
// content gives it a negative speed, which is refused with its place.
class NavContentTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        folder = testfolder::Unique("throng-nav");
        std::filesystem::create_directories(folder / "templates");
        previousRoot = Assets::Root();
        Assets::SetRoot(folder.string());
    }
    void TearDown() override {
        Assets::SetRoot(previousRoot);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
    }
    std::filesystem::path folder;
    std::string previousRoot;
};

TEST_F(NavContentTest, LoadsSurfaceAndAgentFields) {
    Write("templates/lane.json", R"({"name": "Lane", "children": [
        {"name": "Road", "position": [0, 1, 0], "euler": [0, 90, 0],
         "components": [{"type": "NavSurface", "fields": {"center": [0, 0, 5], "size": [4, 0, 10]}}]},
        {"name": "Walker", "position": [5, 1, 0],
         "components": [{"type": "NavAgent", "fields": {"speed": 2, "radius": 0.3, "stoppingDistance": 0.5,
                         "acceleration": 6, "angularSpeed": 180, "avoidancePriority": 10}}]}]})");
    ContentLibrary library;
    SceneObject* lane = library.Instantiate("templates/lane", scene);
    ASSERT_NE(lane, nullptr) << (library.Faults().empty() ? "" : library.Faults()[0].Line());
    NavAgent* walker = lane->Find("Walker")->GetComponent<NavAgent>();
    EXPECT_FLOAT_EQ(walker->Speed(), 2);
    EXPECT_FLOAT_EQ(walker->StoppingDistance(), 0.5f);
    EXPECT_EQ(walker->AvoidancePriority(), 10);
    // The road is turned to run along +x: 10 long from x = 0 to 10, 4 wide.
    walker->SetDestination({20, 0, 0});
    for (int f = 0; f < 600; ++f) scene.Step();
    EXPECT_NEAR(At(walker).x, 9.5f, 0.01f);
    EXPECT_NEAR(At(walker).y, 1, 1e-4f);
}

TEST_F(NavContentTest, RefusesNegativeSpeedWithItsPlace) {
    Write("templates/bad.json", R"({"components": [{"type": "NavAgent", "fields": {"speed": -3}}]})");
    ContentLibrary library;
    EXPECT_EQ(library.Instantiate("templates/bad", scene), nullptr);
    ASSERT_FALSE(library.Faults().empty());
    const ContentFault& fault = library.Faults()[0];
    EXPECT_EQ(fault.file, "templates/bad.json");
    EXPECT_EQ(fault.path, "/components/0/fields/speed");
    EXPECT_NE(fault.message.find("out of range"), std::string::npos) << fault.message;
}

struct ArrivalCase {
    const char* name;
    float stoppingDistance;
};

class ArrivalTest : public NavFixture, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, BrakesToRestAtStoppingDistanceWithoutOvershoot) {
    AddRoad({0, 0, 0}, 0, {10, 0, 100});
    NavAgent* a = AddAgent({0, 0, 0}, 5);
    a->SetStoppingDistance(GetParam().stoppingDistance);
    a->SetDestination({0, 0, 20});
    float furthest = 0;
    for (int f = 0; f < 600; ++f) {
        scene.Step();
        furthest = std::max(furthest, At(a).z);
    }
    float stopAt = 20 - GetParam().stoppingDistance;
    EXPECT_NEAR(At(a).z, stopAt, 0.01f);
    EXPECT_LE(furthest, stopAt + 0.01f);
    EXPECT_NEAR(glm::length(a->Velocity()), 0, 1e-3f);
    EXPECT_NEAR(a->RemainingDistance(), GetParam().stoppingDistance, 0.01f);
    EXPECT_TRUE(a->HasArrived());
}

INSTANTIATE_TEST_SUITE_P(Nav, ArrivalTest,
                         ::testing::Values(ArrivalCase{"on_the_point", 0}, ArrivalCase{"short_of_it", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, KeepsTopSpeedAndTurnsAtAngularSpeed) {
    NavAgent* a = AddAgent({0, 0, 0}, 3);
    a->SetAngularSpeed(90);
    a->SetDestination({50, 0, 0});  // to the right: a quarter turn from facing +z
    scene.Step();
    float dt = static_cast<float>(scene.Settings().frameTime);
    EXPECT_NEAR(a->Owner().transform.Euler().y, 90 * dt, 0.05f);
    for (int f = 0; f < 120; ++f) scene.Step();
    EXPECT_NEAR(glm::length(a->Velocity()), 3, 1e-3f);
    EXPECT_NEAR(a->Owner().transform.Euler().y, 90, 0.05f);
}

TEST_F(NavFixture, StandsOnTheSurfaceHeight) {
    NavSurface* s = AddRoad({0, 2, 0}, 0, {10, 1, 10});  // top face at 2.5
    s->center = Vec3(0, 0, 0);
    NavAgent* a = AddAgent({0, 0, 0});
    a->SetDestination({0, 0, 3});
    scene.Step();
    EXPECT_NEAR(At(a).y, 2.5f, 1e-4f);
}

TEST_F(NavFixture, OffRoadDestinationStopsAtTheEdge) {
    AddRoad({0, 0, 0}, 0, {6, 0, 40});  // x in [-3, 3]
    NavAgent* a = AddAgent({0, 0, 0});
    a->SetDestination({20, 0, 5});
    for (int f = 0; f < 400; ++f) {
        scene.Step();
        ASSERT_LT(OutsideBy(At(a)), 1e-4f) << "frame " << f;
    }
    EXPECT_NEAR(At(a).x, 3, 1e-3f);
    EXPECT_NEAR(At(a).z, 5, 1e-2f);
    EXPECT_NEAR(glm::length(a->Velocity()), 0, 1e-3f);
    EXPECT_EQ(a->Destination(), Vec3(20, 0, 5));
}

TEST_F(NavFixture, FollowsACurvedTrackOfTurnedSegments) {
    // A quarter circle of radius 20 laid out of nine turned segments, 4 wide.
    const float radius = 20;
    const int pieces = 9;
    for (int k = 0; k < pieces; ++k) {
        float mid = (k + 0.5f) * (kPi / 2) / pieces;
        Vec3 at(radius - radius * std::cos(mid), 0, radius * std::sin(mid));
        float length = 2 * radius * std::sin(kPi / 4 / pieces) + 1;  // a little overlap at the joints
        AddRoad(at, glm::degrees(mid), {4, 0, length});
    }
    NavAgent* a = AddAgent({0, 0, 0}, 6);
    Vec3 end(radius, 0, radius);
    a->SetDestination(end);
    for (int f = 0; f < 60 * 20 && !a->HasArrived(); ++f) {
        scene.Step();
        ASSERT_LT(OutsideBy(At(a)), 1e-4f) << "frame " << f;
    }
    EXPECT_LT(GroundDistance(At(a), end), 0.1f);
}

TEST_F(NavFixture, DisabledOrInactiveAgentStaysPut) {
    NavAgent* off = AddAgent({0, 0, 0});
    NavAgent* hidden = AddAgent({5, 0, 0});
    for (NavAgent* a : {off, hidden}) a->SetDestination(At(a) + Vec3(0, 0, 10));
    off->SetEnabled(false);
    hidden->Owner().SetActive(false);
    for (int f = 0; f < 60; ++f) scene.Step();
    EXPECT_EQ(At(off), Vec3(0, 0, 0));
    EXPECT_EQ(At(hidden), Vec3(5, 0, 0));

    off->SetEnabled(true);
    for (int f = 0; f < 60; ++f) scene.Step();
    EXPECT_GT(At(off).z, 1);
}

TEST_F(NavFixture, ContinuesFromWhereSomeoneElseMovedIt) {
    NavAgent* a = AddAgent({0, 0, 0}, 2);
    a->SetDestination({0, 0, 30});
    for (int f = 0; f < 30; ++f) scene.Step();
    a->Owner().transform.SetPosition({0, 0, 20});
    scene.Step();
    EXPECT_GT(At(a).z, 20);
    EXPECT_LT(At(a).z, 20.1f);
}

TEST_F(NavFixture, RemovedAgentLeavesTheOthersStepping) {
    std::vector<NavAgent*> agents;
    for (int k = 0; k < 4; ++k) agents.push_back(AddAgent({k * 3.0f, 0, 0}));
    for (NavAgent* a : agents) a->SetDestination(At(a) + Vec3(0, 0, 50));
    scene.Step();
    Destroy(agents[1]->Owner());  // not the last: the system's list closes the gap
    agents[2]->SetEnabled(false);
    scene.Step();
    std::vector<float> before{At(agents[0]).z, At(agents[2]).z, At(agents[3]).z};
    scene.Step();
    EXPECT_GT(At(agents[0]).z, before[0]);
    EXPECT_EQ(At(agents[2]).z, before[1]);
    EXPECT_GT(At(agents[3]).z, before[2]);
    EXPECT_EQ(scene.GetSystem<NavSystem>().AgentCount(), 2u);
}

TEST_F(NavFixture, WarpPlacesOnRoadAtRest) {
    AddRoad({0, 1, 0}, 0, {4, 0, 20});
    NavAgent* a = AddAgent({0, 1, 0});
    a->SetDestination({0, 1, 10});
    for (int f = 0; f < 20; ++f) scene.Step();
    a->Warp({10, 0, -3});
    EXPECT_EQ(At(a), Vec3(2, 1, -3));
    EXPECT_EQ(a->Velocity(), Vec3(0));
}

TEST_F(NavFixture, StopBrakesAndKeepsDestination) {
    NavAgent* a = AddAgent({0, 0, 0}, 4);
    a->SetDestination({0, 0, 40});
    for (int f = 0; f < 60; ++f) scene.Step();
    a->Stop();
    for (int f = 0; f < 60; ++f) scene.Step();
    float z = At(a).z;
    scene.Step();
    EXPECT_FLOAT_EQ(At(a).z, z);
    EXPECT_TRUE(a->HasDestination());
    a->Resume();
    for (int f = 0; f < 10; ++f) scene.Step();
    EXPECT_GT(At(a).z, z);
}

TEST_F(NavFixture, AgentsOnOneSpotComeApart) {
    std::vector<NavAgent*> agents;
    for (int k = 0; k < 5; ++k) agents.push_back(AddAgent({1, 0, 1}));
    for (int f = 0; f < 60; ++f) scene.Step();
    for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j)
            EXPECT_GE(GroundDistance(At(agents[i]), At(agents[j])), 0.99f);
}

// Pairs are pushed one after another, each from where the ones before left
// it: pushing a off b moves a into c, and a is then pushed off c in the same
// step (a test of a and c made before a moved would miss them).
TEST_F(NavFixture, APushMovesAgentsIntoPairsMetLaterInTheStep) {
    NavAgent* a = AddAgent({0, 0, 0});
    NavAgent* b = AddAgent({-0.5f, 0, 0});
    NavAgent* c = AddAgent({1.2f, 0, 0});
    scene.Step();
    // a and b halve their overlap of 0.5, then a and c their overlap of 0.05.
    EXPECT_NEAR(At(a).x, 0.225f, 1e-5f);
    EXPECT_NEAR(At(b).x, -0.75f, 1e-5f);
    EXPECT_NEAR(At(c).x, 1.225f, 1e-5f);
}

// Agents without a radius stand on one spot together, but one with a
// radius still pushes them off, whichever of the two was made first.
struct SpotCase {
    const char* name;
    float firstRadius, secondRadius;
    float apart;  // ground distance they end at
};

class SharedSpotTest : public NavFixture, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(SharedSpotTest, ComeApartByTheirRadii) {
    // Agents without a radius among them, so that both kinds of query are used.
    for (int k = 0; k < 3; ++k) AddAgent({-20, 0, static_cast<float>(k)}, 4, 0);
    NavAgent* first = AddAgent({1, 0, 1}, 4, GetParam().firstRadius);
    NavAgent* second = AddAgent({1, 0, 1}, 4, GetParam().secondRadius);
    for (int f = 0; f < 30; ++f) scene.Step();
    EXPECT_NEAR(GroundDistance(At(first), At(second)), GetParam().apart, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Nav, SharedSpotTest,
                         ::testing::Values(SpotCase{"neither_has_a_radius", 0, 0, 0},
                                           SpotCase{"the_first_has_one", 0.5f, 0, 0.5f},
                                           SpotCase{"the_second_has_one", 0, 0.5f, 0.5f},
                                           SpotCase{"both_have_one", 0.5f, 0.25f, 0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, ReaimingAtTheSpotItReachedKeepsItSettled) {
    NavAgent* a = AddAgent({0, 0, 0});
    a->SetDestination({0, 0, 5});
    for (int f = 0; f < 240; ++f) scene.Step();
    ASSERT_TRUE(a->HasArrived());
    a->SetDestination({0.2f, 0, 5});  // within its radius: still there
    EXPECT_TRUE(a->HasArrived());
    a->SetDestination({0, 0, 8});
    EXPECT_FALSE(a->HasArrived());
    for (int f = 0; f < 240; ++f) scene.Step();
    EXPECT_NEAR(At(a).z, 8, 0.01f);
}

// ------------------------------------------------------------ slots and setters

float GroundSpeed(const NavAgent* a) { return glm::length(a->Velocity()); }

// An agent that stops being stepped takes its state back and the last agent
// moves into its slot: each keeps its own velocity, arrival and settings.
TEST_F(NavFixture, DisabledAgentKeepsItsStateWhileAnotherTakesItsSlot) {
    NavAgent* settled = AddAgent({0, 0, 0});
    NavAgent* runner = AddAgent({10, 0, 0}, 2);
    settled->SetDestination({0, 0, 3});
    runner->SetDestination({10, 0, 100});
    for (int f = 0; f < 180; ++f) scene.Step();
    ASSERT_TRUE(settled->HasArrived());
    const Vec3 runnerVelocity = runner->Velocity();
    ASSERT_NEAR(glm::length(runnerVelocity), 2, 1e-4f);

    settled->SetEnabled(false);
    EXPECT_TRUE(settled->HasArrived());
    EXPECT_EQ(settled->Velocity(), Vec3(0));
    EXPECT_FALSE(runner->HasArrived());
    EXPECT_EQ(runner->Velocity(), runnerVelocity);
    scene.Step();
    EXPECT_NEAR(GroundSpeed(runner), 2, 1e-4f);

    settled->SetDestination({0, 0, 10});  // set while off, taken up when it is back
    EXPECT_FALSE(settled->HasArrived());
    settled->SetEnabled(true);
    for (int f = 0; f < 240; ++f) scene.Step();
    EXPECT_TRUE(settled->HasArrived());
    EXPECT_NEAR(At(settled).z, 10, 0.01f);
}

TEST_F(NavFixture, AgentInADestroyedAgentsSlotStartsAfresh) {
    NavAgent* old = AddAgent({0, 0, 0}, 6);
    old->SetDestination({0, 0, 2});
    for (int f = 0; f < 120; ++f) scene.Step();
    ASSERT_TRUE(old->HasArrived());
    Destroy(old->Owner());
    scene.Step();

    NavAgent* fresh = AddAgent({5, 0, 0}, 3);
    EXPECT_EQ(scene.GetSystem<NavSystem>().AgentCount(), 1u);
    fresh->SetDestination({5, 0, 2});
    EXPECT_FALSE(fresh->HasArrived());
    EXPECT_EQ(fresh->Velocity(), Vec3(0));
    scene.Step();
    // One step of its own acceleration from rest, at its own speed limit.
    const float dt = static_cast<float>(scene.Settings().frameTime);
    EXPECT_NEAR(GroundSpeed(fresh), 10 * dt, 1e-5f);
    for (int f = 0; f < 120; ++f) scene.Step();
    EXPECT_TRUE(fresh->HasArrived());
    EXPECT_NEAR(At(fresh).z, 2, 0.05f);
}

// A copy (from a template or from a live agent) takes the fields, set through
// the setters, and starts from rest, not arrived.
TEST_F(NavFixture, CopiesTakeTheFieldsButNotTheState) {
    Scene store(Scene::Kind::TemplateStore);
    auto* model = store.CreateObject("Walker")->AddComponent<NavAgent>();
    model->SetSpeed(2);
    model->SetRadius(0.3f);
    model->SetStoppingDistance(0.5f);
    model->SetAvoidancePriority(7);
    model->SetDestination({0, 0, 3});

    NavAgent* first = Copy(*model);
    ASSERT_NE(first, nullptr);
    for (int f = 0; f < 180; ++f) scene.Step();
    ASSERT_TRUE(first->HasArrived());
    EXPECT_NEAR(At(first).z, 2.5f, 0.01f);

    NavAgent* second = Copy(*first);
    ASSERT_NE(second, nullptr);
    for (const NavAgent* a : {first, second}) {
        EXPECT_FLOAT_EQ(a->Speed(), 2);
        EXPECT_FLOAT_EQ(a->Radius(), 0.3f);
        EXPECT_FLOAT_EQ(a->StoppingDistance(), 0.5f);
        EXPECT_EQ(a->AvoidancePriority(), 7);
        EXPECT_EQ(a->Destination(), Vec3(0, 0, 3));
    }
    EXPECT_FALSE(second->HasArrived());
    EXPECT_TRUE(first->HasArrived());
    EXPECT_EQ(scene.GetSystem<NavSystem>().AgentCount(), 2u);
}

TEST_F(NavFixture, SettersReachTheNextStep) {
    NavAgent* a = AddAgent({0, 0, 0}, 4);
    a->SetDestination({0, 0, 200});
    for (int f = 0; f < 60; ++f) scene.Step();
    ASSERT_NEAR(GroundSpeed(a), 4, 1e-4f);
    a->SetSpeed(1);
    for (int f = 0; f < 60; ++f) scene.Step();  // braking takes 0.3 s
    EXPECT_NEAR(GroundSpeed(a), 1, 1e-4f);

    // Set while it is off: it starts again at the new values.
    a->SetEnabled(false);
    a->SetSpeed(5);
    a->SetAcceleration(50);
    a->SetEnabled(true);
    for (int f = 0; f < 12; ++f) scene.Step();
    EXPECT_NEAR(GroundSpeed(a), 5, 1e-4f);
}

// ------------------------------------------------------------ crowds

// A crowd chasing its leader: every agent is re-aimed at the leader five
// times a second, each on its own beat, while the leader runs down the road
// and then stands still.
TEST_F(NavFixture, CrowdChasingOneLeaderSettlesApartAndStill) {
    AddRoad({0, 0, 100}, 0, {12, 0, 240});  // x in [-6, 6], z in [-20, 220]
    const int count = 300;
    const float radius = 0.4f;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-5.5f, 5.5f), z(-15, 5);
    std::vector<NavAgent*> crowd;
    for (int k = 0; k < count; ++k) {
        NavAgent* a = AddAgent({x(rng), 0, z(rng)}, 7, radius);
        a->SetStoppingDistance(1);
        crowd.push_back(a);
    }
    Vec3 leader(0, 0, 10);
    const float leaderSpeed = 5;
    const double frame = scene.Settings().frameTime;
    auto chase = [&](double seconds, bool leaderRuns) {
        int frames = static_cast<int>(seconds / frame);
        for (int f = 0; f < frames; ++f) {
            if (leaderRuns) leader.z += leaderSpeed * static_cast<float>(frame);
            for (int k = 0; k < count; ++k)
                if ((f + k) % 12 == 0) crowd[k]->SetDestination(leader);  // every 0.2 s
            scene.Step();
        }
    };
    chase(20, true);
    chase(15, false);

    std::vector<Vec3> settled;
    for (NavAgent* a : crowd) settled.push_back(At(a));
    chase(1, false);

    float nearest = INFINITY, drift = 0, farthest = 0;
    for (int i = 0; i < count; ++i) {
        Vec3 p = At(crowd[i]);
        drift = std::max(drift, glm::length(p - settled[i]));
        farthest = std::max(farthest, GroundDistance(p, leader));
        EXPECT_LT(OutsideBy(p), 1e-4f);
        for (int j = i + 1; j < count; ++j) nearest = std::min(nearest, GroundDistance(p, At(crowd[j])));
    }
    EXPECT_GE(nearest, 1.5f * radius) << "agents stacked";
    EXPECT_LT(drift, 1e-3f) << "the settled crowd still moves";
    // 300 bodies of 0.8 across fill about 12 x 20 of a 12-wide road; how
    // the pack settles hangs on the order its pairs are pushed apart (29 to
    // 34 across starting spreads). One left behind would be 100 back.
    EXPECT_LT(farthest, 36) << "some agents never caught up";
}

// A long column chasing a leader that never stops, each agent re-aimed at it
// five times a second on its own beat: the column neither crushes into its
// front (every pair stays about a body apart) nor falls behind.
TEST_F(NavFixture, ColumnChasingARunningLeaderKeepsApartAndKeepsUp) {
    AddRoad({0, 0, 80}, 0, {8, 0, 240});  // x in [-4, 4], z in [-40, 200]
    const int count = 300, across = 10;
    const float radius = 0.32f, spacing = 0.8f, leaderSpeed = 7;
    std::vector<NavAgent*> column;
    for (int k = 0; k < count; ++k) {
        NavAgent* a = AddAgent({(k % across) * spacing - 3.6f, 0, -2 - (k / across) * spacing}, 9, radius);
        a->SetStoppingDistance(1.2f);
        a->SetAcceleration(30);
        column.push_back(a);
    }
    const float length = (count / across) * spacing;
    Vec3 leader(0, 0, 0);
    const double frame = scene.Settings().frameTime;
    float nearest = INFINITY, farthest = 0, centreAtHalf = 0, leaderAtHalf = 0;
    const int frames = static_cast<int>(8 / frame);
    for (int f = 0; f < frames; ++f) {
        leader.z += leaderSpeed * static_cast<float>(frame);
        for (int k = 0; k < count; ++k)
            if ((f + k) % 12 == 0) column[k]->SetDestination(leader);  // every 0.2 s
        scene.Step();
        if (f % 30 != 29) continue;
        float centre = 0;
        for (int i = 0; i < count; ++i) {
            const Vec3 p = At(column[i]);
            centre += p.z / count;
            farthest = std::max(farthest, leader.z - p.z);
            for (int j = i + 1; j < count; ++j) nearest = std::min(nearest, GroundDistance(p, At(column[j])));
        }
        if (f == frames / 2 - 1) {
            centreAtHalf = centre;
            leaderAtHalf = leader.z;
        }
        if (f == frames - 1) {
            EXPECT_GE(centre - centreAtHalf, 0.8f * (leader.z - leaderAtHalf)) << "the column falls behind";
        }
    }
    // Pressed together each pair would end at touching (0.64) or closer.
    EXPECT_GE(nearest, 1.7f * radius) << "the column crushes into its front";
    // It stretches as it runs (to about 45 from 24); one left behind would
    // trail by the whole run.
    EXPECT_LT(farthest, 2.5f * length) << "some agents never caught up";
}

}  // namespace
