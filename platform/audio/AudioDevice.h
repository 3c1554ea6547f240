#pragma once
// The sound output: one OpenAL device and context for the process, its
// buffers (one per clip) and its sources (voices). Every OpenAL call of the
// engine is in AudioDevice.cpp. Without an open device every call here does
// nothing, so the game runs the same silent.
#include <string>

#include "platform/core/Math.h"

namespace platform {

struct AudioClip;

struct AudioOutput {
    // Speakers: the system's default device. Silent: mixed and discarded
    // (headless runs). WaveFile: the mixed output written to `waveFile` as
    // it plays, in real time (tests read it back).
    enum class Kind { Speakers, Silent, WaveFile };
    Kind kind = Kind::Speakers;
    std::string waveFile;
};

struct VoiceSettings {
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    bool positional = false;
    Vec3 position{0, 0, 0};
};

class AudioDevice {
public:
    // The first open of a process chooses the backend (OpenAL reads its
    // configuration once); later opens reuse that choice.
    static bool Open(const AudioOutput& output, std::string* why = nullptr);
    static void Close();
    static bool IsOpen();

    static unsigned CreateBuffer(const AudioClip& clip);
    static void DeleteBuffer(unsigned buffer);

    // Sources are made once and reused: a play sets one up and starts it.
    static unsigned CreateSource();
    static void DeleteSource(unsigned source);
    static void Start(unsigned source, unsigned buffer, const VoiceSettings& settings);
    static void Stop(unsigned source);
    static void SetGain(unsigned source, float gain);

    static void SetListener(Vec3 position, Vec3 forward, Vec3 up);
    // Holds every sound where it is (the game is paused) or lets it go on.
    static void SetPaused(bool paused);
};

}  // namespace platform
