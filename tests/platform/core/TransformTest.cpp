// A transform's matrices: the local one is translate * rotate * scale to the
// last bit, and world placement composes it under rotated, scaled parents.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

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
