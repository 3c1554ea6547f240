#include "platform/ui/UiButton.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiGroup.h"

namespace platform {

bool UiButton::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && UiGroup::AllowsInteraction(Owner());
}

void UiButton::Click() {
    // A call may change this list (or the button's object); work from a copy.
    std::vector<UiCall> calls = onClick;
    std::string path = Owner().Path();
    for (size_t i = 0; i < calls.size(); ++i) {
        std::string why;
        if (!calls[i].Invoke(&why))
            Log::Warning("button '" + path + "': onClick " + std::to_string(i) + " (" + calls[i].operation +
                         ") not made: " + why);
    }
}

}  // namespace platform
