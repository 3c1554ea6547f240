#pragma once
// Counts of what happened in the current run, for the run report. The game
// bumps them where the things happen; the run tracker resets them per run.
namespace game {

struct RunStats {
    static inline int gatesBroken = 0;
    static inline int personsKilled = 0;
    static inline int enemiesKilled = 0;
    static inline int weaponsCalled = 0;
    static void Reset() { gatesBroken = personsKilled = enemiesKilled = weaponsCalled = 0; }
};

}  // namespace game
