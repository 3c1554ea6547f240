/*
 * Keeps each level event in one process-wide list and, while a log path is set, appends it to that
 * file as a line of JSON. The three public calls differ only in the event name they hand to Send,
 * which stores first and writes second, so a failing file never costs an event in memory.
 */
#include "platform/services/Analytics.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {
struct Sink {
    std::vector<AnalyticsEvent> events;
    std::string path;
    bool failed = false;
};
Sink& TheSink() {
    static Sink sink;
    return sink;
}
}  // namespace

void Analytics::LevelStarted(int level) { Send("level_started", level); }
void Analytics::LevelCompleted(int level) { Send("level_completed", level); }
void Analytics::LevelFailed(int level) { Send("level_failed", level); }

const std::vector<AnalyticsEvent>& Analytics::Events() { return TheSink().events; }
void Analytics::Clear() { TheSink().events.clear(); }

void Analytics::SetLogFile(const std::string& path) {
    TheSink().path = path;
    TheSink().failed = false;
}

void Analytics::Send(const char* name, int level) {
    Sink& s = TheSink();
    s.events.push_back({name, level, Time::Now()});
    if (s.path.empty() || s.failed) return;
    nlohmann::json line = {{"event", name}, {"level", level}, {"time", Time::Now()}};
    std::FILE* f = std::fopen(s.path.c_str(), "a");
    bool ok = f && std::fputs((line.dump() + "\n").c_str(), f) >= 0;
    // Buffered text may fail only at the close, so fclose counts towards success too.
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        s.failed = true;
        Log::Warning("analytics log " + s.path + " cannot be written; events are kept in memory only");
    }
}

}  // namespace platform
