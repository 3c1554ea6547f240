#pragma once
// Private to the physics module: conversions between the engine's vectors and
// rotations and the physics library's.
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include "platform/core/Math.h"

namespace platform {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace platform
