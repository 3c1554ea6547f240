// A whole game step (fixed steps, frame hooks, routines, tweens, navigation,
// physics, animation; no rendering) on the last level, with a crowd of N
// following the leader, M enemies chasing it and B bullets in flight.
//
//   game_bench                                           the curve: crowds of 100, 250, 500 and 1,000,
//                                                        then 500 with 300 enemies and no bullets, then
//                                                        100, 250, 500 and 1,000 with 300 enemies and 400 bullets
//   game_bench --crowd=500 --enemies=300 --bullets=400   one load
//
// The level waits on its start screen until its enemy and bullet pools are
// full and the run starts. Without combat the leader runs alone for 7 s and
// the crowd is placed packed on the road behind it; with combat the crowd
// is placed in rows behind the leader at the road's start, as it always
// was, so that combat figures compare across builds. The crowd is given 4 s
// to fall in, the enemies are let loose behind it, the load plays for 300
// untimed frames (480 without combat) until it goes on at its steady rate,
// and then 600 frames of 1/60 s are timed one by one while the leader runs
// on down the track.
// The game plays on as it would: idle groups join, gates are punched down,
// and with combat the level's own enemy waves come, enemies kill crowd
// members and the dead fall as ragdolls (built at the moment of death, by
// design). Without combat the level sends no waves.
//
// Prints the cost per frame and the heap allocations per frame, and a census:
// the crowd, the enemies and bullets really there, the deaths, and the
// allocations in frames where nobody died and nothing was made (quiet frames)
// apart from the rest.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Session.h"
#include "bench/common/AllocationCounter.h"
#include "bench/common/BenchMain.h"
#include "game/enemies/EnemyDisplay.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RunStats.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/weapons/FireSpeed.h"
#include "platform/content/ContentLibrary.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderList.h"

