#pragma once
// A uniform grid over the ground plane for finding an agent's neighbours.
// When the points span few cells for their number, the grid is a dense block
// of cells over their bounds, row by row: the three cells of a row around a
// point are one run of the item list. Otherwise cells are hashed into a table
// sized to the number of points, so the grid has no bounds. Either way a cell
// lists its points by number, and a query visits the 3 x 3 cells row by row,
// left to right. Rebuilding reuses the arrays and allocates nothing once they
// have grown to the crowd's size.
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

    // The same for the points numbered `first` or more, in the same order.
    template <class Fn>
    void ForEachNearFrom(Vec2 p, uint32_t first, Fn&& fn) const {
        if (items_.empty() || first > lastItem_) return;
        ForEachRunNear(p, [&](const uint32_t* begin, const uint32_t* end) {
            for (const uint32_t* k = begin; k < end; ++k)
                if (*k >= first) fn(*k);
        });
    }

    // The points of the 3 x 3 cells around `p` as runs of indices, in the
    // order ForEachNear visits them: fn(begin, end) for each run. A caller
    // that tests every point anyway can fold its own filter (a number range)
    // into that test instead of having each run cut first.
    template <class Fn>
    void ForEachRunNear(Vec2 p, Fn&& fn) const {
        const uint32_t* items = items_.data();
        ForEachPlaceRunNear(p, [&](uint32_t lo, uint32_t hi) { fn(items + lo, items + hi); });
    }

    // The same runs as places in the item list: fn(lo, hi) for places
    // lo .. hi - 1, whose points are ItemAt(lo) and on.
    template <class Fn>
    void ForEachPlaceRunNear(Vec2 p, Fn&& fn) const {
        if (items_.empty()) return;
        const int64_t cx = CellOf(p.x), cz = CellOf(p.y);
        if (dense_) {
            // Cells outside the block are empty: clip the rows and columns to it.
            const int64_t lo = std::max<int64_t>(cx - 1 - originX_, 0);
            const int64_t hi = std::min<int64_t>(cx + 1 - originX_, width_ - 1);
            if (lo > hi) return;
            for (int64_t row = std::max<int64_t>(cz - 1 - originZ_, 0),
                         last = std::min<int64_t>(cz + 1 - originZ_, height_ - 1);
                 row <= last; ++row)
                fn(slotStart_[row * width_ + lo], slotStart_[row * width_ + hi + 1]);
            return;
        }
        uint32_t seen[9];
        int seenCount = 0;
        for (int64_t dz = -1; dz <= 1; ++dz) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
                uint32_t bucket = Bucket(static_cast<int>(cx + dx), static_cast<int>(cz + dz));
                // Two neighbouring cells may share a bucket; visit it once.
                bool repeated = false;
                for (int k = 0; k < seenCount; ++k) repeated = repeated || seen[k] == bucket;
                if (repeated) continue;
                seen[seenCount++] = bucket;
                fn(slotStart_[bucket], slotStart_[bucket + 1]);
            }
        }
    }

    // The same runs cut to the places after `place`. A caller that meets
    // each pair from its earlier place meets them in the list's order, once:
    // in a dense block that is this cell's later points, the next cell on and
    // the row after.
    template <class Fn>
    void ForEachPlaceRunAfter(Vec2 p, uint32_t place, Fn&& fn) const {
        ForEachPlaceRunNear(p, [&](uint32_t lo, uint32_t hi) {
            lo = std::max(lo, place + 1);
            if (lo < hi) fn(lo, hi);
        });
    }

    // The point listed at `place`, and how many are listed.
    uint32_t ItemAt(uint32_t place) const { return items_[place]; }
    uint32_t ItemCount() const { return static_cast<uint32_t>(items_.size()); }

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
    bool dense_ = false;
    // Dense: the block's first cell and its size in cells.
    int64_t originX_ = 0, originZ_ = 0, width_ = 0, height_ = 0;
    // Hashed: buckets - 1, a power of two less one.
    uint32_t mask_ = 0;
    std::vector<uint32_t> slotStart_;  // start of each cell or bucket, then the end
    std::vector<uint32_t> slotOf_;     // per point
    std::vector<uint32_t> items_;      // point indices, slot by slot
    std::vector<int> cellX_, cellZ_;   // per point, while building
    uint32_t lastItem_ = 0;            // the highest index among them
};

}  // namespace platform
