/*
 * Maps component names to functions that create them, all through one table shared by the static
 * methods.
 */
#include "platform/core/ComponentRegistry.h"

#include <map>

namespace platform {
namespace {
// Built on first call, so registration works even during static initialization.
std::map<std::string, ComponentRegistry::Factory>& Table() {
    static std::map<std::string, ComponentRegistry::Factory> table;
    return table;
}
}  // namespace

// Registering a name again replaces its earlier factory.
void ComponentRegistry::AddFactory(const std::string& name, Factory factory) { Table()[name] = factory; }

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = Table().find(name);
    // An unknown name yields nullptr, so callers must check the result.
    return it == Table().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& name) { return Table().count(name) > 0; }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, factory] : Table()) names.push_back(name);
    return names;
}

}  // namespace platform
