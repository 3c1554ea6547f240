#pragma once
// The game's sound: effects by name through the voice budget, two music
// loops that cross-fade, stings over the music, the listener, pause, and the
// player's sound and music switches. One for the process, like the store.
// Runs the same with no device open (silent), so the budget and music state
// can be read in tests and headless runs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/VoiceBudget.h"
#include "platform/core/Math.h"

namespace platform {

struct PlayOptions {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool positional = false;
    Vec3 position{0, 0, 0};
};

// A playing voice; stale once the voice went to another sound.
struct VoiceHandle {
    int voice = -1;
    uint32_t serial = 0;
};

class Audio {
public:
    // Opens the output (a failure leaves the game silent, with one warning)
    // and loads the bank; false with faults when the bank is bad.
    static bool Start(const AudioOutput& output, const std::string& bankFile, std::vector<ContentFault>& faults);
    // Loads a bank without opening any output (tests, benchmarks).
    static bool StartSilent(const std::string& bankFile, std::vector<ContentFault>& faults);
    static void Shutdown();
    static bool Started();

    // Once a frame (not while paused): ends finished voices, moves the
    // music fades on. `seconds` is the frame's length.
    static void Update(double seconds);
    static void SetPaused(bool paused);
    static bool Paused();

    // --- effects
    static VoiceHandle Play(const std::string& sound, const PlayOptions& options = {});
    // Pitch raised by the sound's pitchStep per count (a crowd's size).
    static VoiceHandle PlayCounted(const std::string& sound, int count);
    static void Stop(VoiceHandle voice);
    static bool IsPlaying(VoiceHandle voice);

    // --- music
    // Cross-fades to the loop; the same loop again changes nothing.
    static void PlayMusic(const std::string& sound);
    static void StopMusic();
    // A short piece over the music, which ducks while it plays.
    static void PlaySting(const std::string& sound);
    static const std::string& CurrentMusic();
    // How loud the named music plays now, 0..1 of its volume (fades, duck, switch).
    static float MusicLevel(const std::string& sound);

    // --- the player's switches
    static void SetSoundOn(bool on);
    static void SetMusicOn(bool on);
    static bool SoundOn();
    static bool MusicOn();

    static void SetListener(Vec3 position, Vec3 forward, Vec3 up);

    // --- what happened, for tests and tools
    static const VoiceBudget& Budget();
    static long long StartedCount(const std::string& sound);
    static const SoundBank& Bank();
    static double Clock();
};

}  // namespace platform
