/*
 * Hooks the overlay into the platform: the widget types and their named operations are registered,
 * ui content gets a validator, and the renderer gets a callback that has the scene's UiSystem
 * build the overlay.
 */
#include "platform/ui/UiModule.h"

#include "platform/core/Assets.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "platform/render/Picture.h"
#include "platform/render/RenderList.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiDropdown.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/UiOnDeactivate.h"
#include "platform/ui/UiOnEnable.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

namespace platform {
namespace {

// Chooses the validator by the file's ending alone. The comparison is case-sensitive, so a name
// ending in .PNG is reported as a fault.
void ValidateUiFile(const std::string& file, std::vector<ContentFault>& faults) {
    if (file.ends_with(".png")) Picture::Validate(file, faults);
    else if (file.ends_with(".ttf")) Font::Validate(file, faults);
    else faults.push_back({file, "", "expected a .png picture or a .ttf font"});
}

}  // namespace

void RegisterUiComponents() {
    ComponentRegistry::Add<UiCanvas>();
    ComponentRegistry::Add<UiRect>();
    ComponentRegistry::Add<UiImage>();
    ComponentRegistry::Add<UiText>();
    ComponentRegistry::Add<UiButton>();
    ComponentRegistry::Add<UiSlider>();
    ComponentRegistry::Add<UiDropdown>();
    ComponentRegistry::Add<UiGroup>();
    ComponentRegistry::Add<UiOnEnable>();
    ComponentRegistry::Add<UiOnDeactivate>();

    // These names are what a UiCall's operation has to match, so renaming one breaks the calls
    // that use it. The argument field read depends on the component: SetValue takes floatValue for
    // a slider but intValue for a dropdown.
    Operations::Add<UiButton>("Click", [](UiButton& b, const OperationArgument&) { b.Click(); });
    Operations::Add<UiButton>("SetInteractable",
                              [](UiButton& b, const OperationArgument& a) { b.SetInteractable(a.boolValue); });
    Operations::Add<UiGroup>("SetAlpha", [](UiGroup& g, const OperationArgument& a) { g.SetAlpha(a.floatValue); });
    Operations::Add<UiSlider>("SetValue", [](UiSlider& s, const OperationArgument& a) { s.SetValue(a.floatValue); });
    Operations::Add<UiDropdown>("Next", [](UiDropdown& d, const OperationArgument&) { d.Next(); });
    Operations::Add<UiDropdown>("SetValue", [](UiDropdown& d, const OperationArgument& a) { d.SetValue(a.intValue); });

    Assets::AddValidator("ui", ValidateUiFile);

    // The scene arrives as a parameter and nothing is captured, so one registration serves
    // whichever scene is drawn.
    SetOverlaySource([](Scene& scene, Vec2 screenSize, OverlayList& out) {
        scene.GetSystem<UiSystem>().BuildOverlay(screenSize, out);
    });
}

}  // namespace platform
