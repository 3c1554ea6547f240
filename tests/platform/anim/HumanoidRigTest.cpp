// The rig built from content, its copies, and faults in rig descriptions.
#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "platform/anim/AnimModule.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

// Builds HumanoidRig figures in a live scene and checks their bones, size and behaviour when
// copied, then runs the validator for "rigs" over faulty and shipped descriptions. The scene tests
// set the rig file while an object is inactive, or on a template, because the bones are built from
// that field on activation or on copying. The validator tests need no scene: they name a file
// under the content root, collect the faults and compare the first with the expected file, path
// and message. The content root is shared by the whole process, so it has to be set before a test
// loads anything.
class RigTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimComponents();
        Assets::SetRoot(THRONG_SOURCE_DIR "/content");
        scene.MakeCurrent();
    }
    Scene scene;
    // Components added to objects in here do not build their bones; that waits until the object is
    // copied into `scene`.
    Scene store{Scene::Kind::TemplateStore};
};

TEST_F(RigTest, BuildsTheStandardHierarchyFromContent) {
    SceneObject* character = scene.CreateObject("Leader");
    auto* rig = character->AddComponent<HumanoidRig>();
    // The object is already active when the component is added, so the bones are there at once,
    // without a scene update.
    ASSERT_TRUE(rig->HasAllBones());

    SceneObject* hips = rig->Bone(HumanBone::Hips);
    EXPECT_EQ(hips->Parent(), character);
    EXPECT_EQ(hips->Name(), "Hips");
    // Index 0 is left out because the root bone hangs from the character itself, which is checked
    // above, and not from another bone.
    for (int b = 1; b < kHumanBoneCount; ++b) {
        HumanBone bone = static_cast<HumanBone>(b);
        SCOPED_TRACE(HumanBoneName(bone));
        EXPECT_EQ(rig->Bone(bone)->Parent(), rig->Bone(rig->Parent(bone)));
        EXPECT_EQ(rig->Bone(bone)->Name(), HumanBoneName(bone));
    }
    // The loop compares the rig with its own parent table, so a wrong table could still pass it.
    // These fixed pairs and the path to the head pin the table down.
    EXPECT_EQ(rig->Parent(HumanBone::LeftLowerArm), HumanBone::LeftUpperArm);
    EXPECT_EQ(rig->Parent(HumanBone::RightUpperLeg), HumanBone::Hips);
    EXPECT_EQ(rig->Parent(HumanBone::Head), HumanBone::Chest);
    EXPECT_EQ(character->Find("Hips/Spine/Chest/Head"), rig->Bone(HumanBone::Head));
}

TEST_F(RigTest, LeaderStandsAboutOnePointEightAndPersonsAreSmaller) {
    // Top of the head capsule above the ground, for a figure at the origin.
    auto height = [&](const char* rigFile) {
        SceneObject* character = scene.CreateObject("C");
        character->SetActive(false);  // the rig is built at activation, with its field set
        auto* rig = character->AddComponent<HumanoidRig>();
        rig->rig = rigFile;
        character->SetActive(true);
        // One child, the hips, shows that activation built a single skeleton.
        EXPECT_EQ(character->transform.ChildCount(), 1u);
        BoneShape head = rig->Shape(HumanBone::Head);
        // The shape's centre is in the bone's own space, so half the length is added there before
        // the point is taken to world space. A head 0.2 long ends 0.1 above its centre.
        Vec3 top = rig->Bone(HumanBone::Head)->transform.TransformPoint(head.center + Vec3(0, head.length / 2, 0));
        Vec3 foot = rig->Bone(HumanBone::LeftLowerLeg)->transform.TransformPoint(
            rig->Shape(HumanBone::LeftLowerLeg).center - Vec3(0, rig->Shape(HumanBone::LeftLowerLeg).length / 2, 0));
        // The lower leg has to end at the ground, within 0.05, or the y of the head's top would
        // not be the figure's height.
        EXPECT_NEAR(foot.y, 0, 0.05) << rigFile;
        return top.y;
    };
    float leader = height("rigs/humanoid.json");
    float person = height("rigs/person.json");
    EXPECT_NEAR(leader, 1.8f, 0.1f);
    EXPECT_LT(person, leader);
    EXPECT_GT(person, 1.3f);
}

