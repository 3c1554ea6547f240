#pragma once
// State behaviour classes by the name controller assets give them:
// StateBehaviours::Add<TriggerCleaner>("TriggerCleaner").
#include <memory>
#include <string>

#include "platform/anim/StateMachineBehaviour.h"

namespace platform {

class StateBehaviours {
public:
    using Factory = std::unique_ptr<StateMachineBehaviour> (*)();

    template <class T>
    static void Add(const std::string& name) {
        AddFactory(name, [] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>()); });
    }
    static void AddFactory(const std::string& name, Factory factory);
    static bool Has(const std::string& name);
    // A fresh instance, or nullptr for an unknown name.
    static std::unique_ptr<StateMachineBehaviour> Create(const std::string& name);
};

}  // namespace platform
