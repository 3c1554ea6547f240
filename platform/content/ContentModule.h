#pragma once
// The content module: templates and scenes from JSON (ContentLibrary), setup
// checks (ContentChecks), `throng check` (CheckContent) and scene dumps
// (SceneDump).
#include "platform/content/CheckContent.h"
#include "platform/content/ContentChecks.h"
#include "platform/content/ContentLibrary.h"
#include "platform/content/SceneDump.h"

namespace platform {

// The module has no components or validators of its own; templates and
// scenes are read by the ContentLibrary. Kept so every module is set up alike.
void RegisterContentComponents();

}  // namespace platform