namespace {

// With allocation traces on, marks where each timed step begins and ends (and
// whether it was quiet) among the traces on stderr; write() never allocates.
void MarkTracedStep(const char* mark) { (void)!write(2, mark, std::strlen(mark)); }

using platform::SceneObject;
using platform::Vec3;

constexpr int kLastLevel = 4;             // the longest track
constexpr double kPoolWaitLimit = 40;     // seconds on the start screen at most
// The leader runs alone first, so that the road behind it holds the crowd
// packed (a crowd of 1,000 fills 55 units of it), past the first two idle
// groups and before the level's first enemy wave comes.
constexpr double kLeadSeconds = 7;
constexpr double kFallInSeconds = 4;
constexpr int kMeasuredFrames = 600;
constexpr size_t kRefillRoom = 4096;        // persons the bench may copy into the level while it runs
// Frames played under the load before timing (5 s): enemies killed are
// removed 2 s later, and by then deaths, ragdolls coming to rest and
// removals go on at their steady rate; the pools of the engine and of the
// physics library have reached their most in use by the end of it. Without
// combat the crowd plays longer (8 s), until the crush at the first gate,
// where the leader stops while it punches, has come apart.
constexpr int kSteadyFrames = 300;
constexpr int kSteadyFramesWithoutCombat = 480;
constexpr float kEnemiesBehindCrowd = 6;  // units behind the crowd's last row
const platform::Vec2 kScreen{540, 960};   // the draw list's screen, the sim's default size

struct Load {
    int crowd = 0;
    int enemies = 0;
    int bullets = 0;
};

// A save file of this process's own, starting the player on the last level,
// removed at the end.
class TempPrefs {
public:
    TempPrefs() {
        std::string pattern = (std::filesystem::temp_directory_path() / "throng-game-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return;
        dir_ = name.data();
        std::ofstream(File()) << "{\"Level\": " << kLastLevel << "}\n";
    }
    ~TempPrefs() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool Ok() const { return !dir_.empty(); }
    std::string File() const { return dir_ + "/prefs.json"; }

private:
    std::string dir_;
};

// The crowd members the leader has, where they stand on average, and the
// last row (the smallest z).
struct CrowdState {
    size_t size = 0;
    Vec3 centre{0, 0, 0};
    float tail = 0;
};

CrowdState ReadCrowd(const game::PlayerDisplay& player) {
    CrowdState s;
    s.tail = player.Owner().transform.Position().z;
    for (const auto& ref : player.myPersonList)
        if (const SceneObject* p = ref.Get()) {
            Vec3 at = p->transform.Position();
            s.centre += at;
            s.tail = std::min(s.tail, at.z);
            ++s.size;
        }
    if (s.size) s.centre /= static_cast<float>(s.size);
    return s;
}

// How tightly the crowd is packed: the crowd members each member overlaps
// (closer than their two agents' radii), on average. Separation pushes every
// overlapping pair apart each frame, so a crowd packed tighter costs more
// per member. Counted by a sweep along the track, outside the timing.
class CrowdPacking {
public:
    double OverlapsPerMember(const game::PlayerDisplay& player) {
        bodies_.clear();
        float widest = 0;
        for (const auto& ref : player.myPersonList) {
            const SceneObject* p = ref.Get();
            const platform::NavAgent* agent = p ? p->GetComponent<platform::NavAgent>() : nullptr;
            if (!agent || !agent->IsEnabled() || !p->ActiveInHierarchy()) continue;
            const Vec3 at = p->transform.Position();
            bodies_.push_back({at.z, at.x, agent->Radius()});
            widest = std::max(widest, agent->Radius());
        }
        if (bodies_.empty()) return 0;
        std::sort(bodies_.begin(), bodies_.end(), [](const Body& a, const Body& b) { return a.z < b.z; });
        size_t pairs = 0;
        for (size_t i = 0; i < bodies_.size(); ++i)
            for (size_t j = i + 1; j < bodies_.size() && bodies_[j].z - bodies_[i].z < bodies_[i].radius + widest; ++j) {
                const float reach = bodies_[i].radius + bodies_[j].radius;
                const float dx = bodies_[j].x - bodies_[i].x, dz = bodies_[j].z - bodies_[i].z;
                if (dx * dx + dz * dz < reach * reach) ++pairs;
            }
        return 2.0 * static_cast<double>(pairs) / static_cast<double>(bodies_.size());
    }

private:
    struct Body {
        float z, x, radius;
    };
    std::vector<Body> bodies_;
};

size_t PoolSize() {
    const game::LevelManager& levels = *game::LevelManager::instance;
    return levels.enemyList.size() + levels.bulletList.size() + levels.ballBulletList.size();
}

// Enemies on the field still chasing.
size_t ChasingEnemies() {
    size_t n = 0;
    for (const auto& ref : game::LevelManager::instance->enemyList)
        if (const SceneObject* e = ref.Get())
            if (e->ActiveInHierarchy() && !e->GetComponent<game::EnemyDisplay>()->isDead) ++n;
    return n;
}

// The pools fill one copy per fixed step from the level's start; the start
// screen waits until they stop growing.
bool WaitForPools(app::Session& session) {
    size_t last = 0;
    for (double waited = 0; waited < kPoolWaitLimit; waited += 1) {
        session.RunFor(1);
        size_t now = PoolSize();
        if (now > 0 && now == last) return true;
        last = now;
    }
    return false;
}

// The level's first idle person, copied while it still stands idle and kept
// inactive, to make crowd members from.
SceneObject* PersonSource(std::string& why) {
    const SceneObject* person = game::LevelManager::instance->currentLevel->Find("Group0/Person0");
    if (!person) {
        why = "the level has no idle person to copy (Group0/Person0)";
        return nullptr;
    }
    SceneObject* source = platform::Copy(*person);
    source->SetParent(nullptr, true);
    source->SetActive(false);
    return source;
}

// Places on the road behind the leader, packed as a crowd that has caught
// up: rows across the walkable road, each as wide as the road is there (a
// body's radius kept from its edges), the bodies of a row `spacing` apart
// and each row set off by half a gap from the last. A row is filled from the
// leader's line outwards, so the last row is centred behind the leader.
class RoadBlock {
public:
    RoadBlock(platform::NavSystem& nav, float radius) : nav_(nav), radius_(radius), spacing_(radius * kSpacingPerRadius) {}

