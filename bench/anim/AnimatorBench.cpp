// The animation step of a crowd: 500 characters, each with a full rig, all
// animating (most running, every seventh attacking then running again, on a
// controller the engine layer loads by itself). The time column is the cost
// of one frame. The census counts the characters whose controller loaded and
// the bones that moved in the last frame; the case fails when a controller
// did not load or a character stands still. A third case leaves the crowd
// between frames as a game frame does (bones read, caches swept), untimed.
#include <cstdio>
#include <optional>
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
// and the allocations made in them. `between` runs after each frame, untimed.
template <class Between>
long long TimeFrames(benchmark::State& state, AnimatorSystem& system, bench::AllocationCounts& made, Between between) {
    for (int f = 0; f < 60; ++f) system.Frame(1.0f / 60);
    long long frames = 0;
    bench::AllocationWindow window;
    for (auto _ : state) {
        system.Frame(1.0f / 60);
        ++frames;
        between();
    }
    made = window.Made();
    return frames;
}
long long TimeFrames(benchmark::State& state, AnimatorSystem& system, bench::AllocationCounts& made) {
    return TimeFrames(state, system, made, [] {});
}

// What a game frame does to the bones between two animation steps: the
// renderer works out every bone's world matrix, as the draw list does (from
// the parent's matrix and the bone's local one, leaving the bones' cached
// world placement as it was), and the rest of the frame (physics,
// navigation, particles, the draw list) runs through far more memory than
// the caches hold, so the next step finds its animators and bones cold.
class GameFrameBetween {
public:
    explicit GameFrameBetween(const std::vector<Character>& crowd) : crowd_(crowd), sweep_(kSweepBytes / sizeof(long), 1) {}
    void operator()() {
        for (const Character& c : crowd_) DrawBones(c);
        for (size_t i = 0; i < sweep_.size(); i += 64 / sizeof(long)) sweep_[i] += 1;
    }
    float Read() const { return read_; }
    static constexpr size_t kSweepBytes = size_t{64} << 20;  // twice the largest cache seen on our machines

private:
    void DrawBones(const Character& c) {
        const SceneObject& root = c.rig->Owner();
        const Mat4 rootWorld = root.transform.LocalMatrix();  // the characters stand at the top
        const SceneObject* placed[kHumanBoneCount] = {};
        Mat4 world[kHumanBoneCount];
        for (int b = 0; b < kHumanBoneCount; ++b) {
            const SceneObject* bone = c.rig->Bone(static_cast<HumanBone>(b));
            if (!bone) continue;
            const Mat4* above = bone->Parent() == &root ? &rootWorld : nullptr;
            for (int a = b - 1; !above && a >= 0; --a)
                if (placed[a] == bone->Parent()) above = &world[a];
            world[b] = above ? *above * bone->transform.LocalMatrix() : bone->transform.WorldMatrix();
            placed[b] = bone;
            read_ += world[b][3][0];
        }
    }

    const std::vector<Character>& crowd_;
    std::vector<long> sweep_;
    float read_ = 0;
};

// A crowd of `count` characters on the enemy controller, every seventh
// attacking, the others running; fails the case when any did not load.
bool MakeCrowd(benchmark::State& state, Scene& scene, int count, std::vector<Character>& crowd) {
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
    if (loaded == count) return true;
    bench::Fail(state, std::to_string(count - loaded) + " of " + std::to_string(count) +
                           " characters have no controller or rig that loaded");
    return false;
}

// One more frame, watched: every character must have moved some bones.
// Returns the bones moved, or -1 after failing the case.
int WatchOneFrame(benchmark::State& state, AnimatorSystem& system, const std::vector<Character>& crowd) {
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
    if (still == 0) return moved;
    bench::Fail(state, std::to_string(still) + " of " + std::to_string(crowd.size()) + " characters did not animate");
    return -1;
}

double PerFrame(long long made, long long frames) {
    return frames ? static_cast<double>(made) / static_cast<double>(frames) : 0;
}

// The components and content every case loads its characters from.
void LoadAnimContent() {
    RegisterAnimComponents();
    Assets::SetRoot(THRONG_SOURCE_DIR "/content");
}

// The crowd stepped frame by frame; `cold` leaves each frame as a game frame
// leaves it (GameFrameBetween), untimed, before the next step.
void AnimateCrowd(benchmark::State& state, bool cold) {
    LoadAnimContent();
    const int count = static_cast<int>(state.range(0));
    Scene scene;
    std::vector<Character> crowd;
    if (!MakeCrowd(state, scene, count, crowd)) return;
    AnimatorSystem& system = scene.GetSystem<AnimatorSystem>();
    std::optional<GameFrameBetween> between;
    if (cold) between.emplace(crowd);
    bench::AllocationCounts made;
    const long long frames = TimeFrames(state, system, made, [&] {
        if (!between) return;
        state.PauseTiming();
        (*between)();
        state.ResumeTiming();
    });
    state.counters["allocs_per_frame"] = PerFrame(made.Total(), frames);
    const int moved = WatchOneFrame(state, system, crowd);
    if (moved < 0) return;
    char line[260];
    if (!cold) {
        std::snprintf(line, sizeof line, "%d characters animated, %d of %d bones moved in a frame, %lld allocations in %lld frames",
                      count, moved, count * kHumanBoneCount, made.Total(), frames);
        bench::Census(std::to_string(count) + " characters", line);
        return;
    }
    std::snprintf(line, sizeof line,
                  "%d characters animated, %d of %d bones moved in a frame; after each frame, untimed, every bone's world "
                  "matrix worked out as the renderer does and %zu MiB swept; %lld allocations in %lld frames",
                  count, moved, count * kHumanBoneCount, GameFrameBetween::kSweepBytes >> 20, made.Total(), frames);
    bench::Census(std::to_string(count) + " characters, cold between frames", line);
    benchmark::DoNotOptimize(between->Read());
}

void BM_AnimateCrowd(benchmark::State& state) { AnimateCrowd(state, false); }
BENCHMARK(BM_AnimateCrowd)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same crowd as a game frame leaves it: after each step, untimed, every
// bone's world matrix is worked out as the renderer does, and the caches are
// swept, as the rest of the frame sweeps them. The step then pays for cold
// bones and animators, which the case above, all in cache, never does.
void BM_AnimateCrowdColdBones(benchmark::State& state) { AnimateCrowd(state, true); }
BENCHMARK(BM_AnimateCrowdColdBones)->Arg(500)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The same crowd as the game's camera sees it: one character in eight in
// view, the rest far behind it, running (the ones out of view keep their
// clocks without posing). The census counts the bones moved in view in the
// last frame, and fails when a character in view stood still or one out
// of view, posed at last, differs from a twin that was in view all along.
void BM_AnimateCrowdMostlyUnseen(benchmark::State& state) {
    LoadAnimContent();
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
    state.counters["allocs_per_frame"] = PerFrame(made.Total(), frames);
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
