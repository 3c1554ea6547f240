// CPU cost of gathering one frame's draw list (scene walk, instancing,
// overlay layout) without GL, for 10, 300 and 500 characters. Also reported:
// the batch count (it stays the same as the crowd grows) and the heap
// allocations per frame once warm (steady-state frames should make none).
#include <cstdio>

#include "TestScene.h"
#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/anim/AnimModule.h"
#include "platform/core/Assets.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/UiModule.h"
#include "platform/ui/UiSystem.h"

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
    long long frames = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            frame();
            benchmark::DoNotOptimize(list.batches.data());
            ++frames;
        }
        made = window.Made();
    }
    const int characters = static_cast<int>(state.range(0));
    state.counters["allocationsPerFrame"] = frames ? static_cast<double>(made.Total()) / static_cast<double>(frames) : 0;
    if (list.InstanceCount() < static_cast<size_t>(characters)) {
        bench::Fail(state, "the draw list holds " + std::to_string(list.InstanceCount()) + " instances for " +
                               std::to_string(characters) + " characters");
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%d characters, %zu instances in %zu batches, %zu overlay quads; %lld allocations in %lld frames",
                  characters, list.InstanceCount(), list.NonEmptyBatches(), list.overlay.quads.size(), made.Total(), frames);
    bench::Census(std::to_string(characters) + " characters", line);
    state.counters["batches"] = static_cast<double>(list.NonEmptyBatches());
    state.counters["instances"] = static_cast<double>(list.InstanceCount());
    state.counters["overlayQuads"] = static_cast<double>(list.overlay.quads.size());
}
BENCHMARK(CollectFrame)->Arg(10)->Arg(300)->Arg(500)->Unit(benchmark::kMicrosecond);

THRONG_BENCH_MAIN()
