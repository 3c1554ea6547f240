// World placement in deep hierarchies, as characters make them: a level, ten
// groups, 500 persons, each with a rig of 22 bones (hips, a spine chain to
// the head, arms and legs of three bones). A frame poses 7 bones a person
// (3,500 rotations, the animator's share) and moves each person; the read
// case then asks what the game's systems ask: each person's position (crowd
// steering), position, rotation and scale of two bones (colliders), one bone's
// position (particles) and the matrices of the posed bones (ragdoll and draw).
// Prints the time per frame and the heap allocations per steady frame; fails
// when a read gives no finite placement.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

constexpr int kPersons = 500;
constexpr int kGroups = 10;

struct Character {
    SceneObject* person = nullptr;
    std::vector<SceneObject*> posed;     // bones the animation turns each frame
    SceneObject* collidedA = nullptr;    // bones with colliders
    SceneObject* collidedB = nullptr;
    SceneObject* emitter = nullptr;      // a bone that emits particles
};

SceneObject* Bone(Scene& scene, SceneObject* parent, Vec3 offset) {
    SceneObject* bone = scene.CreateObject("bone", parent);
    bone->transform.SetLocalPosition(offset);
    return bone;
}

// A limb of three bones under `from`; returns the last.
SceneObject* Limb(Scene& scene, SceneObject* from, Vec3 step, std::vector<SceneObject*>* posed) {
    SceneObject* at = from;
    for (int i = 0; i < 3; ++i) {
        at = Bone(scene, at, step);
        if (posed && i < 2) posed->push_back(at);
    }
    return at;
}

Character MakeCharacter(Scene& scene, SceneObject* group, int index) {
    Character c;
    c.person = scene.CreateObject("person", group);
    c.person->transform.SetLocalPosition({static_cast<float>(index % 25), 0, static_cast<float>(index / 25)});
    SceneObject* rig = Bone(scene, c.person, {0, 0, 0});
    rig->transform.SetLocalScale({0.9f, 0.9f, 0.9f});
    SceneObject* hips = Bone(scene, rig, {0, 1, 0});
    c.posed.push_back(hips);
    SceneObject* spine = Bone(scene, hips, {0, 0.1f, 0});
    SceneObject* chest = Bone(scene, spine, {0, 0.2f, 0});
    c.posed.push_back(chest);
    SceneObject* neck = Bone(scene, chest, {0, 0.25f, 0});
    c.posed.push_back(neck);
    SceneObject* head = Bone(scene, neck, {0, 0.1f, 0});
    Limb(scene, chest, {0.15f, 0, 0}, &c.posed);
    c.emitter = Limb(scene, chest, {-0.15f, 0, 0}, nullptr);
    c.collidedA = Limb(scene, hips, {0.1f, -0.3f, 0}, &c.posed);
    Limb(scene, hips, {-0.1f, -0.3f, 0}, nullptr);
    c.collidedB = head;
    return c;
}

struct Crowd {
    Scene scene;
    std::vector<Character> characters;
    Crowd() {
        scene.MakeCurrent();
        SceneObject* level = scene.CreateObject("level");
        std::vector<SceneObject*> groups;
        for (int g = 0; g < kGroups; ++g) groups.push_back(scene.CreateObject("group", level));
        for (int i = 0; i < kPersons; ++i) characters.push_back(MakeCharacter(scene, groups[i % kGroups], i));
    }
    size_t PosedBones() const {
        size_t n = 0;
        for (const Character& c : characters) n += c.posed.size();
        return n;
    }
};

void Pose(Crowd& crowd, long long frame) {
    float t = static_cast<float>(frame) * (1.0f / 60.0f);
    for (size_t i = 0; i < crowd.characters.size(); ++i) {
        Character& c = crowd.characters[i];
        float phase = t + 0.01f * static_cast<float>(i);
        c.person->transform.SetLocalPosition({static_cast<float>(i % 25), 0, static_cast<float>(i / 25) + t});
        for (size_t b = 0; b < c.posed.size(); ++b)
            c.posed[b]->transform.SetLocalRotation(glm::angleAxis(std::sin(phase + static_cast<float>(b)), Vec3(1, 0, 0)));
    }
}

// Sums what was read, so no read can be left out.
float Read(const Crowd& crowd) {
    float sum = 0;
    for (const Character& c : crowd.characters) {
        sum += c.person->transform.Position().z;
        for (const SceneObject* bone : {c.collidedA, c.collidedB}) {
            const Transform& t = bone->transform;
            sum += t.Position().y + t.Rotation().w + t.LossyScale().x;
        }
        sum += c.emitter->transform.Position().x;
        for (const SceneObject* bone : c.posed) sum += bone->transform.WorldMatrix()[3][1];
    }
    return sum;
}

void BM_TransformPoseAndRead(benchmark::State& state) {
    const bool reads = state.range(0) != 0;
    Crowd crowd;
    long long frame = 0;
    float sum = 0;
    for (int i = 0; i < 60; ++i) {
        Pose(crowd, frame++);
        if (reads) sum += Read(crowd);
    }
    long long frames = 0;
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            Pose(crowd, frame++);
            if (reads) sum += Read(crowd);
            ++frames;
        }
        made = window.Made();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["allocations_per_frame"] = static_cast<double>(made.Total()) / static_cast<double>(frames);
    if (reads && !std::isfinite(sum)) {
        bench::Fail(state, "a world placement read was not finite");
        return;
    }
    size_t posed = crowd.PosedBones();
    size_t readsPerFrame = reads ? crowd.characters.size() * (1 + 2 * 3 + 1 + crowd.characters[0].posed.size()) : 0;
    char line[240];
    std::snprintf(line, sizeof line,
                  "%zu objects, %zu persons; %zu bone rotations and %zu moves written, %zu placements read a frame; "
                  "%lld frames, %lld allocations",
                  crowd.scene.ObjectCount(), crowd.characters.size(), posed, crowd.characters.size(), readsPerFrame,
                  frames, made.Total());
    bench::Census(reads ? "transforms, pose and read" : "transforms, pose only", line);
}
BENCHMARK(BM_TransformPoseAndRead)->Arg(0)->Arg(1)->ArgName("reads")->Unit(benchmark::kMicrosecond);

}  // namespace
