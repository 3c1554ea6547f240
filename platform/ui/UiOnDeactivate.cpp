/*
 * Runs the calls in list order once the object itself is off; a failed call is logged and the rest
 * still run.
 */
#include "platform/ui/UiOnDeactivate.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace platform {

void UiOnDeactivate::OnDisable() {
    if (Owner().ActiveSelf() || Owner().IsDestroyPending()) return;
    for (const UiCall& call : onDeactivate) {
        std::string why;
        if (!call.Invoke(&why)) Log::Warning("on-deactivate binding of " + Owner().Name() + ": " + why);
    }
}

}  // namespace platform
