// Cost of one fixed step with 20 ragdolls and 200 loose dynamic boxes on a
// floor. "falling": averaged over the first three seconds after they are made
// (a dead enemy lies for two), everything awake and colliding. "settled":
// from the twelfth second on, when they all lie still. Prints the time of
// one step (ms).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RagdollBuilder.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

constexpr int kStepsPerScene = 150;  // three seconds
constexpr int kSettledAfter = 600;  // twelve seconds: the ragdolls have come to rest

constexpr size_t kExpectedBodies = 20 * 12 + 200;  // a part for each of the twelve bones

size_t BodyCount(Scene& scene) { return PhysicsSystem::Of(scene).BodyCount(); }

std::unique_ptr<Scene> MakeScene() {
    SceneSettings settings;
    settings.frameTime = 0.02;
    auto scene = std::make_unique<Scene>(Scene::Kind::Live, settings);
    scene->MakeCurrent();
    SceneObject* floor = scene->CreateObject("Floor");
    floor->transform.SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(100, 1, 100);
    for (int i = 0; i < 20; ++i) {
        SceneObject* character = scene->CreateObject("Enemy");
        character->transform.SetPosition(Vec3((i % 5) * 2.0f - 4, 0.2f, (i / 5) * 2.0f));
        character->SetActive(false);
        character->AddComponent<HumanoidRig>()->rig = "rigs/humanoid.json";
        character->SetActive(true);
        BoneReferences bones = RagdollBuilder::BoneReferencesOf(*character);
        RagdollOptions options = RagdollBuilder::DetectOptions(bones);
        options.totalWeight = 75;
        RagdollBuilder::Build(bones, options);
    }
    for (int i = 0; i < 200; ++i) {
        SceneObject* box = scene->CreateObject("Piece");
        box->transform.SetPosition(Vec3((i % 10) * 1.1f - 5, 1.0f + (i / 100) * 1.2f, 10.0f + ((i / 10) % 10) * 1.1f));
        box->AddComponent<BoxCollider>()->size = Vec3(0.8f);
        box->AddComponent<Rigidbody>()->mass = 2;
    }
    return scene;
}

void BM_RagdollsAndBoxes(benchmark::State& state) {
    Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
    const bool settled = state.range(0) == 1;
    std::unique_ptr<Scene> scene = MakeScene();
    int steps = 0;
    size_t awake = 0;
    if (settled)
        for (; steps < kSettledAfter; ++steps) scene->Step();
    const size_t bodies = BodyCount(*scene);
    if (bodies < kExpectedBodies) {
        bench::Fail(state, "only " + std::to_string(bodies) + " of " + std::to_string(kExpectedBodies) +
                               " bodies were made (a rig did not load?)");
        return;
    }
    // Allocations are counted in the settled case only: the falling case
    // builds a new scene every three seconds.
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            if (!settled && steps == kStepsPerScene) {
                scene.reset();
                scene = MakeScene();
                steps = 0;
            }
            auto start = std::chrono::steady_clock::now();
            scene->Step();
            auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            ++steps;
            awake += PhysicsSystem::Of(*scene).AwakeBodyCount();
        }
        made = window.Made();
    }
    const double stepped = static_cast<double>(state.iterations());
    state.counters["awake_bodies"] = static_cast<double>(awake) / stepped;
    if (!settled && awake == 0) {
        bench::Fail(state, "nothing fell: no body was awake");
        return;
    }
    char line[200];
    if (settled)
        std::snprintf(line, sizeof line, "%zu bodies (20 ragdolls, 200 boxes), %.1f awake per step; %lld allocations in %.0f steps",
                      bodies, static_cast<double>(awake) / stepped, made.Total(), stepped);
    else
        std::snprintf(line, sizeof line, "%zu bodies (20 ragdolls, 200 boxes), %.1f awake per step", bodies,
                      static_cast<double>(awake) / stepped);
    bench::Census(settled ? "settled" : "falling", line);
}
// The time column is the cost of one fixed step (target: 1 ms or less).
BENCHMARK(BM_RagdollsAndBoxes)->Arg(0)->Arg(1)->ArgName("settled")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

THRONG_BENCH_MAIN()
