#include "platform/services/Haptics.h"

#include "platform/core/Log.h"

namespace platform {
namespace {
int impacts = 0;
}

void Haptics::HeavyImpact() {
    ++impacts;
    Log::Write("Haptics: heavy impact");
}

int Haptics::ImpactCount() { return impacts; }

}  // namespace platform
