/*
 * Runs the calls in list order; a failed one is logged and the next still runs.
 */
#include "platform/ui/UiOnEnable.h"

#include "platform/core/Log.h"

namespace platform {

void UiOnEnable::OnEnable() {
    for (const UiCall& call : onEnable) {
        std::string why;
        if (!call.Invoke(&why)) Log::Warning("on-enable binding of " + Owner().Name() + ": " + why);
    }
}

}  // namespace platform