    // `count` places, nearest the leader first.
    const std::vector<Vec3>& Behind(Vec3 leader, size_t count) {
        nav_.RefreshRegion();
        places_.clear();
        const float rowGap = spacing_ * 0.8660254f;  // rows of a triangular packing
        for (int row = 0; places_.size() < count && row < kMostRows; ++row) {
            const float z = leader.z - kGapToLeader - static_cast<float>(row) * rowGap;
            const float offset = (row % 2) ? spacing_ * 0.5f : 0;
            row_.clear();
            for (int k = -kMostPerSide; k <= kMostPerSide; ++k) {
                const float x = leader.x + offset + static_cast<float>(k) * spacing_;
                if (Fits(x, z, leader.y)) row_.push_back(Vec3(x, leader.y, z));
            }
            std::sort(row_.begin(), row_.end(),
                      [&](const Vec3& a, const Vec3& b) { return std::abs(a.x - leader.x) < std::abs(b.x - leader.x); });
            for (size_t k = 0; k < row_.size() && places_.size() < count; ++k) places_.push_back(nav_.NearestWalkable(row_[k]));
        }
        return places_;
    }

private:
    static constexpr float kSpacingPerRadius = 2.2f;  // a tenth of a body between neighbours
    static constexpr float kGapToLeader = 1.2f;       // the persons' stopping distance
    static constexpr int kMostRows = 1000;
    static constexpr int kMostPerSide = 40;

    bool Fits(float x, float z, float height) const {
        const platform::WalkableRegion& region = nav_.Region();
        return region.Nearest({x, z}, height).inside && region.Nearest({x - radius_, z}, height).inside &&
               region.Nearest({x + radius_, z}, height).inside;
    }

    platform::NavSystem& nav_;
    float radius_;
    float spacing_;
    std::vector<Vec3> row_;
    std::vector<Vec3> places_;
};

// Copies of `source` at `places`; they start idle and are released into the
// crowd a frame later.
void CopyPersons(const SceneObject& source, const std::vector<Vec3>& places, size_t from,
                 std::vector<game::PersonDisplay*>& out) {
    for (size_t i = from; i < places.size(); ++i) {
        SceneObject* copy = platform::Copy(source);
        copy->transform.SetPosition(places[i]);
        copy->SetActive(true);
        out.push_back(copy->GetComponent<game::PersonDisplay>());
    }
}

// Places in rows of ten 0.8 apart behind the leader, from 2 units back: where
// the bench has always put the copies that make a combat load's crowd and
// refill it.
void RowsBehind(Vec3 leader, size_t count, std::vector<Vec3>& out) {
    out.clear();
    for (size_t i = 0; i < count; ++i)
        out.push_back(leader + Vec3(static_cast<float>(i % 10) * 0.8f - 4, 0, -2.0f - static_cast<float>(i / 10) * 0.8f));
}

// A combat load's crowd: `count` copies of `source` in rows behind the
// leader, who stands at the road's start; the untimed frames under the load
// give them time to come apart.
void GatherCrowdInRows(app::Session& session, const SceneObject& source, int count) {
    std::vector<Vec3> places;
    RowsBehind(game::LevelManager::instance->player->transform.Position(), static_cast<size_t>(count), places);
    std::vector<game::PersonDisplay*> crowd;
    CopyPersons(source, places, 0, crowd);
    session.RunFor(1.0 / 60);  // they start idle, then join
    for (game::PersonDisplay* p : crowd) p->Open();
}

// The crowd packed on the road behind the leader: the members who joined on
// the way are moved to the places nearest it and `count` copies of `source`
// take the places behind them (fewer if the road behind runs out, which the
// bench's check of the crowd's size then reports).
bool GatherCrowd(app::Session& session, const SceneObject& source, int count, std::string& why) {
    const auto* agent = source.GetComponent<platform::NavAgent>();
    if (!agent || !(agent->Radius() > 0)) {
        why = "the level's idle person has no navigation agent with a radius";
        return false;
    }
    game::PlayerDisplay& player = *game::LevelManager::instance->player->GetComponent<game::PlayerDisplay>();
    RoadBlock block(session.GetScene().GetSystem<platform::NavSystem>(), agent->Radius());
    std::vector<SceneObject*> joined;
    for (const auto& ref : player.myPersonList)
        if (SceneObject* p = ref.Get()) joined.push_back(p);
    const size_t total = joined.size() + static_cast<size_t>(count);
    const std::vector<Vec3>& places = block.Behind(game::LevelManager::instance->player->transform.Position(), total);
    for (size_t i = 0; i < joined.size() && i < places.size(); ++i)
        if (auto* member = joined[i]->GetComponent<platform::NavAgent>()) member->Warp(places[i]);
    std::vector<game::PersonDisplay*> crowd;
    CopyPersons(source, places, std::min(joined.size(), places.size()), crowd);
    session.RunFor(1.0 / 60);  // they start idle, then join
    for (game::PersonDisplay* p : crowd) p->Open();
    return true;
}

// Enemies from the level's pool (more copies when it holds too few), let
// loose in a band behind the crowd as a wave would be.
bool ReleaseEnemies(int count, float behind, std::string& why, bool mayCopy = true) {
    game::LevelManager& levels = *game::LevelManager::instance;
    if (count == 0) return true;
    if (levels.enemyTemplateList.empty()) {
        why = "the level has no enemy templates";
        return false;
    }
    Vec3 leader = levels.player->transform.Position();
    int released = 0;
    for (size_t k = 0; released < count; ++k) {
        if (k >= levels.enemyList.size()) {
            if (!mayCopy) return false;
            const auto& source = levels.enemyTemplateList[k % levels.enemyTemplateList.size()];
            SceneObject* copy = platform::Copy(*source);
            copy->SetActive(false);
            levels.enemyList.push_back(copy);
        }
        SceneObject* enemy = levels.enemyList[k].Get();
        if (!enemy || enemy->ActiveSelf() || enemy->GetComponent<game::EnemyDisplay>()->dead) continue;
        enemy->transform.SetPosition(Vec3(leader.x + static_cast<float>(released % 12) * 0.7f - 3.85f, leader.y,
                                          behind - static_cast<float>(released / 12) * 0.7f));
        enemy->GetComponent<game::EnemyDisplay>()->distanceAttack = false;
        enemy->SetActive(true);
        ++released;
    }
    return true;
}

// Enough pooled enemies and bullets that the bench can keep the load up
// while it measures without making any then: the copies are made now.
void FillPools(const Load& load) {
    game::LevelManager& levels = *game::LevelManager::instance;
    const size_t enemies = static_cast<size_t>(load.enemies) * 4;
    for (size_t k = levels.enemyList.size(); k < enemies && !levels.enemyTemplateList.empty(); ++k) {
        SceneObject* copy = platform::Copy(*levels.enemyTemplateList[k % levels.enemyTemplateList.size()]);
        copy->SetActive(false);
        levels.enemyList.push_back(copy);
    }
    for (size_t k = levels.bulletList.size(); k < static_cast<size_t>(load.bullets) && levels.bulletTemplate; ++k) {
        SceneObject* copy = platform::Copy(*levels.bulletTemplate);
        copy->SetActive(false);
        levels.bulletList.push_back(copy);
    }
}

size_t BulletsInFlight() {
    size_t n = 0;
    for (const auto& ref : game::LevelManager::instance->bulletList)
        if (const SceneObject* b = ref.Get())
            if (b->ActiveSelf()) ++n;
    return n;
}

// What the soldiers do, kept up by the bench between frames: bullets from
// the pool fired from beside the leader at enemies that still chase, until
// `bullets` are in flight; enemies from the pool let loose behind the crowd
// until `enemies` chase; and, for each crowd member killed, a new one beside
// the leader, so that the crowd stays at its size.
class LoadKeeper {
public:
    LoadKeeper(const Load& load, const game::PlayerDisplay& player, const SceneObject& person)
        : load_(load), player_(player), person_(person) {}

