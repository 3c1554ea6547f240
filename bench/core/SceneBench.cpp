// One frame of a scene with 10,000 objects that each have a frame hook and
// 1,000 routines that wait and resume. Prints the time per frame and the heap
// allocations per steady frame; fails when a hook or routine stops running.
#include <cstdio>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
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
    std::vector<Spinner*> spinners;
    std::vector<Waiter*> waiters;
    for (int i = 0; i < 10000; ++i) spinners.push_back(scene.CreateObject("Spinner")->AddComponent<Spinner>());
    for (int i = 0; i < 1000; ++i) {
        auto* w = scene.CreateObject("Waiter")->AddComponent<Waiter>();
        StartRoutine(*w, w->Loop(0.05 + 0.001 * (i % 50)));
        waiters.push_back(w);
    }
    for (int i = 0; i < 120; ++i) scene.Step();  // warm up: lists reach their size

    long long resumesBefore = 0;
    for (Waiter* w : waiters) resumesBefore += w->resumes;
    long long frames = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            scene.Step();
            ++frames;
        }
        made = window.Made();
    }
    long long resumes = -resumesBefore;
    for (Waiter* w : waiters) resumes += w->resumes;
    int idle = 0;
    for (Spinner* s : spinners)
        if (s->angle < static_cast<float>(frames)) ++idle;
    state.counters["allocations_per_frame"] = static_cast<double>(made.Total()) / static_cast<double>(frames);
    if (idle > 0 || scene.RoutineCount() != waiters.size()) {
        bench::Fail(state, std::to_string(idle) + " frame hooks did not run every frame, " +
                               std::to_string(scene.RoutineCount()) + " of " + std::to_string(waiters.size()) +
                               " routines alive");
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%zu objects, %zu frame hooks, %zu routines (%lld resumes in %lld frames), %lld allocations",
                  scene.ObjectCount(), spinners.size(), scene.RoutineCount(), resumes, frames, made.Total());
    bench::Census("scene", line);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

THRONG_BENCH_MAIN()
