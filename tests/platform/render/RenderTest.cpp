// Cameras, particle effects, content meshes and effects, pictures and the
// gathering of a frame's draw list: everything the renderer does before GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/anim/AnimModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterMesh.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/EffectAsset.h"
#include "platform/render/Font.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshData.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Picture.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderModule.h"
#include "platform/render/WorldText.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A content folder of its own per test, with the files a test writes.
class ContentFolder : public ::testing::Test {
protected:
    // The caches and the log outlive a test, so each run starts from an empty folder and empty
    // caches. Several tests write an effects/pop.json of their own, and a cached one from an
    // earlier test would be played in its place.
    void SetUp() override {
        RegisterRenderComponents();
        // The process id keeps test processes running side by side apart. A parameterised test's
        // name contains a slash, as in ReportsFileAndPath/effect_not_json, so the root may lie two
        // folders deep, which create_directories copes with.
        root_ = fs::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        Assets::SetRoot(root_.string());
        EffectAsset::ClearCache();
        MeshLibrary::ClearContent();
        Picture::ClearCache();
        // Tests count log lines exactly, so lines left by an earlier test would make them fail.
        Log::Clear();
    }
    // The caches are emptied here too, so that nothing read from the deleted folder is served to a
    // later test, including one that does not use this fixture.
    void TearDown() override {
        fs::remove_all(root_);
        EffectAsset::ClearCache();
        MeshLibrary::ClearContent();
        Picture::ClearCache();
    }
    void Write(const std::string& relative, const std::string& text) {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the test goes on to read it. Binary mode keeps the text byte for byte.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Runs the validator registered for the file's top folder: effects/a.json is handed to the one
    // for "effects". If none is registered the test is marked failed and an empty list comes back,
    // so a caller that expects faults must still assert that there are some.
    std::vector<ContentFault> Check(const std::string& relative) {
        std::vector<ContentFault> faults;
        std::string top = relative.substr(0, relative.find('/'));
        const Assets::Validator* validator = Assets::FindValidator(top);
        EXPECT_NE(validator, nullptr) << top;
        if (validator) (*validator)(relative, faults);
        return faults;
    }
    fs::path root_;
};

// --- camera

TEST(CameraTest, MainPrefersTaggedThenFirstActive) {
    // Takes the candidates away one at a time: the tag beats creation order, a tagged camera on an
    // inactive object no longer counts, and a disabled camera component is passed over even though
    // its object is active. With none left the answer is null, which callers have to expect.
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    Camera* first = a->AddComponent<Camera>();
    SceneObject* b = scene.CreateObject("B");
    Camera* tagged = b->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(scene), first);
    b->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(scene), tagged);
    b->SetActive(false);
    EXPECT_EQ(Camera::Main(scene), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(scene), nullptr);
}

TEST(CameraTest, LooksAlongPlusZWithPlusXToTheRightAndYUp) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Cam");
    Camera* cam = o->AddComponent<Camera>();
    // The centre of this screen is (270, 480), which is where a point straight ahead must land.
    // The z of the result tells front from back by its sign, so a caller has to look at it before
    // using x and y.
    Vec2 screen(540, 960);
    Vec3 ahead = cam->WorldToScreen({0, 0, 10}, screen);
    EXPECT_NEAR(ahead.x, 270, 1e-3);
    EXPECT_NEAR(ahead.y, 480, 1e-3);
    EXPECT_GT(ahead.z, 0);
    EXPECT_GT(cam->WorldToScreen({1, 0, 10}, screen).x, 270);
    EXPECT_LT(cam->WorldToScreen({0, 1, 10}, screen).y, 480);  // pixel rows grow downwards
    EXPECT_LT(cam->WorldToScreen({0, 0, -10}, screen).z, 0);   // behind

    // Turned to face +x: a point further along +x is ahead, +z is now to the left.
    o->transform.SetEuler({0, 90, 0});
    // A quarter turn about y carries the camera's forward from +z to +x and its right from +x to
    // -z. That is why a point with a larger z now lands left of the middle column.
    EXPECT_NEAR(cam->WorldToScreen({10, 0, 0}, screen).x, 270, 1e-3);
    EXPECT_LT(cam->WorldToScreen({10, 0, 1}, screen).x, 270);
}

// --- particles

class ParticleTest : public ContentFolder {
protected:
    // An effect on `o` playing the effect file `name`.
    static ParticleEffect* AddEffect(SceneObject& o, const char* name) {
        // This does no more than name the file. A test may write the file before or after this
        // call, but must do so before the first Play or preload.
        auto* effect = o.AddComponent<ParticleEffect>();
        effect->effect = name;
        return effect;
    }
};

// Follows one burst against its clock. Play makes the 20 particles at once, without waiting for a
// step. With fixed lifetimes of 0.5 they are all there after 0.3 seconds and all gone after 0.6,
// by which time the duration of 0.1 is long over and the effect counts as ended.
TEST_F(ParticleTest, BurstPlaysLivesAndEnds) {
    Write("effects/pop.json", R"({"maxParticles": 50, "burst": 20, "duration": 0.1,
        "lifetime": [0.5, 0.5], "speed": [1, 1], "gravity": -10})");
    Scene scene;
    SceneObject* o = scene.CreateObject("Pop");
    o->transform.SetPosition({3, 1, 0});
    auto* effect = AddEffect(*o, "pop");
    // A step before Play must leave the effect idle: adding the component does not start it.
    scene.Step(0.02);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(effect->AliveCount(), 0u);

    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->AliveCount(), 20u);
    float y0 = effect->Particles()[0].position.y;
    scene.RunFor(0.3);
    EXPECT_EQ(effect->AliveCount(), 20u);
    EXPECT_NE(effect->Particles()[0].position.y, y0);  // moving
    scene.RunFor(0.3);
    EXPECT_EQ(effect->AliveCount(), 0u);
    EXPECT_FALSE(effect->IsPlaying());
}

// The lifetime of 5 seconds outlasts the whole test and the pool of 500 is never filled, so the
// count changes by emission alone. That is what lets the equality after Stop prove that nothing
// was added.
TEST_F(ParticleTest, StopEndsEmissionAndClearRemovesParticles) {
    Write("effects/rain.json", R"({"maxParticles": 500, "rate": 100, "duration": 1, "loop": true,
        "lifetime": [5, 5], "speed": [0, 0]})");
    Scene scene;
    auto* effect = AddEffect(*scene.CreateObject("Rain"), "rain");
    effect->Play();
    scene.Step(0.1);
    scene.Step(0.1);
    // Two steps of 0.1 at 100 a second give 20. One either way is allowed for the rounding of
    // fractional particles.
    EXPECT_NEAR(static_cast<double>(effect->AliveCount()), 20, 1);
    for (int i = 0; i < 15; ++i) scene.Step(0.1);  // past one duration: loops on
    EXPECT_TRUE(effect->IsEmitting());
    size_t before = effect->AliveCount();

    effect->Stop();
    // Stop ends playing at once, even with particles still in flight, so IsPlaying cannot be used
    // to tell whether an effect still has something to show. AliveCount answers that.
    EXPECT_FALSE(effect->IsPlaying());
    scene.Step(0.1);
    EXPECT_EQ(effect->AliveCount(), before);  // in flight, none added
    effect->Clear();
    EXPECT_EQ(effect->AliveCount(), 0u);
}

