#pragma once
namespace platform {
// Registers the audio components, their operations and the check of the
// audio/ content folder.
void RegisterAudioComponents();
}  // namespace platform
