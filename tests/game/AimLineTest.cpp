// The aim line: its curve points and markers, hiding it, and showing it over
// an active launcher.
#include <algorithm>
#include <string>
#include <vector>

#include "game/weapons/AimLineManager.h"
#include "game/weapons/WeaponDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/render/LineRenderer.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;

// Builds a line with known end points in place of the scene's own, so the curve can be checked
// against plain numbers.
class AimLineFixture : public GameFixture {
protected:
    AimLineManager* line = nullptr;
    LineRenderer* renderer = nullptr;
    // The game is started first so that the scene's line exists and can be removed, and every
    // field is set before the one frame that starts the new line, because the marker pool is sized
    // from vertexCount.
    void Build(float vertexCount, Vec3 start, Vec3 end, float peakHeight = 6) {
        Start();
        // This line is the one instance: the scene's own goes first.
        if (AimLineManager::instance) S().DestroyImmediate(AimLineManager::instance->Owner());
        SceneObject* root = S().CreateObject("TestAimLine");
        auto point = [&](const char* name, Vec3 at) {
            SceneObject* o = S().CreateObject(name, root);
            o->transform.SetPosition(at);
            return o;
        };
        SceneObject* marker = S().CreateObject("Marker");
        marker->SetActive(false);
        renderer = root->AddComponent<LineRenderer>();
        line = root->AddComponent<AimLineManager>();
        line->startPoint = point("Start", start);
        // Placed at the origin only as a beginning; SetLine moves it, which the tests check.
        line->peakPoint = point("Peak", {0, 0, 0});
        line->endPoint = point("End", end);
        line->_lineRenderer = renderer;
        line->vertexCount = vertexCount;
        line->point2YPosition = peakHeight;
        line->sphereTemplate = marker;
        // With two points already there, a later count of 0 shows that the line was really
        // emptied.
        renderer->SetPositions({{1, 1, 1}, {2, 2, 2}});  // what the scene drew before
        session->StepFrame({});  // it starts and fills its marker pool
    }
    int ActiveMarkers() const {
        int n = 0;
        for (auto& m : line->sphereList) n += m->ActiveSelf();
        return n;
    }
};

// What one vertexCount should yield. The pool size is vertexCount rounded up and never below 0
// (2.5 gives 3, -2 gives 0), while the number of points can differ from it.
struct CurveCase {
    const char* name;
    float vertexCount;
    size_t markers;  // the pool
    size_t points;
    bool endsAtTheEnd;
};

// Lets gtest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const CurveCase& c) { return out << c.name; }

class AimCurve : public AimLineFixture, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(AimCurve, PointsAndMarkersFollowTheStepCount) {
    const CurveCase& c = GetParam();
    Vec3 start{0, 1, 0}, end{4, 1, 20};
    Build(c.vertexCount, start, end);
    EXPECT_EQ(line->sphereList.size(), c.markers);
    EXPECT_EQ(ActiveMarkers(), 0);
    line->SetLine();
    // An ASSERT, since front() and back() below need at least one point; even zero or negative
    // steps give one, at the start.
    ASSERT_EQ(line->pointList.size(), c.points);
    EXPECT_EQ(renderer->positionCount, static_cast<int>(c.points));
    EXPECT_LT(glm::length(line->pointList.front() - start), 1e-5f);
    // Compared as a bool, so the cases that stop short of the end are checked as well: ten steps
    // stop short, while three steps add a fourth point that lands on it.
    EXPECT_EQ(glm::length(line->pointList.back() - end) < 1e-4f, c.endsAtTheEnd);
    // The shorter list decides: three steps have 3 markers for 4 points and show 3, no steps have
    // no marker for their single point.
    EXPECT_EQ(ActiveMarkers(), static_cast<int>(std::min(c.markers, c.points)));
    for (size_t j = 0; j < line->sphereList.size() && j < c.points; ++j)
        EXPECT_LT(glm::length(line->sphereList[j]->transform.Position() - line->pointList[j]), 1e-4f) << j;
    // The peak sits midway between the ends on the ground plane, (0 + 4) / 2 = 2 and (0 + 20) / 2
    // = 10. Its height is point2YPosition itself, 6, not added to the ends' height of 1.
    Vec3 peak = line->peakPoint->transform.Position();
    EXPECT_FLOAT_EQ(peak.x, 2);
    EXPECT_FLOAT_EQ(peak.y, 6);
    EXPECT_FLOAT_EQ(peak.z, 10);
}

