/*
 * Passes the owner's position and its rotated +Z (forward) and +Y (up) to Audio every late frame.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/Audio.h"
#include "platform/core/SceneObject.h"

namespace platform {

void AudioListener::OnLateFrame() {
    const Transform& t = Owner().transform;
    Audio::SetListener(t.Position(), t.Rotation() * Vec3(0, 0, 1), t.Rotation() * Vec3(0, 1, 0));
}

}  // namespace platform
