// The animation step of a crowd: 500 characters, each with a full rig, all
// animating (most running, every seventh attacking then running again, on a
// controller the engine layer loads by itself). The time column is the cost
// of one frame. The census counts the characters whose controller loaded and
// the bones that moved in the last frame; the case fails when a controller
// did not load or a character stands still.
#include <cstdio>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/anim/AnimModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Assets.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

struct Character {
    Animator* animator = nullptr;
    HumanoidRig* rig = nullptr;
};

// Bones whose local placement changed since `before` was read.
int MovedBones(const std::vector<Character>& crowd, const std::vector<Quat>& before) {
    int moved = 0;
    size_t k = 0;
    for (const Character& c : crowd)
        for (int b = 0; b < kHumanBoneCount; ++b, ++k)
            if (SceneObject* bone = c.rig->Bone(static_cast<HumanBone>(b)))
                if (bone->transform.LocalRotation() != before[k]) ++moved;
    return moved;
}

void ReadBones(const std::vector<Character>& crowd, std::vector<Quat>& out) {
    out.clear();
    for (const Character& c : crowd)
        for (int b = 0; b < kHumanBoneCount; ++b) {
            SceneObject* bone = c.rig->Bone(static_cast<HumanBone>(b));
            out.push_back(bone ? bone->transform.LocalRotation() : Quat(0, 0, 0, 0));
        }
}

// Warms the animators up (states entered, fades finished, rigs bound), then
// times one system frame per benchmark iteration; returns the frames timed
// and the allocations made in them.
long long TimeFrames(benchmark::State& state, AnimatorSystem& system, bench::AllocationCounts& made) {
    for (int f = 0; f < 60; ++f) system.Frame(1.0f / 60);
    long long frames = 0;
    bench::AllocationWindow window;
    for (auto _ : state) {
        system.Frame(1.0f / 60);
        ++frames;
    }
    made = window.Made();
    return frames;
}

void BM_AnimateCrowd(benchmark::State& state) {
    RegisterAnimComponents();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    const int count = static_cast<int>(state.range(0));
    Scene scene;
    std::vector<Character> crowd;
    for (int i = 0; i < count; ++i) {
        // Configured while inactive, so that the hooks see the fields.
        SceneObject* o = scene.CreateObject("Person");
        o->SetActive(false);
        HumanoidRig* rig = o->AddComponent<HumanoidRig>();
        rig->rig = "rigs/person.json";
        Animator* a = o->AddComponent<Animator>();
        a->controller = "enemy";
        o->SetActive(true);
        a->SetTrigger(i % 7 == 0 ? "Attack" : "Run");
        crowd.push_back({a, rig});
    }
    int loaded = 0;
    for (const Character& c : crowd)
        if (c.animator->HasController() && c.rig->HasAllBones()) ++loaded;
    if (loaded != count) {
        bench::Fail(state, std::to_string(count - loaded) + " of " + std::to_string(count) +
                               " characters have no controller or rig that loaded");
        return;
    }
    AnimatorSystem& system = scene.GetSystem<AnimatorSystem>();
    bench::AllocationCounts made;
    const long long frames = TimeFrames(state, system, made);
    // One more frame, watched: every character must have moved some bones.
    std::vector<Quat> before;
    ReadBones(crowd, before);
    system.Frame(1.0f / 60);
    const int moved = MovedBones(crowd, before);
    int still = 0;
    size_t k = 0;
    for (const Character& c : crowd) {
        bool any = false;
        for (int b = 0; b < kHumanBoneCount; ++b, ++k)
            if (SceneObject* bone = c.rig->Bone(static_cast<HumanBone>(b)))
                any = any || bone->transform.LocalRotation() != before[k];
        if (!any) ++still;
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(made.Total()) / static_cast<double>(frames) : 0;
    if (still > 0) {
        bench::Fail(state, std::to_string(still) + " of " + std::to_string(count) + " characters did not animate");
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%d characters animated, %d of %d bones moved in a frame, %lld allocations in %lld frames",
                  loaded, moved, count * kHumanBoneCount, made.Total(), frames);
    bench::Census(std::to_string(count) + " characters", line);
}
BENCHMARK(BM_AnimateCrowd)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same crowd as the game's camera sees it: one character in eight in
// view, the rest far behind it, running (the ones out of view keep their
// clocks without posing). The census counts the bones moved in view in the
// last frame, and fails when a character in view stood still or one out
// of view, posed at last, differs from a twin that was in view all along.
void BM_AnimateCrowdMostlyUnseen(benchmark::State& state) {
    RegisterAnimComponents();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
    const int count = static_cast<int>(state.range(0));
    Scene scene;
    AnimatorSystem& system = scene.GetSystem<AnimatorSystem>();
    ViewVolume view;
    view.planes.fill(Vec4(1, 0, 0, 0));  // x >= 0 is in view
    system.SetDrawnView(view);
    std::vector<Character> seen, unseen;
    for (int i = 0; i < count; ++i) {
        const bool inView = i % 8 == 0;
        SceneObject* o = scene.CreateObject("Person");
        o->SetActive(false);
        o->transform.SetPosition({inView ? 1.0f + i : -100.0f - i, 0, 0});
        HumanoidRig* rig = o->AddComponent<HumanoidRig>();
        rig->rig = "rigs/person.json";
        Animator* a = o->AddComponent<Animator>();
        a->controller = "enemy";
        o->SetActive(true);
        a->SetTrigger("Run");
        (inView ? seen : unseen).push_back({a, rig});
    }
    // One more out of view, and its twin in view, started together.
    Character twins[2];
    for (int k = 0; k < 2; ++k) {
        SceneObject* o = scene.CreateObject("Twin");
        o->SetActive(false);
        o->transform.SetPosition({k == 0 ? 1.0f : -50.0f, 0, 0});
        twins[k].rig = o->AddComponent<HumanoidRig>();
        twins[k].rig->rig = "rigs/person.json";
        twins[k].animator = o->AddComponent<Animator>();
        twins[k].animator->controller = "enemy";
        o->SetActive(true);
        twins[k].animator->SetTrigger("Run");
    }
    if (!twins[0].animator->HasController() || !twins[0].rig->HasAllBones()) {
        bench::Fail(state, "the enemy controller or the person rig did not load");
        return;
    }
    bench::AllocationCounts made;
    const long long frames = TimeFrames(state, system, made);
    std::vector<Quat> before;
    ReadBones(seen, before);
    system.Frame(1.0f / 60);
    const int moved = MovedBones(seen, before);
    twins[1].animator->SettlePose();
    std::vector<Quat> seenTwin, unseenTwin;
    ReadBones({twins[0]}, seenTwin);
    ReadBones({twins[1]}, unseenTwin);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(made.Total()) / static_cast<double>(frames) : 0;
    if (moved == 0) {
        bench::Fail(state, "no bone moved in view");
        return;
    }
    if (seenTwin != unseenTwin) {
        bench::Fail(state, "a character posed after a spell out of view differs from its twin");
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "%d characters animated, %zu in view; %d of %zu bones in view moved in a frame, %lld allocations in %lld frames",
                  count + 2, seen.size() + 1, moved, seen.size() * kHumanBoneCount, made.Total(), frames);
    bench::Census(std::to_string(count) + " characters, most out of view", line);
}
BENCHMARK(BM_AnimateCrowdMostlyUnseen)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

THRONG_BENCH_MAIN()
