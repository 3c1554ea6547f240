/*
 * Keeps one table of ranges for the whole process, keyed by type and field name; adding a pair
 * again replaces its range.
 */
#include "platform/content/FieldRanges.h"

#include <map>
#include <utility>

namespace platform {
namespace {
std::map<std::pair<std::string, std::string>, FieldRange>& Table() {
    // Created on first use, so Add also works from static initialisers in other files.
    static std::map<std::pair<std::string, std::string>, FieldRange> table;
    return table;
}
}  // namespace

void FieldRanges::Add(const std::string& typeName, const std::string& field, double min, double max) {
    Table()[{typeName, field}] = FieldRange{min, max};
}

std::optional<FieldRange> FieldRanges::Find(const std::string& typeName, const std::string& field) {
    auto it = Table().find({typeName, field});
    if (it == Table().end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
