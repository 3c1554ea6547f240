/*
 * Runs the registration functions of the engine modules, then the game's and the bot settings
 * check, behind a flag that turns repeat calls into no-ops. Session::Start and the check command
 * both call it before they read content.
 */
#include "app/Modules.h"

#include "app/BotSettings.h"

#include "game/GameModule.h"
#include "platform/anim/AnimModule.h"
#include "platform/audio/AudioModule.h"
#include "platform/content/ContentModule.h"
#include "platform/nav/NavModule.h"
#include "platform/path/PathModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/render/RenderModule.h"
#include "platform/services/ServicesModule.h"
#include "platform/tween/TweenModule.h"
#include "platform/ui/UiModule.h"

namespace app {

void RegisterEverything() {
    // Set before the registrations run, so a nested call returns at once too. It has no lock: the
    // first call must not race another.
    static bool done = false;
    if (done) return;
    done = true;
    platform::RegisterContentComponents();
    platform::RegisterTweenComponents();
    platform::RegisterPathComponents();
    platform::RegisterServicesComponents();
    platform::RegisterAudioComponents();
    platform::RegisterAnimComponents();
    platform::RegisterPhysicsComponents();
    platform::RegisterNavComponents();
    platform::RegisterRenderComponents();
    platform::RegisterUiComponents();
    game::RegisterGameComponents();
    RegisterBotSettingsCheck();
}

}  // namespace app