// A burst of 100 is cut down to the pool of 10, and a second Play on a full pool neither grows it
// nor fails.
TEST_F(ParticleTest, PoolBoundsTheParticles) {
    Write("effects/big.json", R"({"maxParticles": 10, "burst": 100, "lifetime": [5, 5]})");
    Scene scene;
    auto* effect = AddEffect(*scene.CreateObject("Big"), "big");
    effect->Play();
    effect->Play();
    EXPECT_EQ(effect->AliveCount(), 10u);
}

// Being inactive stops the particles' clocks as well as their motion: 0.2 seconds pass, twice
// their lifetime, and all five are still there. They age and die once the object is active again.
TEST_F(ParticleTest, InactiveEffectIsNotStepped) {
    Write("effects/pop.json", R"({"burst": 5, "lifetime": [0.1, 0.1]})");
    Scene scene;
    SceneObject* o = scene.CreateObject("Pop");
    auto* effect = AddEffect(*o, "pop");
    effect->Play();
    o->SetActive(false);
    scene.RunFor(0.2);
    EXPECT_EQ(effect->AliveCount(), 5u);
    o->SetActive(true);
    scene.RunFor(0.2);
    EXPECT_EQ(effect->AliveCount(), 0u);
}

// A burst spreads its particles over the effect's ranges: speed exact when
// fixed, directions inside the cone and spread over it (a quarter within half
// its angle, each quarter turn around it alike), places inside the rotated
// box, lifetimes and colours over their whole ranges.
TEST_F(ParticleTest, BurstSpreadsParticlesOverTheEffectsRanges) {
    // The spread is measured from the middle of the cone to its edge, so 90 covers half a sphere
    // and 180 a whole one. A larger value such as 400 must behave as 180.
    struct Case {
        const char* name;
        float spread;
        Vec3 euler;  // of the object
    };
    const Case cases[] = {
        {"straight", 0, {0, 0, 0}}, {"narrow", 35, {0, 0, 0}}, {"tilted", 60, {90, 0, 30}},
        {"half_sphere", 90, {0, 45, 0}}, {"sphere", 180, {0, 0, 0}}, {"beyond_a_turn", 400, {0, 0, 0}},
    };
    // This has to match both maxParticles and burst in the JSON below. It is large so that the
    // tolerances on the counts further down, 160 particles, lie more than five standard deviations
    // out and chance does not fail the test.
    constexpr int kCount = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round writes the same file with another spread spliced in between two raw strings.
        // The fixed speed of 2 allows the direction to be recovered later by halving the velocity.
        Write("effects/spray.json", R"({"maxParticles": 4000, "burst": 4000, "lifetime": [1, 3], "speed": [2, 2],
            "area": [2, 0, 4], "size": [0.1, 0.3], "spin": [10, 20], "spread": )" +
                                        std::to_string(c.spread) +
                                        R"(, "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]]})");
        // The file keeps its name from round to round, so without this the second case would play
        // the first one's effect again.
        EffectAsset::ClearCache();
        Scene scene;
        SceneObject* o = scene.CreateObject("Spray");
        o->transform.SetPosition({1, 2, 3});
        o->transform.SetEuler(c.euler);
        auto* effect = AddEffect(*o, "spray");
        effect->Play();
        const std::vector<Particle> particles = effect->Particles();
        ASSERT_EQ(particles.size(), static_cast<size_t>(kCount));
        const Quat rotation = o->transform.Rotation();
        // Particles fly out round the object's own +y axis. The two vectors after it are its x and
        // z axes, which span the plane across the cone and serve to tell its quarters apart.
        const Vec3 dir = rotation * Vec3(0, 1, 0);
        const Vec3 side = rotation * Vec3(1, 0, 0), up = rotation * Vec3(0, 0, 1);
        const float spread = std::min(c.spread, 180.0f);
        int inHalfAngle = 0, quarter[4] = {}, colors[3] = {};
        double lifetimeSum = 0;
        for (const Particle& p : particles) {
            ASSERT_NEAR(glm::length(p.velocity), 2, 1e-4);
            const Vec3 d = p.velocity / 2.0f;
            // Rounding can take the dot product of two unit vectors slightly past 1, where acos
            // gives NaN. The clamp keeps a particle flying straight along the axis at an angle of
            // 0.
            const float off = glm::degrees(std::acos(std::clamp(glm::dot(d, dir), -1.0f, 1.0f)));
            ASSERT_LE(off, spread + 0.05f);
            // The angle is spread as the radius is in an evenly filled disc: the part within half
            // the radius holds a quarter of the area. This is not even over a sphere's surface,
            // where a spread of 180 would put half the particles within 90 degrees.
            if (off < spread / 2) ++inHalfAngle;
            const float across = glm::dot(d, side), along = glm::dot(d, up);
            // The signs of the two components make an index from 0 to 3: a negative part across
            // adds 1, a negative part along adds 2. A direction with across -0.2 and along 0.5 is
            // counted in quarter 1.
            ++quarter[(across >= 0 ? 0 : 1) + (along >= 0 ? 0 : 2)];
            // Taking off the object's position and undoing its rotation brings the particle back
            // into the effect's own box. The area gives full edges centred on the object, so [2,
            // 0, 4] allows 1 either way in x, nothing in y and 2 either way in z.
            const Vec3 local = glm::inverse(rotation) * (p.position - Vec3(1, 2, 3));
            ASSERT_LE(std::abs(local.x), 1.0001f);
            ASSERT_NEAR(local.y, 0, 1e-4);
            ASSERT_LE(std::abs(local.z), 2.0001f);
            ASSERT_TRUE(p.lifetime >= 1 && p.lifetime <= 3) << p.lifetime;
            ASSERT_TRUE(p.size >= 0.1f && p.size <= 0.3f) << p.size;
            ASSERT_TRUE(p.spinSpeed >= 10 && p.spinSpeed <= 20) << p.spinSpeed;
            ASSERT_TRUE(p.angle >= 0 && p.angle < 360) << p.angle;
            ASSERT_NEAR(glm::length(p.axis), 1, 1e-4);
            EXPECT_EQ(p.age, 0);
            lifetimeSum += p.lifetime;
            // Each listed colour has a single channel at 1, so that channel tells which colour was
            // picked. A blend of two colours would be counted nowhere and the thirds checked below
            // would fall short.
            for (int k = 0; k < 3; ++k) colors[k] += p.color[k] == 1;
        }
        // The middle of the range from 1 to 3 is 2. The bounds checked for each particle would
        // also pass if all had the same lifetime near one end; the mean would not.
        EXPECT_NEAR(lifetimeSum / kCount, 2, 0.05);
        for (int n : colors) EXPECT_NEAR(n, kCount / 3.0, kCount * 0.04);
        // With no spread every particle lies on the axis: none is under half of 0 degrees, and the
        // quarter it falls in is decided by rounding. Beyond 180 the bounds above are all that is
        // checked.
        if (c.spread == 0 || c.spread > 180) continue;
        EXPECT_NEAR(inHalfAngle, kCount / 4.0, kCount * 0.04);
        for (int n : quarter) EXPECT_NEAR(n, kCount / 4.0, kCount * 0.04);
    }
}

