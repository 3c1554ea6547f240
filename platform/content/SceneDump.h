#pragma once
// A dump of a scene for tools and tests: every object in scene order (depth
// first from the top objects) with its placement and every declared field of
// every component. References are written as the target object's id.
#include <string>

#include "platform/core/Scene.h"

namespace platform {

std::string SceneDumpJson(const Scene& scene);
// Writes SceneDumpJson to `file`; false with `why` set when it cannot.
bool WriteSceneDump(const Scene& scene, const std::string& file, std::string* why = nullptr);

}  // namespace platform
