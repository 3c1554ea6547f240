// Cost of one fixed step with 20 ragdolls and 200 loose dynamic boxes on a
// floor. "falling": averaged over the first three seconds after they are made
// (a dead enemy lies for two), everything awake and colliding. "settled":
// from the twelfth second on, when they all lie still. Prints the time of
// one step (ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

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
    state.counters["awake_bodies"] = static_cast<double>(awake) / static_cast<double>(state.iterations());
}
// The time column is the cost of one fixed step (target: 1 ms or less).
BENCHMARK(BM_RagdollsAndBoxes)->Arg(0)->Arg(1)->ArgName("settled")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
