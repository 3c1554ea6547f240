/*
 * Drives OpenAL for the process: opens the device, uploads clips as buffers and plays them on
 * reusable sources. All functions share one DeviceState, and IsOpen guards them so that they do
 * nothing, or return 0, until Open succeeds. The usual order is Open, CreateBuffer and
 * CreateSource, then Start as often as needed, and Close at the end. Pausing works by listing the
 * sources that were playing and restarting that list later.
 */
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// sources and bound run in parallel: bound[i] belongs to sources[i], so whatever adds, moves or
// removes an entry must do so in both.
struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool configured = false;
    std::vector<ALuint> sources;  // every live source, for pausing without the device extension
    std::vector<ALuint> bound;    // the buffer on each of them: attaching one allocates, so only on change
    std::vector<ALuint> paused;
    bool isPaused = false;
};
DeviceState& State() {
    static DeviceState state;
    return state;
}


// OpenAL Soft reads its backend from the file ALSOFT_CONF names, once per
// process; headless output is chosen that way so no sound card is needed.
bool Configure(const AudioOutput& output, std::string* why) {
    DeviceState& s = State();
    // Speakers leaves the environment as it is, so OpenAL uses its normal configuration.
    if (s.configured || output.kind == AudioOutput::Kind::Speakers) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec) / ("throng-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    fs::path conf = dir / "alsoft.conf";
    std::ofstream out(conf);
    if (output.kind == AudioOutput::Kind::WaveFile) {
        out << "[general]\ndrivers = wave\n[wave]\nfile = " << output.waveFile << "\n";
    } else {
        out << "[general]\ndrivers = null\n";
    }
    // Closed before the test so that a failed flush counts as a failed write too.
    out.close();
    if (!out) {
        if (why) *why = "cannot write the audio configuration " + conf.string();
        return false;
    }
    ::setenv("ALSOFT_CONF", conf.string().c_str(), 1);
    return true;
}

// OpenAL has read the file once the first device is open.
void RemoveConfiguration() {
    const char* conf = std::getenv("ALSOFT_CONF");
    // The name test spares a configuration that the user set through ALSOFT_CONF; only a folder
    // named as Configure names it is removed.
    if (!conf || std::string(conf).find("throng-audio-") == std::string::npos) return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(conf).parent_path(), ec);
}

}  // namespace

bool AudioDevice::Open(const AudioOutput& output, std::string* why) {
    DeviceState& s = State();
    // While a device is open, another call succeeds at once and its `output` is ignored.
    if (s.device) return true;
    if (!Configure(output, why)) return false;
    // Set before the device is tried and kept by Close, so a later Open skips Configure even if
    // this one fails.
    s.configured = true;
    s.device = alcOpenDevice(nullptr);
    RemoveConfiguration();
    if (!s.device) {
        if (why) *why = "no sound device";
        return false;
    }
    s.context = alcCreateContext(s.device, nullptr);
    // A half-finished open is undone in full, so s.device alone tells whether the output is
    // usable.
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s.context = nullptr;
        s.device = nullptr;
        if (why) *why = "the sound device gives no context";
        return false;
    }
    // Loudness falls with distance from the listener. With OpenAL's default reference distance and
    // rolloff of 1, a source 4 units away plays at 1 / (1 + (4 - 1)) = 0.25 of its gain, and one
    // nearer than 1 gets no louder.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    s.isPaused = false;
    return true;
}

void AudioDevice::Close() {
    DeviceState& s = State();
    if (!s.device) return;
    for (ALuint source : s.sources) alSourceStop(source);
    // The context must stop being current before it is destroyed, and be destroyed before its
    // device closes. Source and buffer numbers handed out earlier mean nothing afterwards.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.sources.clear();
    s.bound.clear();
    s.paused.clear();
    s.isPaused = false;
}

bool AudioDevice::IsOpen() { return State().device != nullptr; }