TEST_F(RigTest, CopyOfABuiltCharacterKeepsItsOwnBones) {
    SceneObject* original = scene.CreateObject("Leader");
    auto* rig = original->AddComponent<HumanoidRig>();
    // A turn that is set by hand after building. Finding the 30 degrees again on the copy shows
    // that the posed bones were copied and not built afresh from the file.
    rig->Bone(HumanBone::LeftUpperArm)->transform.SetLocalEuler({30, 0, 0});

    SceneObject* copy = scene.Copy(*original);
    auto* copied = copy->GetComponent<HumanoidRig>();
    ASSERT_TRUE(copied->HasAllBones());
    EXPECT_EQ(copy->transform.ChildCount(), 1u);  // the copied hips, no second set
    for (int b = 0; b < kHumanBoneCount; ++b) {
        HumanBone bone = static_cast<HumanBone>(b);
        EXPECT_NE(copied->Bone(bone), rig->Bone(bone));
        // Climbs to the topmost ancestor. A copied rig still pointing at the first character's
        // bones would end at `original` instead of `copy`.
        SceneObject* top = copied->Bone(bone);
        while (top->Parent()) top = top->Parent();
        EXPECT_EQ(top, copy) << HumanBoneName(bone);
    }
    EXPECT_NEAR(copied->Bone(HumanBone::LeftUpperArm)->transform.LocalEuler().x, 30, 1e-3);
}

TEST_F(RigTest, TemplateWithoutBonesGetsThemPerCopy) {
    SceneObject* tmpl = store.CreateObject("Person");
    tmpl->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
    tmpl->AddComponent<CharacterMesh>();
    EXPECT_TRUE(tmpl->GetComponent<HumanoidRig>()->bones.empty());

    SceneObject* a = scene.Copy(*tmpl);
    SceneObject* b = scene.Copy(*tmpl);
    EXPECT_TRUE(a->GetComponent<HumanoidRig>()->HasAllBones());
    EXPECT_TRUE(b->GetComponent<HumanoidRig>()->HasAllBones());
    EXPECT_NE(a->GetComponent<HumanoidRig>()->Bone(HumanBone::Head),
              b->GetComponent<HumanoidRig>()->Bone(HumanBone::Head));
    // The mesh has to find the rig on its own copy, not the one on the template or on the other
    // copy.
    EXPECT_EQ(a->GetComponent<CharacterMesh>()->Rig(), a->GetComponent<HumanoidRig>());
}

TEST_F(RigTest, MissingRigLogsAndBuildsNothing) {
    // The count at the end covers the whole log, so lines left by earlier tests must go first.
    Log::Clear();
    SceneObject* character = scene.CreateObject("C");
    character->SetActive(false);
    auto* rig = character->AddComponent<HumanoidRig>();
    rig->rig = "rigs/nonexistent.json";
    character->SetActive(true);
    EXPECT_FALSE(rig->HasAllBones());
    EXPECT_EQ(rig->Bone(HumanBone::Head), nullptr);
    EXPECT_EQ(rig->Parent(HumanBone::LeftLowerLeg), HumanBone::LeftUpperLeg);  // the standard hierarchy
    // Exactly one line: the failed load is reported once, and asking for bones or parents
    // afterwards adds nothing.
    EXPECT_EQ(Log::Lines().size(), 1u);
}

struct RigFaultCase {
    const char* name;
    const char* json;
    // Slash-separated path into the JSON, with array entries by index from 0. It is empty when the
    // fault concerns the file as a whole.
    const char* path;
    const char* message;  // a part of the expected message
};

class RigFaultTest : public ::testing::TestWithParam<RigFaultCase> {};

// A valid description with one bone entry replaced by `entry`.
std::string RigWith(const std::string& hips, const std::string& head) {
    // `hips` lands at index 0, the ten bones of the table at 1 to 10 and `head` at 11; the
    // expected paths below depend on this order. `head` goes in as plain text, so it may hold more
    // than one entry, the next one being 12.
    std::string out = "{\"bones\": [" + hips + ",";
    const char* rest[][2] = {{"Spine", "Hips"},         {"Chest", "Spine"},        {"LeftUpperArm", "Chest"},
                             {"LeftLowerArm", "LeftUpperArm"}, {"RightUpperArm", "Chest"}, {"RightLowerArm", "RightUpperArm"},
                             {"LeftUpperLeg", "Hips"},  {"LeftLowerLeg", "LeftUpperLeg"}, {"RightUpperLeg", "Hips"},
                             {"RightLowerLeg", "RightUpperLeg"}};
    for (auto& r : rest)
        out += std::string("{\"bone\": \"") + r[0] + "\", \"parent\": \"" + r[1] +
               "\", \"position\": [0, 0.1, 0], \"shape\": {\"length\": 0.3, \"radius\": 0.05}},";
    return out + head + "]}";
}
const std::string kHips = R"({"bone": "Hips", "position": [0, 1, 0], "shape": {"length": 0.3, "radius": 0.1}})";
const std::string kHead =
    R"({"bone": "Head", "parent": "Chest", "position": [0, 0.3, 0], "shape": {"length": 0.2, "radius": 0.1}})";

