#include "platform/services/Haptics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/core/Log.h"

namespace platform {
namespace {
int impacts = 0;
bool enabled = true;
}

void Haptics::HeavyImpact() {
    if (!enabled) return;
    ++impacts;
#ifdef __EMSCRIPTEN__
    // The browser's vibration call; it does nothing where there is no motor.
    constexpr int kHeavyImpactMs = 40;
    emscripten_vibrate(kHeavyImpactMs);
#endif
    Log::Write("Haptics: heavy impact");
}

int Haptics::ImpactCount() { return impacts; }
void Haptics::SetEnabled(bool on) { enabled = on; }
bool Haptics::Enabled() { return enabled; }

}  // namespace platform
