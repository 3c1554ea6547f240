#pragma once
// The closest approach of a line segment to a box, exactly: trigger overlaps
// and the contacts of capsules lying on boxes both measure it.
#include <LinearMath/btVector3.h>

namespace platform {

struct SegmentBoxApproach {
    btScalar along = 0;      // where on p0-p1 (0 to 1) the segment comes closest
    btScalar distance2 = 0;  // the squared distance there (0 where it passes through)
};

// Segment p0-p1 against the box of half extents `half` about the origin.
SegmentBoxApproach ClosestApproach(const btVector3& p0, const btVector3& p1, const btVector3& half);

}  // namespace platform