// Every effect's particles share one store, removed by swapping the last in:
// one effect dying out, destroyed or disabled must leave the others' as
// they were, and a disabled effect's own must wait for it unchanged.
TEST_F(ParticleTest, EffectsSharingTheStoreKeepTheirOwnParticles) {
    // The flash's lifetimes differ, from 0.05 to 0.15, so its particles leave the shared store at
    // different steps and the gaps they leave are filled again and again from the other effects'
    // particles. That is the mixing this test wants.
    Write("effects/flash.json", R"({"maxParticles": 20, "burst": 20, "duration": 0.05,
        "lifetime": [0.05, 0.15], "speed": [2, 4], "gravity": -10, "drag": 1})");
    Write("effects/still.json", R"({"maxParticles": 10, "burst": 10, "duration": 0.05,
        "lifetime": [5, 5], "speed": [0, 0]})");
    Write("effects/drift.json", R"({"maxParticles": 10, "burst": 10, "duration": 0.05,
        "lifetime": [5, 5], "speed": [1, 1]})");
    Scene scene;
    SceneObject* flashing = scene.CreateObject("Flash");
    SceneObject* resting = scene.CreateObject("Still");
    resting->transform.SetPosition({3, 1, 0});
    SceneObject* drifting = scene.CreateObject("Drift");
    auto* flash = AddEffect(*flashing, "flash");
    auto* still = AddEffect(*resting, "still");
    auto* drift = AddEffect(*drifting, "drift");
    auto& system = scene.GetSystem<ParticleSystem>();
    // The callback runs once for each drawn particle of whichever effect, so this is the total
    // over the scene: 20, 10 and 10 make the 40 expected after the three bursts.
    auto drawn = [&] {
        size_t n = 0;
        system.ForEachDrawn([&](const EffectAsset&, const ParticleStore&, uint32_t) { ++n; });
        return n;
    };
    // These particles have neither speed nor gravity, so place and velocity must match exactly;
    // any difference means another effect's particle was moved into their slot or stepped in their
    // stead. A failed ASSERT here leaves the lambda alone, and the test carries on.
    auto stillInPlace = [&](float age) {
        const std::vector<Particle> particles = still->Particles();
        ASSERT_EQ(particles.size(), 10u);
        for (const Particle& p : particles) {
            EXPECT_EQ(p.position, Vec3(3, 1, 0));
            EXPECT_EQ(p.velocity, Vec3(0, 0, 0));
            EXPECT_NEAR(p.age, age, 1e-4);
        }
    };
    flash->Play();
    still->Play();
    drift->Play();
    EXPECT_EQ(drawn(), 40u);
    scene.RunFor(0.2);  // the flash dies out among the others
    EXPECT_EQ(flash->AliveCount(), 0u);
    EXPECT_FALSE(flash->IsPlaying());
    stillInPlace(0.2f);
    EXPECT_EQ(drift->AliveCount(), 10u);

    // The effect goes with its object, so drift must not be used from here on.
    scene.DestroyImmediate(*drifting);  // its particles go with it
    resting->SetActive(false);          // these wait, not stepped nor drawn
    flash->Play();
    scene.RunFor(0.05);
    // Some of the flash's particles may live just 0.05 seconds, so how many remain is a matter of
    // chance. Comparing the two counts still shows that neither the destroyed effect nor the
    // inactive one is drawn.
    EXPECT_EQ(drawn(), flash->AliveCount());
    EXPECT_EQ(still->AliveCount(), 10u);
    resting->SetActive(true);
    // The age is still 0.2 although 0.05 seconds went by while the object was inactive: the wait
    // does not count towards a particle's life.
    stillInPlace(0.2f);
    scene.RunFor(0.2);
    stillInPlace(0.4f);
    // By now 0.25 seconds have passed since the flash was played, longer than its longest
    // lifetime, so the ten resting particles are all that is left.
    EXPECT_EQ(drawn(), 10u);
}

// Effects are stepped only while they have work; one that ended, or was
// stopped with particles in flight, or came back enabled, must still move.
TEST_F(ParticleTest, EffectsThatEndedOrStoppedStillStepWhatTheyHave) {
    Write("effects/pop.json", R"({"maxParticles": 20, "burst": 5, "duration": 0.05,
        "lifetime": [0.3, 0.3], "speed": [1, 1]})");
    Scene scene;
    SceneObject* o = scene.CreateObject("Pop");
    auto* effect = AddEffect(*o, "pop");
    auto& system = scene.GetSystem<ParticleSystem>();
    effect->Play();
    // The wait outlasts the lifetime of 0.3, after which the effect must have dropped out of the
    // stepped ones. An effect that stayed there would look right on screen but cost time on every
    // step.
    scene.RunFor(0.5);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(system.SteppedCount(), 0u);

    effect->Play();  // again, after it ended
    EXPECT_EQ(effect->AliveCount(), 5u);
    scene.RunFor(0.1);
    EXPECT_GT(effect->Particles()[0].age, 0.05f);
    effect->Stop();  // the five in flight finish their lives
    // The particles are about 0.2 old after this and still short of 0.3. Had Stop taken the effect
    // off the stepped ones at once, their age would have stayed at 0.1 and they would never die.
    scene.RunFor(0.1);
    EXPECT_EQ(effect->AliveCount(), 5u);
    EXPECT_GT(effect->Particles()[0].age, 0.15f);
    scene.RunFor(0.2);
    EXPECT_EQ(effect->AliveCount(), 0u);
    EXPECT_EQ(system.SteppedCount(), 0u);

    effect->Play();  // played while switched off: stepped once back on
    effect->SetEnabled(false);
    // Half a second is more than their lifetime, so finding all five afterwards shows that nothing
    // was stepped. Enabling the effect again must put it back among the stepped ones without
    // another Play.
    scene.RunFor(0.5);
    EXPECT_EQ(effect->AliveCount(), 5u);
    effect->SetEnabled(true);
    scene.RunFor(0.5);
    EXPECT_EQ(effect->AliveCount(), 0u);
    EXPECT_EQ(system.SteppedCount(), 0u);
}

// With a view drawn, brief particles are not made where they could never
// be seen before they die; everything else is made as ever.
struct UnseenCase {
    const char* name;
    float x;          // the emitter's place; the view holds x >= 0
    bool view;        // a view was drawn
    const char* effect;
    bool made;
    // On a child of the object at x, this far along x from it (an emitter
    // riding on a bullet, say).
    bool child = false;
    // Read when child is set. The emitter then stands at x plus this offset, and the decision must
    // go by that place and not by the parent's.
    float offset = 0;
};

