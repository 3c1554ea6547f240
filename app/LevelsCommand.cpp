/*
 * Prints a summary line for each level and, on request, draws its map. The levels come from the
 * LevelManager in the scene template. What a level is made of is read from its track placements
 * without running it, while waves and results come from real headless sessions played by the
 * autopilot. Each level is played three times: with all abilities, without weapons and without
 * steering to groups. The sessions run one after another and share one temporary save file name.
 */
#include "app/LevelsCommand.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "app/LevelMap.h"
#include "app/Modules.h"
#include "app/Session.h"
#include "game/enemies/EnemyDisplay.h"
#include "game/enemies/LizzardDisplay.h"
#include "game/flow/LevelDisplay.h"
#include "game/flow/LevelManager.h"
#include "game/player/PersonDisplay.h"
#include "game/player/PlayerDisplay.h"
#include "game/track/GateDisplay.h"
#include "game/track/ObstacleDisplay.h"
#include "game/track/TrackBuilder.h"
#include "game/track/TrackKit.h"
#include "game/track/TrapDisplay.h"
#include "game/weapons/WeaponManager.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Assets.h"
#include "platform/path/SplinePath.h"

namespace app {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Persons a gate releases when it breaks: the game's rule, whatever its template says.
constexpr int kGatePersons = 5;

// Number 0 stands for the tutorial; the numbers from 1 up are the regular levels. The level
// pointer does not own the template and may be null for an empty list slot.
struct LevelEntry {
    int number = 0;          // the stored level number that plays it
    std::string label;       // "Tutorial", "Level 3"
    const SceneObject* level = nullptr;
};

// What a level is made of, read from its placements and their templates.
struct Makeup {
    float length = 0;
    int gates = 0;
    // Summed over all gates of the level.
    float gateHealth = 0;
    int persons = 0;
    int lizards = 0;
    int traps = 0;
    int waitingEnemies = 0;
    int obstacleFields = 0;
    std::string weapons;
};

// How one autopilot run of a level went.
struct BotRun {
    // Ends up as "refused" when the session does not start, "timeout" when it stops without a
    // finished run, or else the result the run tracker recorded.
    std::string result = "not run";
    int crowdFinal = 0;
    int waves = 0;
    int waveEnemies = 0;
    int reached = 0;  // percent of the track the leader ran before a fail
};

// How far along its level's track the leader got, in percent.
int Reached() {
    // Reads the live level through the LevelManager's global instance, so it must be called while
    // the session still exists.
    game::LevelManager* levels = game::LevelManager::instance.Get();
    if (!levels || !levels->currentLevel || !levels->player) return 0;
    auto* display = levels->currentLevel->GetComponent<game::LevelDisplay>();
    auto* leader = levels->player->GetComponentInChildren<game::PlayerDisplay>(true);
    // The length test also guards the division below.
    if (!display || !display->_spline || !leader || display->_spline->Length() <= 0) return 0;
    const SplinePath& path = *display->_spline;
    // The leader's position is projected onto the track: the closest point at 160 on a track of
    // 250 gives 64. The fraction is cut, not rounded.
    return static_cast<int>(100 * path.ClosestDistance(leader->Owner().transform.Position()) / path.Length());
}

template <class T>
int Count(const SceneObject& root) {
    std::vector<T*> found;
    root.GetComponentsInChildren(found, true);
    return static_cast<int>(found.size());
}

// Yields "?" for an index outside the list or an empty slot, so a badly set up level still gets
// its line.
std::string WeaponName(const game::WeaponManager* weapons, int index) {
    if (!weapons || index < 0 || index >= static_cast<int>(weapons->weaponReferenceList.size()) ||
        !weapons->weaponReferenceList[static_cast<size_t>(index)])
        return "?";
    return weapons->weaponReferenceList[static_cast<size_t>(index)]->Name();
}

Makeup ReadMakeup(const SceneObject& level, const game::WeaponManager* weapons) {
    Makeup m;
    if (auto* display = level.GetComponent<game::LevelDisplay>())
        m.weapons = WeaponName(weapons, display->firstOpenIndex) + " + " + WeaponName(weapons, display->secondOpenIndex);
    auto* builder = level.GetComponent<game::TrackBuilder>();
    // Without a track builder or its kit nothing can be counted, so only the weapons are filled in
    // and the numbers stay 0.
    if (!builder || !builder->kit) return m;
    m.length = builder->Length();
    for (const game::TrackPlacement& p : builder->placements) {
        const game::TrackKind* kind = builder->kit->Find(p.kind, p.size);
        // The kit maps a placement's kind and size to a template, and the counting is done on that
        // template. Placements the kit does not know add nothing.
        if (!kind || !kind->template_) continue;
        const SceneObject& placed = *kind->template_;
        std::vector<game::GateDisplay*> gates;
        placed.GetComponentsInChildren(gates, true);
        for (game::GateDisplay* gate : gates) {
            ++m.gates;
            // A health above 0 on the placement overrides the template's: placements of 30 and 0
            // with a template value of 20 add up to 50.
            m.gateHealth += p.health > 0 ? p.health : gate->myHealth;
            m.persons += kGatePersons;
        }
        m.lizards += Count<game::LizzardDisplay>(placed);
        m.traps += Count<game::TrapDisplay>(placed);
        m.waitingEnemies += Count<game::EnemyDisplay>(placed);
        m.obstacleFields += Count<game::ObstacleDisplay>(placed);
        // Persons inside a gate's template are not counted, because kGatePersons has already been
        // added for that gate.
        if (gates.empty()) m.persons += Count<game::PersonDisplay>(placed);
    }
    return m;
}

// The autopilot plays the level once from a save file of its own holding
// the level's number; waves are counted as the pool's enemies come on.
BotRun PlayWithBot(const Options& base, int number, bool steerToGroups, bool callWeapons) {
    // The process id keeps two commands running at the same time from using the same save file.
    fs::path prefs = fs::temp_directory_path() / ("throng-levels-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the session starts.
    std::ofstream(prefs) << "{\"Level\": " << number << "}\n";
    // Starts from the caller's options, so content folder, scene and seed are the same in each run
    // and only the two abilities differ.
    Options options = base;
    options.command = Options::Command::Sim;
    options.prefs = prefs.string();
    options.bot = true;
    options.runs = 1;
    options.logToTerminal = false;
    options.botSteersToGroups = steerToGroups;
    options.botCallsWeapons = callWeapons;
    BotRun run;
    {
        // Kept in a block of its own so that the session is gone before its save file is deleted.
        Session session(options);
        std::vector<std::string> errors;
        if (!session.Start(errors)) {
            run.result = "refused";
            for (const std::string& e : errors) std::cerr << e << "\n";
        } else {
            std::set<int> seen;
            double lastArrival = -1e9;
            while (!session.Over()) {
                session.Frame();
                game::LevelManager* levels = game::LevelManager::instance.Get();
                if (!levels) continue;
                double now = session.GetScene().Time();
                for (const Ref<SceneObject>& enemy : levels->enemyList) {
                    // The order of the tests matters: an inactive enemy is skipped before its id
                    // is stored, so it is still counted when it comes on later. Once stored, an id
                    // is not counted again.
                    if (!enemy || !enemy->ActiveSelf() || !seen.insert(enemy->Id()).second) continue;
                    // A gap of more than half a second since the last arrival opens a new wave.
                    // Arrivals at 3.00, 3.02, 3.04 and 9.00 make 2 waves with 4 enemies; the far
                    // negative start value makes the first arrival open one.
                    if (now - lastArrival > 0.5) ++run.waves;  // a wave comes on one enemy per fixed step
                    lastArrival = now;
                    ++run.waveEnemies;
                }
            }
            const auto& finished = session.Tracker().Finished();
            if (!finished.empty()) {
                run.result = finished.back().result;
                run.crowdFinal = finished.back().crowdFinal;
                // Must stay inside the block, while the level and the leader still exist.
                run.reached = Reached();
            } else {
                run.result = "timeout";
            }
        }
    }
    // With an error code the removal does not throw, and a file that stays behind does not spoil
    // the result.
    std::error_code ec;
    fs::remove(prefs, ec);
    return run;
}

// Rounds first, so %g prints no decimals: 249.6 becomes "250".
std::string Fixed(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(std::round(value)));
    return text;
}

// "complete with 12", "fail at 64%".
std::string Outcome(const BotRun& run) {
    if (run.result == "complete") return run.result + " with " + std::to_string(run.crowdFinal);
    if (run.result == "fail") return run.result + " at " + std::to_string(run.reached) + "%";
    return run.result;
}

// The wave and enemy counts come from the run with all abilities; the other two runs add only
// their outcome.
std::string Line(const LevelEntry& entry, const Makeup& m, const BotRun& bot, const BotRun& noWeapons,
                 const BotRun& noGroups) {
    std::ostringstream out;
    out << entry.label << ": " << Fixed(m.length) << " long, " << m.gates << " gates (health " << Fixed(m.gateHealth)
        << "), " << m.persons << " persons, " << bot.waves << " waves (" << bot.waveEnemies << " enemies), "
        << m.waitingEnemies << " waiting enemies, " << m.lizards << " lizards, " << m.traps << " traps, "
        << m.obstacleFields << " obstacle fields, weapons " << m.weapons << "; bot: " << Outcome(bot)
        << "; without weapons: " << Outcome(noWeapons) << "; without groups: " << Outcome(noGroups);
    return out.str();
}

// File names of the maps: "tutorial.png", "level3.png".
std::string MapName(const LevelEntry& entry) {
    return entry.number <= 0 ? "tutorial.png" : "level" + std::to_string(entry.number) + ".png";
}

}  // namespace

