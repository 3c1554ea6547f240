// A crowd chasing one moving leader: the cost of one navigation update and
// the heap allocations it makes once warmed up (expected: none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavModule.h"
#include "platform/nav/NavSurface.h"
#include "platform/nav/NavSystem.h"

using namespace platform;

namespace {

// The last (measured) run of each crowd size, printed after all runs.
struct Figures {
    double msPerUpdate = 0;
    long long allocations = 0;
    long long updates = 0;
};
std::map<long long, Figures>& Results() {
    static std::map<long long, Figures> results;
    return results;
}

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kReaimFrames = 12;  // every agent is re-aimed each 0.2 s, on its own beat

struct Chase {
    Scene scene;
    NavSystem* system = nullptr;
    std::vector<NavAgent*> crowd;
    float leaderAngle = 0;
    long long frame = 0;

    explicit Chase(int count) {
        scene.MakeCurrent();
        SceneObject* ground = scene.CreateObject("Ground");
        ground->AddComponent<NavSurface>()->size = Vec3(200, 0, 200);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> spread(-20, 20);
        for (int k = 0; k < count; ++k) {
            SceneObject* o = scene.CreateObject("Person");
            o->transform.SetPosition({spread(rng), 0, spread(rng)});
            auto* a = o->AddComponent<NavAgent>();
            a->speed = 6;
            a->radius = 0.4f;
            a->acceleration = 12;
            a->stoppingDistance = 1;
            crowd.push_back(a);
        }
        system = &scene.GetSystem<NavSystem>();
    }

    // The leader runs a circle of radius 30 at 5 units a second.
    Vec3 Leader() const { return Vec3(30 * std::cos(leaderAngle), 0, 30 * std::sin(leaderAngle)); }

    void Update() {
        leaderAngle += 5.0f / 30.0f * kFrame;
        Vec3 leader = Leader();
        for (size_t k = static_cast<size_t>(frame % kReaimFrames); k < crowd.size(); k += kReaimFrames)
            crowd[k]->SetDestination(leader);
        system->Step(kFrame);
        ++frame;
    }
};

void BM_CrowdChase(benchmark::State& state) {
    RegisterNavComponents();
    Chase chase(static_cast<int>(state.range(0)));
    for (int f = 0; f < 600; ++f) chase.Update();  // ten seconds: the crowd has caught up
    long long before = bench::allocations.load();
    long long updates = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        chase.Update();
        ++updates;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long allocated = bench::allocations.load() - before;
    state.counters["allocs_per_update"] = static_cast<double>(allocated) / static_cast<double>(updates);
    Results()[state.range(0)] = Figures{seconds * 1000 / static_cast<double>(updates), allocated, updates};
}

BENCHMARK(BM_CrowdChase)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [agents, f] : Results())
        std::printf("nav: %lld agents chasing one moving leader: %.3f ms per update, %lld heap allocations in %lld steady updates\n",
                    agents, f.msPerUpdate, f.allocations, f.updates);
    return 0;
}
