// The audio module: decoding, the sound bank's faults, the voice budget,
// music fades, and the mixed output read back from a wave file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/VoiceBudget.h"
#include "platform/core/Assets.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Feeds the audio code from the bottom up: byte strings built in memory go to the clip decoder,
// small JSON banks in a folder of the test's own go to the validator, and VoiceBudget is handed
// its times as plain numbers. The playback tests then start Audio silently and step its clock by
// hand at 60 updates a second. Only the last test runs in real time, playing shipped content into
// a wave file and measuring the decoded mix. Audio and Assets hold static state, so each test sets
// the content root it needs and shuts Audio down if it started it.
struct TempDir {
    fs::path path;
    TempDir() {
        // The folder is named after the running test, so a TempDir can only be made while one
        // runs; outside a test there is no current_test_info().
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised tests have names such as "FaultsNameTheFileAndPath/good", where the slash
        // would make a nested folder.
        std::replace(name.begin(), name.end(), '/', '_');
        path = fs::temp_directory_path() / ("throng-audio-test-" + std::to_string(::getpid()) + "-" + name);
        // An earlier process with the same id may have left a folder behind.
        fs::remove_all(path);
        // Made up front because Write opens the file directly, and an ofstream does not create
        // missing folders.
        fs::create_directories(path / "audio");
    }
    ~TempDir() { fs::remove_all(path); }
    void Write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
};

// Low byte first, as WAV fields are little-endian: 0x1234 is written as 34 12.
void Put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); }
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A WAV file of `body` sample bytes in the given format.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& body) {
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes. What remains is 4 for "WAVE", 24 for the
    // format chunk with its header and 8 for the data header, 36 in all, plus the body.
    Put32(s, static_cast<uint32_t>(36 + body.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, format);
    Put16(s, channels);
    Put32(s, rate);
    // Bytes per second: 8000 Hz, one channel and 16 bits give 16000. The next field is the size of
    // one frame, here 2 bytes.
    Put32(s, rate * channels * bits / 8);
    Put16(s, static_cast<uint16_t>(channels * bits / 8));
    Put16(s, bits);
    s += "data";
    Put32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

std::string SineWav(double seconds, int rate = 8000) {
    std::string body;
    // Half a second at 8000 Hz gives 4000 samples, and a step of 0.3 radians makes a tone of about
    // 382 Hz. Each value passes through int16_t first, since turning a negative double straight
    // into an unsigned type is undefined.
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i)
        Put16(body, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(i * 0.3))));
    return Wav(1, 1, static_cast<uint32_t>(rate), 16, body);
}

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ------------------------------------------------------------------ decoding