// Returns 0 when there is no buffer: no device, an empty clip or a refused upload. Start ignores a
// buffer of 0, so such a clip stays silent.
unsigned AudioDevice::CreateBuffer(const AudioClip& clip) {
    if (!IsOpen() || clip.samples.empty()) return 0;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes, so 1000 samples pass as 2000. OpenAL copies the data, and the clip's
    // samples need not outlive the call.
    alBufferData(buffer, format, clip.samples.data(), static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)),
                 clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Warning("audio: " + clip.file + " cannot be handed to the sound device");
        return 0;
    }
    return buffer;
}

void AudioDevice::DeleteBuffer(unsigned buffer) {
    if (!IsOpen() || !buffer) return;
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
}

unsigned AudioDevice::CreateSource() {
    if (!IsOpen()) return 0;
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    State().sources.push_back(source);
    // 0 stands for no buffer attached, which makes the first Start on this source attach one.
    State().bound.push_back(0);
    return source;
}

void AudioDevice::DeleteSource(unsigned source) {
    if (!IsOpen() || !source) return;
    auto& sources = State().sources;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != source) continue;
        // The last entry fills the gap, in both lists at the same index: removing 5 from {5, 6, 7}
        // leaves {7, 6}. The order of sources carries no meaning.
        sources[i] = sources.back();
        sources.pop_back();
        State().bound[i] = State().bound.back();
        State().bound.pop_back();
        break;
    }
    ALuint s = source;
    alSourceStop(s);
    alDeleteSources(1, &s);
}

void AudioDevice::Start(unsigned source, unsigned buffer, const VoiceSettings& v) {
    if (!IsOpen() || !source || !buffer) return;
    // OpenAL refuses a new buffer on a source that is playing or paused, so the stop has to come
    // first.
    alSourceStop(source);
    DeviceState& s = State();
    for (size_t i = 0; i < s.sources.size(); ++i) {
        if (s.sources[i] != source || s.bound[i] == buffer) continue;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        s.bound[i] = buffer;
    }
    // Every setting is written on each start, because a reused source keeps the values of its
    // previous sound.
    alSourcef(source, AL_GAIN, v.gain);
    alSourcef(source, AL_PITCH, v.pitch);
    alSourcei(source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    // A sound without a place is pinned to the listener: relative to it, at offset 0, so distance
    // never weakens it.
    alSourcei(source, AL_SOURCE_RELATIVE, v.positional ? AL_FALSE : AL_TRUE);
    if (v.positional) alSource3f(source, AL_POSITION, v.position.x, v.position.y, v.position.z);
    else alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcePlay(source);
    // A sound started while paused waits with the rest.
    if (State().isPaused) {
        alSourcePause(source);
        State().paused.push_back(source);
    }
}

void AudioDevice::Stop(unsigned source) {
    if (!IsOpen() || !source) return;
    alSourceStop(source);
}

void AudioDevice::SetGain(unsigned source, float gain) {
    if (!IsOpen() || !source) return;
    alSourcef(source, AL_GAIN, gain);
}

void AudioDevice::SetListener(Vec3 position, Vec3 forward, Vec3 up) {
    if (!IsOpen()) return;
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    float orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioDevice::SetPaused(bool paused) {
    DeviceState& s = State();
    // A repeated pause must not get through: it would clear the list, find nothing playing, and
    // leave nothing to resume.
    if (!IsOpen() || s.isPaused == paused) return;
    s.isPaused = paused;
    // Sources are paused one by one rather than the whole device: the
    // browser's OpenAL has no device pause, and the output keeps flowing
    // (as silence) so a file being written stays in time.
    if (paused) {
        s.paused.clear();
        for (ALuint source : s.sources) {
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Finished sources are left out, since playing them on resume would start them again
            // from the beginning.
            if (state != AL_PLAYING) continue;
            alSourcePause(source);
            s.paused.push_back(source);
        }
    } else {
        // Playing a paused source continues from the point where it was held.
        for (ALuint source : s.paused) alSourcePlay(source);
        s.paused.clear();
    }
}

}  // namespace platform
