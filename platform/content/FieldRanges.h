#pragma once
// Allowed ranges of numeric fields, checked when content is loaded. A module
// states them next to its component registration:
//   FieldRanges::Add("GateDisplay", "spawnCount", 0, 5);
// Fields inside a struct list are named "list.field" ("waves.count").
#include <optional>
#include <string>

namespace platform {

struct FieldRange {
    double min;
    double max;
};

class FieldRanges {
public:
    static void Add(const std::string& typeName, const std::string& field, double min, double max);
    static std::optional<FieldRange> Find(const std::string& typeName, const std::string& field);
};

}  // namespace platform
