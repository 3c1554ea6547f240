#pragma once
// Validation of a content folder, the work behind `throng check`.
#include <string>
#include <vector>

#include "platform/core/Assets.h"

namespace platform {

// Checks the content folder `root` (it becomes Assets::Root() while the check
// runs). With no paths, every JSON file in the folder; otherwise the files and
// folders named, inside the folder or not. A file whose top folder has a
// validator (Assets::AddValidator) goes to it; any other JSON file is a
// template, loaded under the loader's rules with the ContentChecks after it.
// The whole folder (no paths) must hold the main scene, scenes/main.json.
std::vector<ContentFault> CheckContent(const std::string& root, const std::vector<std::string>& paths);

}  // namespace platform
