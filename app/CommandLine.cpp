/*
 * Turns the argument list into an Options struct, or into one line of error text. The first word
 * may pick a command; the remaining words are then read left to right. Check and levels accept
 * only a few words of their own and are dealt with first in each turn of the loop, so the long
 * chain of options below them is reached by play and sim alone. Values are checked as they are
 * read, and the content folder gets its default at the very end.
 */
#include "app/CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace app {
namespace {

// Accepts the text only if strtod consumed all of it: "12abc" stops at the "a" and is refused. The
// finite check also refuses "inf", "nan" and values too large for a double, such as 1e999. `out`
// is written even when the result is false.
bool ParseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(out);
}

// Splits at the first colon, so the file name may hold more of them: "2.5:out/a:b.png" gives time
// 2.5 and file "out/a:b.png". An empty name, an empty time and a negative time are all refused.
bool ParseTimedFile(const std::string& text, TimedFile& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    out.file = text.substr(colon + 1);
    return ParseNumber(text.substr(0, colon), out.time) && out.time >= 0;
}

// Asked without opening the file: opening a named pipe would wait for a writer.
bool Readable(const std::string& file) { return ::access(file.c_str(), R_OK) == 0; }

}  // namespace

// The size and scene defaults quoted in this text repeat the initial values in Options, so a
// change to one needs the same change to the other.
const char* Usage() {
    return "usage:\n"
           "  throng                         play in a window, default content, the user's saved progress\n"
           "  throng play [options]          the same with options\n"
           "  throng sim [options]           headless run at a fixed frame time; ends when the run completes\n"
           "                                 or fails, or at --max-seconds\n"
           "  throng check [PATH...]         validate content; exit 0 when clean, 1 with one line per fault\n"
           "  throng levels [--map DIR]      one line per level (its make-up and the autopilot's result);\n"
           "                                 with --map a top-down PNG of each level in DIR\n"
           "\n"
           "options of play and sim:\n"
           "  --content DIR          content folder (default: the source content/)\n"
           "  --prefs FILE           persistent store file (default: the user's data folder)\n"
           "  --analytics FILE       analytics event log, one JSON object a line\n"
           "  --seed N               seed of every random draw\n"
           "  --input FILE           scripted input; --record FILE writes the live input in that form\n"
           "  --bot                  an autopilot that plays\n"
           "  --bot-no-groups        the autopilot, never steering towards idle groups\n"
           "  --bot-lose             the autopilot playing to lose: it taps play and retry, never steers\n"
           "                         nor calls a weapon (soaks the fail-and-retry path)\n"
           "  --bot-no-weapons       the autopilot, never calling a weapon\n"
           "  --runs N               with --bot: play N runs back to back\n"
           "  --max-seconds S        sim time bound\n"
           "  --report FILE          a JSON summary of the run\n"
           "  --dump T:FILE          at sim time T, write every object and its fields as JSON; repeatable\n"
           "  --screenshot T:FILE    at sim time T, write a PNG of the frame; repeatable\n"
           "  --size WxH             window or offscreen size (default 540x960)\n"
           "  --scene NAME           the scene to run (default scenes/main)\n"
           "  --audio-out FILE       write the mixed sound to a WAV file as it plays (in real time)\n";
}