class ParticleUnseen : public ParticleTest, public ::testing::WithParamInterface<UnseenCase> {};

TEST_P(ParticleUnseen, BriefParticlesFarOutOfViewAreNotMade) {
    const UnseenCase& c = GetParam();
    Write("effects/trail.json", R"({"maxParticles": 20, "rate": 60, "loop": true, "lifetime": [0.1, 0.2],
        "speed": [0, 1], "size": [0.1, 0.2], "endSize": 2})");
    // Also as brief as the trail, but at a speed of 200 for 0.2 seconds a particle covers 40
    // units, enough to reach the view from 20 units outside it.
    Write("effects/dart.json", R"({"maxParticles": 20, "rate": 60, "loop": true, "lifetime": [0.2, 0.2],
        "speed": [200, 200]})");
    // These live up to 0.6 seconds. They are made even 100 units out, though at a speed of 1 they
    // could not get near the view: an effect that is not brief is exempt, however far away it is.
    Write("effects/puff.json", R"({"maxParticles": 20, "burst": 10, "lifetime": [0.3, 0.6], "speed": [1, 1]})");
    Scene scene;
    auto& system = scene.GetSystem<ParticleSystem>();
    if (c.view) {
        ViewVolume view;
        // Every plane is set to the same one, x >= 0, so the view is a half space and the distance
        // to it is simply -x. No camera or drawing is needed, since the system is handed the view
        // directly.
        view.planes.fill(Vec4(1, 0, 0, 0));
        system.SetDrawnView(view);
    }
    SceneObject* o = scene.CreateObject("Emitter");
    o->transform.SetPosition({c.x, 0, 0});
    if (c.child) {
        SceneObject* rider = scene.CreateObject("Rider");
        // The offset is set after parenting because it is a local position. For
        // ChildMovedIntoReach the emitter ends up at -20 + 15 = -5, inside the reach of 5.6, while
        // its parent alone would be out.
        rider->SetParent(o, false);
        rider->transform.SetLocalPosition({c.offset, 0, 0});
        o = rider;
    }
    auto* effect = AddEffect(*o, c.effect);
    effect->Play();
    scene.RunFor(0.1);
    EXPECT_EQ(effect->AliveCount() > 0, c.made);
    // The counter must agree with what was made. At 60 a second about six particles fall due in
    // 0.1 seconds, so either some are alive or some were skipped, and an effect that never emitted
    // at all would not pass as a skipped one.
    EXPECT_EQ(system.UnseenSkipped() > 0, !c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleUnseen,
    ::testing::Values(UnseenCase{"FarOut", -20, true, "trail", false},
                      // reach: a flight of 0.2, a body of 0.4 and the margin: 5.6
                      UnseenCase{"JustBeyondTheReach", -5.7f, true, "trail", false},
                      UnseenCase{"WithinTheReach", -5.5f, true, "trail", true},
                      UnseenCase{"InView", 2, true, "trail", true},
                      UnseenCase{"NoViewDrawn", -20, false, "trail", true},
                      UnseenCase{"FastEnoughToFlyIn", -20, true, "dart", true},
                      UnseenCase{"LongLived", -100, true, "puff", true},
                      UnseenCase{"ChildFarOut", -20, true, "trail", false, true},
                      UnseenCase{"ChildJustBeyondTheReach", -5.7f, true, "trail", false, true},
                      UnseenCase{"ChildWithinTheReach", -5.5f, true, "trail", true, true},
                      UnseenCase{"ChildMovedIntoReach", -20, true, "trail", true, true, 15},
                      UnseenCase{"ChildMovedOutOfReach", 2, true, "trail", false, true, -22}),
    [](const auto& info) { return std::string(info.param.name); });

// Preloading reads the file of an effect on an inactive child at once, so
// its first play reads nothing (here the file is gone by then).
TEST_F(ParticleTest, PreloadReadsEffectsOfInactiveObjects) {
    Write("effects/pop.json", R"({"burst": 5, "lifetime": [1, 1]})");
    Scene scene;
    SceneObject* parent = scene.CreateObject("Parent");
    SceneObject* child = scene.CreateObject("Pop", parent);
    child->SetActive(false);
    auto* effect = AddEffect(*child, "pop");
    ParticleEffect::PreloadAssets(scene);
    // From here a read would fail and leave a line in the log, as a missing effect does. Five
    // particles together with an empty log therefore show that Play used what the preload had
    // kept.
    fs::remove(root_ / "effects/pop.json");
    child->SetActive(true);
    effect->Play();
    EXPECT_EQ(effect->AliveCount(), 5u);
    EXPECT_TRUE(Log::Lines().empty());
}

TEST_F(ParticleTest, MissingEffectLogsOnceAndPlaysNothing) {
    Scene scene;
    auto* effect = AddEffect(*scene.CreateObject("Ghost"), "nothing_here");
    // The failure is remembered: two plays and a step leave one line, so an effect triggered often
    // does not flood the log. The line names the file, which is what somebody correcting the
    // content needs.
    effect->Play();
    effect->Play();
    scene.Step();
    EXPECT_FALSE(effect->IsPlaying());
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].find("effects/nothing_here.json"), std::string::npos);
}

// --- content validation

struct FaultCase {
    const char* name;
    const char* file;
    const char* text;
    // Steps are separated by slashes and array positions count from 0. An empty path stands for
    // the file as a whole, as when it cannot be parsed or is not a JSON file.
    const char* path;  // JSON path of the first fault
};

class ValidatorTest : public ContentFolder, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ValidatorTest, ReportsFileAndPath) {
    const FaultCase& c = GetParam();
    Write(c.file, c.text);
    std::vector<ContentFault> faults = Check(c.file);
    // An ASSERT, because the lines below read the first fault. Later faults are not looked at, so
    // a validator may report more than one.
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].file, c.file);
    EXPECT_EQ(faults[0].path, c.path) << faults[0].Line();
}

