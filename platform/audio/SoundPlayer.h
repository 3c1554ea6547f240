#pragma once
// The scene's way to the sound bank for bindings: a button's click, a screen
// showing, an animation event. Each operation takes the sound's name as its
// string argument: "PlaySound", "PlayMusic", "PlaySting"; "StopMusic".
#include <string>

#include "platform/core/Component.h"

namespace platform {

class SoundPlayer : public Component {
    THRONG_COMPONENT(SoundPlayer)
public:

    void PlaySound(const std::string& sound);
    void PlayMusic(const std::string& sound);
    void PlaySting(const std::string& sound);
    void StopMusic();
};

}  // namespace platform
