#pragma once
// The player's settings: sound, music and vibration, each on or off, kept in
// the save file ("Sound", "Music", "Vibration"; a save without them has all
// on) and applied to the sound and haptics at once. Shows each state on its
// toggle's label.
#include "platform/core/Scene.h"

namespace platform {
class UiText;
}

namespace game {

using namespace platform;

class GameSettings : public Component {
    THRONG_COMPONENT(GameSettings)
public:
    static inline Ref<GameSettings> instance;
    Ref<UiText> soundLabel;
    Ref<UiText> musicLabel;
    Ref<UiText> vibrationLabel;
    bool soundOn = true;
    bool musicOn = true;
    bool vibrationOn = true;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();

private:
    void Apply();
    void Save() const;
};

}  // namespace game
