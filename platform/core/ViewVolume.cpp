/*
 * Adds and subtracts a clip matrix's rows to get five inward planes of unit length.
 */
#include "platform/core/ViewVolume.h"

namespace platform {

ViewVolume ViewVolume::FromClip(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 planes[5] = {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2)};
    ViewVolume view;
    for (int i = 0; i < 5; ++i) {
        float length = glm::length(Vec3(planes[i]));
        // A plane without direction becomes one that no sphere fails: 0 + 1 is never below
        // -radius.
        view.planes[i] = length > 0 ? planes[i] / length : Vec4(0, 0, 0, 1);
    }
    return view;
}

}  // namespace platform
