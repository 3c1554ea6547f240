/*
 * Steps the active, enabled followers in the order they were added. Removal only blanks a slot,
 * and the next compaction closes the gap.
 */
#include "platform/path/PathSystem.h"

#include <algorithm>

#include "platform/path/PathFollower.h"

namespace platform {

void PathSystem::Frame(float dt) {
    // Followers made during the step wait for the next frame.
    for (size_t i = 0, n = followers_.size(); i < n; ++i)
        if (PathFollower* f = followers_[i]; f && f->IsActiveAndEnabled()) f->Step(dt);
    if (dirty_) {
        // Compaction waits for the loop to end, so slots don't shift under its index when a step
        // removes a follower.
        followers_.erase(std::remove(followers_.begin(), followers_.end(), nullptr), followers_.end());
        dirty_ = false;
    }
}

void PathSystem::Add(PathFollower& follower) { followers_.push_back(&follower); }

void PathSystem::Remove(PathFollower& follower) {
    auto it = std::find(followers_.begin(), followers_.end(), &follower);
    if (it == followers_.end()) return;
    *it = nullptr;
    dirty_ = true;
}

}  // namespace platform
