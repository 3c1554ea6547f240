#pragma once
// Vector and rotation types of the engine. World axes: x right, y up, z forward.
// Euler angles are in degrees and compose like this: roll about z first, then
// pitch about x, then yaw about y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in [0, 1]

Quat EulerDegrees(Vec3 euler);
Vec3 ToEulerDegrees(Quat q);
// The rotation whose forward (+z) is `forward` and whose up leans to `up`.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxDistance);
float Distance(Vec3 a, Vec3 b);
float Clamp(float v, float lo, float hi);
float Lerp(float a, float b, float t);

}  // namespace platform
