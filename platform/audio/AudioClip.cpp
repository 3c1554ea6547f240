/*
 * Turns the bytes of a WAV or OGG file into interleaved 16-bit samples. Decode picks the format
 * from the first four bytes and hands over to one of two decoders, which fill the same three
 * fields: channels, sampleRate and samples. DecodeWav walks the chunks itself and converts each
 * accepted sample layout; DecodeOgg leaves the work to stb_vorbis and copies its result. A failed
 * decode gives its reason in `why` and may leave those fields partly changed.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// WAV numbers are little-endian: 44 AC 00 00 reads as 0xAC44, which is 44100. The top byte is
// widened first because shifting a byte of 128 or more by 24 would overflow a signed int.
uint32_t Read32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Scaling by 32767 keeps both ends in range, so -1 gives -32767 and 0.5 gives 16384. NaN compares
// unequal to itself and must go before clamp, which would let it through to lround.
int16_t FromFloat(float f) {
    if (!(f == f)) f = 0;  // NaN
    return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}

// RIFF chunks are walked with every length checked against the bytes left.
bool DecodeWav(const std::string& bytes, AudioClip& out, std::string& why) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    // The size test comes first so that bytes 8 to 11 exist; Decode has already matched the RIFF
    // tag.
    if (size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        why = "expected a RIFF WAVE file";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    size_t at = 12;
    while (at + 8 <= size) {
        uint32_t length = Read32(data + at + 4);
        const unsigned char* body = data + at + 8;
        size_t available = size - at - 8;
        // Cutting the length to the bytes left keeps every body read inside the file and still
        // plays what a truncated file holds.
        if (length > available) length = static_cast<uint32_t>(available);  // a writer cut short
        if (std::memcmp(data + at, "fmt ", 4) == 0 && length >= 16) {
            format = Read16(body);
            channels = Read16(body + 2);
            rate = Read32(body + 4);
            bits = Read16(body + 14);
            // The extensible format keeps its real code at offset 24 of the body, so 26 bytes must
            // be there to read it.
            if (format == kFormatExtensible && length >= 26) format = Read16(body + 24);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            samples = body;
            sampleBytes = length;
        }
        // Chunks are padded to an even size: one at 12 with 5 bytes of data is followed by one at
        // 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);
    }
    if (!samples || channels == 0) {
        why = "a WAV file needs a fmt and a data chunk";
        return false;
    }
    if (channels > 2 || rate == 0 || rate > 192000) {
        why = "expected a mono or stereo WAV at a usual sample rate";
        return false;
    }
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    out.samples.clear();
    if (format == kFormatPcm && bits == 16) {
        out.samples.resize(sampleBytes / 2);
        for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<int16_t>(Read16(samples + 2 * i));
    } else if (format == kFormatPcm && bits == 8) {
        out.samples.resize(sampleBytes);
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (size_t i = 0; i < sampleBytes; ++i) out.samples[i] = static_cast<int16_t>((samples[i] - 128) * 256);
    } else if (format == kFormatFloat && bits == 32) {
        out.samples.resize(sampleBytes / 4);
        for (size_t i = 0; i < out.samples.size(); ++i) {
            uint32_t raw = Read32(samples + 4 * i);
            float f;
            std::memcpy(&f, &raw, sizeof f);
            out.samples[i] = FromFloat(f);
        }
    } else {
        why = "expected 8- or 16-bit PCM or 32-bit float samples";
        return false;
    }
    // Drops a last frame that lacks a channel: 5 stereo samples become 4, so samples always divide
    // evenly into frames.
    out.samples.resize(out.samples.size() - out.samples.size() % channels);
    return true;
}

bool DecodeOgg(const std::string& bytes, AudioClip& out, std::string& why) {
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    // The result counts frames per channel, and `decoded` is allocated by the decoder, so each
    // path that got a buffer has to free it.
    int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &channels, &rate, &decoded);
    if (frames < 0 || !decoded) {
        why = "the OGG Vorbis stream cannot be decoded";
        return false;
    }
    if (channels < 1 || channels > 2) {
        std::free(decoded);
        why = "expected a mono or stereo OGG";
        return false;
    }
    out.channels = channels;
    out.sampleRate = rate;
    out.samples.assign(decoded, decoded + static_cast<size_t>(frames) * channels);
    std::free(decoded);
    return true;
}

}  // namespace

// A clip with no rate yet lasts 0 seconds instead of dividing by zero; 88200 frames at 44100 give
// 2.
double AudioClip::Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }

bool AudioClip::Decode(const std::string& bytes, AudioClip& out, std::string& why) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(bytes, out, why);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, out, why);
    why = "expected a WAV or OGG file";
    return false;
}

}  // namespace platform
