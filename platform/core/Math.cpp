/*
 * Converts between Euler angles, quaternions and directions, and offers small vector and scalar
 * helpers. The functions keep no state.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace platform {

Quat EulerDegrees(Vec3 euler) {
    Vec3 r = glm::radians(euler);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    // Quaternion products apply from right to left, so the roll acts first.
    return qy * qx * qz;
}

// Inverse of EulerDegrees: for R = Ry * Rx * Rz, the matrix's (1,2) entry is
// -sin(x); angles come back in [0, 360).
Vec3 ToEulerDegrees(Quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push the value just past 1, where asin returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vec3 deg = glm::degrees(Vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // fmod keeps the sign, so -90 stays -90 and the next step makes it 270.
        float a = std::fmod(deg[i], 360.0f);
        if (a < 0) a += 360.0f;
        // Values a rounding error below a full turn, such as 359.9999, become 0.
        if (a > 359.9995f) a = 0;
        if (std::abs(a) < 0.0005f) a = 0;
        deg[i] = a;
    }
    return deg;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    // Too short to give a direction, so the result is the identity.
    if (glm::length(forward) < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    // The cross product vanishes when up and forward are parallel; world z is tried next, then x
    // is fixed if forward lies along z too.
    if (glm::length(x) < 1e-6f) x = glm::cross(Vec3(0, 0, 1), z);
    if (glm::length(x) < 1e-6f) x = Vec3(1, 0, 0);
    x = glm::normalize(x);
    Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxDistance) {
    Vec3 d = to - from;
    float len = glm::length(d);
    // Returning the target itself avoids overshoot and a division by zero.
    if (len <= maxDistance || len < 1e-9f) return to;
    return from + d / len * maxDistance;
}

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// t is not clamped: from 0 to 10, 1.5 gives 15.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace platform
