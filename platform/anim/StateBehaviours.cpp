/*
 * Keeps a table from behaviour names to factory functions and whether the class needs updates.
 * Registering a name again replaces its entry.
 */
#include "platform/anim/StateBehaviours.h"

#include <map>

namespace platform {
namespace {
struct Registered {
    StateBehaviours::Factory factory = nullptr;
    bool updates = true;
};

std::map<std::string, Registered>& Factories() {
    // Built on first use, so classes may register during static initialisation, whatever order the
    // files are initialised in.
    static std::map<std::string, Registered> factories;
    return factories;
}
}  // namespace

void StateBehaviours::AddFactory(const std::string& name, Factory factory, bool updates) {
    Factories()[name] = {factory, updates};
}

bool StateBehaviours::Has(const std::string& name) { return Factories().count(name) > 0; }

bool StateBehaviours::Updates(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() || it->second.updates;
}

std::unique_ptr<StateMachineBehaviour> StateBehaviours::Create(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second.factory();
}

}  // namespace platform
