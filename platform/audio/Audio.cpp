/*
 * Plays effects, looping music and stings through AudioDevice, using one static State. An effect
 * needs two things: a voice from the budget, which grants or refuses the play, and a free slot, an
 * audio source prepared for that sound. Music fades between two sources of its own, and a sting
 * plays on another while the music's gain is scaled by the bank's duck factor. Update moves the
 * clock that ends voices, fades and stings. Start or StartSilent has to succeed first; until then,
 * plays do nothing.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

struct MusicSlot {
    int sound = -1;
    unsigned source = 0;
    float fade = 0;    // 0..1
    float target = 0;  // where the fade goes
};

// A source of one sound's own, its clip attached once: a play never
// attaches a buffer (which allocates inside OpenAL).
struct Slot {
    unsigned source = 0;
    int voice = -1;  // the budget's voice playing on it
    // The voice's serial when the play began; a different one now means the voice has moved on.
    uint32_t serial = 0;
};

struct State {
    bool started = false;
    SoundBank bank;
    std::vector<AudioClip> clips;          // by sound index
    std::vector<long long> startedCounts;  // by sound index
    VoiceBudget budget;
    std::vector<std::vector<Slot>> slots;  // by sound, maxVoices each
    // Points into `slots`, which must not be resized while these are in use.
    std::vector<Slot*> voiceSlot;          // by voice: where it plays
    MusicSlot music[2];
    int current = 0;  // the slot fading in, or playing
    std::string currentName;
    int sting = -1;
    unsigned stingSource = 0;
    double stingEnds = 0;
    double clock = 0;
    bool paused = false;
    bool soundOn = true;
    bool musicOn = true;
    uint64_t noise = 0x9E3779B97F4A7C15ull;  // pitch spread; apart from the game's own draws
};
State& S() {
    static State state;
    return state;
}

const std::string& Empty() {
    static const std::string empty;
    return empty;
}

// Uniform in [-1, 1]; its own generator so that sound never shifts the
// game's seeded draws.
float Spread() {
    uint64_t& x = S().noise;
    // Xorshift: a state of zero would stay zero, so the seed must not be.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Keeps the top 53 bits, scales them by 2^-53 to the range 0 to 1, then stretches it: 0.75
    // becomes 0.5.
    return static_cast<float>((x >> 11) * (1.0 / 9007199254740992.0)) * 2.0f - 1.0f;
}

bool LoadClips(std::vector<ContentFault>& faults, const std::string& bankFile) {
    State& s = S();
    s.clips.assign(s.bank.Sounds().size(), AudioClip{});
    bool ok = true;
    for (size_t i = 0; i < s.bank.Sounds().size(); ++i) {
        const SoundDefinition& sound = s.bank.Sounds()[i];
        std::string bytes, why;
        AudioClip& clip = s.clips[i];
        clip.file = sound.file;
        if (!Assets::ReadText(sound.file, bytes, &why) || !AudioClip::Decode(bytes, clip, why)) {
            faults.push_back({bankFile, JsonPointer(JsonPointer("/sounds", sound.name), "file"), why});
            ok = false;
            // Goes on to the next sound, so one load reports every clip that cannot be read.
            continue;
        }
        clip.buffer = AudioDevice::CreateBuffer(clip);
    }
    return ok;
}

void MakeSources() {
    State& s = S();
    s.slots.assign(s.bank.Sounds().size(), {});
    for (size_t i = 0; i < s.slots.size(); ++i) {
        const SoundDefinition& sound = s.bank.Sounds()[i];
        if (sound.music) continue;
        s.slots[i].resize(static_cast<size_t>(sound.maxVoices));
        for (Slot& slot : s.slots[i]) {
            slot.source = AudioDevice::CreateSource();
            // Started at zero gain and stopped at once, only to attach the clip ahead of the first
            // real play.
            AudioDevice::Start(slot.source, s.clips[i].buffer, {0, 1, false, false, {}});
            AudioDevice::Stop(slot.source);
        }
    }
    s.voiceSlot.assign(static_cast<size_t>(s.bank.voices), nullptr);
    for (MusicSlot& slot : s.music) slot = MusicSlot{-1, AudioDevice::CreateSource(), 0, 0};
    s.stingSource = AudioDevice::CreateSource();
}

bool LoadBank(const std::string& bankFile, std::vector<ContentFault>& faults) {
    State& s = S();
    // Loaded into a local first, so a faulty bank file leaves the state's bank alone. `started` is
    // set last; when a clip fails it stays false and the play calls do nothing.
    SoundBank bank;
    if (!SoundBank::Load(bankFile, bank, faults)) return false;
    s.bank = std::move(bank);
    s.startedCounts.assign(s.bank.Sounds().size(), 0);
    s.budget.Reset(s.bank.voices, static_cast<int>(s.bank.Sounds().size()));
    if (!LoadClips(faults, bankFile)) return false;
    MakeSources();
    s.started = true;
    return true;
}

float MusicGain(const MusicSlot& slot) {
    State& s = S();
    if (slot.sound < 0) return 0;
    // A fade of 0.5, a duck of 0.4 and a volume of 0.8 give 0.16. Turning music off gives 0 but
    // leaves the fade as it was.
    float duck = s.sting >= 0 && s.clock < s.stingEnds ? s.bank.stingDuck : 1.0f;
    return slot.fade * duck * (s.musicOn ? 1.0f : 0.0f) * s.bank.Sounds()[static_cast<size_t>(slot.sound)].volume;
}

void UpdateMusic(double seconds) {
    State& s = S();
    // The share of a full fade this update covers: 0.1 s of a 2 s fade is 0.05. A fade time of
    // zero or less finishes in one update.
    float step = s.bank.musicFade > 0 ? static_cast<float>(seconds / s.bank.musicFade) : 1.0f;
    for (MusicSlot& slot : s.music) {
        if (slot.sound < 0) continue;
        if (slot.fade < slot.target) slot.fade = std::min(slot.target, slot.fade + step);
        else if (slot.fade > slot.target) slot.fade = std::max(slot.target, slot.fade - step);
        // The target matters too: a piece just started can still be at 0 after an update of zero
        // seconds, and must not be dropped.
        if (slot.fade <= 0 && slot.target <= 0) {
            AudioDevice::Stop(slot.source);
            slot.sound = -1;
            continue;
        }
        AudioDevice::SetGain(slot.source, MusicGain(slot));
    }
    if (s.sting >= 0 && s.clock >= s.stingEnds) s.sting = -1;
}

// Silences a voice's slot if the voice still plays there.
void FreeSlotOf(int voice) {
    Slot* slot = S().voiceSlot[static_cast<size_t>(voice)];
    // The entry can be stale: the slot may since have been given to another voice, whose sound
    // must go on.
    if (!slot || slot->voice != voice) return;
    AudioDevice::Stop(slot->source);
    slot->voice = -1;
}

// A slot is free once the voice on it ended or went to another sound.
Slot* FreeSlot(int sound) {
    State& s = S();
    for (Slot& slot : s.slots[static_cast<size_t>(sound)]) {
        if (slot.voice < 0) return &slot;
        const VoiceBudget::Voice& v = s.budget.At(slot.voice);
        // The budget ends voices without telling the slot, so the slot finds out here by comparing
        // sound and serial.
        if (v.sound != sound || v.serial != slot.serial) return &slot;
    }
    return nullptr;
}

void StopEffects() {
    State& s = S();
    for (int i = 0; i < s.budget.Size(); ++i) {
        if (s.budget.At(i).sound < 0) continue;
        FreeSlotOf(i);
        s.budget.Release(i);
    }
}

}  // namespace

bool Audio::Start(const AudioOutput& output, const std::string& bankFile, std::vector<ContentFault>& faults) {
    Shutdown();
    std::string why;
    if (!AudioDevice::Open(output, &why)) Log::Warning("audio: " + why + "; the game plays silent");
    return LoadBank(bankFile, faults);
}

bool Audio::StartSilent(const std::string& bankFile, std::vector<ContentFault>& faults) {
    Shutdown();
    return LoadBank(bankFile, faults);
}

void Audio::Shutdown() {
    State& s = S();
    // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
    // source, and both go before the device closes.
    for (auto& slots : s.slots)
        for (Slot& slot : slots) AudioDevice::DeleteSource(slot.source);
    for (MusicSlot& slot : s.music) AudioDevice::DeleteSource(slot.source);
    AudioDevice::DeleteSource(s.stingSource);
    for (AudioClip& clip : s.clips) AudioDevice::DeleteBuffer(clip.buffer);
    AudioDevice::Close();
    bool soundOn = s.soundOn, musicOn = s.musicOn;
    s = State{};
    // The player's switches outlive a restart of the output.
    s.soundOn = soundOn;
    s.musicOn = musicOn;
}

bool Audio::Started() { return S().started; }

void Audio::Update(double seconds) {
    State& s = S();
    // Pausing stops the clock, so voices, fades and stings all resume where they were.
    if (!s.started || s.paused) return;
    s.clock += seconds;
    s.budget.Retire(s.clock);
    UpdateMusic(seconds);
}

void Audio::SetPaused(bool paused) {
    S().paused = paused;
    AudioDevice::SetPaused(paused);
}

bool Audio::Paused() { return S().paused; }

VoiceHandle Audio::Play(const std::string& sound, const PlayOptions& options) {
    State& s = S();
    if (!s.started || !s.soundOn) return {};
    int index = s.bank.Find(sound);
    if (index < 0 || s.bank.Sounds()[static_cast<size_t>(index)].music) return {};
    const SoundDefinition& def = s.bank.Sounds()[static_cast<size_t>(index)];
    const AudioClip& clip = s.clips[static_cast<size_t>(index)];
    // The floor keeps the division in the length below away from zero. With pitches 1 and 1.2, a
    // spread of 0.05 and a draw of 0.5: 1.2 * 1.025 = 1.23.
    float pitch = std::max(0.1f, def.pitch * options.pitch * (1.0f + def.pitchSpread * Spread()));
    float gain = def.volume * options.volume;
    bool loop = def.loop || options.loop;
    // The budget is told the playing time: a 1.2 s clip at pitch 1.5 lasts 0.8 s.
    int voice = s.budget.Claim(index, {def.maxVoices, def.minGap, def.priority}, gain, s.clock,
                               clip.Seconds() / pitch, loop);
    if (voice < 0) return {};
    FreeSlotOf(voice);  // what the voice played before, if it was taken over
    // Looked up after the call above, which may have just freed a slot of this same sound.
    Slot* slot = FreeSlot(index);
    if (!slot) {
        s.budget.Release(voice);
        return {};
    }
    slot->voice = voice;
    slot->serial = s.budget.At(voice).serial;
    s.voiceSlot[static_cast<size_t>(voice)] = slot;
    ++s.startedCounts[static_cast<size_t>(index)];
    VoiceSettings settings{gain, pitch, loop, options.positional, options.position};
    AudioDevice::Start(slot->source, clip.buffer, settings);
    return {voice, slot->serial};
}

VoiceHandle Audio::PlayCounted(const std::string& sound, int count) {
    State& s = S();
    int index = s.bank.Find(sound);
    if (index < 0) return {};
    const SoundDefinition& def = s.bank.Sounds()[static_cast<size_t>(index)];
    PlayOptions options;
    // Play multiplies by def.pitch again, so the cap is divided by it. With pitch 1, step 0.05 and
    // maximum 1.5, count 4 gives 1.2 and counts from 10 on give 1.5. A negative count acts as 0.
    options.pitch = std::min(def.pitchMax / def.pitch, 1.0f + def.pitchStep * static_cast<float>(std::max(count, 0)));
    return Play(sound, options);
}

void Audio::Stop(VoiceHandle voice) {
    if (!IsPlaying(voice)) return;
    FreeSlotOf(voice.voice);
    S().budget.Release(voice.voice);
}

bool Audio::IsPlaying(VoiceHandle voice) {
    State& s = S();
    if (voice.voice < 0 || voice.voice >= s.budget.Size()) return false;
    const VoiceBudget::Voice& v = s.budget.At(voice.voice);
    // The serial tells an old handle from the voice's present play, so Stop with an old handle
    // leaves a newer sound alone.
    return v.sound >= 0 && v.serial == voice.serial;
}

void Audio::PlayMusic(const std::string& sound) {
    State& s = S();
    if (!s.started || sound == s.currentName) return;
    int index = s.bank.Find(sound);
    if (index < 0) return;
    MusicSlot& old = s.music[s.current];
    old.target = 0;
    // Takes the other slot even if it is still fading out; that earlier piece is then cut off.
    s.current = 1 - s.current;
    MusicSlot& slot = s.music[s.current];
    slot.sound = index;
    slot.fade = 0;
    slot.target = 1;
    s.currentName = sound;
    const SoundDefinition& def = s.bank.Sounds()[static_cast<size_t>(index)];
    AudioDevice::Start(slot.source, s.clips[static_cast<size_t>(index)].buffer, {0, def.pitch, true, false, {}});
}

void Audio::StopMusic() {
    State& s = S();
    for (MusicSlot& slot : s.music) slot.target = 0;
    // Without this, asking for the same piece again would be ignored as already playing.
    s.currentName.clear();
}

void Audio::PlaySting(const std::string& sound) {
    State& s = S();
    if (!s.started || !s.musicOn) return;
    int index = s.bank.Find(sound);
    if (index < 0) return;
    const SoundDefinition& def = s.bank.Sounds()[static_cast<size_t>(index)];
    s.sting = index;
    s.stingEnds = s.clock + s.clips[static_cast<size_t>(index)].Seconds() / def.pitch;
    ++s.startedCounts[static_cast<size_t>(index)];
    AudioDevice::Start(s.stingSource, s.clips[static_cast<size_t>(index)].buffer, {def.volume, def.pitch, false, false, {}});
    for (MusicSlot& slot : s.music) AudioDevice::SetGain(slot.source, MusicGain(slot));
}

const std::string& Audio::CurrentMusic() { return S().started ? S().currentName : Empty(); }

float Audio::MusicLevel(const std::string& sound) {
    State& s = S();
    int index = s.bank.Find(sound);
    float level = 0;
    for (const MusicSlot& slot : s.music)
        if (slot.sound == index && index >= 0) level = std::max(level, MusicGain(slot) / std::max(1e-6f, s.bank.Sounds()[static_cast<size_t>(index)].volume));
    return level;
}

void Audio::SetSoundOn(bool on) {
    State& s = S();
    if (s.soundOn == on) return;
    s.soundOn = on;
    if (!on) StopEffects();
}

void Audio::SetMusicOn(bool on) {
    State& s = S();
    if (s.musicOn == on) return;
    s.musicOn = on;
    if (!on && s.sting >= 0) {
        AudioDevice::Stop(s.stingSource);
        s.sting = -1;
    }
    for (MusicSlot& slot : s.music) AudioDevice::SetGain(slot.source, MusicGain(slot));
}

bool Audio::SoundOn() { return S().soundOn; }
bool Audio::MusicOn() { return S().musicOn; }

void Audio::SetListener(Vec3 position, Vec3 forward, Vec3 up) { AudioDevice::SetListener(position, forward, up); }

const VoiceBudget& Audio::Budget() { return S().budget; }

long long Audio::StartedCount(const std::string& sound) {
    State& s = S();
    int index = s.bank.Find(sound);
    // Counts effects and stings; PlayMusic adds nothing.
    return index < 0 ? 0 : s.startedCounts[static_cast<size_t>(index)];
}

const SoundBank& Audio::Bank() { return S().bank; }
double Audio::Clock() { return S().clock; }

}  // namespace platform
