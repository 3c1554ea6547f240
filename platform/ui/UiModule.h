#pragma once
// Registers the overlay widgets, their named operations, the validator of
// content/ui (pictures and fonts) and the overlay as the renderer's source.
namespace platform {
void RegisterUiComponents();
}
