// CPU cost of gathering one frame's draw list (scene walk, instancing,
// overlay layout) without GL, for 10, 300 and 500 characters. The batch
// count is reported too: it stays the same as the crowd grows.
#include <benchmark/benchmark.h>

#include "TestScene.h"
#include "platform/anim/AnimModule.h"
#include "platform/core/Assets.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/UiModule.h"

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
    CollectRenderList(scene, {540, 960}, list);
    for (auto _ : state) {
        CollectRenderList(scene, {540, 960}, list);
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["batches"] = static_cast<double>(list.NonEmptyBatches());
    state.counters["instances"] = static_cast<double>(list.InstanceCount());
    state.counters["overlayQuads"] = static_cast<double>(list.overlay.quads.size());
}
BENCHMARK(CollectFrame)->Arg(10)->Arg(300)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
