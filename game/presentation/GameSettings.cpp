/*
 * Loads three on/off switches from the preference store, pushes them to audio and haptics, and
 * shows them on their labels. Each toggle flips one flag, then calls Apply and Save. Both of these
 * handle all three flags, so the members are the one source for devices, labels and store.
 */
#include "game/presentation/GameSettings.h"

#include "platform/audio/Audio.h"
#include "platform/services/Haptics.h"
#include "platform/services/PrefsStore.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {
constexpr const char* kSoundKey = "Sound";
constexpr const char* kMusicKey = "Music";
constexpr const char* kVibrationKey = "Vibration";

void Label(const Ref<UiText>& label, const char* name, bool on) {
    if (label) label->SetText(std::string(name) + (on ? ": ON" : ": OFF"));
}
}  // namespace

void GameSettings::Fields(FieldVisitor& v) {
    v("soundLabel", soundLabel);
    v("musicLabel", musicLabel);
    v("vibrationLabel", vibrationLabel);
    v("soundOn", soundOn);
    v("musicOn", musicOn);
    v("vibrationOn", vibrationOn);
}

void GameSettings::OnCreate() {
    // When registration returns false, this component neither loads nor applies settings.
    if (!RegisterInstance(*this, instance)) return;
    soundOn = PrefsStore::GetInt(kSoundKey, 1) != 0;
    musicOn = PrefsStore::GetInt(kMusicKey, 1) != 0;
    vibrationOn = PrefsStore::GetInt(kVibrationKey, 1) != 0;
    Apply();
}

void GameSettings::ToggleSound() {
    soundOn = !soundOn;
    Apply();
    Save();
}

void GameSettings::ToggleMusic() {
    musicOn = !musicOn;
    Apply();
    Save();
}

void GameSettings::ToggleVibration() {
    vibrationOn = !vibrationOn;
    Apply();
    Save();
    // Comes after Apply, which has just passed the new state to Haptics; any earlier, the pulse
    // would be requested while haptics were still set to off.
    if (vibrationOn) Haptics::HeavyImpact();  // what switching it on feels like
}

void GameSettings::Apply() {
    Audio::SetSoundOn(soundOn);
    Audio::SetMusicOn(musicOn);
    Haptics::SetEnabled(vibrationOn);
    Label(soundLabel, "SOUND", soundOn);
    Label(musicLabel, "MUSIC", musicOn);
    Label(vibrationLabel, "VIBRATION", vibrationOn);
}

void GameSettings::Save() const {
    PrefsStore::SetInt(kSoundKey, soundOn ? 1 : 0);
    PrefsStore::SetInt(kMusicKey, musicOn ? 1 : 0);
    PrefsStore::SetInt(kVibrationKey, vibrationOn ? 1 : 0);
}

}  // namespace game
