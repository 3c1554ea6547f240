// A whole game step (fixed steps, frame hooks, routines, tweens, navigation,
// physics, animation; no rendering) on a real level with a crowd of 500
// following the leader and all its gates standing. Prints the cost per step
// and the heap allocations per step: while the level still builds its bullet
// pools (settle_s:3) and once it has (settle_s:9).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/common/AllocationCounter.h"

#include "app/Session.h"
#include "game/flow/LevelManager.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "platform/content/ContentLibrary.h"

namespace {

void BM_GameStepWithCrowdOf500(benchmark::State& state) {
    std::string prefs = (std::filesystem::temp_directory_path() / "throng-game-bench.json").string();
    std::filesystem::remove(prefs);
    app::Options o;
    o.command = app::Options::Command::Sim;
    o.content = THRONG_SOURCE_DIR "/content";
    o.prefs = prefs;
    o.logToTerminal = false;
    app::Session session(o);
    std::vector<std::string> errors;
    if (!session.Start(errors)) {
        state.SkipWithError("content did not load");
        return;
    }
    session.RunFor(0.5);
    session.Press("TapToPlay");
    // A crowd of 500 gathered round the leader.
    game::LevelManager& levels = *game::LevelManager::instance;
    const platform::SceneObject* person = levels.currentLevel->Find("Group0/Person0");
    platform::Vec3 at = levels.player->transform.Position();
    std::vector<game::PersonDisplay*> crowd;
    for (int i = 0; i < 500; ++i) {
        platform::SceneObject* copy = platform::Copy(*person);
        copy->SetParent(nullptr, true);
        copy->transform.SetPosition(at + platform::Vec3((i % 10) * 0.8f - 4, 0, -2.0f - (i / 10) * 0.8f));
        crowd.push_back(copy->GetComponent<game::PersonDisplay>());
    }
    session.RunFor(1.0 / 60);  // they start idle, then join
    for (game::PersonDisplay* p : crowd) p->Open();
    // The crowd settles in behind the leader; with the longer wait the level's
    // bullet pools (built one copy per fixed step) are complete too.
    session.RunFor(static_cast<double>(state.range(0)));
    platform::Scene& scene = session.GetScene();
    long long before = bench::allocations.load();
    for (auto _ : state) scene.Step();
    state.counters["allocs_per_step"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["crowd"] = static_cast<double>(levels.player->GetComponent<game::PlayerDisplay>()->myPersonList.size());
    state.counters["objects"] = static_cast<double>(scene.ObjectCount());
    std::filesystem::remove(prefs);
}
BENCHMARK(BM_GameStepWithCrowdOf500)->ArgName("settle_s")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
