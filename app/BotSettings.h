#pragma once
// The autopilot's tuning, read from the content folder's bot/settings.json.
// A missing file keeps the built-in settings; a bad one is refused with the
// file, the JSON path and what was expected (and found by `throng check`).
#include <string>
#include <vector>

#include "game/bot/Autopilot.h"
#include "platform/core/Assets.h"

namespace app {

inline constexpr const char* kBotSettingsFile = "bot/settings.json";

// `file` is relative to the content folder.
bool LoadBotSettings(const std::string& file, game::Autopilot::Settings& settings,
                     std::vector<platform::ContentFault>& faults);

// Makes `throng check` look at the files under bot/.
void RegisterBotSettingsCheck();

}  // namespace app
