// A whole game step (fixed steps, frame hooks, routines, tweens, navigation,
// physics, animation; no rendering) on the first level, with a crowd of N
// following the leader, M enemies chasing and B bullets in flight.
//
//   game_bench                         the curve: crowds of 100, 250, 500 and 1,000
//   game_bench --crowd=500 --enemies=300 --bullets=400    one load
//
// The crowd is gathered round the leader and given 9 s to settle in (the
// level's pools are built by then too); then 600 frames of 1/60 s are timed,
// each on its own, while the leader runs on down the track, punching gates.
// Prints the cost per frame and the heap allocations per frame, and a census:
// the crowd, the enemies and bullets really there, and how far the crowd ran.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Session.h"
#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "game/flow/LevelManager.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "platform/content/ContentLibrary.h"
#include "platform/physics/PhysicsSystem.h"

namespace {

using platform::SceneObject;
using platform::Vec3;

constexpr double kSettleSeconds = 9;
constexpr int kMeasuredFrames = 600;

struct Load {
    int crowd = 0;
    int enemies = 0;
    int bullets = 0;
};

// A save file of this process's own, removed at the end.
class TempPrefs {
public:
    TempPrefs() {
        std::string pattern = (std::filesystem::temp_directory_path() / "throng-game-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) dir_ = name.data();
    }
    ~TempPrefs() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool Ok() const { return !dir_.empty(); }
    std::string File() const { return dir_ + "/prefs.json"; }

private:
    std::string dir_;
};

// The crowd members the leader has, and where they stand on average.
struct CrowdState {
    size_t size = 0;
    Vec3 centre{0, 0, 0};
};

CrowdState ReadCrowd(const game::PlayerDisplay& player) {
    CrowdState s;
    for (const auto& ref : player.myPersonList)
        if (const SceneObject* p = ref.Get()) {
            s.centre += p->transform.Position();
            ++s.size;
        }
    if (s.size) s.centre /= static_cast<float>(s.size);
    return s;
}

// Copies of the level's first idle person, gathered behind the leader in
// rows of ten, then released into the crowd.
bool GatherCrowd(app::Session& session, int count, std::string& why) {
    game::LevelManager* levels = game::LevelManager::instance.Get();
    if (!levels || !levels->currentLevel || !levels->player) {
        why = "the level did not start";
        return false;
    }
    const SceneObject* person = levels->currentLevel->Find("Group0/Person0");
    if (!person) {
        why = "the level has no idle person to copy (Group0/Person0)";
        return false;
    }
    Vec3 at = levels->player->transform.Position();
    std::vector<game::PersonDisplay*> crowd;
    for (int i = 0; i < count; ++i) {
        SceneObject* copy = platform::Copy(*person);
        copy->SetParent(nullptr, true);
        copy->transform.SetPosition(at + Vec3((i % 10) * 0.8f - 4, 0, -2.0f - static_cast<float>(i / 10) * 0.8f));
        crowd.push_back(copy->GetComponent<game::PersonDisplay>());
    }
    session.RunFor(1.0 / 60);  // they start idle, then join
    for (game::PersonDisplay* p : crowd) p->Open();
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_GameStep(benchmark::State& state) {
    const Load load{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    const std::string label = "crowd " + std::to_string(load.crowd) + ", enemies " + std::to_string(load.enemies) +
                              ", bullets " + std::to_string(load.bullets);
    if (load.enemies > 0 || load.bullets > 0) {
        bench::Fail(state, label + ": this game has no chasing enemies or bullets to put on the track yet");
        return;
    }
    TempPrefs prefs;
    if (!prefs.Ok()) {
        bench::Fail(state, "could not make a temporary folder for the save file");
        return;
    }
    app::Options o;
    o.command = app::Options::Command::Sim;
    o.content = THRONG_SOURCE_DIR "/content";
    o.prefs = prefs.File();
    o.logToTerminal = false;
    app::Session session(o);
    std::vector<std::string> errors;
    if (!session.Start(errors)) {
        bench::Fail(state, "content did not load: " + (errors.empty() ? std::string("no reason given") : errors[0]));
        return;
    }
    session.RunFor(0.5);
    session.Press("TapToPlay");
    std::string why;
    if (!GatherCrowd(session, load.crowd, why)) {
        bench::Fail(state, why);
        return;
    }
    session.RunFor(kSettleSeconds);

    game::PlayerDisplay& player = *game::LevelManager::instance->player->GetComponent<game::PlayerDisplay>();
    CrowdState before = ReadCrowd(player);
    if (before.size < static_cast<size_t>(load.crowd)) {
        bench::Fail(state, label + ": the crowd is " + std::to_string(before.size) + ", smaller than asked");
        return;
    }
    platform::Scene& scene = session.GetScene();
    platform::PhysicsSystem& physics = platform::PhysicsSystem::Of(scene);
    std::vector<double> frameMs;
    frameMs.reserve(kMeasuredFrames);
    size_t pairs = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            scene.Step();
            auto end = std::chrono::steady_clock::now();
            double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            frameMs.push_back(seconds * 1000);
            pairs += physics.TouchingPairCount();
        }
        made = window.Made();
    }
    CrowdState after = ReadCrowd(player);
    const float ran = after.centre.z - before.centre.z;
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(made.Total()) / frames;
    state.counters["crowd"] = static_cast<double>(before.size);
    if (ran < 1) {
        bench::Fail(state, label + ": the crowd did not move (" + std::to_string(ran) + " units in " +
                               std::to_string(kMeasuredFrames) + " frames)");
        return;
    }
    char line[400];
    std::snprintf(line, sizeof line,
                  "%zu persons in the crowd (%zu at the end), 0 enemies, 0 bullets, %zu objects, %.0f trigger pairs "
                  "per frame; the crowd ran %.1f units; %.3f ms per frame median, %.3f min; %lld allocations in %d "
                  "frames (new %lld, malloc %lld, calloc %lld, realloc %lld, aligned %lld)",
                  before.size, after.size, scene.ObjectCount(), static_cast<double>(pairs) / frames,
                  static_cast<double>(ran), Median(frameMs), *std::min_element(frameMs.begin(), frameMs.end()),
                  made.Total(), static_cast<int>(frames), made.news, made.mallocs, made.callocs, made.reallocs,
                  made.aligned);
    bench::Census(label, line);
}

// --crowd=N --enemies=M --bullets=B, taken out of the arguments before the
// benchmark library reads them.
bool TakeOption(int& argc, char** argv, const char* name, int& value) {
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0 || argv[i][length] != '=') continue;
        value = std::atoi(argv[i] + length + 1);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Load load;
    bool one = TakeOption(argc, argv, "--crowd", load.crowd);
    one = TakeOption(argc, argv, "--enemies", load.enemies) || one;
    one = TakeOption(argc, argv, "--bullets", load.bullets) || one;
    auto* cases = benchmark::RegisterBenchmark("BM_GameStep", BM_GameStep);
    cases->ArgNames({"crowd", "enemies", "bullets"})->Iterations(kMeasuredFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
    if (one) {
        cases->Args({load.crowd, load.enemies, load.bullets});
    } else {
        for (int crowd : {100, 250, 500, 1000}) cases->Args({crowd, 0, 0});
    }
    return bench::Main(argc, argv);
}
