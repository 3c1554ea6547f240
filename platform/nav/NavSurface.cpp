/*
 * Lists a surface with the scene's navigation system while it is enabled; disabling copes with
 * there being no system.
 */
#include "platform/nav/NavSurface.h"

#include "platform/core/Scene.h"
#include "platform/nav/NavSystem.h"

namespace platform {

void NavSurface::OnEnable() { GetScene()->GetSystem<NavSystem>().AddSurface(*this); }

void NavSurface::OnDisable() {
    if (auto* system = GetScene()->FindSystem<NavSystem>()) system->RemoveSurface(*this);
}

}  // namespace platform
