#pragma once
// Where the leader's crowd stands, read once per pass of the routines. A few
// dozen enemies a frame each look through the whole crowd for someone within
// reach; they measure over this flat list instead of following every
// member's handle to its object. Nothing moves a crowd member while the
// routines of one pass run (the crowd walks in the navigation step), so the
// places read at the pass's first look are the places all through it.
#include <cstddef>
#include <vector>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;
class PlayerDisplay;

class CrowdPlaces {
public:
    // The places of `player`'s crowd, in crowd order, as of this pass: read
    // again when the frame or fixed step moved on or the crowd list changed.
    static const CrowdPlaces& Of(const PlayerDisplay& player);

    // Per member: its object (nullptr where it is gone) and its position
    // (not a number where it is gone, so it is never within reach).
    const std::vector<SceneObject*>& Members() const { return members_; }
    size_t Count() const { return members_.size(); }
    Vec3 Position(size_t k) const { return {xs_[k], ys_[k], zs_[k]}; }
    // The first member from `k` on whose squared distance from `from` is at
    // most `squared`, or Count().
    size_t NextWithin(Vec3 from, float squared, size_t k) const;

private:
    bool Current(const PlayerDisplay& player) const;
    void Read(const PlayerDisplay& player);

    const PlayerDisplay* player_ = nullptr;
    const Scene* scene_ = nullptr;
    long long frame_ = -1;
    long long fixedStep_ = -1;
    const void* listData_ = nullptr;
    size_t listSize_ = 0;
    std::vector<SceneObject*> members_;
    // The positions by axis, so that a search measures several side by side.
    std::vector<float> xs_, ys_, zs_;
};

}  // namespace game
