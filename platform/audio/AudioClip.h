#pragma once
// Decoded sound: 16-bit samples, interleaved when stereo. Read from WAV
// (8- or 16-bit PCM, 32-bit float) or OGG Vorbis (through stb_vorbis).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
    std::string file;
    int channels = 1;
    int sampleRate = 0;
    std::vector<int16_t> samples;
    unsigned buffer = 0;  // the device's copy; 0 while no device is open

    double Seconds() const;
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }

    // Decodes a whole file's bytes; false with `why` for anything that is
    // not a mono or stereo WAV or OGG.
    static bool Decode(const std::string& bytes, AudioClip& out, std::string& why);
};

}  // namespace platform
