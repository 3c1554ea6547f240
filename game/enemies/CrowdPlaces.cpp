#include "game/enemies/CrowdPlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/player/PlayerDisplay.h"
#include "platform/core/Lanes.h"

namespace game {

using platform::FloatLanes;
using platform::kLanes;
using platform::LaneBits;
using platform::LoadLanes;
using platform::Splat;

const CrowdPlaces& CrowdPlaces::Of(const PlayerDisplay& player) {
    static CrowdPlaces places;
    if (!places.Current(player)) places.Read(player);
    return places;
}

bool CrowdPlaces::Current(const PlayerDisplay& player) const {
    const Scene* scene = player.GetScene();
    const auto& list = player.myPersonList;
    return player_ == &player && scene_ == scene && scene && frame_ == scene->FrameCount() &&
           fixedStep_ == scene->FixedStepCount() && listData_ == list.data() && listSize_ == list.size();
}

void CrowdPlaces::Read(const PlayerDisplay& player) {
    const Scene* scene = player.GetScene();
    const auto& list = player.myPersonList;
    player_ = &player;
    scene_ = scene;
    frame_ = scene ? scene->FrameCount() : -1;
    fixedStep_ = scene ? scene->FixedStepCount() : -1;
    listData_ = list.data();
    listSize_ = list.size();
    // As much room as the crowd list has: a crowd growing within its list's
    // room grows within this one's too. The axes run a block of lanes past
    // the last member, with places that are no number (never near), so that
    // a search from any member reads whole blocks.
    const size_t n = list.size();
    for (auto* axis : {&xs_, &ys_, &zs_}) {
        axis->reserve(list.capacity() + kLanes);
        axis->resize(n + kLanes);
        std::fill(axis->begin() + static_cast<long>(n), axis->end(), NAN);
    }
    members_.reserve(list.capacity());
    members_.resize(n);
    // Each member is a slot and a placement that miss in a big crowd; they
    // are asked for some members ahead, the slot before what it points at.
    constexpr size_t kAheadSlot = 32, kAheadPlace = 16;
    for (size_t k = 0; k < n; ++k) {
        if (k + kAheadSlot < n) __builtin_prefetch(list[k + kAheadSlot].Slot());
        if (k + kAheadPlace < n)
            if (const SceneObject* ahead = list[k + kAheadPlace].Get()) {
                const char* placement = reinterpret_cast<const char*>(&ahead->transform);
                __builtin_prefetch(placement);
                __builtin_prefetch(placement + 64);
            }
        SceneObject* member = list[k].Get();
        members_[k] = member;
        const Vec3 at = member ? member->transform.Position() : Vec3(NAN);
        xs_[k] = at.x;
        ys_[k] = at.y;
        zs_[k] = at.z;
    }
}

// Four members at a time, each measured as glm::dot measures the gap with
// itself: most of a crowd is out of reach.
size_t CrowdPlaces::NextWithin(Vec3 from, float squared, size_t k) const {
    const size_t n = members_.size();
    const FloatLanes x = Splat(from.x), y = Splat(from.y), z = Splat(from.z), bound = Splat(squared);
    for (; k < n; k += kLanes) {
        const FloatLanes gapX = LoadLanes<FloatLanes>(&xs_[k]) - x, gapY = LoadLanes<FloatLanes>(&ys_[k]) - y, gapZ = LoadLanes<FloatLanes>(&zs_[k]) - z;
        const FloatLanes distance2 = gapX * gapX + gapY * gapY + gapZ * gapZ;
        // The lowest lane set (a builtin: the web build's library has no countr_zero).
        if (const unsigned lanes = LaneBits(distance2 <= bound)) return k + static_cast<size_t>(__builtin_ctz(lanes));
    }
    return n;
}

}  // namespace game
