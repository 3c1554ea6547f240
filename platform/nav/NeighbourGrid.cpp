#include "platform/nav/NeighbourGrid.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

template <class T>
void ReserveAtLeast(std::vector<T>& list, size_t needed) {
    if (list.capacity() < needed) list.reserve(needed + needed / 4);
}
// A dense block may have this many cells per point (plus a few): a crowd
// strung along a road fits, one agent far off sends the grid to hashing.
constexpr int64_t kDenseCellsPerPoint = 8;
constexpr int64_t kDenseSpareCells = 64;
}  // namespace

void NeighbourGrid::Build(const std::vector<Vec2>& points, float cellSize) {
    inverseCell_ = 1.0f / cellSize;
    size_t n = points.size();
    // Each point's cell, worked out once for the bounds and the slots.
    ReserveAtLeast(cellX_, n);
    ReserveAtLeast(cellZ_, n);
    cellX_.resize(n);
    cellZ_.resize(n);
    int64_t minX = 0, minZ = 0, maxX = -1, maxZ = -1;
    for (size_t i = 0; i < n; ++i) {
        const int cx = CellOf(points[i].x), cz = CellOf(points[i].y);
        cellX_[i] = cx;
        cellZ_[i] = cz;
        if (i == 0 || cx < minX) minX = cx;
        if (i == 0 || cx > maxX) maxX = cx;
        if (i == 0 || cz < minZ) minZ = cz;
        if (i == 0 || cz > maxZ) maxZ = cz;
    }
    const int64_t width = maxX - minX + 1, height = maxZ - minZ + 1;
    const int64_t limit = kDenseCellsPerPoint * static_cast<int64_t>(n) + kDenseSpareCells;
    dense_ = n > 0 && width <= limit && height <= limit && width * height <= limit;
    uint32_t slots;
    if (dense_) {
        originX_ = minX;
        originZ_ = minZ;
        width_ = width;
        height_ = height;
        slots = static_cast<uint32_t>(width * height);
    } else {
        // About two buckets per point keeps collisions rare.
        uint32_t buckets = 16;
        while (buckets < 2 * n) buckets *= 2;
        mask_ = buckets - 1;
        slots = buckets;
    }

    // Room with a quarter to spare: a crowd that spreads out over a few more
    // cells, or gains and loses a few members, takes no memory while it
    // stays about as large.
    ReserveAtLeast(slotStart_, std::max<size_t>(slots, static_cast<size_t>(limit)) + 1);
    ReserveAtLeast(slotOf_, n);
    ReserveAtLeast(items_, n);
    slotStart_.assign(slots + 1, 0);
    slotOf_.resize(n);
    items_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t slot = dense_ ? static_cast<uint32_t>((cellZ_[i] - originZ_) * width_ + (cellX_[i] - originX_))
                                     : Bucket(cellX_[i], cellZ_[i]);
        slotOf_[i] = slot;
        ++slotStart_[slot];
    }
    // Running sums: each entry now holds the end of its slot.
    for (uint32_t b = 1; b < slots; ++b) slotStart_[b] += slotStart_[b - 1];
    slotStart_[slots] = static_cast<uint32_t>(n);
    // Fill each slot from its end down; its entry counts down to its start.
    for (size_t i = n; i-- > 0;) items_[--slotStart_[slotOf_[i]]] = static_cast<uint32_t>(i);
    lastItem_ = n > 0 ? static_cast<uint32_t>(n - 1) : 0;
}

void NeighbourGrid::BuildPart(const NeighbourGrid& whole, const std::vector<uint8_t>& keep) {
    inverseCell_ = whole.inverseCell_;
    dense_ = whole.dense_;
    originX_ = whole.originX_;
    originZ_ = whole.originZ_;
    width_ = whole.width_;
    height_ = whole.height_;
    mask_ = whole.mask_;
    items_.clear();
    lastItem_ = 0;
    if (whole.slotStart_.empty()) {  // the whole was never built: neither is the part
        slotStart_.clear();
        return;
    }
    const uint32_t slots = static_cast<uint32_t>(whole.slotStart_.size()) - 1;
    // As much room as the whole has: a part never outgrows it.
    if (slotStart_.capacity() < whole.slotStart_.capacity()) slotStart_.reserve(whole.slotStart_.capacity());
    if (items_.capacity() < whole.items_.capacity()) items_.reserve(whole.items_.capacity());
    slotStart_.resize(whole.slotStart_.size());
    for (uint32_t b = 0; b < slots; ++b) {
        slotStart_[b] = static_cast<uint32_t>(items_.size());
        for (uint32_t k = whole.slotStart_[b], end = whole.slotStart_[b + 1]; k < end; ++k) {
            if (!keep[whole.items_[k]]) continue;
            items_.push_back(whole.items_[k]);
            lastItem_ = std::max(lastItem_, whole.items_[k]);
        }
    }
    slotStart_[slots] = static_cast<uint32_t>(items_.size());
}

}  // namespace platform