// A misspelt key such as "burts" is a fault and not silently ignored. In /triangles/1/2 the path
// leads to the second triangle's third index: it is 3, while three vertices allow 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Content, ValidatorTest,
    ::testing::Values(
        FaultCase{"effect_not_json", "effects/a.json", "{", ""},
        FaultCase{"effect_unknown_key", "effects/a.json", R"({"burts": 3})", "/burts"},
        FaultCase{"effect_reversed_range", "effects/a.json", R"({"lifetime": [2, 1]})", "/lifetime"},
        FaultCase{"effect_negative_count", "effects/a.json", R"({"burst": -1})", "/burst"},
        FaultCase{"effect_bad_shape", "effects/a.json", R"({"shape": "star"})", "/shape"},
        FaultCase{"effect_colour_out_of_range", "effects/a.json", R"({"colors": [[1, 1, 1, 1], [2, 0, 0, 1]]})",
                  "/colors/1"},
        FaultCase{"effect_not_json_file", "effects/readme.txt", "hi", ""},
        FaultCase{"mesh_no_triangles", "meshes/m.json", R"({"vertices": [[0, 0, 0]]})", "/triangles"},
        FaultCase{"mesh_index_out_of_range", "meshes/m.json",
                  R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [[0, 1, 2], [0, 1, 3]]})",
                  "/triangles/1/2"},
        FaultCase{"mesh_bad_vertex", "meshes/m.json", R"({"vertices": [[0, 0]], "triangles": [[0, 0, 0]]})",
                  "/vertices/0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidatorTest, GoodEffectAndMeshPass) {
    Write("effects/ok.json", R"({"burst": 3, "colors": [[1, 0, 0, 1]], "shape": "sphere"})");
    Write("meshes/tri.json", R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [[0, 1, 2]]})");
    EXPECT_TRUE(Check("effects/ok.json").empty());
    EXPECT_TRUE(Check("meshes/tri.json").empty());
    // The mesh is looked up by its bare name, which stands for meshes/tri.json, and its triangles
    // come out as one flat list of indices.
    const MeshData* mesh = MeshLibrary::Get("tri");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(ContentFolder, MissingOrBrokenPictureIsAFaultNamingTheFile) {
    Write("ui/pictures/broken.png", "not a png");
    EXPECT_EQ(Picture::Get("ui/pictures/absent.png"), nullptr);
    // A failed load is remembered too, so asking again gives null without a second line. The two
    // lines expected below are one for each file, in the order they were first asked for.
    EXPECT_EQ(Picture::Get("ui/pictures/absent.png"), nullptr);  // logged once
    EXPECT_EQ(Picture::Get("ui/pictures/broken.png"), nullptr);
    ASSERT_EQ(Log::Lines().size(), 2u);
    EXPECT_NE(Log::Lines()[0].find("ui/pictures/absent.png"), std::string::npos);
    EXPECT_NE(Log::Lines()[1].find("ui/pictures/broken.png"), std::string::npos);
}

TEST(ShapeTest, BuiltInShapesAreClosedTriangleLists) {
    for (const char* name : {"box", "sphere", "capsule", "cylinder", "plane", "ramp", "disc", "quad"}) {
        const MeshData* mesh = MeshLibrary::Get(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_FALSE(mesh->indices.empty()) << name;
        // Three indices make a triangle, and each must point at an existing vertex: a list cut
        // short or an index past the end would have the renderer read beyond the mesh's data.
        EXPECT_EQ(mesh->indices.size() % 3, 0u) << name;
        for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size()) << name;
    }
    // Capsules are shared between nearly equal sizes: 0.3 and 0.3001 get the same mesh, 0.4
    // another. Colliders or limbs that differ by rounding alone thus do not each add a mesh and a
    // batch.
    EXPECT_EQ(MeshLibrary::Capsule(0.3f, 0.08f), MeshLibrary::Capsule(0.3001f, 0.0801f));
    EXPECT_NE(MeshLibrary::Capsule(0.3f, 0.08f), MeshLibrary::Capsule(0.4f, 0.08f));
}

// --- lines and fonts

TEST(LineRendererTest, DrawsOnlyPositionCountPointsInTheChosenSpace) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Line");
    o->transform.SetPosition({10, 0, 0});
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // The count may be set below the number of points given; the third point is kept and shows
    // again when the count is raised later on.
    line->positionCount = 2;
    std::vector<Vec3> out;
    line->WorldPoints(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], Vec3(1, 0, 0));
    // The object stands at x = 10, so the second point moves from 1 to 11. In world space the
    // object's place is ignored altogether.
    line->useWorldSpace = false;
    line->WorldPoints(out);
    EXPECT_EQ(out[1], Vec3(11, 0, 0));
    line->positionCount = 9;  // more than there are points
    line->WorldPoints(out);
    // A count above the number of points is cut down to it. The size of 3 also shows that each
    // call replaces what the vector held and does not add to it.
    EXPECT_EQ(out.size(), 3u);
    line->SetPositionCount(0);
    line->WorldPoints(out);
    EXPECT_TRUE(out.empty());
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default font lies in the source tree's content, while the content tests leave the
        // root pointing at a folder they have deleted. It must therefore be set anew whatever ran
        // before.
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
        Font::ClearCache();
    }
};

TEST_F(FontTest, DefaultFontLaysOutScaledGlyphs) {
    const Font* font = Font::Default();
    ASSERT_NE(font, nullptr);
    std::vector<GlyphQuad> glyphs;
    float w = font->Layout("1 2", 100, glyphs);
    EXPECT_EQ(glyphs.size(), 2u);  // no quad for the space
    // Layout returns the same width as Measure, so text can be centred or fitted with Measure
    // before any quads are made. Widths grow in proportion to the size, as the next check shows.
    EXPECT_FLOAT_EQ(w, font->Measure("1 2", 100));
    EXPECT_NEAR(font->Measure("12", 200), 2 * font->Measure("12", 100), 1e-3);
    // Even without a quad of its own, the space has to push the second glyph clear of the first.
    EXPECT_GT(glyphs[1].min.x, glyphs[0].max.x);
    EXPECT_GT(font->CapHeight(), 0.5f);
    EXPECT_LT(font->CapHeight(), 1.0f);
}

// --- the draw list

class RenderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderComponents();
        Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
    }
    // A camera standing back from the origin, looking along +z: all that
    // the tests place round the origin lies in its view.
    static void AddCamera(Scene& scene, Vec3 at = {0, 2, -30}) {
        // The camera's rotation is left alone, so moving it back along z is enough to bring the
        // origin in front of it.
        scene.CreateObject("Camera")->AddComponent<Camera>()->Owner().transform.SetPosition(at);
    }
    // A character made of hand-placed capsules and a shadow, like a rig's body.
    static void AddCharacter(Scene& scene, Vec3 at) {
        SceneObject* root = scene.CreateObject("Person");
        root->transform.SetPosition(at);
        for (int part = 0; part < 5; ++part) {
            SceneObject* bone = scene.CreateObject("Part", root);
            bone->transform.SetLocalPosition({0, 0.3f * part, 0});
            auto* mr = bone->AddComponent<MeshRenderer>();
            // Four capsules and a sphere, so each character adds five instances but no more than
            // two meshes, which is what keeps the number of batches constant.
            mr->mesh = part == 4 ? "sphere" : "capsule";
        }
    }
};

TEST_F(RenderListTest, BatchCountDoesNotGrowWithCharacters) {
    size_t batches[2];
    size_t instances[2];
    int counts[2] = {10, 500};
    for (int k = 0; k < 2; ++k) {
        Scene scene;
        AddCamera(scene, {10, 3, -60});
        scene.CreateObject("Road")->AddComponent<MeshRenderer>()->mesh = "plane";
        // Characters stand in rows of 20; the integer division gives the row, so 500 of them fill
        // x from 0 to 19 and z from 0 to 24. The camera above is placed to take in that whole
        // block, since a culled part would spoil the instance count.
        for (int i = 0; i < counts[k]; ++i) AddCharacter(scene, {float(i % 20), 0, float(i / 20)});
        RenderList list;
        CollectRenderList(scene, {540, 960}, list);
        batches[k] = list.NonEmptyBatches();
        instances[k] = list.InstanceCount();
    }
    EXPECT_EQ(batches[0], 3u);  // plane, capsule, sphere
    EXPECT_EQ(batches[0], batches[1]);
    EXPECT_EQ(instances[1], 500u * 5 + 1);
}

