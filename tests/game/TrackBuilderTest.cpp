// Levels written as a track and placements: the layout the builder makes when
// a level is copied, and the checks that name a bad placement by file and path.
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

#include "app/Modules.h"
#include "game/flow/LevelDisplay.h"
#include "game/player/CrowdDisplay.h"
#include "game/track/FinishPlatform.h"
#include "game/track/GateDisplay.h"
#include "game/track/TrackBuilder.h"
#include "game/track/TrackKit.h"
#include "platform/content/CheckContent.h"
#include "platform/content/SceneDump.h"
#include "platform/nav/NavSurface.h"
#include "platform/path/SplinePath.h"
#include "tests/FixtureContent.h"
#include "tests/game/ContentCopy.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using namespace game;
using Json = nlohmann::json;

// ---------------------------------------------------------------- layout

class TrackLayout : public GameFixture {
protected:
    fixturecontent::FixtureContent content{{"turns"}};  // a track with turns
    TrackBuilder* builder = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        // The level exists only once Start has loaded this content, so the builder is fetched
        // afterwards. If it is missing, the assert stops the test before any body uses the
        // pointer.
        Start(R"({"Level": 1})", "scenes/main", content.Dir());
        builder = Levels().currentLevel->GetComponent<TrackBuilder>();
        ASSERT_TRUE(builder);
    }
    // Takes the smaller angle between two headings in degrees. std::remainder brings the
    // difference into -180 to 180, so 359 and 1 give remainder(358, 360) = -2 and a gap of 2,
    // where plain subtraction would report 358.
    static float HeadingGap(float a, float b) { return std::abs(std::remainder(a - b, 360.0f)); }
};

TEST_F(TrackLayout, EveryPlacementStandsOnTheRoadAtItsDistanceTurnedWithIt) {
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(builder->placements.empty());
    int gates = 0, groups = 0;
    for (size_t i = 0; i < builder->placements.size(); ++i) {
        const TrackPlacement& p = builder->placements[i];
        // Placed objects are looked up by a name derived from the index in placements, so the list
        // order and the names in the scene have to stay in step.
        SceneObject* placed = Levels().currentLevel->Find(builder->PlacementName(i));
        ASSERT_TRUE(placed) << builder->PlacementName(i);
        // The expected spot is asked of the builder again for the same distance and side. The test
        // therefore proves that the object stands where At says, not that At itself is right.
        TrackBuilder::Spot spot = builder->At(p.distance, p.side);
        EXPECT_LT(glm::length(placed->transform.Position() - spot.position), 1e-3f) << placed->Name();
        EXPECT_LT(HeadingGap(placed->transform.Euler().y, spot.heading), 0.01f) << placed->Name();
        // A gate's display may sit on a child of the placed object, so children are searched too.
        // A crowd group's display is looked for on the placed object itself.
        if (auto* gate = placed->GetComponentInChildren<GateDisplay>()) {
            EXPECT_EQ(gate->myHealth, p.health) << placed->Name();
            ++gates;
        }
        groups += placed->GetComponent<CrowdDisplay>() != nullptr;
    }
    // Both kinds have to occur in the level, or the checks above would have covered only one of
    // them.
    EXPECT_GT(gates, 0);
    EXPECT_GT(groups, 0);
    // On a turn the road's heading is not the start's: the layout follows it.
    bool turned = false;
    // The gap is measured from heading 0 and works for either turning direction: a heading of 350
    // counts as 10 degrees, which is over the 5 needed.
    for (const TrackPlacement& p : builder->placements) turned = turned || HeadingGap(builder->At(p.distance).heading, 0) > 5;
    EXPECT_TRUE(turned) << "level 2 should place something on a turn";
}

TEST_F(TrackLayout, RoadRunsPastTheEndAndTheFinishStandsThere) {
    const TrackKit& kit = *builder->kit;
    SceneObject* road = Levels().currentLevel->Find("Road");
    ASSERT_TRUE(road);
    // Rounding up keeps the stretch past the end fully covered. With a length of 100, 25 past the
    // end and segments of 10, 12.5 becomes 13 segments.
    size_t expected = static_cast<size_t>(std::ceil((builder->Length() + kit.roadPastEnd) / kit.segmentLength));
    ASSERT_EQ(road->transform.ChildCount(), expected);
    for (SceneObject* segment : road->transform.Children()) {
        // The null test comes first in the condition, so a segment without a Surface fails the
        // assert and is never dereferenced.
        SceneObject* surface = segment->Find("Surface");
        ASSERT_TRUE(surface && surface->GetComponent<NavSurface>()) << segment->Name();
        EXPECT_FLOAT_EQ(surface->transform.LocalScale().x, builder->width);
        EXPECT_TRUE(segment->Find("EdgeLeft") && segment->Find("EdgeRight")) << segment->Name();
    }
    // Relies on the segments being children in track order, so that the last child is the farthest
    // one. The bound allows one segment length of slack before the end of the path.
    Vec3 last = road->transform.Children().back()->transform.Position();
    EXPECT_GT(builder->Path()->ClosestDistance(last), builder->Length() - kit.segmentLength)
        << "the last segment lies at the track's end";
    SceneObject* finish = Levels().currentLevel->Find("Finish");
    ASSERT_TRUE(finish && finish->GetComponent<FinishPlatform>());
    EXPECT_LT(glm::length(finish->transform.Position() - builder->FinishSpot().position), 1e-3f);
}

