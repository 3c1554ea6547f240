#pragma once
// The publisher analytics service: level started, completed and failed, each
// with the level number. Events are kept in memory (tests, the run report) and
// appended to a JSON-lines log when one is set. A failing log never stops the
// game: it is reported once and then left alone.
#include <string>
#include <vector>

namespace platform {

struct AnalyticsEvent {
    std::string name;  // "level_started", "level_completed", "level_failed"
    int level = 0;
    double time = 0;   // sim seconds when sent
};

class Analytics {
public:
    static void LevelStarted(int level);
    static void LevelCompleted(int level);
    static void LevelFailed(int level);

    static const std::vector<AnalyticsEvent>& Events();
    static void Clear();
    // "" stops logging to a file.
    static void SetLogFile(const std::string& path);

private:
    static void Send(const char* name, int level);
};

}  // namespace platform