int RunLevelsCommand(const Options& options) {
    RegisterEverything();
    Assets::SetRoot(options.content);
    ContentLibrary library;
    // The entries below hold plain pointers reached through this template, so the library has to
    // stay alive until the last level is done.
    const SceneObject* scene = library.Template(options.scene);
    if (!scene) {
        for (const ContentFault& f : library.Faults()) std::cerr << f.Line() << "\n";
        return 1;
    }
    const game::LevelManager* levels = scene->GetComponentInChildren<game::LevelManager>(true);
    const game::WeaponManager* weapons = scene->GetComponentInChildren<game::WeaponManager>(true);
    if (!levels) {
        std::cerr << options.scene << ": has no LevelManager\n";
        return 1;
    }
    std::vector<LevelEntry> entries;
    if (levels->tutorialLevel) entries.push_back({0, "Tutorial", levels->tutorialLevel.Get()});
    size_t n = levels->levelTemplateList.size();
    // The modulo puts slot 0 of the list last: with 5 templates, levels 1 to 4 use slots 1 to 4
    // and level 5 uses slot 0.
    for (size_t number = 1; number <= n; ++number)
        entries.push_back({static_cast<int>(number), "Level " + std::to_string(number),
                           levels->levelTemplateList[number % n].Get()});

    std::unique_ptr<LevelMap> map;
    if (!options.mapDir.empty()) {
        std::error_code ec;
        fs::create_directories(options.mapDir, ec);
        map = std::make_unique<LevelMap>();
        std::string why;
        // Tried before any level is played, so a missing GL context or map scene ends the command
        // at once and not after long runs.
        if (!map->Open(library, &why)) {
            std::cerr << "throng: no maps: " << why << "\n";
            return 1;
        }
    }
    int code = 0;
    for (const LevelEntry& entry : entries) {
        // Empty slots are skipped, while the numbers of the other levels stay as they are.
        if (!entry.level) continue;
        Makeup makeup = ReadMakeup(*entry.level, weapons);
        BotRun bot = PlayWithBot(options, entry.number, true, true);
        BotRun noWeapons = PlayWithBot(options, entry.number, true, false);
        BotRun noGroups = PlayWithBot(options, entry.number, false, true);
        // Flushed for each level, because the runs take time and the line should appear as soon as
        // its level is done.
        std::cout << Line(entry, makeup, bot, noWeapons, noGroups) << std::endl;
        if (map) {
            std::string file = (fs::path(options.mapDir) / MapName(entry)).string(), why;
            if (!map->Write(*entry.level, file, &why)) {
                std::cerr << "throng: " << file << ": " << why << "\n";
                // One failed map makes the exit code 1 but does not stop the remaining levels. The
                // autopilot's results have no effect on the code.
                code = 1;
            }
        }
    }
    return code;
}

}  // namespace app
