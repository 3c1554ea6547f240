/*
 * Searches from the object up to the root for an enabled group that forbids interaction; finding
 * none allows it.
 */
#include "platform/ui/UiGroup.h"

#include "platform/core/SceneObject.h"

namespace platform {

bool UiGroup::AllowsInteraction(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* group = o->GetComponent<UiGroup>(); group && group->IsEnabled() && !group->interactable) return false;
    return true;
}

}  // namespace platform
