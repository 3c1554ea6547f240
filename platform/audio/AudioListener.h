#pragma once
// Where positional sounds are heard from: the object it sits on (the main
// camera), followed after every frame's movement.
#include "platform/core/Component.h"

namespace platform {

class AudioListener : public Component {
    THRONG_COMPONENT(AudioListener)
public:
    void OnLateFrame() override;
};

}  // namespace platform
