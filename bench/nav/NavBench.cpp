// A crowd chasing one moving leader: the cost of one navigation update and
// the heap allocations it makes once warmed up (expected: none).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavModule.h"
#include "platform/nav/NavSurface.h"
#include "platform/nav/NavSystem.h"

using namespace platform;

namespace {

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
            a->SetSpeed(6);
            a->SetRadius(0.4f);
            a->SetAcceleration(12);
            a->SetStoppingDistance(1);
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
    const int count = static_cast<int>(state.range(0));
    Chase chase(count);
    for (int f = 0; f < 600; ++f) chase.Update();  // ten seconds: the crowd has caught up
    long long updates = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            chase.Update();
            ++updates;
        }
        made = window.Made();
    }
    // One more update, watched: the crowd must still be running after the
    // leader (its centre trails inside the leader's circle).
    std::vector<Vec3> before;
    for (NavAgent* a : chase.crowd) before.push_back(a->Owner().transform.Position());
    chase.Update();
    int moving = 0;
    Vec3 centre(0);
    for (size_t k = 0; k < chase.crowd.size(); ++k) {
        Vec3 now = chase.crowd[k]->Owner().transform.Position();
        if (glm::length(now - before[k]) > 1e-4f) ++moving;
        centre += now;
    }
    centre /= static_cast<float>(count);
    const float behind = glm::length(centre - chase.Leader());
    state.counters["allocs_per_update"] = static_cast<double>(made.Total()) / static_cast<double>(updates);
    if (moving < count / 2) {
        bench::Fail(state, std::to_string(moving) + " of " + std::to_string(count) +
                               " agents moving, their centre " + std::to_string(behind) + " units from the leader");
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%d agents, %d moving in a step, their centre %.1f units from the leader; %lld allocations in %lld updates",
                  count, moving, static_cast<double>(behind), made.Total(), updates);
    bench::Census(std::to_string(count) + " agents", line);
}

BENCHMARK(BM_CrowdChase)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

THRONG_BENCH_MAIN()
