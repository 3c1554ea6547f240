#pragma once
// Allowed ranges of numeric fields, checked when content is loaded. A field
// usually declares its range where it is declared (FieldVisitor's optional
// FieldRange); a module may also state one next to its registration:
//   FieldRanges::Add("GateDisplay", "spawnCount", 0, 5);
// Fields inside a struct list are named "list.field" ("waves.count").
#include <optional>
#include <string>

#include "platform/core/FieldVisitor.h"

namespace platform {

class FieldRanges {
public:
    static void Add(const std::string& typeName, const std::string& field, double min, double max);
    static std::optional<FieldRange> Find(const std::string& typeName, const std::string& field);
};

}  // namespace platform
