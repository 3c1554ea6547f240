// A whole game step (fixed steps, frame hooks, routines, tweens, navigation,
// physics, animation; no rendering) on a real level with a crowd of 500
// following the leader and all its gates standing. Prints the cost per step.
#include <benchmark/benchmark.h>

#include <filesystem>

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
    session.RunFor(3.0);  // the crowd settles in behind the leader
    platform::Scene& scene = session.GetScene();
    for (auto _ : state) scene.Step();
    state.counters["crowd"] = static_cast<double>(levels.player->GetComponent<game::PlayerDisplay>()->myPersonList.size());
    state.counters["objects"] = static_cast<double>(scene.ObjectCount());
    std::filesystem::remove(prefs);
}
BENCHMARK(BM_GameStepWithCrowdOf500)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
