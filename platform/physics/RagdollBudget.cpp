#include "platform/physics/RagdollBudget.h"

#include <algorithm>

#include "platform/physics/RagdollRest.h"

namespace platform {

void RagdollBudget::MakeRoom(int layer, int maxFalling) {
    if (layer < 0 || layer >= kLayerCount) return;
    FreezeOver(falling_[static_cast<size_t>(layer)], maxFalling, true);
}

void RagdollBudget::Enter(RagdollRest& rest, int layer, int maxFalling) {
    if (layer < 0 || layer >= kLayerCount) return;
    std::vector<Ref<RagdollRest>>& falling = falling_[static_cast<size_t>(layer)];
    FreezeOver(falling, maxFalling, false);
    falling.push_back(&rest);
}

// Freezes the oldest until one more ragdoll has room.
void RagdollBudget::FreezeOver(std::vector<Ref<RagdollRest>>& falling, int maxFalling, bool handOn) {
    Prune(falling);
    if (maxFalling <= 0) return;
    // Room for the whole bound once, so the list never grows while it is used.
    if (falling.capacity() < static_cast<size_t>(maxFalling)) falling.reserve(static_cast<size_t>(maxFalling));
    size_t over = falling.size() + 1 > static_cast<size_t>(maxFalling) ? falling.size() + 1 - maxFalling : 0;
    for (size_t i = 0; i < over; ++i) falling[i].Get()->Freeze(handOn && i == 0);
    falling.erase(falling.begin(), falling.begin() + static_cast<std::ptrdiff_t>(over));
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
