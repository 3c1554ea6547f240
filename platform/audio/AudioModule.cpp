/*
 * Connects the audio classes to the engine's registries. Components are added by type, and each
 * operation ties a name to a small function that calls the matching method on the component, so
 * data such as an animation event can trigger it by name. SoundBank::Validate is added for the
 * audio content.
 */
#include "platform/audio/AudioModule.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/core/Assets.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Operations.h"

namespace platform {

void RegisterAudioComponents() {
    ComponentRegistry::Add<AudioSource>();
    ComponentRegistry::Add<AudioListener>();
    ComponentRegistry::Add<SoundPlayer>();

    Operations::Add<AudioSource>("Play", [](AudioSource& s, const OperationArgument&) { s.Play(); });
    Operations::Add<AudioSource>("Stop", [](AudioSource& s, const OperationArgument&) { s.Stop(); });
    // An animation event passes no argument: the source's own clip plays.
    Operations::Add<AudioSource>("PlaySound", [](AudioSource& s, const OperationArgument& a) {
        // Only a string argument names another sound; every other kind falls back to the clip set
        // on the source.
        if (a.kind == OperationArgument::Kind::String) s.PlaySound(a.stringValue);
        else s.Play();
    });
    Operations::Add<SoundPlayer>("PlaySound",
                                 [](SoundPlayer& p, const OperationArgument& a) { p.PlaySound(a.stringValue); });
    Operations::Add<SoundPlayer>("PlayMusic",
                                 [](SoundPlayer& p, const OperationArgument& a) { p.PlayMusic(a.stringValue); });
    Operations::Add<SoundPlayer>("PlaySting",
                                 [](SoundPlayer& p, const OperationArgument& a) { p.PlaySting(a.stringValue); });
    Operations::Add<SoundPlayer>("StopMusic", [](SoundPlayer& p, const OperationArgument&) { p.StopMusic(); });

    // One validator serves banks and clips alike, as Validate tells them apart by the .json
    // ending.
    Assets::AddValidator("audio", SoundBank::Validate);
}

}  // namespace platform
