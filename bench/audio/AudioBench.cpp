// The sound's cost on the main thread for a crowd of 500, with the game's own
// sound bank and a real output (mixed and discarded):
//   BM_CrowdJoinsAtOnce   all 500 join in one frame (500 counted plays) and update
//   BM_CrowdDiesAtOnce    all 500 die in one frame (500 plays) and update
//   BM_BusyFrame          a fight: 30 plays of mixed sounds a frame, music on, update
// Prints the time per frame, the heap allocations per frame and how many
// voices were playing; fails when the budget is broken or nothing played.
#include <string>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/audio/Audio.h"
#include "platform/core/Assets.h"

using namespace platform;

namespace {

constexpr int kCrowd = 500;
constexpr double kFrame = 1.0 / 60;

bool StartSound(benchmark::State& state) {
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    std::vector<ContentFault> faults;
    AudioOutput silent{AudioOutput::Kind::Silent, ""};
    if (!Audio::Start(silent, SoundBank::kDefaultFile, faults)) {
        bench::Fail(state, faults.empty() ? "the sound bank does not load" : faults.front().Line());
        return false;
    }
    Audio::PlayMusic("run_music");
    for (int i = 0; i < 120; ++i) Audio::Update(kFrame);  // the fade is done
    return true;
}

template <class PlayFrame>
void MeasureFrames(benchmark::State& state, const char* label, PlayFrame play) {
    if (!StartSound(state)) return;
    const std::string names[] = {"punch", "death", "gunfire", "join", "slam", "volley", "lizard"};
    long long frames = 0, started = 0, mostVoices = 0;
    bench::AllocationCounts made;
    {
        long long before = Audio::Budget().GetCounts().started;
        bench::AllocationWindow window;
        for (auto _ : state) {
            play(names, frames);
            Audio::Update(kFrame);
            mostVoices = std::max<long long>(mostVoices, Audio::Budget().InUse());
            ++frames;
        }
        made = window.Made();
        started = Audio::Budget().GetCounts().started - before;
    }
    const int budget = Audio::Bank().voices;
    Audio::Shutdown();
    state.counters["allocations_per_frame"] = static_cast<double>(made.Total()) / static_cast<double>(frames);
    if (mostVoices > budget || started == 0) {
        bench::Fail(state, "voices at once " + std::to_string(mostVoices) + " of a budget of " + std::to_string(budget) +
                               ", " + std::to_string(started) + " started");
        return;
    }
    bench::Census(label, std::to_string(frames) + " frames, " + std::to_string(started) + " voices started, at most " +
                             std::to_string(mostVoices) + " of " + std::to_string(budget) + " at once, " +
                             std::to_string(made.Total()) + " allocations");
}

void BM_CrowdJoinsAtOnce(benchmark::State& state) {
    MeasureFrames(state, "join", [](const std::string* names, long long) {
        for (int i = 0; i < kCrowd; ++i) Audio::PlayCounted(names[3], i);
    });
}
BENCHMARK(BM_CrowdJoinsAtOnce)->Unit(benchmark::kMicrosecond);

void BM_CrowdDiesAtOnce(benchmark::State& state) {
    MeasureFrames(state, "death", [](const std::string* names, long long) {
        for (int i = 0; i < kCrowd; ++i) Audio::Play(names[1]);
    });
}
BENCHMARK(BM_CrowdDiesAtOnce)->Unit(benchmark::kMicrosecond);

void BM_BusyFrame(benchmark::State& state) {
    MeasureFrames(state, "busy", [](const std::string* names, long long frame) {
        for (int i = 0; i < 30; ++i) Audio::Play(names[(frame + i) % 7]);
    });
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

THRONG_BENCH_MAIN()
