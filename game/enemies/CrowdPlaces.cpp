#include "game/enemies/CrowdPlaces.h"

#include <cmath>

#include "game/player/PlayerDisplay.h"

namespace game {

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
    // room grows within this one's too.
    members_.reserve(list.capacity());
    positions_.reserve(list.capacity());
    members_.resize(list.size());
    positions_.resize(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        SceneObject* member = list[k].Get();
        members_[k] = member;
        positions_[k] = member ? member->transform.Position() : Vec3(NAN);
    }
}

}  // namespace game