    void TopUp(float behind) {
        game::LevelManager& levels = *game::LevelManager::instance;
        KeepCrowd();
        size_t chasing = ChasingEnemies();
        if (chasing < static_cast<size_t>(load_.enemies)) {
            std::string ignored;
            ReleaseEnemies(load_.enemies - static_cast<int>(chasing), behind, ignored);
        }
        targets_.clear();
        for (const auto& ref : levels.enemyList)
            if (SceneObject* e = ref.Get())
                if (e->ActiveInHierarchy() && !e->GetComponent<game::EnemyDisplay>()->isDead) targets_.push_back(e);
        if (targets_.empty()) return;
        Vec3 from = levels.player->transform.Position() + Vec3(0, 1, 0);
        size_t inFlight = BulletsInFlight();
        for (const auto& ref : levels.bulletList) {
            if (inFlight >= static_cast<size_t>(load_.bullets)) break;
            SceneObject* bullet = ref.Get();
            if (!bullet || bullet->ActiveSelf()) continue;
            bullet->transform.SetPosition(from + Vec3(static_cast<float>(next_ % 7) * 0.3f - 0.9f, 0, 0));
            bullet->GetComponent<game::FireSpeed>()->target = targets_[next_++ % targets_.size()];
            bullet->SetActive(true);
            ++inFlight;
        }
    }

private:
    // Persons copied at the last top-up have started idle: they join now.
    void KeepCrowd() {
        for (const auto& p : joining_)
            if (p) p->Open();
        joining_.clear();
        const int missing = load_.crowd - static_cast<int>(ReadCrowd(player_).size);
        copies_.clear();
        RowsBehind(game::LevelManager::instance->player->transform.Position(),
                   static_cast<size_t>(std::max(missing, 0)), places_);
        CopyPersons(person_, places_, 0, copies_);
        for (game::PersonDisplay* p : copies_) joining_.push_back(p);
    }