// The dump paths start at the level object's own name, Turns, and go down through the laid-out
// children, so renaming the level or the generated objects breaks these strings.
TEST_F(TrackLayout, LaidOutObjectsAreInTheDumpAndACopyIsNotBuiltTwice) {
    std::string dump = SceneDumpJson(S());
    EXPECT_NE(dump.find("\"path\":\"Turns/Gate0\""), std::string::npos);
    EXPECT_NE(dump.find("\"path\":\"Turns/Road/Segment0/Surface\""), std::string::npos);
    // Counted before copying. An equal count on the copy means that the generated children came
    // along once and were not laid a second time beside the copied ones.
    size_t children = Levels().currentLevel->transform.ChildCount();
    SceneObject* copy = S().Copy(*Levels().currentLevel);
    EXPECT_EQ(copy->transform.ChildCount(), children);
    EXPECT_TRUE(copy->GetComponent<TrackBuilder>()->built);
    // Removes the second level at once, so it is gone from the scene before the fixture is torn
    // down.
    S().DestroyImmediate(*copy);
}

// ---------------------------------------------------------------- checks

// A small level of its own, so the cases do not follow the shipped levels.
const char* kFixtureLevel = R"({
 "name": "Fixture",
 "components": [
  {"type": "LevelDisplay", "fields": {"firstOpenIndex": 0, "secondOpenIndex": 1, "_spline": "Track"}},
  {"type": "TrackBuilder", "fields": {
   "kit": {"template": "templates/track_kit"},
   "finish": {"template": "templates/finish_platform"},
   "placements": [
    {"kind": "group", "distance": 20, "side": -2, "size": 6},
    {"kind": "gate", "distance": 50, "health": 10},
    {"kind": "gate", "distance": 80, "health": 12}
   ]}}
 ],
 "children": [{"name": "Track", "components": [{"type": "SplinePath", "fields": {"points": [[0, 0, 0], [0, 0, 100]]}}]}]
})";

// One row of the table below: a single edit to the fixture level and the fault it has to produce.
struct PlacementFault {
    const char* name;
    // Operations apply in sequence, and removing an array element shifts the later ones down. That
    // is why the narrow road case removes placement 2 before placement 1. A path ending in "-"
    // appends, and as the fixture has placements 0 to 2, the new one gets index 3.
    const char* patch;  // JSON Patch on the fixture level
    const char* path;   // of the fault, below /components/1/fields
    // Only a part of the message, so the wording around it can change without breaking the case.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacementFault. Without it a failure would print the raw bytes of the struct.
void PrintTo(const PlacementFault& c, std::ostream* os) { *os << c.name; }

// Serves both TEST_F and TEST_P. GetParam may be called only in the TEST_P body, since the plain
// tests have no parameter.
class TrackChecks : public ::testing::TestWithParam<PlacementFault> {
protected:
    void SetUp() override { app::RegisterEverything(); }

