#include "platform/nav/NeighbourGrid.h"

#include <algorithm>
#include <cmath>

namespace platform {

void NeighbourGrid::Build(const std::vector<Vec2>& points, float cellSize) {
    inverseCell_ = 1.0f / cellSize;
    size_t n = points.size();
    // About two buckets per point keeps collisions rare.
    uint32_t buckets = 16;
    while (buckets < 2 * n) buckets *= 2;
    mask_ = buckets - 1;

    bucketStart_.assign(buckets + 1, 0);
    bucketOf_.resize(n);
    items_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t b = Bucket(CellOf(points[i].x), CellOf(points[i].y));
        bucketOf_[i] = b;
        ++bucketStart_[b];
    }
    // Running sums: each entry now holds the end of its bucket.
    for (uint32_t b = 1; b < buckets; ++b) bucketStart_[b] += bucketStart_[b - 1];
    bucketStart_[buckets] = static_cast<uint32_t>(n);
    // Fill each bucket from its end down; its entry counts down to its start.
    for (size_t i = n; i-- > 0;) items_[--bucketStart_[bucketOf_[i]]] = static_cast<uint32_t>(i);
    lastItem_ = n > 0 ? static_cast<uint32_t>(n - 1) : 0;
}

void NeighbourGrid::BuildPart(const NeighbourGrid& whole, const std::vector<uint8_t>& keep) {
    inverseCell_ = whole.inverseCell_;
    mask_ = whole.mask_;
    const uint32_t buckets = mask_ + 1;
    bucketStart_.resize(whole.bucketStart_.size());
    items_.clear();
    items_.reserve(whole.items_.size());
    lastItem_ = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
        bucketStart_[b] = static_cast<uint32_t>(items_.size());
        for (uint32_t k = whole.bucketStart_[b], end = whole.bucketStart_[b + 1]; k < end; ++k) {
            if (!keep[whole.items_[k]]) continue;
            items_.push_back(whole.items_[k]);
            lastItem_ = std::max(lastItem_, whole.items_[k]);
        }
    }
    bucketStart_[buckets] = static_cast<uint32_t>(items_.size());
}

}  // namespace platform
