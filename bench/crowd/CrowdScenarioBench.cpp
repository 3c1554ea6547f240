// A crowd scenario on the engine layer alone (navigation agents, trigger
// contacts, pooled objects; no game code), laid down precisely enough to be
// built the same way in another engine and measured beside it.
//
// A leader runs along +z at 6 units/s down a track 12 units wide. N followers
// (trigger spheres of radius 0.175) run after it at 5.5 units/s, each re-aimed
// at the leader every 0.2 s (one tenth of them each physics frame), pushed
// apart where they overlap (the navigation agents' separation, radius 0.175).
// M enemies (trigger spheres of radius 0.225, no avoidance) start 30 to 40 units
// behind the leader and run at 5 units/s; every 0.2 s (staggered the same way)
// each picks the nearest follower within 2 units or else heads for the
// leader. A follower an enemy touches is moved back beside the leader, so the
// load stays the same. B bullets (radius 0.1) fly +z at 20 units/s from the
// leader over a 40-unit range; one that hits an enemy sends it back 30 to 40
// behind the leader, and starts again from the leader itself.
// The contact variant: enemies run at 7 units/s and start 12 behind, and the
// bullets are fired backwards over 10 units, so that there are contacts.
//
// Physics runs at 50 Hz, one physics frame per scene step; 50 frames warm up,
// 500 are measured, each timed on its own (the scenario's own logic, the
// navigation step, the physics step and the contacts). Prints milliseconds
// per physics frame (min and median), the heap allocations per frame, the
// contacts per frame, the followers' mean neighbour counts within 0.35
// and 0.64 units, so that the density of two crowds can be compared too, and
// the broad phase's work: bounds updates, leaf moves and candidate pairs.
//
//   crowd_scenario_bench                                  500/300/400, both variants, and 1000/300/400
//   crowd_scenario_bench --followers=N --enemies=M --bullets=B [--contact]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavModule.h"
#include "platform/nav/NavSurface.h"
#include "platform/nav/NeighbourGrid.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

constexpr float kStep = 0.02f;  // 50 Hz
constexpr int kWarmUpFrames = 50;
constexpr int kMeasuredFrames = 500;
constexpr int kDecisionFrames = 10;  // 0.2 s

constexpr float kTrackWidth = 12;
constexpr float kTrackLength = 400;
constexpr float kLeaderSpeed = 6;
constexpr float kFollowerSpeed = 5.5f;
constexpr float kFollowerRadius = 0.175f;
constexpr float kEnemyRadius = 0.225f;
constexpr float kEnemyReach = 2;
constexpr float kBulletRadius = 0.1f;
constexpr float kBulletSpeed = 20;

constexpr int kFollowerLayer = 1;
constexpr int kEnemyLayer = 2;
constexpr int kBulletLayer = 3;

struct Setup {
    int followers = 500;
    int enemies = 300;
    int bullets = 400;
    bool contact = false;

    float EnemySpeed() const { return contact ? 7.0f : 5.0f; }
    float EnemyBehindMin() const { return contact ? 12.0f : 30.0f; }
    float EnemyBehindMax() const { return contact ? 12.0f : 40.0f; }
    float BulletRange() const { return contact ? 10.0f : 40.0f; }
    float BulletDirection() const { return contact ? -1.0f : 1.0f; }
};

class Scenario;

// On an enemy: a follower it touches goes back beside the leader.
class EnemyTouch : public Component {
    THRONG_COMPONENT(EnemyTouch)
public:
    Scenario* scenario = nullptr;
    void OnTriggerEnter(Collider& other) override;
};

// On a bullet: an enemy it hits goes back behind the leader, and the bullet
// starts again from the leader.
class BulletHit : public Component {
    THRONG_COMPONENT(BulletHit)
public:
    Scenario* scenario = nullptr;
    size_t index = 0;
    void OnTriggerEnter(Collider& other) override;
};

