// One frame of a scene with 10,000 objects that each have a frame hook and
// 1,000 routines that wait and resume. Prints the time per frame and the heap
// allocations per steady frame.
#include <benchmark/benchmark.h>

#include "bench/common/AllocationCounter.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

class Spinner : public Component {
    THRONG_COMPONENT(Spinner)
public:
    float angle = 0;
    void OnFrame() override { angle += 1.0f; }
};

class Waiter : public Component {
    THRONG_COMPONENT(Waiter)
public:
    int resumes = 0;
    Routine Loop(double period) {
        for (;;) {
            co_await Wait(period);
            ++resumes;
            co_await NextFixedStep();
        }
    }
};

void BM_SceneFrame(benchmark::State& state) {
    Scene scene;
    scene.MakeCurrent();
    for (int i = 0; i < 10000; ++i) scene.CreateObject("Spinner")->AddComponent<Spinner>();
    for (int i = 0; i < 1000; ++i) {
        auto* w = scene.CreateObject("Waiter")->AddComponent<Waiter>();
        StartRoutine(*w, w->Loop(0.05 + 0.001 * (i % 50)));
    }
    for (int i = 0; i < 120; ++i) scene.Step();  // warm up: lists reach their size

    long long before = bench::allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        scene.Step();
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames);
    state.counters["objects"] = static_cast<double>(scene.ObjectCount());
    state.counters["routines"] = static_cast<double>(scene.RoutineCount());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
