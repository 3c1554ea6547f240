// Content loading, references, faults, checks and scene dumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/content/ContentModule.h"
#include "platform/core/ComponentRegistry.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Exercises the content library end to end: JSON files under a root folder become template
// objects, templates are instanced with overrides and copied into scenes, and scenes are dumped
// back to JSON. The small component types here declare their fields through a visitor, which gives
// the loader and the dump something to read and write. The fixture registers those types and
// points the shared asset root at the checked-in fixtures before a test body runs, then restores
// the root afterwards. Tests that need other files write them to a temporary folder and move the
// root there before loading. The asset root, the component registry, the checks and the validators
// outlive a single test, so what a test changes there must be undone or neutralised before it
// ends.
enum class Mode { Walk, Run, Fly };

// Declares no fields, so its dump must hold an empty fields object. It also serves as the target
// of a typed component reference, which has to find this component on the object that the path
// names.
class Marker : public Component {
    THRONG_COMPONENT(Marker)
};

// The component with a bounded field. The bounds are inclusive as far as the tests go: 101 is
// refused with "expected 0 to 100".
class Counter : public Component {
    THRONG_COMPONENT(Counter)
public:
    int count = 0;
    // An object reference back up the tree. The gate's P0 uses it to point at the gate root, so a
    // copy has to remap it to the new root.
    Ref<SceneObject> back;
    void Fields(FieldVisitor& v) override {
        v("count", count, FieldRange{0, 100});
        v("back", back);
    }
};

// A plain struct, not a component, so its visitor method overrides nothing. It is used as a list
// element, which makes fault paths go one level deeper, as in /components/0/fields/waves/0/cnt.
struct Wave {
    int count = 0;
    float delay = 0;
    // A reference nested inside a list of structs. Resolving and remapping must reach down here as
    // well as to the component's direct fields.
    Ref<SceneObject> spawn;
    void Fields(FieldVisitor& v) {
        v("count", count);
        v("delay", delay);
        v("spawn", spawn);
    }
};

// One of every kind of field.
class Holder : public Component {
    THRONG_COMPONENT(Holder)
public:
    // Has no range, unlike the counter's field of the same name. That lets 3000000000, which is
    // above the int maximum of 2147483647, reach the "does not fit an int" fault.
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    Color colour{1, 1, 1, 1};
    // Takes different shapes in the two formats: content files give three Euler angles in degrees,
    // such as [0, 90, 0], while the dump writes four numbers, [0, 0, 0, 1] for the gate.
    Quat turn{1, 0, 0, 0};
    Mode mode = Mode::Walk;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> names;
    std::vector<Vec3> points;
    Ref<SceneObject> target;
    Ref<Marker> marker;
    // Expected to resolve to the object that holds this component, and in a copy to the copied
    // holder.
    Ref<SceneObject> self;
    std::vector<Ref<SceneObject>> list;
    // Points at a template rather than at an object in the same tree. Copying must leave it alone,
    // where the other references are remapped.
    Ref<SceneObject> personTemplate;
    std::vector<Wave> waves;

    // These names are the keys used in the JSON files, the fault messages and the dump. Eighteen
    // fields are declared, and the dump test expects that number, so adding a field here means
    // changing it there.
    void Fields(FieldVisitor& v) override {
        v("count", count);
        v("speed", speed);
        v("flag", flag);
        v("label", label);
        v("offset", offset);
        v("colour", colour);
        v("turn", turn);
        // The allowed values are listed because the file holds a number: 2 reads as Fly, and Run
        // is dumped as 1.
        v("mode", mode, {Mode::Walk, Mode::Run, Mode::Fly});
        v("ints", ints);
        v("floats", floats);
        v("names", names);
        v("points", points);
        v("target", target);
        v("marker", marker);
        v("self", self);
        v("list", list);
        v("personTemplate", personTemplate);
        v("waves", waves);
    }
};

// The environment variable wins over the path compiled in, so a built test binary can be pointed
// at another source tree. A variable that is set but empty still counts as set.
std::string FixtureRoot() {
    const char* env = std::getenv("THRONG_SOURCE_DIR");
    return std::string(env ? env : THRONG_SOURCE_DIR) + "/tests/platform/content/fixtures";
}

// Ends each fault with a newline, the last one too, so expected texts must end in one. An empty
// list gives an empty string. Besides exact comparisons it supplies the failure messages, which
// show why a load was refused.
std::string Lines(const std::vector<ContentFault>& faults) {
    std::string out;
    for (auto& f : faults) out += f.Line() + "\n";
    return out;
}