class Scenario {
public:
    explicit Scenario(const Setup& setup) : setup_(setup), scene_(Scene::Kind::Live, Settings()), random_(7) {
        scene_.MakeCurrent();
        SceneObject* ground = scene_.CreateObject("Track");
        ground->transform.SetPosition(Vec3(0, 0, kTrackLength / 2 - 50));
        ground->AddComponent<NavSurface>()->size = Vec3(kTrackWidth, 0, kTrackLength);
        PhysicsSystem& physics = PhysicsSystem::Of(scene_);
        for (int layer : {kFollowerLayer, kEnemyLayer, kBulletLayer}) physics.SetLayersIgnore(layer, layer, true);
        physics.SetLayersIgnore(kFollowerLayer, kBulletLayer, true);

        for (int i = 0; i < setup.followers; ++i) {
            SceneObject* o = MakeBody("Follower", kFollowerRadius, kFollowerLayer);
            o->transform.SetPosition(BesideLeader());
            followers_.push_back(AddAgent(*o, kFollowerSpeed, kFollowerRadius));
        }
        for (int i = 0; i < setup.enemies; ++i) {
            SceneObject* o = MakeBody("Enemy", kEnemyRadius, kEnemyLayer);
            o->AddComponent<EnemyTouch>()->scenario = this;
            o->transform.SetPosition(BehindLeader());
            // No avoidance radius: enemies run into the crowd rather than
            // being held off at exactly the distance their triggers touch.
            enemies_.push_back(AddAgent(*o, setup.EnemySpeed(), 0));
        }
        for (int i = 0; i < setup.bullets; ++i) {
            SceneObject* o = MakeBody("Bullet", kBulletRadius, kBulletLayer);
            auto* hit = o->AddComponent<BulletHit>();
            hit->scenario = this;
            hit->index = bullets_.size();
            bullets_.push_back(o);
            // Spread along the range, so that the bullets in flight stay even.
            bulletTravel_.push_back(setup.BulletRange() * static_cast<float>(i) / static_cast<float>(setup.bullets));
        }
        followerPoints_.reserve(followers_.size());
    }

    // One physics frame: the scenario's logic, then the scene's step.
    void Frame() {
        leader_.z += kLeaderSpeed * kStep;
        const size_t beat = static_cast<size_t>(frame_ % kDecisionFrames);
        for (size_t k = beat; k < followers_.size(); k += kDecisionFrames) followers_[k]->SetDestination(leader_);
        BuildFollowerGrid();
        for (size_t k = beat; k < enemies_.size(); k += kDecisionFrames) AimEnemy(*enemies_[k]);
        MoveBullets();
        scene_.Step();
        ++frame_;
    }

    void SendBack(SceneObject& follower) {
        if (NavAgent* a = follower.GetComponent<NavAgent>()) a->Warp(BesideLeader());
        ++touches_;
    }
    void Hit(size_t bullet, SceneObject& enemy) {
        if (NavAgent* a = enemy.GetComponent<NavAgent>()) a->Warp(BehindLeader());
        bulletTravel_[bullet] = 0;
        PlaceBullet(bullet);
        ++hits_;
    }

    // Mean count of other followers within `radius` of a follower.
    double MeanNeighbours(float radius) const {
        double total = 0;
        for (size_t i = 0; i < followers_.size(); ++i) {
            Vec3 a = followers_[i]->Owner().transform.Position();
            for (size_t j = 0; j < followers_.size(); ++j) {
                if (i == j) continue;
                Vec3 b = followers_[j]->Owner().transform.Position();
                float dx = a.x - b.x, dz = a.z - b.z;
                if (dx * dx + dz * dz <= radius * radius) ++total;
            }
        }
        return followers_.empty() ? 0 : total / static_cast<double>(followers_.size());
    }

    // Where the followers' centre is along the track.
    float FollowersCentre() const {
        double z = 0;
        for (NavAgent* f : followers_) z += f->Owner().transform.Position().z;
        return followers_.empty() ? 0 : static_cast<float>(z / static_cast<double>(followers_.size()));
    }
    float LeaderZ() const { return leader_.z; }

