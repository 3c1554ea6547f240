#pragma once
// The throng command line:
//   throng                         play in a window
//   throng play [options]          the same with options
//   throng sim [options]           headless run at a fixed frame time
//   throng check [PATH...]         validate content
//   throng levels [--map DIR]      one line per level, and top-down maps
#include <string>
#include <vector>

namespace app {

struct TimedFile {
    double time = 0;
    std::string file;
};

struct Options {
    enum class Command { Play, Sim, Check, Levels, Help };
    Command command = Command::Play;
    std::string content;     // "" = the default content folder
    std::string prefs;       // "" = the user's data folder
    std::string analytics;
    unsigned long long seed = 1;
    std::string input;
    std::string record;
    bool bot = false;
    int runs = 1;
    double maxSeconds = 0;   // 0 = the default bound
    std::string report;
    std::vector<TimedFile> dumps;
    std::vector<TimedFile> screenshots;
    int width = 540;
    int height = 960;
    std::string scene = "scenes/main";
    std::vector<std::string> checkPaths;
    std::string mapDir;      // levels --map: where the maps go
    bool botSteersToGroups = true;  // --bot-no-groups: a handicapped autopilot
    bool botLoses = false;          // --bot-lose: an autopilot that neither steers nor calls weapons
    bool botCallsWeapons = true;    // --bot-no-weapons: a handicapped autopilot
    bool logToTerminal = true;  // tests keep the log in memory only
    std::string audioOut;    // "" = speakers in play, mixed and discarded in sim; else a WAV file
};

// Parses argv; on a fault returns false with one line in `error`.
bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error);
const char* Usage();

}  // namespace app
