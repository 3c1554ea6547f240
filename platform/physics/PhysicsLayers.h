#pragma once
// Scene settings for collision layers: the pairs of layers whose colliders
// never meet, written flat as [a0, b0, a1, b1, ...] (a crowd's members on one
// layer that ignores itself, say).
#include <vector>

#include "platform/core/Component.h"

namespace platform {

class PhysicsLayers : public Component {
    THRONG_COMPONENT(PhysicsLayers)
public:
    std::vector<int> ignoredPairs;

    void Fields(FieldVisitor& v) override { v("ignoredPairs", ignoredPairs); }
    void OnCreate() override;
};

}  // namespace platform