    size_t BulletsInFlight() const { return bullets_.size(); }
    long long touches_ = 0;
    long long hits_ = 0;
    Scene& GetScene() { return scene_; }

private:
    static SceneSettings Settings() {
        SceneSettings s;
        s.frameTime = kStep;
        s.fixedStep = kStep;
        return s;
    }

    SceneObject* MakeBody(const char* name, float radius, int layer) {
        SceneObject* o = scene_.CreateObject(name);
        o->SetActive(false);
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = radius;
        sphere->layer = layer;
        sphere->center = Vec3(0, radius, 0);
        o->SetActive(true);
        return o;
    }

    NavAgent* AddAgent(SceneObject& o, float speed, float radius) {
        auto* a = o.AddComponent<NavAgent>();
        a->SetSpeed(speed);
        a->SetRadius(radius);
        a->SetAcceleration(20);
        a->SetStoppingDistance(0.5f);
        return a;
    }

    Vec3 BesideLeader() {
        std::uniform_real_distribution<float> side(-1.5f, 1.5f), back(0.5f, 2.0f);
        return Vec3(std::clamp(leader_.x + side(random_), -5.5f, 5.5f), 0, leader_.z - back(random_));
    }
    Vec3 BehindLeader() {
        std::uniform_real_distribution<float> across(-5.5f, 5.5f), back(setup_.EnemyBehindMin(), setup_.EnemyBehindMax());
        return Vec3(across(random_), 0, leader_.z - back(random_));
    }

    void BuildFollowerGrid() {
        followerPoints_.clear();
        for (NavAgent* f : followers_) {
            Vec3 p = f->Owner().transform.Position();
            followerPoints_.push_back(Vec2(p.x, p.z));
        }
        followerGrid_.Build(followerPoints_, kEnemyReach);
    }

    void AimEnemy(NavAgent& enemy) {
        Vec3 at = enemy.Owner().transform.Position();
        Vec2 here(at.x, at.z);
        float best = kEnemyReach * kEnemyReach;
        int nearest = -1;
        followerGrid_.ForEachNear(here, [&](uint32_t k) {
            Vec2 gap = followerPoints_[k] - here;
            float d2 = glm::dot(gap, gap);
            if (d2 <= best) {
                best = d2;
                nearest = static_cast<int>(k);
            }
        });
        enemy.SetDestination(nearest >= 0 ? followers_[static_cast<size_t>(nearest)]->Owner().transform.Position()
                                          : leader_);
    }

    void PlaceBullet(size_t k) {
        const Vec3& from = leader_;
        bullets_[k]->transform.SetPosition(from + Vec3(0, 0, setup_.BulletDirection() * bulletTravel_[k]));
    }

    void MoveBullets() {
        for (size_t k = 0; k < bullets_.size(); ++k) {
            bulletTravel_[k] += kBulletSpeed * kStep;
            if (bulletTravel_[k] > setup_.BulletRange()) bulletTravel_[k] -= setup_.BulletRange();
            PlaceBullet(k);
        }
    }

    Setup setup_;
    Scene scene_;
    std::mt19937 random_;
    Vec3 leader_{0, 0, 0};
    long long frame_ = 0;
    std::vector<NavAgent*> followers_;
    std::vector<NavAgent*> enemies_;
    std::vector<SceneObject*> bullets_;
    std::vector<float> bulletTravel_;
    std::vector<Vec2> followerPoints_;
    NeighbourGrid followerGrid_;
};

void EnemyTouch::OnTriggerEnter(Collider& other) {
    if (other.layer == kFollowerLayer) scenario->SendBack(other.Owner());
}

