/*
 * Plays bank sounds through Audio with the component's own settings and keeps the handle of the
 * latest one for Stop and IsPlaying.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/SceneObject.h"

namespace platform {

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
    // A one-shot ends by itself, so it may ring out.
    if (loop) Stop();
}

void AudioSource::Play() { PlaySound(clip); }

void AudioSource::PlaySound(const std::string& sound) {
    PlayOptions options;
    options.volume = volume;
    options.pitch = pitch;
    options.loop = loop;
    options.positional = positional;
    options.position = Owner().transform.Position();
    voice_ = Audio::Play(sound, options);
}

void AudioSource::Stop() {
    Audio::Stop(voice_);
    voice_ = {};
}

}  // namespace platform