TEST_F(RenderListTest, CharactersAreOneInstanceEachWithAMatrixPerBone) {
    size_t batches[2];
    int counts[2] = {10, 500};
    for (int k = 0; k < 2; ++k) {
        Scene scene;
        scene.CreateObject("Camera")->AddComponent<Camera>();
        for (int i = 0; i < counts[k]; ++i) {
            SceneObject* o = scene.CreateObject("Person");
            o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
            o->AddComponent<CharacterMesh>();
            ASSERT_TRUE(o->GetComponent<HumanoidRig>()->HasAllBones());
        }
        RenderList list;
        CollectRenderList(scene, {540, 960}, list);
        batches[k] = list.NonEmptyBatches();
        // Every body adds its full set of bone matrices, hidden bones included, so the place of a
        // bone can be worked out from the character's position in the list.
        EXPECT_EQ(list.boneMatrices.size(), static_cast<size_t>(counts[k] * kHumanBoneCount));
        EXPECT_EQ(list.shadows.size(), static_cast<size_t>(counts[k]));
        if (k == 0) {
            // A hidden bone collapses its part.
            HumanoidRig* rig = scene.Find("Person")->GetComponent<HumanoidRig>();
            // Indexing by the bone alone is right for the character in the first slot, whose
            // matrices start at 0. A hidden bone keeps its slot but gets the zero matrix, which
            // draws its vertices together into a point.
            rig->Bone(HumanBone::Head)->SetActive(false);
            CollectRenderList(scene, {540, 960}, list);
            EXPECT_EQ(list.boneMatrices[static_cast<int>(HumanBone::Head)], Mat4(0));
            EXPECT_NE(list.boneMatrices[static_cast<int>(HumanBone::Chest)], Mat4(0));
        }
    }
    EXPECT_EQ(batches[0], 1u);
    EXPECT_EQ(batches[0], batches[1]);
}

TEST_F(RenderListTest, BoneMatricesAreTheBonesWorldMatrices) {
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    SceneObject* crowd = scene.CreateObject("Crowd");
    crowd->transform.SetPosition({1, 0, 4});
    SceneObject* o = scene.CreateObject("Person", crowd);
    o->transform.SetLocalEuler({0, 30, 0});
    o->transform.SetLocalScale(Vec3(0.55f));
    o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
    o->AddComponent<CharacterMesh>();
    HumanoidRig* rig = o->GetComponent<HumanoidRig>();
    ASSERT_TRUE(rig->HasAllBones());
    // Bending some joints away from the rest pose makes sure the matrices are read from the bones
    // as they stand now and not from the rig's rest pose.
    rig->Bone(HumanBone::LeftUpperArm)->transform.SetLocalEuler({40, 0, 10});
    rig->Bone(HumanBone::RightLowerLeg)->transform.SetLocalEuler({30, 0, 0});
    // A part thrown loose, as a ragdoll's are, with the one that hangs from it.
    rig->Bone(HumanBone::RightUpperArm)->SetParent(nullptr);
    rig->Bone(HumanBone::Head)->SetActive(false);
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.boneMatrices.size(), static_cast<size_t>(kHumanBoneCount));
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject* bone = rig->Bone(static_cast<HumanBone>(b));
        // The comparison is exact, so the list must hold the very matrix the transform gives, for
        // the loose arm as well, which no longer hangs under the character. The active state is
        // that of the whole chain above a bone, not the bone's own.
        Mat4 expected = bone->ActiveInHierarchy() ? bone->transform.WorldMatrix() : Mat4(0);
        EXPECT_EQ(list.boneMatrices[b], expected) << HumanBoneName(static_cast<HumanBone>(b));
    }
}

// Characters far outside the view drawn last keep their bones unposed; one
// that is in the view drawn now is posed before its bones are read, so the
// frame shows it exactly as if it had been posed all along.
TEST_F(RenderListTest, CharactersComingIntoViewAreDrawnPosed) {
    RegisterAnimComponents();
    Scene scene;
    SceneObject* eye = scene.CreateObject("Camera");
    eye->AddComponent<Camera>();
    auto character = [&](Vec3 at) {
        SceneObject* o = scene.CreateObject("Person");
        // The object stays inactive until the rig and the controller are filled in, so that no
        // component becomes active with these still unset. The trigger comes last, once the
        // animator is active.
        o->SetActive(false);
        o->transform.SetPosition(at);
        o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
        o->AddComponent<CharacterMesh>();
        o->AddComponent<Animator>()->controller = "enemy";
        o->SetActive(true);
        o->GetComponent<Animator>()->SetTrigger("Run");
        return o;
    };
    SceneObject* ahead = character({0, 0, 10});
    SceneObject* behind = character({0, 0, -40});
    RenderList list;
    // This collection also settles which view was drawn last. The animators stepped next go by it
    // when deciding whose bones can wait, so it has to come before RunFor.
    CollectRenderList(scene, {540, 960}, list);
    scene.RunFor(0.4);
    Animator& unseen = *behind->GetComponent<Animator>();
    // This is the premise of the test: if the unseen character had been posed during the run, the
    // rest would pass without showing anything.
    ASSERT_TRUE(unseen.PoseOwed());
    EXPECT_FALSE(ahead->GetComponent<Animator>()->PoseOwed());

    eye->transform.SetLocalEuler({0, 180, 0});  // turned round: now the one behind is in view
    CollectRenderList(scene, {540, 960}, list);
    EXPECT_FALSE(unseen.PoseOwed());
    // Only it is drawn: the one ahead is now behind the camera.
    ASSERT_EQ(list.boneMatrices.size(), static_cast<size_t>(kHumanBoneCount));
    HumanoidRig* rig = behind->GetComponent<HumanoidRig>();
    for (int b = 0; b < kHumanBoneCount; ++b)
        EXPECT_EQ(list.boneMatrices[b], rig->Bone(static_cast<HumanBone>(b))->transform.WorldMatrix())
            << HumanBoneName(static_cast<HumanBone>(b));
    // The pose drawn is the running one, not the rest pose it had before.
    EXPECT_NE(rig->Bone(HumanBone::LeftUpperLeg)->transform.LocalRotation(), Quat(1, 0, 0, 0));
}

