#include "platform/services/Haptics.h"

#include "platform/core/Log.h"

namespace platform {
namespace {
int impacts = 0;
bool enabled = true;
}

void Haptics::HeavyImpact() {
    if (!enabled) return;
    ++impacts;
    Log::Write("Haptics: heavy impact");
}

int Haptics::ImpactCount() { return impacts; }
void Haptics::SetEnabled(bool on) { enabled = on; }
bool Haptics::Enabled() { return enabled; }

}  // namespace platform
