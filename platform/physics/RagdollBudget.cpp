#include "platform/physics/RagdollBudget.h"

#include <algorithm>

#include "platform/physics/RagdollRest.h"

namespace platform {

void RagdollBudget::Enter(RagdollRest& rest, int layer, int maxFalling) {
    if (layer < 0 || layer >= kLayerCount) return;
    std::vector<Ref<RagdollRest>>& falling = falling_[static_cast<size_t>(layer)];
    Prune(falling);
    if (maxFalling > 0) {
        // Room for the whole bound once, so the list never grows while it is used.
        if (falling.capacity() < static_cast<size_t>(maxFalling)) falling.reserve(static_cast<size_t>(maxFalling));
        size_t over = falling.size() + 1 > static_cast<size_t>(maxFalling) ? falling.size() + 1 - maxFalling : 0;
        for (size_t i = 0; i < over; ++i) falling[i].Get()->Freeze();
        falling.erase(falling.begin(), falling.begin() + static_cast<std::ptrdiff_t>(over));
    }
    falling.push_back(&rest);
}

int RagdollBudget::FallingOn(int layer) {
    if (layer < 0 || layer >= kLayerCount) return 0;
    std::vector<Ref<RagdollRest>>& falling = falling_[static_cast<size_t>(layer)];
    Prune(falling);
    return static_cast<int>(falling.size());
}

// Drops ragdolls that came to rest by themselves or whose character is gone.
void RagdollBudget::Prune(std::vector<Ref<RagdollRest>>& falling) {
    falling.erase(std::remove_if(falling.begin(), falling.end(),
                                 [](const Ref<RagdollRest>& r) { return !r.Get() || r.Get()->Frozen(); }),
                  falling.end());
}

}  // namespace platform