struct DecodeCase {
    const char* name;
    std::string bytes;
    bool ok;
    int channels;
    // Counted over all channels, so four 8-bit stereo bytes make 4 samples, not 2.
    size_t samples;
    // Expected first sample after conversion to signed 16 bits. The 8-bit byte 0x80 is the middle
    // of its range and becomes 0.
    int16_t first;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::string FloatBody(std::initializer_list<float> values) {
    std::string s;
    for (float f : values) {
        uint32_t raw;
        // Copies the bit pattern; a plain cast would turn 1.0f into the integer 1.
        std::memcpy(&raw, &f, 4);
        Put32(s, raw);
    }
    return s;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsWhatItCanAndRefusesTheRest) {
    const DecodeCase& c = GetParam();
    AudioClip clip;
    std::string why;
    ASSERT_EQ(AudioClip::Decode(c.bytes, clip, why), c.ok) << why;
    if (!c.ok) {
        // A refusal has to come with a reason.
        EXPECT_FALSE(why.empty());
        return;
    }
    EXPECT_EQ(clip.channels, c.channels);
    // Stops the test on a wrong count, so that samples[0] is not read from an empty clip.
    ASSERT_EQ(clip.samples.size(), c.samples);
    EXPECT_EQ(clip.samples[0], c.first);
}

// The header made by Wav is 44 bytes long. "cut_short" keeps 46, which leaves one whole 16-bit
// sample although the chunk claims 4 bytes. "no_data_chunk" keeps 36, the 12 bytes of the RIFF
// header and the 24 of the format chunk. Both floats at or above 1.0 come out as 32767, so 7.0 is
// held at the limit and does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Audio, DecodeTest,
    ::testing::Values(
        DecodeCase{"pcm16_mono", Wav(1, 1, 8000, 16, Bytes({0x10, 0x00, 0x20, 0x00})), true, 1, 2, 16},
        DecodeCase{"pcm8_stereo", Wav(1, 2, 8000, 8, Bytes({0x80, 0xFF, 0x00, 0x80})), true, 2, 4, 0},
        DecodeCase{"float32", Wav(3, 1, 8000, 32, FloatBody({1.0f, -0.5f})), true, 1, 2, 32767},
        DecodeCase{"float_out_of_range_clamps", Wav(3, 1, 8000, 32, FloatBody({7.0f})), true, 1, 1, 32767},
        // A data chunk that claims more than the file holds is read as far as it goes.
        DecodeCase{"cut_short", Wav(1, 1, 8000, 16, Bytes({1, 0, 2, 0})).substr(0, 46), true, 1, 1, 1},
        DecodeCase{"six_channels", Wav(1, 6, 8000, 16, Bytes({0, 0})), false, 0, 0, 0},
        DecodeCase{"24_bit", Wav(1, 1, 8000, 24, Bytes({0, 0, 0})), false, 0, 0, 0},
        DecodeCase{"no_data_chunk", Wav(1, 1, 8000, 16, "").substr(0, 36), false, 0, 0, 0},
        DecodeCase{"riff_not_wave", std::string("RIFF\4\0\0\0AVI "), false, 0, 0, 0},
        DecodeCase{"bad_ogg", std::string("OggS not really a stream"), false, 0, 0, 0},
        DecodeCase{"text", std::string("hello"), false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the bank

struct BankCase {
    const char* name;
    const char* json;
    const char* path;  // of the fault; nullptr when the bank is good
};

class BankTest : public ::testing::TestWithParam<BankCase> {};

TEST_P(BankTest, FaultsNameTheFileAndPath) {
    TempDir dir;
    // A real clip, so that a fault about a file comes from the bank's text and not from an empty
    // folder.
    dir.Write("audio/tone.wav", SineWav(0.1));
    dir.Write("audio/sounds.json", GetParam().json);
    Assets::SetRoot(dir.path.string());
    std::vector<ContentFault> faults;
    SoundBank::Validate("audio/sounds.json", faults);
    if (!GetParam().path) {
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(faults.empty()) << faults.front().Line();
        return;
    }
    // Exactly one: a single mistake in the bank must not set off further faults.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].file, "audio/sounds.json");
    EXPECT_EQ(faults[0].path, GetParam().path) << faults[0].Line();
}

// A missing field is reported at the path where it would stand, such as /sounds/tone/file, and an
// unknown or mistyped one at its own path. Text that does not parse has no place to point to, so
// its path is empty.
INSTANTIATE_TEST_SUITE_P(
    Audio, BankTest,
    ::testing::Values(
        BankCase{"good", R"({"voices": 8, "sounds": {"tone": {"file": "audio/tone.wav", "maxVoices": 2}}})", nullptr},
        BankCase{"not_json", "{", ""},
        BankCase{"no_sounds", R"({"voices": 8})", "/sounds"},
        BankCase{"voices_out_of_range", R"({"voices": 0, "sounds": {}})", "/voices"},
        BankCase{"unknown_field", R"({"sounds": {"tone": {"file": "audio/tone.wav", "loud": 1}}})", "/sounds/tone/loud"},
        BankCase{"wrong_type", R"({"sounds": {"tone": {"file": "audio/tone.wav", "loop": 1}}})", "/sounds/tone/loop"},
        BankCase{"missing_file", R"({"sounds": {"tone": {"volume": 1}}})", "/sounds/tone/file"},
        BankCase{"clip_not_there", R"({"sounds": {"tone": {"file": "audio/none.wav"}}})", "/sounds/tone/file"},
        BankCase{"clip_outside_content", R"({"sounds": {"tone": {"file": "../x.wav"}}})", "/sounds/tone/file"}),
    [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- voice budget

TEST(VoiceBudgetTest, AThousandPlaysInOneFrameStartAtMostTheBudget) {
    VoiceBudget budget;
    budget.Reset(24, 5);
    // At most 4 voices of one sound, 0.03 seconds between two starts of it, priority 0.
    VoiceLimits limits{4, 0.03, 0};
    // All claims come at time 0, 200 for each sound. The first of each starts and the other 199
    // fall inside the gap, which gives 5 started and 5 x 199 = 995 refused.
    for (int i = 0; i < 1000; ++i) budget.Claim(i % 5, limits, 1.0f, 0.0, 1.0, false);
    EXPECT_LE(budget.InUse(), 24);
    for (int sound = 0; sound < 5; ++sound) EXPECT_EQ(budget.Playing(sound), 1) << "the gap holds the rest back";
    EXPECT_EQ(budget.GetCounts().started, 5);
    EXPECT_EQ(budget.GetCounts().refused, 995);

    // Without a gap each sound still keeps to its own limit, taking over its oldest voice.
    budget.Reset(24, 5);
    // The claims are a microsecond apart and span about a millisecond, so no voice of one second
    // ends on the way. Five sounds at 4 voices make 20, below the budget of 24, so only the limit
    // per sound is at work.
    for (int i = 0; i < 1000; ++i) budget.Claim(i % 5, {4, 0, 0}, 1.0f, i * 1e-6, 1.0, false);
    EXPECT_LE(budget.InUse(), 20);
    for (int sound = 0; sound < 5; ++sound) EXPECT_EQ(budget.Playing(sound), 4);
}

TEST(VoiceBudgetTest, AFullBudgetStealsTheQuietestOfEqualOrLowerPriority) {
    VoiceBudget budget;
    budget.Reset(3, 4);
    int loud = budget.Claim(0, {4, 0, 0}, 0.9f, 0.0, 5.0, false);
    int quiet = budget.Claim(1, {4, 0, 0}, 0.2f, 0.1, 5.0, false);
    // The loop is the quietest of the three, so a choice made by volume alone would take it. All
    // three last 5 seconds, so none comes free before the claims below.
    int music = budget.Claim(2, {4, 0, 0}, 0.1f, 0.2, 5.0, true);
    ASSERT_GE(loud, 0);
    ASSERT_GE(quiet, 0);
    ASSERT_GE(music, 0);

    EXPECT_EQ(budget.Claim(3, {4, 0, 1}, 0.5f, 0.3, 1.0, false), quiet) << "the quietest goes; a loop is never taken";
    EXPECT_EQ(budget.GetCounts().stolen, 1);
    // The voices now in use have priority 0 or 1, so a claim at -1 finds none that it may take
    // over.
    EXPECT_EQ(budget.Claim(1, {4, 0, -1}, 0.5f, 0.4, 1.0, false), -1) << "a lower priority takes nothing";
    EXPECT_EQ(budget.At(music).sound, 2);
}

TEST(VoiceBudgetTest, VoicesComeFreeWhenTheirSoundEnds) {
    VoiceBudget budget;
    budget.Reset(2, 1);
    budget.Claim(0, {4, 0, 0}, 1.0f, 0.0, 0.5, false);
    budget.Claim(0, {4, 0, 0}, 1.0f, 0.2, 0.5, false);
    // The voices end at 0.0 + 0.5 = 0.5 and 0.2 + 0.5 = 0.7, so only the first is over at 0.6.
    budget.Retire(0.6);
    EXPECT_EQ(budget.InUse(), 1);
    // A voice counts as over at the very moment it ends, not just after it.
    budget.Retire(0.7);
    EXPECT_EQ(budget.InUse(), 0);
}

// ----------------------------------------------------------- music and switches

class AudioStateTest : public ::testing::Test {
protected:
    // As a member it is made before SetUp and removed after TearDown, so the clips stay on disk
    // until Audio has shut down.
    TempDir dir;
    void SetUp() override {
        dir.Write("audio/tone.wav", SineWav(0.5));
        // The tests below count on these numbers: a fade of one second, music held at a quarter
        // under a sting, and clips of half a second. Each count raises the pitch of "tone" by 0.1,
        // up to 1.5.
        dir.Write("audio/sounds.json", R"({"voices": 4, "musicFade": 1.0, "stingDuck": 0.25, "sounds": {
            "tone": {"file": "audio/tone.wav", "maxVoices": 2, "pitchStep": 0.1, "pitchMax": 1.5},
            "menu": {"file": "audio/tone.wav", "loop": true, "music": true},
            "run": {"file": "audio/tone.wav", "loop": true, "music": true},
            "win": {"file": "audio/tone.wav", "music": true}}})");
        Assets::SetRoot(dir.path.string());
        std::vector<ContentFault> faults;
        ASSERT_TRUE(Audio::StartSilent("audio/sounds.json", faults));
        // Both switches are set outright, so a test does not depend on how they stood before.
        Audio::SetSoundOn(true);
        Audio::SetMusicOn(true);
    }
    void TearDown() override { Audio::Shutdown(); }
    static void Advance(double seconds) {
        // Rounded, not cut, so that a product just below a whole number does not lose a step: 0.6
        // seconds is 36 updates.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) Audio::Update(1.0 / 60);
    }
};

TEST_F(AudioStateTest, MusicCrossFadesAndDucksUnderAString) {
    Audio::PlayMusic("menu");
    Advance(0.5);
    EXPECT_NEAR(Audio::MusicLevel("menu"), 0.5f, 0.02f);
    Advance(1.0);
    EXPECT_NEAR(Audio::MusicLevel("menu"), 1.0f, 1e-4f);

    Audio::PlayMusic("run");
    Advance(0.5);
    EXPECT_NEAR(Audio::MusicLevel("menu"), 0.5f, 0.02f);
    EXPECT_NEAR(Audio::MusicLevel("run"), 0.5f, 0.02f);
    // With the 0.5 before it this makes 1.1 seconds, past the end of the fade, so the old track
    // must be at exactly 0.
    Advance(0.6);
    EXPECT_FLOAT_EQ(Audio::MusicLevel("menu"), 0.0f);
    EXPECT_NEAR(Audio::MusicLevel("run"), 1.0f, 1e-4f);
    EXPECT_EQ(Audio::CurrentMusic(), "run");

    Audio::PlaySting("win");
    // There is no update since the sting began: the level drops at once, from 1.0 to 0.25, and
    // does not fade down.
    EXPECT_FLOAT_EQ(Audio::MusicLevel("run"), 0.25f);
    // The sting lasts 0.5 seconds, so it is over by now.
    Advance(0.6);
    EXPECT_FLOAT_EQ(Audio::MusicLevel("run"), 1.0f) << "the music comes back once the sting is over";
}

TEST_F(AudioStateTest, SwitchesAndPauseHoldSoundBack) {
    Audio::PlayMusic("menu");
    Advance(1.0);
    Audio::SetMusicOn(false);
    // The switch acts without an update and without a fade. The track keeps its place underneath,
    // so switching back on gives the full level at once.
    EXPECT_FLOAT_EQ(Audio::MusicLevel("menu"), 0.0f);
    Audio::SetMusicOn(true);
    EXPECT_NEAR(Audio::MusicLevel("menu"), 1.0f, 1e-4f);

    VoiceHandle voice = Audio::Play("tone");
    EXPECT_TRUE(Audio::IsPlaying(voice));
    Audio::SetSoundOn(false);
    EXPECT_FALSE(Audio::IsPlaying(voice)) << "switching sound off silences what plays";
    EXPECT_FALSE(Audio::IsPlaying(Audio::Play("tone")));
    Audio::SetSoundOn(true);

    voice = Audio::Play("tone");
    Audio::SetPaused(true);
    // Four times the length of the tone, so the voice would have ended if its time ran on during
    // the pause.
    Advance(2.0);
    EXPECT_TRUE(Audio::IsPlaying(voice)) << "a paused voice waits";
    Audio::SetPaused(false);
    // The pause came straight after the start, so the whole 0.5 seconds were still to play and 0.6
    // is enough to finish them.
    Advance(0.6);
    EXPECT_FALSE(Audio::IsPlaying(voice));
}

TEST_F(AudioStateTest, ASourcePlaysByBindingOrEventAndItsLoopEndsWithIt) {
    RegisterAudioComponents();
    Scene scene;
    scene.MakeCurrent();
    SceneObject* object = scene.CreateObject("Horn");
    auto* source = object->AddComponent<AudioSource>();
    source->clip = "tone";
    source->loop = true;

    EXPECT_TRUE(Operations::Call(*source, "PlaySound")) << "an animation event: no argument, the source's clip";
    EXPECT_TRUE(source->IsPlaying());
    // The clip is 0.5 seconds long, so without the loop it would have ended well before this.
    Advance(2.0);
    EXPECT_TRUE(source->IsPlaying()) << "a loop plays on";
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying()) << "and stops with its object";

    object->SetActive(true);
    OperationArgument name;
    name.kind = OperationArgument::Kind::String;
    name.stringValue = "tone";
    // The count includes the play made above, so the checks below look at the difference.
    long long before = Audio::StartedCount("tone");
    EXPECT_TRUE(Operations::Call(*source, "PlaySound", name));
    EXPECT_EQ(Audio::StartedCount("tone"), before + 1);
    OperationArgument unknown = name;
    unknown.stringValue = "no_such_sound";
    // The call still returns true, because the operation exists on the source; an unknown sound
    // shows only in the count.
    EXPECT_TRUE(Operations::Call(*source, "PlaySound", unknown));
    EXPECT_EQ(Audio::StartedCount("tone"), before + 1) << "an unknown name plays nothing";
}

TEST_F(AudioStateTest, ACountedPlayRisesInPitchUpToItsCeiling) {
    // The budget stores each voice's length, which shrinks as the pitch rises.
    VoiceHandle low = Audio::PlayCounted("tone", 0);
    Advance(0.1);
    VoiceHandle high = Audio::PlayCounted("tone", 3);
    const auto& budget = Audio::Budget();
    double lowLength = budget.At(low.voice).ends - budget.At(low.voice).started;
    double highLength = budget.At(high.voice).ends - budget.At(high.voice).started;
    // Count 0 plays at pitch 1 and lasts 0.5 seconds. Count 3 plays at 1 + 3 x 0.1 = 1.3 and lasts
    // about 0.385, so the ratio of the lengths is the pitch.
    EXPECT_NEAR(lowLength / highLength, 1.3, 1e-3);
    // Both voices end in this time and their slots may be used again, which is why their lengths
    // were read before it.
    Advance(1.0);
    // Without the ceiling, 100 counts would give a pitch of 1 + 100 x 0.1 = 11.
    VoiceHandle top = Audio::PlayCounted("tone", 100);
    double topLength = budget.At(top.voice).ends - budget.At(top.voice).started;
    EXPECT_NEAR(lowLength / topLength, 1.5, 1e-3) << "held at pitchMax";
}

// ------------------------------------------------------------- mixed output

struct Energy {
    double before = 0, after = 0;
};

// Mean square of the mixed output in [0, at) and [at, at + span) seconds.
Energy EnergyAround(const AudioClip& mixed, double at, double span) {
    Energy e;
    // The time is cut to whole frames before the channels are multiplied in, so the split never
    // falls inside a frame. At 0.25 seconds, 44100 Hz and two channels it is 11025 frames, or
    // index 22050.
    size_t split = static_cast<size_t>(at * mixed.sampleRate) * mixed.channels;
    // The window may reach past the recording, so it stops at the last sample.
    size_t end = std::min(mixed.samples.size(), split + static_cast<size_t>(span * mixed.sampleRate) * mixed.channels);
    for (size_t i = 0; i < mixed.samples.size() && i < end; ++i) {
        double v = mixed.samples[i] / 32768.0;
        (i < split ? e.before : e.after) += v * v;
    }
    // A window without samples keeps its 0 and is not divided by zero.
    if (split) e.before /= static_cast<double>(split);
    if (end > split) e.after /= static_cast<double>(end - split);
    return e;
}

// Plays the gate's blow after `quietSeconds` of wall time into a wave file
// and reads the mix back. OpenAL takes its backend once per process, so
// both cases share one file, written in turn.
AudioClip MixGateBlow(bool soundOn, double quietSeconds, double playSeconds) {
    static const std::string out =
        (fs::temp_directory_path() / ("throng-audio-mix-" + std::to_string(::getpid()) + ".wav")).string();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    std::vector<ContentFault> faults;
    AudioOutput output{AudioOutput::Kind::WaveFile, out};
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(Audio::Start(output, SoundBank::kDefaultFile, faults));
    EXPECT_TRUE(AudioDevice::IsOpen());
    Audio::SetSoundOn(soundOn);
    // Real time is needed here, since the mixer writes the file at its own pace and not in step
    // with Audio::Update. A steady clock is not moved by changes to the system time.
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < quietSeconds) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Audio::Play("gate_break");
    while (elapsed() < quietSeconds + playSeconds) {
        // About as long as the 1/60 second passed to Update, which keeps the time Audio counts
        // close to real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        Audio::Update(1.0 / 60);
    }
    // The file is read only after this, once nothing writes to it any more.
    Audio::Shutdown();
    // The switch is static and would otherwise stay off for whatever runs after a muted mix.
    Audio::SetSoundOn(true);
    AudioClip mixed;
    std::string why;
    EXPECT_TRUE(AudioClip::Decode(ReadBytes(out), mixed, why)) << why;
    // Removed so that a later call cannot read this mix in place of its own.
    fs::remove(out);
    return mixed;
}

TEST(AudioOutputTest, AGateBlowIsHeardAfterItHappensAndNotWhenMuted) {
    const double quiet = 0.4, play = 0.6;
    AudioClip heard = MixGateBlow(true, quiet, play);
    // With a rate of 0 both windows would be empty, and the check for silence would pass without
    // measuring anything.
    ASSERT_GT(heard.sampleRate, 0);
    // The mixer runs a little ahead of the clock: look just before the blow.
    Energy e = EnergyAround(heard, quiet - 0.15, play);
    // The split is at 0.25 seconds, so `before` covers 0 to 0.25 and `after` covers 0.25 to 0.85,
    // with the blow at about 0.4. A mean square of 1e-7 is a level of about 0.0003 of full scale,
    // and 1e-3 is about 0.03.
    EXPECT_LT(e.before, 1e-7) << "silence before the blow";
    EXPECT_GT(e.after, 1e-3) << "energy in the window after it";

    // Same timing as the first run, so the window that held the blow there is the one that must be
    // silent here.
    AudioClip muted = MixGateBlow(false, quiet, play);
    Energy m = EnergyAround(muted, quiet - 0.15, play);
    EXPECT_LT(m.after, 1e-7) << "nothing with sound switched off";
}

}  // namespace
