// A transform's matrices: the local one is translate * rotate * scale to the
// last bit, and world placement composes it under rotated, scaled parents;
// the cached world placement is the walk up the parents to the last bit,
// whatever edits came before.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

using namespace platform;

namespace {

struct Placement {
    const char* name;
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
};

Mat4 ComposedMatrix(const Placement& p) {
    Mat4 m = glm::translate(Mat4(1), p.position) * glm::mat4_cast(EulerDegrees(p.euler));
    return glm::scale(m, p.scale);
}

void ExpectSameMatrix(const Mat4& actual, const Mat4& expected, const char* name) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(actual[c][r], expected[c][r]) << name << " column " << c << " row " << r;
}

const Placement kPlacements[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {"moved", {1.5f, -2, 30}, {0, 0, 0}, {1, 1, 1}},
    {"turned", {0, 0, 0}, {10, 75, -33}, {1, 1, 1}},
    {"uneven_scale", {0, 0, 0}, {0, 0, 0}, {2, 0.5f, 3}},
    {"all_of_them", {-4, 7.25f, 0.1f}, {-80, 190, 45}, {0.3f, 1.7f, 2.2f}},
    {"mirrored_and_flat", {3, 0, -3}, {0, -90, 0}, {-1, 0, 1}},
};

}  // namespace

TEST(TransformTest, LocalMatrixIsTranslateRotateScale) {
    Scene scene;
    SceneObject* o = scene.CreateObject("o");
    for (const Placement& p : kPlacements) {
        o->transform.SetLocalPosition(p.position);
        o->transform.SetLocalEuler(p.euler);
        o->transform.SetLocalScale(p.scale);
        ExpectSameMatrix(o->transform.LocalMatrix(), ComposedMatrix(p), p.name);
    }
}

TEST(TransformTest, WorldPlacementComposesUnderTheParent) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", parent);
    parent->transform.SetLocalPosition({10, 1, -2});
    parent->transform.SetLocalEuler({0, 90, 0});
    parent->transform.SetLocalScale({2, 3, 4});
    child->transform.SetLocalPosition({1, 1, 1});
    child->transform.SetLocalScale({0.5f, 0.5f, 0.5f});

    ExpectSameMatrix(child->transform.WorldMatrix(), parent->transform.LocalMatrix() * child->transform.LocalMatrix(),
                     "child");
    // Scaled on the parent's own axes, then turned a quarter about y: local
    // x (2 long) runs along world -z, local z (4 long) along world +x.
    Vec3 p = child->transform.Position();
    EXPECT_NEAR(p.x, 14, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
    EXPECT_NEAR(p.z, -4, 1e-5f);
    Vec3 back = child->transform.InverseTransformPoint(p);
    EXPECT_NEAR(glm::length(back), 0, 1e-5f);
}

// ---------------------------------------------------------------- cached placement

