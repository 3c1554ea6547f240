#pragma once
// Field-by-field copying of components through their Fields list, and the
// remapping of references after a tree was copied.
#include <unordered_map>

#include "platform/core/Component.h"

namespace platform {

// Copies every declared field of `source` onto `target` (same class).
void CopyFields(Component& source, Component& target);
// Points every reference of `c` that is a key of `map` at the mapped object.
void RemapReferences(Component& c, const std::unordered_map<Object*, Object*>& map);

}  // namespace platform
