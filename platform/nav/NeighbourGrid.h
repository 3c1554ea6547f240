#pragma once
// A uniform grid over the ground plane for finding an agent's neighbours.
// Cells are hashed into a table sized to the number of points, so the grid
// has no bounds; rebuilding it reuses its arrays and allocates nothing once
// they have grown to the crowd's size.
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
        if (items_.empty()) return;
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
                for (uint32_t k = bucketStart_[bucket], end = bucketStart_[bucket + 1]; k < end; ++k)
                    fn(items_[k]);
            }
        }
    }

private:
    int CellOf(float coordinate) const;
    uint32_t Bucket(int cx, int cz) const;

    float inverseCell_ = 1;
    uint32_t mask_ = 0;
    std::vector<uint32_t> bucketStart_;  // mask_ + 2 entries: start of each bucket, then the end
    std::vector<uint32_t> bucketOf_;     // per point
    std::vector<uint32_t> items_;        // point indices, bucket by bucket
};

}  // namespace platform