    Load load_;
    const game::PlayerDisplay& player_;
    const SceneObject& person_;
    std::vector<SceneObject*> targets_;
    std::vector<game::PersonDisplay*> copies_;
    std::vector<Vec3> places_;  // where the copies stand: rows of ten behind the leader
    std::vector<platform::Ref<game::PersonDisplay>> joining_;
    size_t next_ = 0;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_GameStep(benchmark::State& state) {
    const Load load{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    const std::string label = "crowd " + std::to_string(load.crowd) + ", enemies " + std::to_string(load.enemies) +
                              ", bullets " + std::to_string(load.bullets);
    TempPrefs prefs;
    if (!prefs.Ok()) {
        bench::Fail(state, "could not make a temporary folder for the save file");
        return;
    }
    app::Options o;
    o.command = app::Options::Command::Sim;
    o.content = THRONG_SOURCE_DIR "/content";
    o.prefs = prefs.File();
    o.logToTerminal = false;
    app::Session session(o);
    std::vector<std::string> errors;
    if (!session.Start(errors)) {
        bench::Fail(state, "content did not load: " + (errors.empty() ? std::string("no reason given") : errors[0]));
        return;
    }
    session.RunFor(0.5);
    game::LevelManager* levels = game::LevelManager::instance.Get();
    if (!levels || !levels->currentLevel || !levels->player) {
        bench::Fail(state, "the level did not load");
        return;
    }
    if (!WaitForPools(session)) {
        bench::Fail(state, "the enemy and bullet pools never stopped growing");
        return;
    }
    game::PlayerDisplay& player = *levels->player->GetComponent<game::PlayerDisplay>();
    // Without combat no enemy comes: the level's own waves would kill a
    // growing share of the crowd as the run goes on.
    const bool combat = load.enemies > 0 || load.bullets > 0;
    if (load.enemies == 0) player.openEnemyCount = 0;
    session.Press("TapToPlay");
    std::string why;
    SceneObject* person = PersonSource(why);
    if (!person) {
        bench::Fail(state, why);
        return;
    }
    // Combat loads are timed where they always were, from about 9 s into the
    // run (the first gate), so that their figures compare with earlier
    // builds'; a stretch farther on holds more contacts. The crowd alone is
    // timed from a settled start, laid on the road behind a leader who has
    // run ahead.
    if (combat) {
        GatherCrowdInRows(session, *person, load.crowd);
    } else {
        session.RunFor(kLeadSeconds);
        if (!GatherCrowd(session, *person, load.crowd, why)) {
            bench::Fail(state, why);
            return;
        }
    }
    session.RunFor(kFallInSeconds);
    FillPools(load);
    if (!ReleaseEnemies(load.enemies, ReadCrowd(player).tail - kEnemiesBehindCrowd, why)) {
        bench::Fail(state, why);
        return;
    }
    session.RunFor(2.0 / 60);  // the enemies' first steps: they start and appear
    LoadKeeper keeper(load, player, *person);
    keeper.TopUp(ReadCrowd(player).tail - kEnemiesBehindCrowd);
    session.RunFor(1.0 / 60);

    CrowdState before = ReadCrowd(player);
    const size_t enemiesBefore = ChasingEnemies();
    if (before.size < static_cast<size_t>(load.crowd)) {
        bench::Fail(state, label + ": the crowd is " + std::to_string(before.size) + ", smaller than asked");
        return;
    }
    if (enemiesBefore < static_cast<size_t>(load.enemies)) {
        bench::Fail(state, label + ": " + std::to_string(enemiesBefore) + " enemies chasing, fewer than asked");
        return;
    }
    if (load.bullets > 0 && BulletsInFlight() == 0) {
        bench::Fail(state, label + ": no bullet in flight (no bullet template, or no enemy to aim at)");
        return;
    }
    platform::Scene& scene = session.GetScene();
    platform::PhysicsSystem& physics = platform::PhysicsSystem::Of(scene);
    // The bench keeps the crowd at its size by copying a person for each one
    // killed, and the dead stay for the level, so the level's list of its
    // objects grows with the bench's refill, which a level played as it was
    // made never does. Room for that is made before timing, so that what is
    // counted is the step's own.
    std::vector<platform::Ref<SceneObject>>& levelObjects = levels->currentLevelObjectsList;
    levelObjects.reserve(levelObjects.size() + kRefillRoom);
    for (int frame = 0; frame < (combat ? kSteadyFrames : kSteadyFramesWithoutCombat); ++frame) {
        if (combat) keeper.TopUp(ReadCrowd(player).tail - kEnemiesBehindCrowd);
        scene.Step();
    }
    const size_t crowdAtStart = ReadCrowd(player).size;
    const Vec3 leaderBefore = levels->player->transform.Position();
    std::vector<double> frameMs;
    frameMs.reserve(kMeasuredFrames);
    size_t pairs = 0, candidates = 0;
    long long quietFrames = 0, quietAllocations = 0;
    // Frames in which no crowd member died: enemies still die and are
    // removed, but nothing is added for good (dead persons stay for the
    // level, and with them what their ragdolls hold).
    long long framesNoPersonDied = 0, allocationsNoPersonDied = 0;
    size_t enemiesSeen = 0, bulletsSeen = 0;
    CrowdPacking packing;
    const double overlapsAtStart = packing.OverlapsPerMember(player);
    double overlapsSeen = 0;
    const int killedBefore = game::RunStats::personsKilled + game::RunStats::enemiesKilled;
    const int personsKilledBefore = game::RunStats::personsKilled;
    bench::AllocationCounts made;
    // The draw list of each frame is gathered too, outside the step's time
    // and count, with what the frame has on screen: the crowd, the enemies,
    // the bullets, the fallen.
    platform::RenderList drawList;
    CollectRenderList(scene, kScreen, drawList);
    std::vector<double> collectMs;
    collectMs.reserve(kMeasuredFrames);
    long long collectAllocations = 0, collectQuietAllocations = 0;
    size_t instances = 0, culled = 0;
    {
        const bool tracing = std::getenv("THRONG_ALLOC_TRACE") != nullptr;
        for (auto _ : state) {
            // The load is kept up between the timed steps; only the step's
            // own allocations are counted.
            if (combat) keeper.TopUp(ReadCrowd(player).tail - kEnemiesBehindCrowd);
            enemiesSeen += ChasingEnemies();
            bulletsSeen += BulletsInFlight();
            const int deaths = game::RunStats::personsKilled + game::RunStats::enemiesKilled;
            const int personDeaths = game::RunStats::personsKilled;
            const size_t objects = scene.ObjectCount();
            const bench::AllocationCounts atStart = bench::AllocationsSoFar();
            if (tracing) MarkTracedStep("-- step begins\n");
            auto start = std::chrono::steady_clock::now();
            {
                // Traces (THRONG_ALLOC_TRACE) cover what is counted, not the
                // load kept up between steps.
                bench::AllocationWindow window;
                scene.Step();
            }
            auto end = std::chrono::steady_clock::now();
            const bench::AllocationCounts atEnd = bench::AllocationsSoFar();
            double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            frameMs.push_back(seconds * 1000);
            pairs += physics.TouchingPairCount();
            candidates += physics.CandidatePairCount();
            made.news += atEnd.news - atStart.news;
            made.mallocs += atEnd.mallocs - atStart.mallocs;
            made.callocs += atEnd.callocs - atStart.callocs;
            made.reallocs += atEnd.reallocs - atStart.reallocs;
            made.aligned += atEnd.aligned - atStart.aligned;
            const bool quiet =
                deaths == game::RunStats::personsKilled + game::RunStats::enemiesKilled && objects == scene.ObjectCount();
            if (tracing) MarkTracedStep(quiet ? "-- step ends, quiet\n" : "-- step ends, busy\n");
            if (personDeaths == game::RunStats::personsKilled) {
                ++framesNoPersonDied;
                allocationsNoPersonDied += atEnd.Total() - atStart.Total();
            }
            if (quiet) {
                ++quietFrames;
                quietAllocations += atEnd.Total() - atStart.Total();
            }
            // Measured before the draw list is gathered, so that what the next
            // step finds in the caches is as it was without this.
            overlapsSeen += packing.OverlapsPerMember(player);
            const auto collectStart = std::chrono::steady_clock::now();
            long long collected = 0;
            {
                bench::AllocationWindow window;
                CollectRenderList(scene, kScreen, drawList);
                collected = window.Total();
            }
            collectMs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - collectStart).count() * 1000);
            collectAllocations += collected;
            if (quiet) collectQuietAllocations += collected;
            instances += drawList.InstanceCount();
            culled += drawList.culled;
        }
    }
    const int died = game::RunStats::personsKilled + game::RunStats::enemiesKilled - killedBefore;
    const int personsDied = game::RunStats::personsKilled - personsKilledBefore;
    CrowdState after = ReadCrowd(player);
    const float ran = levels->player->transform.Position().z - leaderBefore.z;
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(made.Total()) / frames;
    state.counters["crowd"] = static_cast<double>(before.size);
    if (ran < 1 || !game::GameManager::instance->isGameRunning) {
        bench::Fail(state, label + ": the run did not go on (the leader ran " + std::to_string(ran) + " units)");
        return;
    }
    char line[1200];
    std::snprintf(line, sizeof line,
                  "%zu persons in the crowd (%zu when timing began, %zu at the end), %zu enemies chasing (%.0f on average), %.0f bullets in "
                  "flight on average, %d deaths (%d of them crowd members), each crowd member overlapping %.2f others on average (%.2f when timing began), %zu objects, %zu bodies (%zu awake at the end), %.0f trigger pairs and %.0f candidate pairs per frame; the leader ran %.1f units; "
                  "%.3f ms per frame median, %.3f min, %.3f mean; %lld allocations in %d frames (new %lld, malloc "
                  "%lld, calloc %lld, realloc %lld, aligned %lld), %lld of them in the %lld quiet frames, %lld in the %lld frames "
                  "in which no crowd member died",
                  before.size, crowdAtStart, after.size, enemiesBefore, static_cast<double>(enemiesSeen) / frames,
                  static_cast<double>(bulletsSeen) / frames, died, personsDied, overlapsSeen / frames, overlapsAtStart, scene.ObjectCount(), physics.BodyCount(),
                  physics.AwakeBodyCount(),
                  static_cast<double>(pairs) / frames, static_cast<double>(candidates) / frames,
                  static_cast<double>(ran), Median(frameMs),
                  *std::min_element(frameMs.begin(), frameMs.end()),
                  [&] { double sum = 0; for (double ms : frameMs) sum += ms; return sum / frames; }(), made.Total(),
                  static_cast<int>(frames), made.news, made.mallocs, made.callocs, made.reallocs, made.aligned,
                  quietAllocations, quietFrames, allocationsNoPersonDied, framesNoPersonDied);
    bench::Census(label, line);
    std::snprintf(line, sizeof line,
                  "%.0f instances in %zu batches on average (%.0f instances and shadows left out of view); %.3f ms per frame median to gather; %lld allocations in "
                  "%d frames, %lld of them in the %lld quiet frames",
                  static_cast<double>(instances) / frames, drawList.NonEmptyBatches(), static_cast<double>(culled) / frames, Median(collectMs),
                  collectAllocations, static_cast<int>(frames), collectQuietAllocations, quietFrames);
    bench::Census(label + ", draw list", line);
}

// --crowd=N --enemies=M --bullets=B, taken out of the arguments before the
// benchmark library reads them.
bool TakeOption(int& argc, char** argv, const char* name, int& value) {
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0 || argv[i][length] != '=') continue;
        value = std::atoi(argv[i] + length + 1);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Load load;
    bool one = TakeOption(argc, argv, "--crowd", load.crowd);
    one = TakeOption(argc, argv, "--enemies", load.enemies) || one;
    one = TakeOption(argc, argv, "--bullets", load.bullets) || one;
    auto* cases = benchmark::RegisterBenchmark("BM_GameStep", BM_GameStep);
    cases->ArgNames({"crowd", "enemies", "bullets"})->Iterations(kMeasuredFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
    if (one) {
        cases->Args({load.crowd, load.enemies, load.bullets});
    } else {
        for (int crowd : {100, 250, 500, 1000}) cases->Args({crowd, 0, 0});
        cases->Args({500, 300, 0});  // enemies reach the crowd: no bullets to stop them
        for (int crowd : {100, 250, 500, 1000}) cases->Args({crowd, 300, 400});
    }
    return bench::Main(argc, argv);
}
