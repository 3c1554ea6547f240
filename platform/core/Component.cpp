/*
 * Answers whether a component is active in a scene and reports changes of its enabled flag to its
 * owner.
 */
#include "platform/core/Component.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace platform {

Component::~Component() = default;

Scene* Component::GetScene() const { return owner_ ? &owner_->GetScene() : nullptr; }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->ActiveInHierarchy() && !owner_->IsTemplate();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || (enabled && removePending_)) return;
    // Stored first, so IsActiveAndEnabled already uses the new value during SyncChanged.
    enabled_ = enabled;
    if (owner_) owner_->SyncChanged(*this);
}

}  // namespace platform
