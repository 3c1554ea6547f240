#include "platform/physics/SegmentBox.h"

#include <algorithm>

namespace platform {

// Along the segment the squared distance is a sum of squares that changes
// form only where the segment crosses a face's plane: between those points it
// is one quadratic, whose least value in that stretch is exact.
SegmentBoxApproach ClosestApproach(const btVector3& p0, const btVector3& p1, const btVector3& half) {
    const btVector3 d = p1 - p0;
    btScalar cuts[8] = {0, 1};
    int count = 2;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (btScalar face : {-half[i], half[i]}) {
            const btScalar t = (face - p0[i]) / d[i];
            if (t > 0 && t < 1) cuts[count++] = t;
        }
    }
    std::sort(cuts, cuts + count);
    SegmentBoxApproach best{0, BT_LARGE_FLOAT};
    for (int k = 0; k + 1 < count; ++k) {
        const btScalar lo = cuts[k], hi = cuts[k + 1], mid = (lo + hi) / 2;
        // a t² + b t + c, summed over the axes on which the segment lies outside the box here
        btScalar a = 0, b = 0, c = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = p0[i] + d[i] * mid;
            if (x >= -half[i] && x <= half[i]) continue;
            const btScalar e = p0[i] - (x > half[i] ? half[i] : -half[i]);
            a += d[i] * d[i];
            b += 2 * e * d[i];
            c += e * e;
        }
        const btScalar t = a > 0 ? btClamped(-b / (2 * a), lo, hi) : mid;
        const btScalar value = (a * t + b) * t + c;
        if (value < best.distance2) best = {t, value};
    }
    best.distance2 = std::max(best.distance2, btScalar(0));
    return best;
}

}  // namespace platform
