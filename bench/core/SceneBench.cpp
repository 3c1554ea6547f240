// One frame of a scene with 10,000 objects that each have a frame hook and
// 1,000 routines that wait and resume; and a frame in which characters'
// bones take three components each and older ones lose theirs, as ragdolls
// are made at deaths and taken apart when they come to rest. Prints the time
// per frame and the heap allocations per steady frame; fails when a hook or
// routine stops running, or removed components are not freed.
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

// Stand-ins for a ragdoll's parts on a bone: a body referring to its
// parent's body, a shape, and a joint referring to both bodies.
class Body : public Component {
    THRONG_COMPONENT(Body)
public:
    Ref<Body> parentBody;
    float mass = 1;
};
class Shape : public Component {
    THRONG_COMPONENT(Shape)
public:
    float radius = 0.1f;
};
class Link : public Component {
    THRONG_COMPONENT(Link)
public:
    Ref<Body> own, connected;
    void OnFixedStep() override { mass += own && connected ? 1.0f : 0.0f; }
    float mass = 0;
};

struct Character {
    std::vector<SceneObject*> bones;  // a chain: each bone under the one before
    std::vector<Component*> parts;
};

constexpr int kCharacters = 64, kBones = 15, kDeathsPerFrame = 2, kFramesToRest = 30;

void Die(Character& c) {
    Body* above = nullptr;
    for (SceneObject* bone : c.bones) {
        auto* body = bone->AddComponent<Body>();
        body->parentBody = above;
        c.parts.push_back(body);
        c.parts.push_back(bone->AddComponent<Shape>());
        if (above) {
            auto* link = bone->AddComponent<Link>();
            link->own = body;
            link->connected = above;
            c.parts.push_back(link);
        }
        above = body;
    }
}

void Rest(Character& c) {
    for (Component* part : c.parts) part->Owner().RemoveComponent(*part);
    c.parts.clear();
}

void BM_ComponentChurn(benchmark::State& state) {
    Scene scene;
    scene.MakeCurrent();
    std::vector<Character> characters(kCharacters);
    for (Character& c : characters) {
        SceneObject* at = scene.CreateObject("Person");
        c.parts.reserve(3 * kBones);
        for (int b = 0; b < kBones; ++b) {
            at = scene.CreateObject("Bone", at);
            at->AddComponent<Shape>();  // a bone's own volume, kept
            c.bones.push_back(at);
        }
    }
    // Deaths go round the characters; each ragdoll rests kFramesToRest later.
    long long frame = 0;
    auto step = [&] {
        for (int d = 0; d < kDeathsPerFrame; ++d) {
            const long long death = frame * kDeathsPerFrame + d;
            Die(characters[static_cast<size_t>(death % kCharacters)]);
            const long long rested = death - kFramesToRest * kDeathsPerFrame;
            if (rested >= 0) Rest(characters[static_cast<size_t>(rested % kCharacters)]);
        }
        scene.Step();
        ++frame;
    };
    for (int i = 0; i < 2 * kCharacters; ++i) step();  // warm up: pools reach their size

    long long frames = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            step();
            ++frames;
        }
        made = window.Made();
    }
    state.counters["allocations_per_frame"] = static_cast<double>(made.Total()) / static_cast<double>(frames);
    size_t components = 0, expected = 0;
    for (const Character& c : characters) {
        expected += c.parts.size() + c.bones.size();
        for (SceneObject* bone : c.bones) components += bone->Components().size();
    }
    if (components != expected) {
        bench::Fail(state, std::to_string(components) + " components on the bones, " + std::to_string(expected) +
                               " expected: removed ones were not freed");
        return;
    }
    const int perDeath = 3 * kBones - 1;
    char line[240];
    std::snprintf(line, sizeof line,
                  "%zu objects, %d characters of %d bones; %d components added and as many removed a frame, "
                  "%zu on the bones; %lld frames, %lld allocations",
                  scene.ObjectCount(), kCharacters, kBones, kDeathsPerFrame * perDeath, components, frames,
                  made.Total());
    bench::Census("component churn", line);
}
BENCHMARK(BM_ComponentChurn)->Unit(benchmark::kMicrosecond);

}  // namespace

THRONG_BENCH_MAIN()
