#include "platform/anim/StateBehaviours.h"

#include <map>

namespace platform {
namespace {
std::map<std::string, StateBehaviours::Factory>& Factories() {
    static std::map<std::string, StateBehaviours::Factory> factories;
    return factories;
}
}  // namespace

void StateBehaviours::AddFactory(const std::string& name, Factory factory) { Factories()[name] = factory; }

bool StateBehaviours::Has(const std::string& name) { return Factories().count(name) > 0; }

std::unique_ptr<StateMachineBehaviour> StateBehaviours::Create(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

}  // namespace platform
