#pragma once
// The part of the world a frame was drawn with: planes facing inwards, a
// point p lying inside when dot(plane.xyz, p) + plane.w >= 0 for all of them.
// The renderer hands it to the systems that skip work on what lies far
// outside it (animation, particles).
#include <array>

#include "platform/core/Math.h"

namespace platform {

struct ViewVolume {
    // Round a character's root, a sphere this wide at scale 1 holds its body
    // and limbs in any pose (the tallest rig stands 1.8 units).
    static constexpr float kCharacterReach = 3.0f;
    std::array<Vec4, 5> planes{};  // left, right, bottom, top, near
    // Some of the sphere may lie inside.
    bool Reaches(Vec3 center, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
        return true;
    }
    // From a projection times view matrix (GL clip space).
    static ViewVolume FromClip(const Mat4& clip);
};

}  // namespace platform