// The walk works out each object's world matrix from its parent's: every
// instance and shadow must still sit exactly where its transform says,
// however deep it hangs and whatever hangs between.
TEST_F(RenderListTest, InstancesAndShadowsSitWhereTheirTransformsSay) {
    Scene scene;
    AddCamera(scene);
    SceneObject* top = scene.CreateObject("Top");
    top->transform.SetPosition({2, 0, 5});
    top->transform.SetEuler({0, 40, 0});
    // A scale at the top, turns in the middle and an uneven scale below do not commute, so a
    // matrix multiplied in the wrong order or a skipped level gives a different result.
    top->transform.SetLocalScale({2, 2, 2});
    SceneObject* middle = scene.CreateObject("Middle", top);  // draws nothing itself
    middle->transform.SetLocalPosition({0, 1, 0.5f});
    middle->transform.SetLocalEuler({15, 0, 20});
    SceneObject* deep = scene.CreateObject("Deep", middle);
    deep->transform.SetLocalPosition({0.3f, 0, -1});
    deep->transform.SetLocalScale({1, 0.5f, 1});
    SceneObject* beside = scene.CreateObject("Beside", top);
    beside->transform.SetLocalPosition({-1, 0, 0});
    for (SceneObject* o : {top, deep, beside}) o->AddComponent<MeshRenderer>()->mesh = "box";
    deep->AddComponent<BlobShadow>();
    SceneObject* person = scene.CreateObject("Person", deep);
    person->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
    person->AddComponent<CharacterMesh>();
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.NonEmptyBatches(), 2u);  // the boxes and the body
    std::vector<Mat4> drawn;
    for (const auto& batch : list.batches)
        for (const MeshInstance& i : batch.instances) drawn.push_back(i.model);
    ASSERT_EQ(drawn.size(), 3u);
    // Instances come in the order of the walk, parents first and each branch to its end: what
    // hangs under Middle is drawn before Beside, which was created later under Top.
    EXPECT_EQ(drawn[0], top->transform.WorldMatrix());
    EXPECT_EQ(drawn[1], deep->transform.WorldMatrix());
    EXPECT_EQ(drawn[2], beside->transform.WorldMatrix());
    ASSERT_EQ(list.shadows.size(), 2u);  // the blob's, then the character's own
    // The fourth column holds the translation. The shadow is lifted 0.02 in world units straight
    // up, unaffected by the scale of 2 and the tilt it hangs under.
    EXPECT_EQ(Vec3(list.shadows[0].model[3]), deep->transform.Position() + Vec3(0, 0.02f, 0));
    EXPECT_EQ(Vec3(list.shadows[1].model[3]), person->transform.Position() + Vec3(0, 0.02f, 0));
    HumanoidRig* rig = person->GetComponent<HumanoidRig>();
    for (int b = 0; b < kHumanBoneCount; ++b)
        EXPECT_EQ(list.boneMatrices[b], rig->Bone(static_cast<HumanBone>(b))->transform.WorldMatrix())
            << HumanBoneName(static_cast<HumanBone>(b));
}

// Characters of different rigs, mixed: each goes into its own rig's body batch.
TEST_F(RenderListTest, EachRigHasItsOwnBodyBatch) {
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    const char* rigs[] = {"rigs/person.json", "rigs/person.json", "rigs/lizard.json", "rigs/person.json",
                          "rigs/lizard.json"};
    for (const char* file : rigs) {
        SceneObject* o = scene.CreateObject("Character");
        o->AddComponent<HumanoidRig>()->rig = file;
        o->AddComponent<CharacterMesh>();
    }
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.NonEmptyBatches(), 2u);
    const MeshData* person = MeshLibrary::FindBody("rigs/person.json");
    const MeshData* lizard = MeshLibrary::FindBody("rigs/lizard.json");
    // The batches are told apart by their mesh pointer, so both must exist and differ before the
    // loop can choose what to expect. They are looked up after collecting the list, which by then
    // has needed both bodies.
    ASSERT_TRUE(person && lizard && person != lizard);
    for (const BodyBatch& batch : list.bodies) {
        ASSERT_TRUE(batch.mesh == person || batch.mesh == lizard);
        std::vector<float> firsts;
        for (const BodyInstance& i : batch.instances) firsts.push_back(i.firstMatrix);
        const float k = kHumanBoneCount;
        // Each instance carries the index of its first matrix in the array shared by all rigs. In
        // the order person, person, lizard, person, lizard the persons take sets 0, 1 and 3 and
        // the lizards 2 and 4, each set being one matrix per bone.
        const std::vector<float> expected = batch.mesh == person ? std::vector<float>{0, k, 3 * k}
                                                                 : std::vector<float>{2 * k, 4 * k};
        EXPECT_EQ(firsts, expected);
    }
}

TEST_F(RenderListTest, FirstActiveLightLightsTheFrame) {
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    SceneObject* off = scene.CreateObject("Off");
    // The three intensities differ, 0.1, 0.5 and 2, so the colour of the frame tells which light
    // was used. The inactive one comes first, to show that it is passed over and does not leave
    // the frame unlit.
    off->AddComponent<DirectionalLight>()->intensity = 0.1f;
    off->SetActive(false);
    SceneObject* holder = scene.CreateObject("Holder");
    SceneObject* sun = scene.CreateObject("Sun", holder);
    holder->transform.SetEuler({0, 90, 0});
    sun->transform.SetLocalEuler({50, 0, 0});
    sun->AddComponent<DirectionalLight>()->intensity = 0.5f;
    scene.CreateObject("Later")->AddComponent<DirectionalLight>()->intensity = 2;
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    // The direction is the forward of the light in the world, with the holder's quarter turn in
    // it; the light's local rotation alone would give another one.
    EXPECT_EQ(list.lightDirection, sun->transform.Forward());
    EXPECT_EQ(list.lightColor, sun->GetComponent<DirectionalLight>()->color * 0.5f);
}

TEST_F(RenderListTest, SkipsInactiveAndDisabledAndFollowsTints) {
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    auto* shown = scene.CreateObject("A")->AddComponent<MeshRenderer>();
    auto* disabled = scene.CreateObject("B")->AddComponent<MeshRenderer>();
    disabled->SetEnabled(false);
    SceneObject* hidden = scene.CreateObject("C");
    hidden->AddComponent<MeshRenderer>();
    hidden->SetActive(false);
    // The tint goes through the Tintable interface, the way code that does not know the kind of
    // renderer sets it, and must reach the instance's colour.
    static_cast<Tintable*>(shown)->SetTint({1, 0, 0, 1});
    auto* text = scene.CreateObject("Number")->AddComponent<WorldText>();
    text->text = "25";
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    EXPECT_EQ(list.InstanceCount(), 1u);
    EXPECT_EQ(list.batches[0].instances[0].color, Color(1, 0, 0, 1));
    // A glyph is a quad of two triangles with three vertices each, so "25" takes 2 x 6 = 12.
    EXPECT_EQ(list.textTriangles.size(), 12u);  // two glyphs
    EXPECT_TRUE(list.textOutlineTriangles.empty()) << "no outline unless one is asked for";

    text->outlineColor = {0, 0, 0, 1};
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.textOutlineTriangles.size(), 12u);
    // Each outline quad takes in its glyph and more.
    EXPECT_LT(list.textOutlineTriangles[0].position.x, list.textTriangles[0].position.x);
}