    // Each call parses the fixture text afresh and patch returns a changed copy, so edits never
    // add up between calls. A replace or remove whose path does not exist throws, which exposes a
    // patch that no longer fits the fixture.
    std::vector<ContentFault> CheckFixture(const std::string& patch) {
        Json level = Json::parse(kFixtureLevel).patch(Json::parse(patch));
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before CheckContent reads it; a named stream would still be open at that
        // point.
        std::ofstream(content.Dir() + "/levels/fixture.json") << level.dump(1);
        return CheckContent(content.Dir(), {"levels/fixture.json"});
    }
    static std::string Listed(const std::vector<ContentFault>& faults) {
        std::string out;
        for (auto& f : faults) out += "\n  " + f.Line();
        return out.empty() ? " none" : out;
    }
    // GoogleTest builds a new fixture object for each case, so this member is constructed anew
    // every time.
    ContentCopy content;
};

// The baseline for the table: with an empty patch there is no fault, so what a patched case
// reports comes from its patch.
TEST_F(TrackChecks, TheFixtureIsClean) {
    std::vector<ContentFault> faults = CheckFixture("[]");
    EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// File, path and message have to match in the same fault. Other faults are tolerated, because one
// bad value may upset more than one check. Component 1 in the fixed prefix is the TrackBuilder,
// listed after LevelDisplay.
TEST_P(TrackChecks, NamesTheFileAndThePathOfTheBadValue) {
    std::vector<ContentFault> faults = CheckFixture(GetParam().patch);
    std::string path = std::string("/components/1/fields") + GetParam().path;
    bool found = false;
    for (const ContentFault& f : faults)
        found = found || (f.file == "levels/fixture.json" && f.path == path && f.message.find(GetParam().says) != std::string::npos);
    EXPECT_TRUE(found) << "expected levels/fixture.json: " << path << ": ..." << GetParam().says << "...; found:" << Listed(faults);
}

// Every segment of road is a few objects: a track far longer than any level
// is refused before it is laid.
TEST_F(TrackChecks, ATrackTooLongToLayIsRefusedAtItsPath) {
    // Moves the track's second point from z = 100 to z = 90000. The fault is expected on the Track
    // child and not below the builder's fields, so this case cannot use the table's path prefix.
    std::vector<ContentFault> faults =
        CheckFixture(R"([{"op": "replace", "path": "/children/0/components/0/fields/points/1", "value": [0, 0, 90000]}])");
    bool found = false;
    for (const ContentFault& f : faults)
        found = found || (f.file == "levels/fixture.json" && f.path == "/children/0" &&
                          f.message.find("more than a level's 2000") != std::string::npos);
    EXPECT_TRUE(found) << Listed(faults);
}

// Gates are compared in order of distance, not of writing: with placement 1 moved from 50 to 81,
// it is the one reported as overlapping the gate at 80, although placement 2 is written after it.
// The road's edge is half its width, so a width of 5 gives 2.5. The row names become test names
// and must be unique, with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Track, TrackChecks,
    ::testing::Values(
        PlacementFault{"distance_past_the_end",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/2/distance", "value": 130}])",
                       "/placements/2/distance", "past the track's end at 100"},
        PlacementFault{"negative_distance",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/0/distance", "value": -5}])",
                       "/placements/0/distance", "out of range"},
        PlacementFault{"group_off_the_road",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/0/side", "value": -3}])",
                       "/placements/0/side", "off the road"},
        PlacementFault{"gate_beside_the_middle",
                       R"([{"op": "add", "path": "/components/1/fields/placements/1/side", "value": 1}])",
                       "/placements/1/side", "off the road"},
        PlacementFault{"group_off_a_narrow_road",
                       R"([{"op": "add", "path": "/components/1/fields/width", "value": 5},
                           {"op": "remove", "path": "/components/1/fields/placements/2"},
                           {"op": "remove", "path": "/components/1/fields/placements/1"}])",
                       "/placements/0/side", "past the road's edge at 2.5"},
        PlacementFault{"gates_overlapping",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/2/distance", "value": 52}])",
                       "/placements/2/distance", "overlaps the gate at 50"},
        PlacementFault{"gates_overlapping_written_out_of_order",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/1/distance", "value": 81}])",
                       "/placements/1/distance", "overlaps the gate at 80 (placements/2)"},
        PlacementFault{"groups_side_by_side_too_close",
                       R"([{"op": "add", "path": "/components/1/fields/placements/-",
                            "value": {"kind": "group", "distance": 21, "side": 2, "size": 6}}])",
                       "/placements/3/side", "release each other as the level loads"},
        PlacementFault{"group_just_ahead_of_another",
                       R"([{"op": "add", "path": "/components/1/fields/placements/-",
                            "value": {"kind": "group", "distance": 22, "side": -2, "size": 3}}])",
                       "/placements/3/side", "(placements/0)"},
        PlacementFault{"no_finish", R"([{"op": "remove", "path": "/components/1/fields/finish"}])", "/finish",
                       "a level needs a finish"},
        PlacementFault{"finish_without_a_platform",
                       R"([{"op": "replace", "path": "/components/1/fields/finish", "value": {"template": "templates/gate"}}])",
                       "/finish", "a level needs a finish"},
        PlacementFault{"unknown_kind",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/0/kind", "value": "gruop"}])",
                       "/placements/0/kind", "no kind 'gruop'"},
        PlacementFault{"no_group_of_that_size",
                       R"([{"op": "replace", "path": "/components/1/fields/placements/0/size", "value": 7}])",
                       "/placements/0/size", "no group of 7 (sizes 3, 6, 9, 12)"},
        PlacementFault{"no_kit", R"([{"op": "remove", "path": "/components/1/fields/kit"}])", "/kit",
                       "track kit"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gametest
