// The animation step of a crowd: 500 characters running (and some punching),
// each with a full rig. The time column is the cost of one frame; the counter
// allocs_per_frame is the heap allocations of a steady-state frame (expected 0).
#include <benchmark/benchmark.h>

#include "bench/common/AllocationCounter.h"
#include "platform/anim/AnimModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"

using namespace platform;

static void BM_AnimateCrowd(benchmark::State& state) {
    RegisterAnimComponents();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    const int count = static_cast<int>(state.range(0));
    Scene scene;
    for (int i = 0; i < count; ++i) {
        // Configured while inactive, so that the hooks see the fields.
        SceneObject* o = scene.CreateObject("Person");
        o->SetActive(false);
        o->AddComponent<HumanoidRig>()->rig = "rigs/person.json";
        Animator* a = o->AddComponent<Animator>();
        a->controller = i % 10 == 0 ? "enemy" : "leader";
        o->SetActive(true);
        a->SetTrigger(i % 7 == 0 ? "Hit" : "Run");
    }
    AnimatorSystem& system = scene.GetSystem<AnimatorSystem>();
    // Warm up: states entered, fades finished, rigs bound.
    for (int f = 0; f < 60; ++f) system.Frame(1.0f / 60);

    long long before = bench::allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        system.Frame(1.0f / 60);
        ++frames;
    }
    long long made = bench::allocations.load() - before;
    state.counters["characters"] = count;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(made) / frames : 0;
}
BENCHMARK(BM_AnimateCrowd)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
