// Cost of one fixed step of trigger contacts: 500 moving trigger capsules
// among 1,500 fixed trigger boxes, laid out along a track the way a level's
// crowd and obstacles are. Prints the time of one step (ms) and the pairs
// touching on average, and the heap allocations per step.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsSystem.h"

using namespace platform;

namespace {

class Counter : public Component {
    THRONG_COMPONENT(Counter)
public:
    long long heard = 0;
    void OnTriggerEnter(Collider&) override { ++heard; }
    void OnTriggerStay(Collider&) override { ++heard; }
    void OnTriggerExit(Collider&) override { ++heard; }
};

void BM_TriggerContacts(benchmark::State& state) {
    SceneSettings settings;
    settings.frameTime = 0.02;  // one fixed step a frame
    Scene scene(Scene::Kind::Live, settings);
    scene.MakeCurrent();
    // 1,500 boxes on a 10 x 150 grid, 2 units apart across the track and
    // `rowSpacing` along it: at 2 the crowd stands in boxes all the time
    // (about one pair per capsule), at 10 it meets them as on a level.
    const float rowSpacing = static_cast<float>(state.range(1));
    const float trackLength = 150 * rowSpacing;
    for (int i = 0; i < 1500; ++i) {
        SceneObject* box = scene.CreateObject("Box");
        box->transform.SetPosition(Vec3((i % 10) * 2.0f - 9, 0.5f, (i / 10) * rowSpacing));
        box->AddComponent<BoxCollider>()->isTrigger = true;
    }
    std::vector<SceneObject*> movers;
    for (int i = 0; i < 500; ++i) {
        SceneObject* capsule = scene.CreateObject("Person");
        capsule->AddComponent<CapsuleCollider>()->isTrigger = true;
        capsule->GetComponent<CapsuleCollider>()->radius = 0.3f;
        capsule->GetComponent<CapsuleCollider>()->height = 1.8f;
        capsule->AddComponent<Counter>();
        movers.push_back(capsule);
    }
    PhysicsSystem& physics = PhysicsSystem::Of(scene);
    long long step = 0;
    // The crowd runs down the track at 8 units a second, 20 abreast, each
    // swaying sideways by `sway`: 0.1 keeps neighbours apart as separated
    // agents are; 0.5 packs them so that they overlap one another too.
    const float sway = static_cast<float>(state.range(0)) / 100.0f;
    auto place = [&] {
        float t = static_cast<float>(step) * 0.02f;
        for (size_t i = 0; i < movers.size(); ++i) {
            float lane = static_cast<float>(i % 20) - 9.5f;
            float row = static_cast<float>(i / 20) * 1.2f;
            movers[i]->transform.SetPosition(
                Vec3(lane + sway * std::sin(t * 3 + static_cast<float>(i)), 0.9f, std::fmod(row + t * 8.0f, trackLength)));
        }
    };
    for (int warm = 0; warm < 50; ++warm, ++step) {
        place();
        scene.Step();
    }
    // Only the step is timed; moving the capsules is the game's work.
    size_t pairs = 0, candidates = 0;
    long long heardBefore = 0;
    for (SceneObject* m : movers) heardBefore += m->GetComponent<Counter>()->heard;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            place();
            auto start = std::chrono::steady_clock::now();
            scene.Step();
            auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            pairs += physics.TouchingPairCount();
            candidates += physics.CandidatePairCount();
            ++step;
        }
        made = window.Made();
    }
    long long heard = -heardBefore;
    for (SceneObject* m : movers) heard += m->GetComponent<Counter>()->heard;
    const double steps = static_cast<double>(state.iterations());
    state.counters["pairs"] = static_cast<double>(pairs) / steps;
    state.counters["candidates"] = static_cast<double>(candidates) / steps;
    state.counters["allocs_per_step"] = static_cast<double>(made.Total()) / steps;
    if (pairs == 0 || heard == 0) {
        bench::Fail(state, "no trigger pair touched: the crowd did not meet the boxes");
        return;
    }
    char line[240];
    std::snprintf(line, sizeof line,
                  "%zu moving capsules, 1500 boxes, %.0f touching pairs and %.0f candidate pairs per step, %.0f hook "
                  "calls per step; %lld allocations in %.0f steps",
                  movers.size(), static_cast<double>(pairs) / steps, static_cast<double>(candidates) / steps,
                  static_cast<double>(heard) / steps, made.Total(), steps);
    bench::Census("sway " + std::to_string(state.range(0)) + " cm, rows " + std::to_string(state.range(1)), line);
}
// The time column is the cost of one fixed step (target: 0.5 ms or less).
BENCHMARK(BM_TriggerContacts)
    ->ArgsProduct({{10, 50}, {2, 10}})
    ->ArgNames({"sway_cm", "row_spacing"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

THRONG_BENCH_MAIN()