TEST_P(RigFaultTest, ReportsFileJsonPathAndExpectation) {
    // Registration comes before the lookup, since the validator that is found gets dereferenced at
    // once.
    RegisterAnimComponents();
    ContentFixture content;
    content.Write("rigs/test.json", GetParam().json);
    std::vector<ContentFault> faults;
    (*Assets::FindValidator("rigs"))("rigs/test.json", faults);
    // Only a case with both fields empty stands for a valid description. The path alone would not
    // do: "not_json" has an empty path too, but expects a message.
    if (!*GetParam().path && !*GetParam().message) {
        for (auto& f : faults) ADD_FAILURE() << f.Line();
        return;
    }
    // Only the first fault is compared, so others may follow it. "bone_twice", for instance, also
    // leaves the description without a Head.
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].file, "rigs/test.json");
    EXPECT_EQ(faults[0].path, GetParam().path) << faults[0].Line();
    EXPECT_NE(faults[0].message.find(GetParam().message), std::string::npos) << faults[0].Line();
}

// The cases below keep bare c_str() pointers, so these strings live at namespace scope and outlast
// the test run. They must also stay below kHips and kHead, as constants in one file are
// initialised in order of definition.
const std::string kValid = RigWith(kHips, kHead);
const std::string kUnknownBone = RigWith(kHips, R"({"bone": "Tail", "parent": "Chest", "position": [0,0,0],
    "shape": {"length": 0.2, "radius": 0.1}})");
const std::string kBadParent = RigWith(kHips, R"({"bone": "Head", "parent": "Neck", "position": [0,0,0],
    "shape": {"length": 0.2, "radius": 0.1}})");
const std::string kBadNumber = RigWith(kHips, R"({"bone": "Head", "parent": "Chest", "position": [0,0,0],
    "shape": {"length": "long", "radius": 0.1}})");
const std::string kNegativeRadius = RigWith(kHips, R"({"bone": "Head", "parent": "Chest", "position": [0,0,0],
    "shape": {"length": 0.2, "radius": -1}})");
const std::string kShortVector = RigWith(kHips, R"({"bone": "Head", "parent": "Chest", "position": [0,0],
    "shape": {"length": 0.2, "radius": 0.1}})");
const std::string kHipsWithParent = RigWith(R"({"bone": "Hips", "parent": "Chest", "position": [0,1,0],
    "shape": {"length": 0.3, "radius": 0.1}})", kHead);
// The second Hips takes the place of the head, so the fault is expected at the repeat, index 11,
// and not at the first one.
const std::string kTwice = RigWith(kHips, kHips);
// The Head at 11 is complete, so the first fault belongs to the extra entry at 12. Its unknown
// name is expected ahead of the position and shape it also lacks.
const std::string kLoop = RigWith(kHips, R"({"bone": "Head", "parent": "Chest", "position": [0,0,0],
    "shape": {"length": 0.2, "radius": 0.1}}, {"bone": "Neck"})");

// The function at the end turns `name` into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Anim, RigFaultTest,
    ::testing::Values(
        RigFaultCase{"valid", kValid.c_str(), "", ""},
        RigFaultCase{"not_json", "{\"bones\": [", "", "malformed JSON"},
        RigFaultCase{"no_bones", "{}", "/bones", "missing"},
        RigFaultCase{"bones_not_array", "{\"bones\": 3}", "/bones", "an array"},
        RigFaultCase{"unknown_bone", kUnknownBone.c_str(), "/bones/11/bone", "unknown bone 'Tail'"},
        RigFaultCase{"unknown_parent", kBadParent.c_str(), "/bones/11/parent", "unknown parent bone 'Neck'"},
        RigFaultCase{"length_not_number", kBadNumber.c_str(), "/bones/11/shape/length", "a number"},
        RigFaultCase{"negative_radius", kNegativeRadius.c_str(), "/bones/11/shape/radius", "a number from"},
        RigFaultCase{"short_position", kShortVector.c_str(), "/bones/11/position", "3 numbers"},
        RigFaultCase{"hips_with_parent", kHipsWithParent.c_str(), "/bones/0/parent", "no parent"},
        RigFaultCase{"bone_twice", kTwice.c_str(), "/bones/11/bone", "twice"},
        RigFaultCase{"trailing_unknown", kLoop.c_str(), "/bones/12/bone", "unknown bone 'Neck'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RigContentTest, ShippedRigsAreClean) {
    RegisterAnimComponents();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    // The files are listed by hand, so a new rig is checked only once it is added here. Each fault
    // becomes a failure of its own, which shows them all in one run.
    for (const char* file : {"rigs/humanoid.json", "rigs/person.json", "rigs/lizard.json"}) {
        std::vector<ContentFault> faults;
        (*Assets::FindValidator("rigs"))(file, faults);
        for (auto& f : faults) ADD_FAILURE() << f.Line();
    }
}

}  // namespace