INSTANTIATE_TEST_SUITE_P(AimLine, AimCurve,
                         ::testing::Values(CurveCase{"ten_steps", 10, 10, 10, false},
                                           CurveCase{"three_steps", 3, 3, 4, true},
                                           CurveCase{"two_and_a_half_steps", 2.5f, 3, 3, false},
                                           CurveCase{"no_steps", 0, 0, 1, false},
                                           CurveCase{"negative_steps", -2, 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AimLineFixture, StartAndEndTogetherPutThePeakAboveThemAndTheCurveRisesHalfway) {
    Build(10, {3, 2, 7}, {3, 2, 7}, 8);
    line->SetLine();
    Vec3 peak = line->peakPoint->transform.Position();
    // Only the height differs from the shared end point: y goes from 2 to 8.
    EXPECT_LT(glm::length(peak - Vec3(3, 8, 7)), 1e-5f);
    float highest = 0;
    for (Vec3 p : line->pointList) {
        // Start, peak and end share x and z, so the curve may move only up and down.
        EXPECT_NEAR(p.x, 3, 1e-5f);
        EXPECT_NEAR(p.z, 7, 1e-5f);
        highest = std::max(highest, p.y);
    }
    // The peak is a control point that the curve doesn't reach. Half way along, it is at a quarter
    // of each end plus half of the peak: 0.5 + 4 + 0.5 = 5.
    EXPECT_NEAR(highest, (2 + 8) * 0.5f, 1e-4f);
}

TEST_F(AimLineFixture, HideBeforeAnyLineLeavesAnEmptyLineAndInactiveMarkers) {
    Build(5, {0, 0, 0}, {0, 0, 10});
    line->HideLine();
    EXPECT_EQ(renderer->positionCount, 0);
    EXPECT_EQ(ActiveMarkers(), 0);
    // Hiding must not use up the markers: all five come back, and the second hide turns them off
    // again.
    line->SetLine();
    EXPECT_EQ(ActiveMarkers(), 5);
    line->HideLine();
    EXPECT_EQ(renderer->positionCount, 0);
    EXPECT_EQ(ActiveMarkers(), 0);
}

TEST_F(GameFixture, TheAimLineShowsWhileALauncherIsOnTheFieldAndGoesWithIt) {
    Start();
    Run(0.5);
    AimLineManager& line = *AimLineManager::instance;
    LineRenderer& renderer = *line._lineRenderer;
    EXPECT_EQ(renderer.positionCount, 0);
    SceneObject* launcher = nullptr;
    // Entries can be empty, hence the check before the lookup; the launcher is the unit whose
    // myIndex is 0.
    for (auto& w : WeaponManager::instance->weaponList)
        if (w && w->GetComponent<WeaponDisplay>()->myIndex == 0) launcher = w.Get();
    ASSERT_TRUE(launcher);
    // Put at the leader before it is switched on, so the line's first frame already starts from
    // the field.
    launcher->transform.SetPosition(Leader().Owner().transform.Position());
    launcher->SetActive(true);
    session->StepFrame({});
    EXPECT_GT(renderer.positionCount, 2);
    // The start point only has to be near the launcher, within 3 units, not exactly on it.
    EXPECT_LT(glm::length(line.startPoint->transform.Position() - launcher->transform.Position()), 3.0f);
    EXPECT_GT(line.peakPoint->transform.Position().y, 1.0f);
    auto& pool = WeaponManager::instance->weaponList;  // a unit leaves the list 1 s into its run
    // The launcher was taken from this same list, so find can't return end(), which erase must not
    // be given. Removing the entry leaves the object alive, and it is still used below.
    pool.erase(std::find(pool.begin(), pool.end(), Ref<SceneObject>(launcher)));
    session->StepFrame({});
    EXPECT_GT(renderer.positionCount, 2) << "still shown while the launcher is out";
    // Switching the launcher off, not its leaving the list, is what must clear the line.
    launcher->SetActive(false);
    session->StepFrame({});
    EXPECT_EQ(renderer.positionCount, 0);
}

}  // namespace
}  // namespace gametest
