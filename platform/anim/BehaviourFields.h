#pragma once
// Puts the values of a controller asset's behaviour entry into the
// behaviour's declared fields.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/anim/ContentReader.h"
#include "platform/anim/StateMachineBehaviour.h"

namespace platform {

class SceneObject;

// Checks `fields` against the behaviour's field list and, when `owner` is
// given, writes them (references resolved from `owner`). Faults go to `r`.
void ApplyBehaviourFields(StateMachineBehaviour& behaviour, const nlohmann::json& fields, const std::string& path,
                          ContentReader& r, SceneObject* owner);

}  // namespace platform