TEST_F(RenderListTest, ParticlesJoinTheMeshBatches) {
    Scene scene;
    AddCamera(scene);
    auto* effect = scene.CreateObject("Confetti")->AddComponent<ParticleEffect>();
    effect->effect = "confetti_burst";
    effect->Play();
    // Without this the comparison below could pass with nothing alive and nothing drawn.
    ASSERT_GT(effect->AliveCount(), 0u);
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    EXPECT_EQ(list.InstanceCount(), effect->AliveCount());
    EXPECT_EQ(list.NonEmptyBatches(), 1u);
}

// What lies wholly outside the camera's view is left out of the list; what
// reaches into it, however little, is drawn as before. The camera stands at
// the origin looking along +z on a 540 x 960 screen; places are given by how
// far their centre lies outside the right edge of the view at depth 10
// (negative: inside).
struct CullCase {
    const char* name;
    bool character;  // a person rig's body, else a sphere mesh
    float outside;   // beyond the right edge, units square to it
    float depth;
    float scale;
    bool drawn;
};

class RenderCulling : public RenderListTest, public ::testing::WithParamInterface<CullCase> {
protected:
    static Vec3 OutsideRightEdge(float by, float depth) {
        // The camera's field of view is 60 degrees from top to bottom. On this screen half the
        // width is tan 30 times 0.5625, about 0.325 per unit of depth, which makes the half angle
        // about 18 degrees.
        const float half = std::atan(std::tan(glm::radians(30.0f)) * 540.0f / 960.0f);
        // Starts on the edge at the given depth, x = 3.25 for depth 10, then steps along the
        // edge's outward normal. For 0.55 outside that gives about (3.77, 0, 9.83). Stepping along
        // x alone would leave the true distance shorter than the number in the case.
        return Vec3(depth * std::tan(half), 0, depth) + Vec3(std::cos(half), 0, -std::sin(half)) * by;
    }
};

TEST_P(RenderCulling, LeavesOutOnlyWhatLiesWhollyOutsideTheView) {
    RegisterAnimComponents();
    const CullCase& c = GetParam();
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    SceneObject* o = scene.CreateObject("Drawn");
    o->transform.SetLocalScale(Vec3(c.scale));
    const Vec3 at = OutsideRightEdge(c.outside, c.depth);
    RenderList list;
    if (!c.character) {
        o->transform.SetPosition(at);
        o->AddComponent<MeshRenderer>()->mesh = "sphere";  // 0.5 units round its centre
        CollectRenderList(scene, {540, 960}, list);
        EXPECT_EQ(list.InstanceCount(), c.drawn ? 1u : 0u);
        // What is left out has to be counted as culled, so an object missing for some other reason
        // does not pass.
        EXPECT_EQ(list.culled, c.drawn ? 0u : 1u);
        return;
    }
    o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
    o->AddComponent<CharacterMesh>();
    HumanoidRig* rig = o->GetComponent<HumanoidRig>();
    ASSERT_TRUE(rig->HasAllBones());
    // The body is judged round its hips, where a ragdoll's limbs stay: the
    // root stays far behind, out of view, as a thrown ragdoll's does.
    o->transform.SetPosition({0, 0, -20});
    // Set after the root has been moved: the hips hang from it, and moving the root later would
    // carry them 20 units back with it. The position is a world one, so the root's own place does
    // not matter.
    rig->Bone(HumanBone::Hips)->transform.SetPosition(at);
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.InstanceCount(), c.drawn ? 1u : 0u);
    // A body left out must add no matrices either, or the unused ones would still take up room in
    // the array.
    ASSERT_EQ(list.boneMatrices.size(), c.drawn ? static_cast<size_t>(kHumanBoneCount) : 0u);
    for (int b = 0; b < static_cast<int>(list.boneMatrices.size()); ++b)
        EXPECT_EQ(list.boneMatrices[b], rig->Bone(static_cast<HumanBone>(b))->transform.WorldMatrix());
    EXPECT_TRUE(list.shadows.empty());  // under the root, behind the camera
}

// The sphere's reach is 0.5 times its scale: at scale 4 it reaches 2 and enters from 1.5 outside,
// at scale 0.5 it reaches 0.25 and stays out at 0.3. For a person the cases hold the reach round
// the hips between 2.5 and 3.2.
INSTANTIATE_TEST_SUITE_P(
    Places, RenderCulling,
    ::testing::Values(CullCase{"InView", false, -3, 10, 1, true},
                      CullCase{"JustInsideTheEdge", false, 0.45f, 10, 1, true},
                      CullCase{"JustOutside", false, 0.55f, 10, 1, false},
                      CullCase{"BehindTheCamera", false, -3, -2, 1, false},
                      CullCase{"ScaledUpReachesIn", false, 1.5f, 10, 4, true},
                      CullCase{"ScaledDownStaysOut", false, 0.3f, 10, 0.5f, false},
                      CullCase{"CharacterHalfInView", true, 0, 10, 1, true},
                      CullCase{"CharacterLimbsMayReachIn", true, 2.5f, 10, 1, true},
                      CullCase{"CharacterOutOfReach", true, 3.2f, 10, 1, false},
                      CullCase{"CharacterBehindTheCamera", true, -3, -4, 1, false}),
    [](const ::testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

// A shadow and a particle are judged each by its own extent.
TEST_F(RenderListTest, ShadowsAndParticlesOutOfViewAreLeftOut) {
    Scene scene;
    scene.CreateObject("Camera")->AddComponent<Camera>();
    // One blob stands in front of the camera and one behind it, and the one behind is counted
    // among the culled at the end.
    for (float z : {10.0f, -10.0f}) {
        SceneObject* o = scene.CreateObject("Blob");
        o->transform.SetPosition({0, 0, z});
        o->AddComponent<BlobShadow>();
    }
    SceneObject* burst = scene.CreateObject("Confetti");
    burst->transform.SetPosition({0, 0, 12});
    auto* effect = burst->AddComponent<ParticleEffect>();
    effect->effect = "confetti_burst";
    effect->Play();
    ASSERT_GT(effect->AliveCount(), 0u);
    RenderList list;
    CollectRenderList(scene, {540, 960}, list);
    ASSERT_EQ(list.shadows.size(), 1u);
    EXPECT_EQ(list.shadows[0].model[3].z, 10.0f);
    EXPECT_EQ(list.InstanceCount(), effect->AliveCount());
    burst->transform.SetPosition({0, 0, -12});  // the camera turns its back on what flies
    // Particles keep the world place they were made at, so moving the object leaves those in
    // flight in view. They are removed and a new burst is made behind the camera.
    effect->Clear();
    effect->Play();
    CollectRenderList(scene, {540, 960}, list);
    EXPECT_EQ(list.InstanceCount(), 0u);
    // One for the shadow behind the camera and one for each particle. The count belongs to this
    // collection alone; the shadow left out of the one before is not added to it.
    EXPECT_EQ(list.culled, 1 + effect->AliveCount());
}

}  // namespace
