/*
 * Hands the sound names that scene bindings supply straight to the static calls of Audio, keeping
 * no state of its own.
 */
#include "platform/audio/SoundPlayer.h"

#include "platform/audio/Audio.h"

namespace platform {

void SoundPlayer::PlaySound(const std::string& sound) { Audio::Play(sound); }
void SoundPlayer::PlayMusic(const std::string& sound) { Audio::PlayMusic(sound); }
void SoundPlayer::PlaySting(const std::string& sound) { Audio::PlaySting(sound); }
void SoundPlayer::StopMusic() { Audio::StopMusic(); }

}  // namespace platform