// A content folder of its own for each test that writes files.
class TempFolder {
public:
    TempFolder() {
        // The process id separates test processes running at the same time, and the serial number
        // separates folders within one process.
        static int serial = 0;
        dir_ = fs::temp_directory_path() / ("throng_content_test_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(serial++));
        // Process ids are reused, so a folder left by a run that ended early could have the same
        // name. Removing it first keeps old files from being loaded as content.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs when the test body ends, before the fixture's TearDown. For that short time the asset
    // root names a folder that is gone, so nothing may load until the root is restored.
    ~TempFolder() { fs::remove_all(dir_); }
    void Write(const std::string& relative, const std::string& text) const {
        fs::path file = dir_ / relative;
        // Lets a test name a nested file such as t/a.json without creating t first.
        fs::create_directories(file.parent_path());
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file, so a load on the next line sees the whole text.
        std::ofstream(file) << text;
    }
    std::string Path() const { return dir_.string(); }

private:
    fs::path dir_;
};

class ContentTest : public ::testing::Test {
protected:
    // Runs before each test, so the registration calls are repeated within one process and have to
    // tolerate it. Types must be registered before a file that names them is loaded.
    void SetUp() override {
        ComponentRegistry::Add<Marker>();
        ComponentRegistry::Add<Counter>();
        ComponentRegistry::Add<Holder>();
        RegisterContentComponents();
        // Saved before the root is changed, so TearDown puts back what was there even when a test
        // has moved the root again.
        previousRoot_ = Assets::Root();
        Assets::SetRoot(FixtureRoot());
    }
    void TearDown() override { Assets::SetRoot(previousRoot_); }

private:
    std::string previousRoot_;
};

// ---------------------------------------------------------------- loading

TEST_F(ContentTest, LoadsNestedInstancesWithTheirOverrides) {
    // A new library per test, so templates, faults and refusals remembered by one test do not
    // carry over to another.
    ContentLibrary library;
    const SceneObject* level = library.Template("levels/level1");
    ASSERT_NE(level, nullptr) << Lines(library.Faults());
    EXPECT_TRUE(level->IsTemplate());

    SceneObject* gate1 = level->Find("Gates/Gate1");
    SceneObject* gate2 = level->Find("Gates/Gate2");
    // Stops the test here when a path is not found, since the lines below dereference both
    // pointers.
    ASSERT_TRUE(gate1 && gate2);
    // The instance's own placement replaces the template root's position but
    // keeps what it does not give (the rotation).
    EXPECT_EQ(gate1->transform.LocalPosition(), Vec3(0, 0, 20));
    // Compared with a tolerance because the angle is computed back from a stored rotation and need
    // not come out as exactly 90.
    EXPECT_NEAR(gate1->transform.LocalEuler().y, 90, 1e-3);
    EXPECT_FALSE(gate2->ActiveSelf());

    EXPECT_EQ(gate1->GetComponent<Holder>()->count, 10);
    // The gate template says 10. The level overrides it for the second gate and leaves the first
    // as it was.
    EXPECT_EQ(gate2->GetComponent<Holder>()->count, 25);
    EXPECT_FLOAT_EQ(gate2->GetComponent<Holder>()->speed, 1.5f);  // not overridden: the template's
    // An overridden list replaces the template's; its elements start afresh.
    ASSERT_EQ(gate2->GetComponent<Holder>()->waves.size(), 1u);
    EXPECT_EQ(gate2->GetComponent<Holder>()->waves[0].count, 4);
    EXPECT_EQ(gate2->GetComponent<Holder>()->waves[0].delay, 0);
    EXPECT_FALSE(gate2->GetComponent<Holder>()->waves[0].spawn);
    // The same counter passes through three files: the post template gives 2, the gate's override
    // makes it 7, and the level's override for the second gate makes it 9. The outermost file
    // wins, and the first gate stays at 7.
    EXPECT_EQ(gate1->Find("LeftPost")->GetComponent<Counter>()->count, 7);  // the gate's own override
    EXPECT_EQ(gate2->Find("LeftPost")->GetComponent<Counter>()->count, 9);  // the level's, one level deeper
    EXPECT_FALSE(gate2->Find("LeftPost/Top")->ActiveSelf());
    EXPECT_TRUE(gate1->Find("LeftPost/Top")->ActiveSelf());

    // Overrides stay in the instance; the templates keep their values.
    EXPECT_EQ(library.Template("templates/gate")->GetComponent<Holder>()->count, 10);
    EXPECT_EQ(library.Template("templates/post")->GetComponent<Counter>()->count, 2);
    EXPECT_TRUE(library.Faults().empty()) << Lines(library.Faults());
}

TEST_F(ContentTest, ResolvesReferencesInsideTheFileAndToTemplates) {
    ContentLibrary library;
    const SceneObject* level = library.Template("levels/level1");
    ASSERT_NE(level, nullptr) << Lines(library.Faults());
    // The level has already pulled this template in. Asking for it by name must give the very
    // object that the references below point at, because they are compared by address.
    const SceneObject* post = library.Template("templates/post");
    SceneObject* gate1 = level->Find("Gates/Gate1");
    SceneObject* gate2 = level->Find("Gates/Gate2");
    auto* holder1 = gate1->GetComponent<Holder>();
    auto* holder2 = gate2->GetComponent<Holder>();

    // Relative paths from the holder, remapped into each instance.
    EXPECT_EQ(holder1->target.Get(), gate1->Find("Positions/P1"));
    // A reference to the holder's own object must land on this instance, not on the root of the
    // gate template it was built from.
    EXPECT_EQ(holder1->self.Get(), gate1);
    ASSERT_EQ(holder1->list.size(), 2u);
    EXPECT_EQ(holder1->list[0].Get(), gate1->Find("Positions/P0"));
    // Reaches a reference inside a struct inside a list. Using at() makes a missing element throw,
    // which fails the test instead of reading past the end.
    EXPECT_EQ(holder1->waves.at(0).spawn.Get(), gate1->Find("Positions/P0"));
    EXPECT_EQ(gate1->Find("Positions/P0")->GetComponent<Counter>()->back.Get(), gate1);
    // A reference to a component type resolves to that component.
    EXPECT_EQ(holder1->marker.Get(), gate1->Find("Positions")->GetComponent<Marker>());
    // An override's reference starts from the overridden object.
    EXPECT_EQ(holder2->target.Get(), gate1);
    // The second gate's list was not overridden, so it keeps the template's paths, resolved
    // against its own children and not against the first gate's.
    EXPECT_EQ(holder2->list[1].Get(), gate2->Find("Positions/P1"));
    // References to templates point at the template, not into the instance.
    EXPECT_EQ(holder1->personTemplate.Get(), post);
    EXPECT_EQ(holder2->personTemplate.Get(), post);
    // The level's own references reach into its instances.
    auto* levelHolder = level->GetComponent<Holder>();
    EXPECT_EQ(levelHolder->target.Get(), gate2);
    EXPECT_EQ(levelHolder->marker.Get(), gate1->Find("Positions")->GetComponent<Marker>());
}

TEST_F(ContentTest, InstantiatedCopyKeepsValuesAndRemapsInternalReferences) {
    ContentLibrary library;
    // Declared after the library, so it is destroyed first. The copies in it hold references to
    // templates that the library owns.
    Scene scene;
    scene.MakeCurrent();
    // Unlike Template, which hands out the library's own object, this builds a separate tree in
    // the scene, and the result no longer counts as a template.
    SceneObject* level = library.Instantiate("levels/level1", scene);
    ASSERT_NE(level, nullptr) << Lines(library.Faults());
    EXPECT_FALSE(level->IsTemplate());
    const SceneObject* post = library.Template("templates/post");

    SceneObject* gate1 = level->Find("Gates/Gate1");
    SceneObject* gate2 = level->Find("Gates/Gate2");
    auto* holder2 = gate2->GetComponent<Holder>();
    EXPECT_EQ(holder2->count, 25);
    EXPECT_EQ(holder2->label, "gate");
    EXPECT_FLOAT_EQ(gate1->GetComponent<Holder>()->waves.at(0).delay, 0.5f);
    // The target lies outside the second gate but inside the copied level, so it has to follow the
    // copy. What counts is the tree being copied, not the holder's own subtree.
    EXPECT_EQ(holder2->target.Get(), gate1);                      // into the copy
    EXPECT_EQ(gate1->GetComponent<Holder>()->waves.at(0).spawn.Get(), gate1->Find("Positions/P0"));
    EXPECT_EQ(holder2->personTemplate.Get(), post);               // still the template
    EXPECT_EQ(level->GetComponent<Holder>()->target.Get(), gate2);

    // Copying the copy (what a pool does) remaps again.
    SceneObject* again = scene.Copy(*gate1);
    EXPECT_EQ(again->GetComponent<Holder>()->target.Get(), again->Find("Positions/P1"));
}

TEST_F(ContentTest, ObjectsKnowTheFileAndPathTheyCameFrom) {
    ContentLibrary library;
    const SceneObject* level = library.Template("levels/level1");
    ASSERT_NE(level, nullptr) << Lines(library.Faults());

    const ContentSource* gates = library.Source(*level->Find("Gates"));
    ASSERT_NE(gates, nullptr);
    EXPECT_EQ(gates->file, "levels/level1.json");
    // Paths follow the nesting of the JSON, counting children from 0. Gates is the first child of
    // the level's root.
    EXPECT_EQ(gates->path, "/children/0");
    EXPECT_TRUE(gates->templateFile.empty());

    // An object of an instance names the instance, and where its template wrote it.
    const ContentSource* top = library.Source(*level->Find("Gates/Gate2/LeftPost/Top"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->file, "levels/level1.json");
    // The path stops at the instance, because the level file has no text for the objects inside
    // it: child 0 is Gates and its child 1 is Gate2. The template part names the innermost file,
    // the post, and skips the gate in between.
    EXPECT_EQ(top->path, "/children/0/children/1");
    EXPECT_EQ(top->templateFile, "templates/post.json");
    EXPECT_EQ(top->templatePath, "/children/0");

    Scene scene;
    SceneObject* copy = library.Instantiate("templates/gate", scene);
    ASSERT_NE(copy, nullptr);
    // Asks about an object in the scene, not one in the template tree, so a copy must keep its
    // origin. Here the gate is loaded directly, so the file is the gate's own and the path leads
    // straight to P1.
    const ContentSource* p1 = library.Source(*copy->Find("Positions/P1"));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->file, "templates/gate.json");
    EXPECT_EQ(p1->path, "/children/0/children/1");

    // Builds a fault from an object's origin. LeftPost is the root of its template, and that root
    // is printed as a single slash after the template's file name.
    ContentFault fault = library.FaultAt(*level->Find("Gates/Gate1/LeftPost"), "needs a base");
    EXPECT_EQ(fault.Line(), "levels/level1.json: /children/0/children/0: needs a base (in the instance of templates/post.json /)");
}

TEST_F(ContentTest, ReadsEveryKindOfFieldValue) {
    TempFolder folder;
    // The null target must be accepted as a value, and each wave gives one of its fields and
    // leaves out the others. The component is disabled here so that the flag is seen to be read.
    folder.Write("templates/all.json", R"({"name": "All", "components": [{"type": "Holder", "enabled": false, "fields": {
        "count": 3, "speed": 2.5, "flag": true, "label": "x", "offset": [1, 2, 3], "colour": [0.5, 0.25, 0, 1],
        "turn": [0, 90, 0], "mode": 2, "ints": [1, 2], "floats": [0.5], "names": ["a", "b"],
        "points": [[1, 0, 0], [0, 1, 0]], "target": null, "waves": [{"count": 1}, {"delay": 2}]}}]})");
    // Must come before the load, because template names are looked up under the current root.
    Assets::SetRoot(folder.Path());
    ContentLibrary library;
    const SceneObject* all = library.Template("templates/all");
    ASSERT_NE(all, nullptr) << Lines(library.Faults());
    auto* h = all->GetComponent<Holder>();
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_EQ(h->count, 3);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->offset, Vec3(1, 2, 3));
    EXPECT_EQ(h->colour, Color(0.5f, 0.25f, 0, 1));
    EXPECT_NEAR(ToEulerDegrees(h->turn).y, 90, 1e-3);
    EXPECT_EQ(h->mode, Mode::Fly);
    EXPECT_EQ(h->ints, (std::vector<int>{1, 2}));
    EXPECT_EQ(h->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(h->points.at(1), Vec3(0, 1, 0));
    ASSERT_EQ(h->waves.size(), 2u);
    EXPECT_EQ(h->waves[0].count, 1);
    EXPECT_FLOAT_EQ(h->waves[1].delay, 2);
}

