#pragma once
// A uniform grid over the ground plane for finding an agent's neighbours.
// Cells are hashed into a table sized to the number of points, so the grid
// has no bounds; rebuilding it reuses its arrays and allocates nothing once
// they have grown to the crowd's size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class NeighbourGrid {
public:
    // Sorts `points` into cells of `cellSize` (positive).
    void Build(const std::vector<Vec2>& points, float cellSize);
    // The points of `whole` that `keep` marks (by index), in the same cells
    // and buckets: a query visits them in the order it would in `whole`.
    void BuildPart(const NeighbourGrid& whole, const std::vector<uint8_t>& keep);

    // Calls fn(index) for every point in the 3 x 3 cells around `p`: all points
    // within one cell size of it, and some farther ones the caller filters.
    template <class Fn>
    void ForEachNear(Vec2 p, Fn&& fn) const {
        ForEachNearFrom(p, 0, fn);
    }

    // The same for the points numbered `first` or more, in the same order
    // (a bucket lists its points by number, so the others are passed over
    // without being looked at).
    template <class Fn>
    void ForEachNearFrom(Vec2 p, uint32_t first, Fn&& fn) const {
        if (items_.empty() || first > lastItem_) return;
        int cx = CellOf(p.x), cz = CellOf(p.y);
        uint32_t seen[9];
        int seenCount = 0;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                uint32_t bucket = Bucket(cx + dx, cz + dz);
                // Two neighbouring cells may share a bucket; visit it once.
                bool repeated = false;
                for (int k = 0; k < seenCount; ++k) repeated = repeated || seen[k] == bucket;
                if (repeated) continue;
                seen[seenCount++] = bucket;
                const uint32_t* begin = items_.data() + bucketStart_[bucket];
                const uint32_t* end = items_.data() + bucketStart_[bucket + 1];
                if (first > 0) begin = std::lower_bound(begin, end, first);
                for (const uint32_t* k = begin; k < end; ++k) fn(*k);
            }
        }
    }

private:
    int CellOf(float coordinate) const {
        // Far-off (or not finite) positions share the edge cells rather than
        // overflow the index; neighbours' cells (+-1) stay inside an int too.
        constexpr float kMaxCell = 1 << 30;
        float cell = std::floor(coordinate * inverseCell_);
        if (!(cell > -kMaxCell)) return static_cast<int>(-kMaxCell);  // also NaN
        if (cell > kMaxCell) return static_cast<int>(kMaxCell);
        return static_cast<int>(cell);
    }
    uint32_t Bucket(int cx, int cz) const {
        uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u;
        return h & mask_;
    }

    float inverseCell_ = 1;
    uint32_t mask_ = 0;
    std::vector<uint32_t> bucketStart_;  // mask_ + 2 entries: start of each bucket, then the end
    std::vector<uint32_t> bucketOf_;     // per point
    std::vector<uint32_t> items_;        // point indices, bucket by bucket
    uint32_t lastItem_ = 0;              // the highest index among them
};

}  // namespace platform
