#pragma once
// Steps every path follower of a scene in the frame phase, after tweens, in
// the order the followers were created.
#include <vector>

#include "platform/core/System.h"

namespace platform {

class Scene;
class PathFollower;

class PathSystem : public System {
public:
    explicit PathSystem(Scene&) { followers_.reserve(64); }
    int Order() const override { return order::Path; }
    void Frame(float dt) override;

    void Add(PathFollower& follower);
    void Remove(PathFollower& follower);

private:
    std::vector<PathFollower*> followers_;  // removed ones are null until the next frame
    bool dirty_ = false;
};

}  // namespace platform
