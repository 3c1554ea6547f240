/*
 * Turns run summaries into indented JSON text and writes it to a file atomically. A session
 * without a run goes through the same builder with a default summary, so its report has the same
 * keys as a real run's.
 */
#include "app/RunReport.h"

#include <nlohmann/json.hpp>

#include "platform/services/AtomicFile.h"

namespace app {
namespace {

nlohmann::json RunJson(const game::RunSummary& run) {
    // Made an array up front, so a run without events reports [] and not null.
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : run.analytics) events.push_back({{"event", e.name}, {"level", e.level}, {"time", e.time}});
    nlohmann::json out = {{"result", run.result},
            {"level", run.level},
            {"levelLabel", run.levelLabel},
            {"simSeconds", run.simSeconds},
            {"frames", run.frames},
            {"analytics", events},
            {"crowdMax", run.crowdMax},
            {"crowdFinal", run.crowdFinal},
            {"gatesBroken", run.gatesBroken},
            {"personsKilled", run.personsKilled},
            {"enemiesKilled", run.enemiesKilled},
            {"weaponsCalled", run.weaponsCalled},
            {"liveObjects", run.liveObjects}};
    // Readers must treat this key as optional: it is left out when there is nothing to explain.
    if (!run.why.empty()) out["why"] = run.why;
    return out;
}

}  // namespace

std::string RunReportJson(const std::vector<game::RunSummary>& runs, bool asList) {
    // Without asList only the first run is written and later ones are dropped; no runs at all
    // gives {}.
    if (!asList) return (runs.empty() ? nlohmann::json::object() : RunJson(runs.front())).dump(2) + "\n";
    nlohmann::json list = nlohmann::json::array();
    for (const auto& run : runs) list.push_back(RunJson(run));
    return nlohmann::json{{"runs", list}}.dump(2) + "\n";
}

std::string NoRunReportJson(const std::string& result, const std::string& why, bool asList) {
    // Fields not set here keep their defaults; with asList the result is a "runs" list of one
    // entry.
    game::RunSummary none;
    none.result = result;
    none.why = why;
    return RunReportJson({none}, asList);
}

bool WriteRunReport(const std::string& file, const std::vector<game::RunSummary>& runs, bool asList,
                    std::string* why) {
    return platform::WriteFileAtomically(file, RunReportJson(runs, asList), why);
}

}  // namespace app
