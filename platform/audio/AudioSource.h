#pragma once
// A sound that belongs to an object: a named sound of the bank with this
// object's own volume and pitch, heard from the object's place when
// positional. Plays when asked ("Play", or "PlaySound" from an animation
// event), or on every activation with playOnEnable; a loop stops with it.
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSource : public Component {
    THRONG_COMPONENT(AudioSource)
public:
    std::string clip;  // the sound's name in the bank
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool positional = false;
    bool playOnEnable = false;

    void Fields(FieldVisitor& v) override {
        v("clip", clip);
        v("volume", volume);
        v("pitch", pitch);
        v("loop", loop);
        v("positional", positional);
        v("playOnEnable", playOnEnable);
    }

    void OnEnable() override;
    void OnDisable() override;

    void Play();
    // Another sound of the bank, from this source's place and settings.
    void PlaySound(const std::string& sound);
    void Stop();
    bool IsPlaying() const { return Audio::IsPlaying(voice_); }

private:
    VoiceHandle voice_;
};

}  // namespace platform
