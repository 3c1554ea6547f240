#pragma once
// `throng levels`: one line per level in play order (the tutorial, then
// level 1 to N) with what it is made of and how the autopilot does on it,
// and with --map a top-down picture of each level.
#include "app/CommandLine.h"

namespace app {

int RunLevelsCommand(const Options& options);

}  // namespace app
