#pragma once
// The --report file: one run's summary, or {"runs": [...]} for --runs N.
#include <string>
#include <vector>

#include "game/flow/RunTracker.h"

namespace app {

std::string RunReportJson(const std::vector<game::RunSummary>& runs, bool asList);
// The report of a session in which no run took place: every key of a run,
// `result` ("not started" or "refused") and `why` saying what happened instead.
std::string NoRunReportJson(const std::string& result, const std::string& why, bool asList);
bool WriteRunReport(const std::string& file, const std::vector<game::RunSummary>& runs, bool asList,
                    std::string* why);

}  // namespace app