// ---------------------------------------------------------------- faults

struct FaultCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // The template name to instantiate, without the .json ending that the file names carry.
    const char* load;
    const char* file;     // expected fault location
    // A JSON pointer to the offending value. It is empty when the fault concerns the whole
    // document, as with malformed text or a root that is an array.
    const char* path;
    const char* message;  // a part of the expected message
};

// Builds on the content fixture, so the components are registered for each case and the asset root
// is restored after it.
class FaultTest : public ContentTest, public ::testing::WithParamInterface<FaultCase> {};

// Writes the case's files, instantiates its template and expects three things: no object returned,
// nothing left in the scene or in the library's store, and the expected fault among those
// reported.
TEST_P(FaultTest, IsReportedWithFileAndPathAndTheLoadIsRefused) {
    const FaultCase& c = GetParam();
    TempFolder folder;
    for (auto& [file, text] : c.files) folder.Write(file, text);
    Assets::SetRoot(folder.Path());

    ContentLibrary library;
    Scene scene;
    EXPECT_EQ(library.Instantiate(c.load, scene), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 0u);
    // The store is where the library builds templates. In the cases with two files one template
    // may be good, and it still must not stay behind once the load it belongs to is refused.
    EXPECT_EQ(library.Store().ObjectCount(), 0u) << "nothing of a refused load stays built";
    // File and path must match exactly, while the message needs to contain the given part. Other
    // faults may be present too, so a case does not fix how many there are.
    bool found = false;
    for (auto& f : library.Faults())
        found = found || (f.file == c.file && f.path == c.path && f.message.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << "expected " << c.file << ": " << c.path << ": ..." << c.message << "...\ngot:\n"
                       << Lines(library.Faults());
}

// A valid template for the override cases, so the fault has to come from the instancing file. It
// has a Counter but no Holder, which the missing component case relies on.
const char* kGood = R"({"name": "Good", "components": [{"type": "Counter"}]})";

INSTANTIATE_TEST_SUITE_P(
    Content, FaultTest,
    ::testing::Values(
        FaultCase{"malformed_json", {{"t/a.json", "{\n  \"name\": \"A\",\n  \"tag\" \"x\"\n}"}}, "t/a", "t/a.json", "",
                  "malformed JSON at line 3, column 11"},
        FaultCase{"empty_file", {{"t/a.json", ""}}, "t/a", "t/a.json", "", "malformed JSON"},
        FaultCase{"root_not_an_object", {{"t/a.json", "[1]"}}, "t/a", "t/a.json", "", "expected an object"},
        FaultCase{"unknown_key", {{"t/a.json", R"({"name": "A", "colour": 1})"}}, "t/a", "t/a.json", "/colour",
                  "unknown key \"colour\""},
        FaultCase{"unknown_component",
                  {{"t/a.json", R"({"children": [{"components": [{"type": "Gizmo"}]}]})"}}, "t/a", "t/a.json",
                  "/children/0/components/0/type", "unknown component \"Gizmo\""},
        FaultCase{"unknown_field", {{"t/a.json", R"({"components": [{"type": "Counter", "fields": {"cuont": 1}}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/cuont", "unknown field \"cuont\""},
        FaultCase{"unknown_struct_field",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"waves": [{"cnt": 1}]}}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/waves/0/cnt", "Holder.waves declares no such field"},
        FaultCase{"int_given_a_string",
                  {{"t/a.json", R"({"components": [{"type": "Counter", "fields": {"count": "ten"}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/count", "expected an integer for Counter.count, found the string"},
        FaultCase{"int_given_a_fraction",
                  {{"t/a.json", R"({"components": [{"type": "Counter", "fields": {"count": 1.5}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/count", "expected an integer"},
        FaultCase{"vector_too_short", {{"t/a.json", R"({"position": [1, 2]})"}}, "t/a", "t/a.json", "/position",
                  "an array of 3 numbers"},
        FaultCase{"colour_wrong_type",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"colour": "red"}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/colour", "colour [r, g, b, a]"},
        FaultCase{"list_element_wrong_type",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"ints": [1, true]}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/ints/1", "expected an integer"},
        FaultCase{"value_out_of_range",
                  {{"t/a.json", R"({"components": [{"type": "Counter", "fields": {"count": 101}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/count", "out of range for Counter.count: expected 0 to 100"},
        FaultCase{"int_overflow",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"count": 3000000000}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/count", "does not fit an int"},
        FaultCase{"dangling_path",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"target": "Positions/P9"}}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/target", "no object at \"Positions/P9\""},
        FaultCase{"parent_of_the_root",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"list": [".", ".."]}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/list/1", "dangling reference"},
        FaultCase{"no_component_of_that_type",
                  {{"t/a.json",
                    R"({"components": [{"type": "Holder", "fields": {"marker": "Child"}}], "children": [{"name": "Child"}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/marker", "no Marker on the object at \"Child\""},
        FaultCase{"reference_wrong_type",
                  {{"t/a.json", R"({"components": [{"type": "Holder", "fields": {"target": 4}}]})"}}, "t/a",
                  "t/a.json", "/components/0/fields/target", "expected a reference to SceneObject"},
        FaultCase{"missing_instanced_template", {{"t/a.json", R"({"children": [{"template": "t/nothing"}]})"}}, "t/a",
                  "t/a.json", "/children/0/template", "missing template \"t/nothing\""},
        FaultCase{"missing_referenced_template",
                  {{"t/a.json",
                    R"({"components": [{"type": "Holder", "fields": {"personTemplate": {"template": "t/gone"}}}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/personTemplate/template", "missing template \"t/gone\""},
        FaultCase{"template_leaving_the_folder",
                  {{"t/a.json", R"({"children": [{"template": "../outside"}]})"}}, "t/a",
                  "t/a.json", "/children/0/template", "would leave the content folder"},
        FaultCase{"template_leaving_after_normalising",
                  {{"t/a.json", R"({"children": [{"template": "t/../../outside"}]})"}}, "t/a", "t/a.json",
                  "/children/0/template", "would leave the content folder"},
        FaultCase{"absolute_template_name",
                  {{"t/a.json",
                    R"({"components": [{"type": "Holder", "fields": {"personTemplate": {"template": "/etc/passwd"}}}]})"}},
                  "t/a", "t/a.json", "/components/0/fields/personTemplate/template", "is an absolute path"},
        FaultCase{"instancing_cycle",
                  {{"t/a.json", R"({"children": [{"template": "t/b"}]})"},
                   {"t/b.json", R"({"children": [{"template": "t/a"}]})"}},
                  "t/a", "t/b.json", "/children/0/template", "instancing cycle: t/a -> t/b -> t/a"},
        FaultCase{"instancing_itself", {{"t/a.json", R"({"children": [{"template": "t/a.json"}]})"}}, "t/a",
                  "t/a.json", "/children/0/template", "instancing cycle: t/a -> t/a"},
        FaultCase{"fault_inside_an_instanced_template",
                  {{"t/a.json", R"({"children": [{"template": "t/b"}]})"},
                   {"t/b.json", R"({"components": [{"type": "Counter", "fields": {"count": false}}]})"}},
                  "t/a", "t/b.json", "/components/0/fields/count", "expected an integer"},
        FaultCase{"override_path_not_in_instance",
                  {{"t/a.json", R"({"children": [{"template": "t/b", "overrides": [{"path": "Nope", "active": false}]}]})"},
                   {"t/b.json", kGood}},
                  "t/a", "t/a.json", "/children/0/overrides/0/path", "no object \"Nope\" in the instance of \"t/b\""},
        FaultCase{"override_path_leaving_instance",
                  {{"t/a.json", R"({"name": "A", "children": [{"template": "t/b", "overrides": [{"path": "..", "active": false}]}]})"},
                   {"t/b.json", kGood}},
                  "t/a", "t/a.json", "/children/0/overrides/0/path", "no object \"..\""},
        FaultCase{"override_component_missing",
                  {{"t/a.json",
                    R"({"children": [{"template": "t/b", "overrides": [{"type": "Holder", "fields": {"count": 1}}]}]})"},
                   {"t/b.json", kGood}},
                  "t/a", "t/a.json", "/children/0/overrides/0/type", "no Holder on the root of the instance of \"t/b\""},
        FaultCase{"override_field_wrong_type",
                  {{"t/a.json",
                    R"({"children": [{"template": "t/b", "overrides": [{"type": "Counter", "fields": {"count": []}}]}]})"},
                   {"t/b.json", kGood}},
                  "t/a", "t/a.json", "/children/0/overrides/0/fields/count", "expected an integer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentTest, ReportsEveryFaultOfAFileInOnePass) {
    TempFolder folder;
    // Six mistakes of different kinds in one file. The unknown component must not keep the one
    // after it from being read, and a bad count must not hide the faults in its neighbours.
    folder.Write("t/a.json", R"({"name": 3, "components": [
        {"type": "Gizmo"},
        {"type": "Counter", "fields": {"count": "x", "extra": 1, "back": "Missing"}}],
        "children": [{"template": "t/none"}]})");
    Assets::SetRoot(folder.Path());
    ContentLibrary library;
    EXPECT_FALSE(library.Load("t/a"));
    std::vector<std::string> paths;
    for (auto& f : library.Faults()) paths.push_back(f.path);
    // The order matters. Five faults follow the document from top to bottom, but the dangling back
    // reference comes last, after the children, because a path can be looked up once the whole
    // tree has been built.
    EXPECT_EQ(paths, (std::vector<std::string>{"/name", "/components/0/type", "/components/1/fields/count",
                                               "/components/1/fields/extra", "/children/0/template",
                                               "/components/1/fields/back"}))
        << Lines(library.Faults());
}

TEST_F(ContentTest, RefusesObjectsNestedTooDeepInsteadOfCrashing) {
    std::string text;
    // Together the two loops make valid JSON, 100000 objects deep with an empty innermost list.
    // The refusal therefore has to come from the depth limit and not from a syntax error.
    for (int i = 0; i < 100000; ++i) text += R"({"children": [)";
    for (int i = 0; i < 100000; ++i) text += "]}";
    TempFolder folder;
    folder.Write("t/deep.json", text);
    Assets::SetRoot(folder.Path());
    ContentLibrary library;
    EXPECT_FALSE(library.Load("t/deep"));
    // Exactly one fault: reading stops at the limit instead of reporting each deeper level. The
    // assertion also guards the index on the next line.
    ASSERT_EQ(library.Faults().size(), 1u);
    EXPECT_NE(library.Faults()[0].message.find("nested more than"), std::string::npos);
}

TEST_F(ContentTest, ATemplateRefusedEarlierRefusesWhatUsesItLater) {
    TempFolder folder;
    // A number where the tag must be a string is enough to have this template refused.
    folder.Write("t/bad.json", R"({"tag": 1})");
    folder.Write("t/user.json", R"({"components": [{"type": "Holder", "fields": {"personTemplate": {"template": "t/bad"}}}]})");
    Assets::SetRoot(folder.Path());
    ContentLibrary library;
    EXPECT_FALSE(library.Load("t/bad"));
    // Empties the list of faults but not the library's memory of what it refused, which is what
    // the next load shows.
    library.ClearFaults();
    EXPECT_FALSE(library.Load("t/bad"));  // refused again, not read and reported again
    EXPECT_TRUE(library.Faults().empty()) << Lines(library.Faults());

    // The user's own text is well formed. It is refused for pointing at a refused template, and
    // its single fault sits at that reference and does not repeat the fault in the other file.
    EXPECT_EQ(library.Template("t/user"), nullptr);
    ASSERT_EQ(library.Faults().size(), 1u) << Lines(library.Faults());
    EXPECT_EQ(library.Faults()[0].Line(),
              "t/user.json: /components/0/fields/personTemplate/template: template \"t/bad\" was refused because of its faults");
}

TEST_F(ContentTest, TemplatesMayReferToEachOtherWithoutInstancing) {
    TempFolder folder;
    // a instances b; b refers back to a, and a to itself: references, not copies.
    folder.Write("t/a.json", R"({"name": "A", "components": [{"type": "Holder", "fields": {"personTemplate": {"template": "t/a"}}}],
                               "children": [{"template": "t/b"}]})");
    folder.Write("t/b.json", R"({"name": "B", "components": [{"type": "Holder", "fields": {"personTemplate": {"template": "t/a"}}}]})");
    Assets::SetRoot(folder.Path());
    ContentLibrary library;
    const SceneObject* a = library.Template("t/a");
    ASSERT_NE(a, nullptr) << Lines(library.Faults());
    EXPECT_EQ(a->GetComponent<Holder>()->personTemplate.Get(), a);
    // The instance of t/b sits inside t/a and points at its root. The separate t/b template,
    // checked next, points at that same object.
    EXPECT_EQ(a->Find("B")->GetComponent<Holder>()->personTemplate.Get(), a);
    EXPECT_EQ(library.Template("t/b")->GetComponent<Holder>()->personTemplate.Get(), a);
}

// Needs no fixture: no root is set and no files exist, so the names are judged by their text
// alone. Accepted spellings of one file give one name, and templates/person.json and
// templates/x/../person both become templates/person. In templates/../../person the first step up
// cancels templates and the second leaves the folder, so it is refused.
TEST(TemplateNameTest, NamesStayInsideTheContentFolder) {
    struct Case {
        const char* given;
        const char* name;  // "" when refused
    } cases[] = {
        {"templates/person", "templates/person"},  {"templates/person.json", "templates/person"},
        {"templates/./person", "templates/person"}, {"templates/x/../person", "templates/person"},
        {"../person", ""},                           {"templates/../../person", ""},
        {"/templates/person", ""},                   {"", ""},
        {".", ""},                                   {"templates/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ContentLibrary::TemplateName(c.given), c.name) << c.given;
}

// ---------------------------------------------------------------- checks

TEST_F(ContentTest, ChecksRunAfterLoadingAndNameTheObject) {
    // The check goes into a shared registry, and other tests load the same level, so it has to be
    // removed before this test ends. Nothing between here and the removal may return early, which
    // is why no ASSERT is used there.
    ContentChecks::Add("post count at least 5", [](const ContentLibrary& library, std::vector<ContentFault>& faults) {
        library.ForEachObject([&](const SceneObject& o) {
            // The null test comes first, so objects without a Counter are skipped before the count
            // is read.
            if (auto* c = o.GetComponent<Counter>(); c && o.CompareTag("Gate") && c->count < 5)
                faults.push_back(library.FaultAt(o, "Counter.count must be at least 5"));
        });
    });
    ContentLibrary library;
    // The files load without faults of their own, so it is the check's fault that turns the result
    // into null.
    EXPECT_EQ(library.Template("levels/level1"), nullptr);
    std::string lines = Lines(library.Faults());
    ContentChecks::Remove("post count at least 5");

    // The post template (2) and the gate's posts in the level's first gate
    // (7 and 9 pass); each template is checked once.
    EXPECT_EQ(lines, "templates/post.json: /: Counter.count must be at least 5\n");
    // The check is gone by now, so this null comes from the remembered refusal and not from
    // running it again.
    EXPECT_EQ(library.Template("levels/level1"), nullptr) << "refused templates stay refused";
}

// ---------------------------------------------------------------- check command

TEST_F(ContentTest, CheckContentSendsFilesToValidatorsOrTheLoader) {
    std::vector<std::string> validated;
    // The validator handles files under the rigs folder and gets their names relative to the
    // content folder. It records each call and always adds a fault, so the test sees both that it
    // ran and that its faults reach the result.
    Assets::AddValidator("rigs", [&](const std::string& file, std::vector<ContentFault>& faults) {
        validated.push_back(file);
        faults.push_back({file, "/bones", "rig fault"});
    });
    // A file outside the content folder with one template that exists there and one that does not.
    // The single fault, at child 1, shows that child 0 was found in the content folder.
    TempFolder outside;
    outside.Write("loose.json", R"({"children": [{"template": "templates/post"}, {"template": "templates/none"}]})");
    std::string loose = outside.Path() + "/loose.json";

    // The whole folder: the fixtures are clean but for the validator's fault,
    // and they have no main scene, which a whole folder needs.
    auto all = CheckContent(FixtureRoot(), {});
    // Both faults are compared as one text, so their order counts too: the missing main scene
    // comes before the validator's fault.
    EXPECT_EQ(Lines(all), "scenes/main.json: /: missing: a content folder needs its main scene\n"
                          "rigs/small.json: /bones: rig fault\n");
    // Called once, for the one rig file. The other fixtures go to the loader instead.
    EXPECT_EQ(validated, (std::vector<std::string>{"rigs/small.json"}));

    // Given paths: a folder inside (relative to the content folder), a file
    // outside it (its template references still resolve inside), a missing one.
    validated.clear();
    // The missing path is given last but reported first, before the fault inside the loose file.
    // The templates folder adds no line, and the main scene is not asked for when paths are given.
    auto some = CheckContent(FixtureRoot(), {"templates", loose, "nowhere.json"});
    EXPECT_EQ(Lines(some), "nowhere.json: /: no such file or folder\n" + loose +
                               ": /children/1/template: missing template \"templates/none\": \"templates/none.json\" does not exist\n");
    // None of the given paths covers the rigs folder, so the validator must not have run since the
    // list was cleared.
    EXPECT_TRUE(validated.empty());

    // When the content folder itself is missing, that is the one fault, with no second one about
    // its main scene.
    auto broken = CheckContent(outside.Path() + "/no-such-folder", {});
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].message.find("does not exist"), std::string::npos);
    // The validator registered above holds a reference to a local vector, which must not be used
    // once this test has returned. This one captures nothing and reports nothing.
    Assets::AddValidator("rigs", [](const std::string&, std::vector<ContentFault>&) {});
}

// ---------------------------------------------------------------- dump

TEST_F(ContentTest, DumpHasTheAgreedShape) {
    ContentLibrary library;
    Scene scene;
    scene.MakeCurrent();
    SceneObject* gate = library.Instantiate("templates/gate", scene);
    ASSERT_NE(gate, nullptr) << Lines(library.Faults());
    auto* h = gate->GetComponent<Holder>();
    // Set on the live copy, so the dump has to show the scene's current values and not those read
    // from the file.
    h->colour = Color(0.1f, 0.2f, 0.3f, 1);
    h->mode = Mode::Run;
    h->points = {Vec3(1, 2, 3)};
    // A single step of 0.02 seconds accounts for the time and the frame number expected below.
    scene.Step(0.02);

    auto dump = nlohmann::json::parse(SceneDumpJson(scene));
    EXPECT_NEAR(dump["time"].get<double>(), 0.02, 1e-9);
    EXPECT_EQ(dump["frame"], 1);
    auto& objects = dump["objects"];
    std::vector<std::string> paths;
    for (auto& o : objects) paths.push_back(o["path"]);
    // Parents come before their children, and a whole branch before the next sibling. The indexes
    // used below rely on it: 0 is the gate and 1 is Positions.
    EXPECT_EQ(paths, (std::vector<std::string>{"Gate", "Gate/Positions", "Gate/Positions/P0", "Gate/Positions/P1",
                                               "Gate/LeftPost", "Gate/LeftPost/Top"}));

    auto& root = objects[0];
    std::vector<std::string> keys;
    for (auto it = root.begin(); it != root.end(); ++it) keys.push_back(it.key());
    // Sorted so that the comparison is about which keys exist and not about their order. The set
    // is exact, so a key added to the dump fails here until it is listed.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"active", "activeInHierarchy", "components", "euler", "id", "localEuler",
                                              "localPosition", "localScale", "name", "path", "position", "tag"}));
    EXPECT_EQ(root["id"], gate->Id());
    EXPECT_EQ(root["localPosition"], nlohmann::json::parse("[0, 0, 5]"));
    EXPECT_NEAR(root["euler"][1].get<double>(), 90, 1e-3);

    auto& component = root["components"][0];
    EXPECT_EQ(component["type"], "Holder");
    EXPECT_EQ(component["enabled"], true);
    auto& f = component["fields"];
    EXPECT_EQ(f.size(), 18u) << "every declared field appears";
    EXPECT_EQ(f["count"], 10);
    EXPECT_EQ(f["speed"], 1.5);
    // The colour is held as floats, and 0.1f widened to double is about 0.100000001. Matching the
    // parsed 0.1 exactly means the dump writes the short decimal form.
    EXPECT_EQ(f["colour"], nlohmann::json::parse("[0.1, 0.2, 0.3, 1]"));
    EXPECT_EQ(f["turn"], nlohmann::json::parse("[0, 0, 0, 1]"));
    EXPECT_EQ(f["mode"], 1);
    EXPECT_EQ(f["points"], nlohmann::json::parse("[[1, 2, 3]]"));
    // References are written as object ids, which can be matched with the id of an entry in the
    // objects list.
    EXPECT_EQ(f["target"], gate->Find("Positions/P1")->Id());
    EXPECT_EQ(f["marker"], gate->Find("Positions")->Id()) << "a component reference is its object's id";
    EXPECT_EQ(f["self"], gate->Id());
    EXPECT_EQ(f["list"], nlohmann::json::array({gate->Find("Positions/P0")->Id(), gate->Find("Positions/P1")->Id()}));
    // The template is not part of the scene, so this id has no entry in the objects list, yet the
    // reference is still written and not turned into null.
    EXPECT_EQ(f["personTemplate"], library.Template("templates/post")->Id());
    EXPECT_TRUE(objects[1]["components"][0]["fields"].empty());  // Marker declares nothing
    // The expected text is put together at run time because the spawn reference appears as an id
    // that is known only once the gate exists.
    EXPECT_EQ(f["waves"], nlohmann::json::parse(
                              "[{\"count\": 3, \"delay\": 0.5, \"spawn\": " +
                              std::to_string(gate->Find("Positions/P0")->Id()) + "}]"));

    // The gate's target still refers to this object. After the destruction and one more step the
    // dump must show null there, not the id of an object that is gone.
    Destroy(*gate->Find("Positions/P1"));
    scene.Step(0.02);
    auto after = nlohmann::json::parse(SceneDumpJson(scene));
    EXPECT_TRUE(after["objects"][0]["components"][0]["fields"]["target"].is_null());
}

TEST_F(ContentTest, WriteSceneDumpWritesTheFileOrSaysWhy) {
    Scene scene;
    // An object made in code, with no content file behind it, must be dumped as well.
    scene.CreateObject("Solo")->SetTag("Player");
    TempFolder folder;
    std::string file = folder.Path() + "/dump.json";
    std::string why;
    ASSERT_TRUE(WriteSceneDump(scene, file, &why)) << why;
    std::ifstream in(file);
    auto dump = nlohmann::json::parse(in);
    EXPECT_EQ(dump["objects"][0]["tag"], "Player");
    // No file with the .tmp ending may be left beside the result after a successful write.
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    // The parent folders do not exist, and the dump is expected to fail with a reason instead of
    // creating them.
    EXPECT_FALSE(WriteSceneDump(scene, folder.Path() + "/no/such/dir/dump.json", &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos);
}

}  // namespace