// Options are filled in while parsing, so after a false return `o` may already hold the values
// that came before the fault.
bool ParseCommandLine(int argc, char** argv, Options& o, std::string& error) {
    int i = 1;
    // A first word that is no command is not consumed: in "throng --bot" the index stays at 1, the
    // command stays Play and the loop below reads --bot as an option.
    if (i < argc) {
        std::string first = argv[i];
        if (first == "play") { o.command = Options::Command::Play; ++i; }
        else if (first == "sim") { o.command = Options::Command::Sim; ++i; }
        else if (first == "check") { o.command = Options::Command::Check; ++i; }
        else if (first == "levels") { o.command = Options::Command::Levels; ++i; }
        else if (first == "--help" || first == "-h" || first == "help") { o.command = Options::Command::Help; return true; }
    }
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.command = Options::Command::Help;
            return true;
        }
        // For check, whatever does not start with a dash is a path, and paths and --content may
        // come in any order.
        if (o.command == Options::Command::Check && (arg.empty() || arg[0] != '-')) {
            o.checkPaths.push_back(arg);
            continue;
        }
        if (o.command == Options::Command::Check && arg == "--content") {
            if (i + 1 >= argc) { error = "--content needs a value"; return false; }
            o.content = argv[++i];
            continue;
        }
        if (o.command == Options::Command::Check) {
            error = "unknown option for check: " + arg;
            return false;
        }
        // Both options of levels take a value, so one test for a following argument covers them
        // before the target field is picked.
        if (o.command == Options::Command::Levels) {
            if (arg != "--content" && arg != "--map") {
                error = "unknown option for levels: " + arg;
                return false;
            }
            if (i + 1 >= argc) { error = arg + " needs a value"; return false; }
            (arg == "--content" ? o.content : o.mapDir) = argv[++i];
            continue;
        }
        if (arg == "--bot") { o.bot = true; continue; }
        if (arg == "--bot-no-groups") { o.bot = true; o.botSteersToGroups = false; continue; }
        if (arg == "--bot-lose") { o.bot = true; o.botLoses = true; continue; }
        if (arg == "--bot-no-weapons") { o.bot = true; o.botCallsWeapons = false; continue; }
        // Takes the next argument and moves `i` onto it, so the loop's own step then goes past the
        // value. The text is taken as it stands, even with a leading dash, and judging it is left
        // to the option: "-5" reaches the check of --seed.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--content") { if (!value(o.content)) return false; }
        else if (arg == "--prefs") { if (!value(o.prefs)) return false; }
        else if (arg == "--analytics") { if (!value(o.analytics)) return false; }
        else if (arg == "--record") { if (!value(o.record)) return false; }
        else if (arg == "--report") { if (!value(o.report)) return false; }
        else if (arg == "--scene") { if (!value(o.scene)) return false; }
        else if (arg == "--audio-out") { if (!value(o.audioOut)) return false; }
        else if (arg == "--input") {
            if (!value(o.input)) return false;
            // Checked during parsing, so a wrong path is reported as a command line error before a
            // session is started.
            if (!Readable(o.input)) { error = "cannot read the input script " + o.input; return false; }
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            // The minus sign needs its own test because strtoull accepts it and wraps: "-1" would
            // become the largest unsigned value.
            if (v.empty() || *end != '\0' || v[0] == '-') { error = "--seed expects a whole number, got '" + v + "'"; return false; }
        } else if (arg == "--runs") {
            if (!value(v)) return false;
            double n = 0;
            // Comparing with the value cut to int refuses fractions: 2.5 becomes 2, which differs,
            // while 3 stays 3 and passes.
            if (!ParseNumber(v, n) || n < 1 || n != static_cast<int>(n)) { error = "--runs expects a whole number of at least 1, got '" + v + "'"; return false; }
            o.runs = static_cast<int>(n);
        } else if (arg == "--max-seconds") {
            if (!value(v)) return false;
            // Zero is refused here because in Options a bound of 0 stands for the default one.
            if (!ParseNumber(v, o.maxSeconds) || o.maxSeconds <= 0) { error = "--max-seconds expects a positive number, got '" + v + "'"; return false; }
        } else if (arg == "--dump" || arg == "--screenshot") {
            if (!value(v)) return false;
            TimedFile tf;
            // Each use appends an entry, which is what makes these two options repeatable.
            if (!ParseTimedFile(v, tf)) { error = arg + " expects T:FILE, got '" + v + "'"; return false; }
            (arg == "--dump" ? o.dumps : o.screenshots).push_back(tf);
        } else if (arg == "--size") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            double w = 0, h = 0;
            // For "540x960" the x is at index 3, so the halves are "540" and "960". Both sides
            // must lie from 16 to 8192, limits included.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) ||
                w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "--size expects WxH, got '" + v + "'";
                return false;
            }
            // A fraction passes the check and is cut here: 640.5 becomes 640.
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Done after the loop so that a --content given anywhere wins. The help paths return earlier
    // and leave the folder empty.
    if (o.content.empty()) {
#ifdef THRONG_CONTENT_DIR
        o.content = THRONG_CONTENT_DIR;
#else
        o.content = "content";
#endif
    }
    return true;
}

}  // namespace app