namespace {

// The placement as a walk up the parents computes it, from the local fields
// alone: what every cached getter must give to the last bit.
Mat4 WalkedMatrix(const Transform& t) {
    return t.Parent() ? WalkedMatrix(t.Parent()->transform) * t.LocalMatrix() : t.LocalMatrix();
}
Vec3 WalkedPosition(const Transform& t) {
    return t.Parent() ? Vec3(WalkedMatrix(t.Parent()->transform) * Vec4(t.LocalPosition(), 1)) : t.LocalPosition();
}
Quat WalkedRotation(const Transform& t) {
    return t.Parent() ? WalkedRotation(t.Parent()->transform) * t.LocalRotation() : t.LocalRotation();
}
Vec3 WalkedScale(const Transform& t) {
    return t.Parent() ? WalkedScale(t.Parent()->transform) * t.LocalScale() : t.LocalScale();
}
Mat4 WalkedParentMatrix(const SceneObject* parent) { return parent ? WalkedMatrix(parent->transform) : Mat4(1); }
Quat WalkedParentRotation(const SceneObject* parent) {
    return parent ? WalkedRotation(parent->transform) : Quat(1, 0, 0, 0);
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A live scene whose hierarchy a seeded stream of edits keeps changing.
class CachedPlacementTest : public ::testing::Test {
public:
    Scene scene;
    Scene templates{Scene::Kind::TemplateStore};
    SceneObject* prefab = nullptr;
    std::mt19937 rng{20261225};

    void SetUp() override {
        scene.MakeCurrent();
        prefab = templates.CreateObject("prefab");
        SceneObject* arm = templates.CreateObject("arm", prefab);
        templates.CreateObject("hand", arm);
        Place(*prefab);
        Place(*arm);
        (void)prefab->transform.Position();  // a template read before it is copied
        for (int i = 0; i < 30; ++i) Grow();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    size_t Index(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    Vec3 RandomPoint() { return {Uniform(-20, 20), Uniform(-20, 20), Uniform(-20, 20)}; }
    Quat RandomTurn() { return EulerDegrees({Uniform(-180, 180), Uniform(-180, 180), Uniform(-180, 180)}); }
    // Uneven, sometimes mirrored, never zero (world sets divide by it), and
    // near one, so that products down a chain of twenty stay finite.
    Vec3 RandomScale() {
        auto one = [&] { return Uniform(0.7f, 1.4f) * (Index(6) == 0 ? -1.0f : 1.0f); };
        return {one(), one(), one()};
    }
    void Place(SceneObject& o) {
        o.transform.SetLocalPosition(RandomPoint());
        o.transform.SetLocalRotation(RandomTurn());
        o.transform.SetLocalScale(RandomScale());
    }

    std::vector<SceneObject*> Objects() {
        std::vector<SceneObject*> all;
        scene.ForEachObject([&](SceneObject& o) { all.push_back(&o); });
        return all;
    }
    SceneObject* Pick() {
        std::vector<SceneObject*> all = Objects();
        return all[Index(all.size())];
    }
    // Any object not below `child`, now and then none (a top object).
    SceneObject* PickParentFor(const SceneObject* child) {
        std::vector<SceneObject*> all = Objects();
        if (all.empty() || Index(8) == 0) return nullptr;
        for (int tries = 0; tries < 10; ++tries) {
            SceneObject* p = all[Index(all.size())];
            if (!child || !p->IsChildOf(*child)) return p;
        }
        return nullptr;
    }
    void Grow() {
        SceneObject* o = scene.CreateObject("o", PickParentFor(nullptr));
        Place(*o);
    }

    // One world getter against the walk; `which` in 0..5.
    void ExpectReadMatchesWalk(const SceneObject& o, int which, const std::string& after) {
        const Transform& t = o.transform;
        Vec3 point(1.25f, -3.5f, 7);
        switch (which) {
        case 0: EXPECT_TRUE(SameBits(t.Position(), WalkedPosition(t))) << "position after " << after; break;
        case 1: EXPECT_TRUE(SameBits(t.Rotation(), WalkedRotation(t))) << "rotation after " << after; break;
        case 2: EXPECT_TRUE(SameBits(t.LossyScale(), WalkedScale(t))) << "scale after " << after; break;
        case 3: EXPECT_TRUE(SameBits(t.WorldMatrix(), WalkedMatrix(t))) << "matrix after " << after; break;
        case 4:
            EXPECT_TRUE(SameBits(t.TransformPoint(point), Vec3(WalkedMatrix(t) * Vec4(point, 1))))
                << "point after " << after;
            break;
        default:
            EXPECT_TRUE(SameBits(t.InverseTransformPoint(point), Vec3(glm::inverse(WalkedMatrix(t)) * Vec4(point, 1))))
                << "inverse point after " << after;
        }
    }
    void ExpectCachedMatchesWalk(const SceneObject& o, const std::string& after) {
        for (int which = 0; which < 6; ++which) ExpectReadMatchesWalk(o, which, after);
    }
    void ExpectLocal(const SceneObject& o, Vec3 position, Quat rotation, Vec3 scale, const std::string& after) {
        EXPECT_TRUE(SameBits(o.transform.LocalPosition(), position)) << after;
        EXPECT_TRUE(SameBits(o.transform.LocalRotation(), rotation)) << after;
        EXPECT_TRUE(SameBits(o.transform.LocalScale(), scale)) << after;
    }

    // Each edit checks what it wrote to the local fields against the formula
    // the world setters have always used.
    void MoveWorld(SceneObject& o, const std::string& name) {
        Vec3 p = RandomPoint();
        Vec3 expected = o.Parent() ? Vec3(glm::inverse(WalkedParentMatrix(o.Parent())) * Vec4(p, 1)) : p;
        o.transform.SetPosition(p);
        EXPECT_TRUE(SameBits(o.transform.LocalPosition(), expected)) << name;
    }
    void TurnWorld(SceneObject& o, const std::string& name) {
        Quat q = RandomTurn(), unit = glm::normalize(q);
        Quat expected = o.Parent() ? glm::normalize(glm::inverse(WalkedParentRotation(o.Parent())) * unit) : unit;
        o.transform.SetRotation(q);
        EXPECT_TRUE(SameBits(o.transform.LocalRotation(), expected)) << name;
    }
    void Reparent(SceneObject& o, bool keepWorld, const std::string& name) {
        SceneObject* parent = PickParentFor(&o);
        if (parent == o.Parent()) return;
        Vec3 position = WalkedPosition(o.transform), scale = WalkedScale(o.transform);
        Quat rotation = glm::normalize(WalkedRotation(o.transform));
        Vec3 localPosition = o.transform.LocalPosition(), localScale = o.transform.LocalScale();
        Quat localRotation = o.transform.LocalRotation();
        if (keepWorld) {
            localPosition = parent ? Vec3(glm::inverse(WalkedParentMatrix(parent)) * Vec4(position, 1)) : position;
            localRotation =
                parent ? glm::normalize(glm::inverse(WalkedParentRotation(parent)) * rotation) : rotation;
            localScale = scale / (parent ? WalkedScale(parent->transform) : Vec3(1));
        }
        o.SetParent(parent, keepWorld);
        ExpectLocal(o, localPosition, localRotation, localScale, name);
    }
    void CopyOf(const SceneObject& source, const std::string& name) {
        SceneObject* parent = PickParentFor(nullptr);
        bool placedInWorld = !parent && !source.IsTemplate();
        Vec3 position = placedInWorld ? WalkedPosition(source.transform) : source.transform.LocalPosition();
        Quat rotation = placedInWorld ? glm::normalize(WalkedRotation(source.transform)) : source.transform.LocalRotation();
        SceneObject* copy = scene.Copy(source, parent);
        ExpectLocal(*copy, position, rotation, source.transform.LocalScale(), name);
    }
};

}  // namespace

// Random edits of one hierarchy, reading a few objects after each (one
// getter or all, so that some subtrees are fresh, some stale and some fresh
// but for their matrix when the next edit comes) and all of them now and
// then: every read equals the walk from the local fields.
TEST_F(CachedPlacementTest, EveryReadEqualsTheWalkThroughRandomEdits) {
    struct Edit {
        const char* name;
        void (*apply)(CachedPlacementTest&, SceneObject&, const std::string&);
    };
    const Edit kEdits[] = {
        {"local move", [](auto& f, SceneObject& o, auto&) { o.transform.SetLocalPosition(f.RandomPoint()); }},
        {"local turn", [](auto& f, SceneObject& o, auto&) { o.transform.SetLocalRotation(f.RandomTurn()); }},
        {"local euler",
         [](auto& f, SceneObject& o, auto&) { o.transform.SetLocalEuler({f.Uniform(-90, 90), f.Uniform(0, 360), 0}); }},
        {"local scale", [](auto& f, SceneObject& o, auto&) { o.transform.SetLocalScale(f.RandomScale()); }},
        {"world move", [](auto& f, SceneObject& o, auto& name) { f.MoveWorld(o, name); }},
        {"world turn", [](auto& f, SceneObject& o, auto& name) { f.TurnWorld(o, name); }},
        {"look at", [](auto& f, SceneObject& o, auto&) { o.transform.LookAt(f.RandomPoint()); }},
        {"re-parent keeping world", [](auto& f, SceneObject& o, auto& name) { f.Reparent(o, true, name); }},
        {"re-parent keeping local", [](auto& f, SceneObject& o, auto& name) { f.Reparent(o, false, name); }},
        {"copy",
         [](auto& f, SceneObject& o, auto& name) {
             if (f.scene.ObjectCount() < 150) f.CopyOf(o, name);
             else f.scene.DestroyImmediate(o);
         }},
        {"copy of a template", [](auto& f, SceneObject&, auto& name) { f.CopyOf(*f.prefab, name); }},
        {"toggle active", [](auto&, SceneObject& o, auto&) { o.SetActive(!o.ActiveSelf()); }},
        {"destroy",
         [](auto& f, SceneObject& o, auto&) {
             if (f.scene.ObjectCount() > 20) f.scene.DestroyImmediate(o);
             else f.Grow();
         }},
        {"new object", [](auto& f, SceneObject&, auto&) { f.Grow(); }},
    };
    constexpr int kSteps = 3000;
    for (int step = 0; step < kSteps; ++step) {
        const Edit& edit = kEdits[Index(std::size(kEdits))];
        std::string name = std::string(edit.name) + " at step " + std::to_string(step);
        edit.apply(*this, *Pick(), name);
        for (int i = 0; i < 3; ++i) ExpectReadMatchesWalk(*Pick(), static_cast<int>(Index(6)), name);
        ExpectCachedMatchesWalk(*Pick(), name);
        if (step % 25 == 0)
            for (SceneObject* o : Objects()) ExpectCachedMatchesWalk(*o, name);
        if (HasFailure()) return;
    }
}

// A parent written after its child was read, and a grandchild read first:
// the reads below see the write, however the caches were left.
TEST_F(CachedPlacementTest, AWriteAboveReachesReadsBelow) {
    SceneObject* top = scene.CreateObject("top");
    SceneObject* middle = scene.CreateObject("middle", top);
    SceneObject* bottom = scene.CreateObject("bottom", middle);
    bottom->transform.SetLocalPosition({0, 0, 1});
    EXPECT_EQ(bottom->transform.Position(), Vec3(0, 0, 1));
    middle->transform.SetLocalPosition({1, 0, 0});       // bottom stale through middle
    top->transform.SetLocalEuler({0, 90, 0});            // middle already stale: the marking stops there
    EXPECT_NEAR(glm::length(middle->transform.Position() - Vec3(0, 0, -1)), 0, 1e-6f);
    EXPECT_NEAR(glm::length(bottom->transform.Position() - Vec3(1, 0, -1)), 0, 1e-6f);
    top->transform.SetLocalPosition({0, 5, 0});          // middle fresh again, bottom fresh: both marked
    EXPECT_NEAR(bottom->transform.Position().y, 5, 1e-6f);
}