void BulletHit::OnTriggerEnter(Collider& other) {
    if (other.layer == kEnemyLayer) scenario->Hit(index, other.Owner());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_CrowdScenario(benchmark::State& state) {
    RegisterNavComponents();
    RegisterPhysicsComponents();
    Setup setup{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                state.range(3) != 0};
    Scenario scenario(setup);
    for (int f = 0; f < kWarmUpFrames; ++f) scenario.Frame();
    const long long touchesBefore = scenario.touches_, hitsBefore = scenario.hits_;
    PhysicsSystem& physics = PhysicsSystem::Of(scenario.GetScene());
    const long updatesBefore = physics.BoundsUpdateCount(), movesBefore = physics.LeafMoveCount();
    const float centreBefore = scenario.FollowersCentre();
    std::vector<double> frameMs;
    frameMs.reserve(kMeasuredFrames);
    bench::AllocationCounts made;
    {
        bench::AllocationWindow window;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            scenario.Frame();
            auto end = std::chrono::steady_clock::now();
            double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            frameMs.push_back(seconds * 1000);
        }
        made = window.Made();
    }
    const double frames = static_cast<double>(state.iterations());
    const double touches = static_cast<double>(scenario.touches_ - touchesBefore) / frames;
    const double hits = static_cast<double>(scenario.hits_ - hitsBefore) / frames;
    const double updates = static_cast<double>(physics.BoundsUpdateCount() - updatesBefore) / frames;
    const double moves = static_cast<double>(physics.LeafMoveCount() - movesBefore) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(made.Total()) / frames;
    state.counters["min_ms"] = *std::min_element(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = Median(frameMs);
    const float behind = scenario.LeaderZ() - scenario.FollowersCentre();
    const double speed = (scenario.FollowersCentre() - centreBefore) / (frames * kStep);
    if (setup.followers > 0 && speed < 1) {
        bench::Fail(state, "the followers' centre moved at " + std::to_string(speed) + " units/s: they are not running");
        return;
    }
    if (setup.contact && setup.enemies > 0 && touches + hits <= 0) {
        bench::Fail(state, "the contact variant made no contacts");
        return;
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "%d followers, %d enemies, %zu bullets in flight; %.2f touches and %.2f hits per frame; followers "
                  "running at %.1f units/s, %.1f units behind the leader, %.2f neighbours within 0.35 and %.2f within 0.64; %.0f bounds updates per frame, %.0f of them moving a leaf; "
                  "%zu candidate pairs at the end; %.3f ms per physics frame median, %.3f min; %lld allocations in %.0f frames",
                  setup.followers, setup.enemies, scenario.BulletsInFlight(), touches, hits, speed, static_cast<double>(behind),
                  scenario.MeanNeighbours(0.35f), scenario.MeanNeighbours(0.64f), updates, moves,
                  physics.CandidatePairCount(), Median(frameMs),
                  *std::min_element(frameMs.begin(), frameMs.end()), made.Total(), frames);
    bench::Census(std::to_string(setup.followers) + "/" + std::to_string(setup.enemies) + "/" +
                      std::to_string(setup.bullets) + (setup.contact ? " contact" : ""),
                  line);
}

bool TakeOption(int& argc, char** argv, const char* name, int& value, bool flag = false) {
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0) continue;
        if (flag ? argv[i][length] != '\0' : argv[i][length] != '=') continue;
        value = flag ? 1 : std::atoi(argv[i] + length + 1);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Setup s;
    int contact = 0;
    bool one = TakeOption(argc, argv, "--followers", s.followers);
    one = TakeOption(argc, argv, "--enemies", s.enemies) || one;
    one = TakeOption(argc, argv, "--bullets", s.bullets) || one;
    one = TakeOption(argc, argv, "--contact", contact, true) || one;
    auto* cases = benchmark::RegisterBenchmark("BM_CrowdScenario", BM_CrowdScenario);
    cases->ArgNames({"followers", "enemies", "bullets", "contact"})
        ->Iterations(kMeasuredFrames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (one) {
        cases->Args({s.followers, s.enemies, s.bullets, contact});
    } else {
        cases->Args({500, 300, 400, 0});
        cases->Args({500, 300, 400, 1});
        cases->Args({1000, 300, 400, 1});
    }
    return bench::Main(argc, argv);
}
