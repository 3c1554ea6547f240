// CPU cost of gathering one frame's draw list (scene walk, instancing,
// overlay layout) without GL, for 10, 300 and 500 characters. Also reported:
// the batch count (it stays the same as the crowd grows) and the heap
// allocations per frame once warm (steady-state frames should make none).
// The counting operator new below is malloc-based, which g++ flags when it
// inlines both halves; the pairing is right.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestScene.h"
#include "platform/anim/AnimModule.h"
#include "platform/core/Assets.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/UiModule.h"
#include "platform/ui/UiSystem.h"

namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace platform;

static void CollectFrame(benchmark::State& state) {
    Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
    RegisterAnimComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    Scene scene;
    scene.MakeCurrent();
    BuildTestScene(scene, static_cast<int>(state.range(0)));
    scene.Step();
    RenderList list;
    UiSystem& ui = scene.GetSystem<UiSystem>();
    auto frame = [&] {
        ui.SetPointer(false, false, false, {270, 700}, {540, 960});
        CollectRenderList(scene, {540, 960}, list);
    };
    for (int i = 0; i < 3; ++i) frame();  // warm: lists reach their sizes
    long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(list.batches.data());
        ++frames;
    }
    state.counters["allocationsPerFrame"] = frames ? static_cast<double>(allocations.load() - before) / frames : 0;
    state.counters["batches"] = static_cast<double>(list.NonEmptyBatches());
    state.counters["instances"] = static_cast<double>(list.InstanceCount());
    state.counters["overlayQuads"] = static_cast<double>(list.overlay.quads.size());
}
BENCHMARK(CollectFrame)->Arg(10)->Arg(300)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
