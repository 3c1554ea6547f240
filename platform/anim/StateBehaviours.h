#pragma once
// State behaviour classes by the name controller assets give them:
// StateBehaviours::Add<TriggerCleaner>("TriggerCleaner").
#include <memory>
#include <string>
#include <type_traits>

#include "platform/anim/StateMachineBehaviour.h"

namespace platform {

class StateBehaviours {
public:
    using Factory = std::unique_ptr<StateMachineBehaviour> (*)();

    // A class that does not declare its own OnStateUpdate is known not to
    // need the call, so animators playing its states skip it every frame.
    template <class T>
    static void Add(const std::string& name) {
        constexpr bool updates =
            !std::is_same_v<decltype(&T::OnStateUpdate), void (StateMachineBehaviour::*)(Animator&)>;
        AddFactory(name, [] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>()); }, updates);
    }
    static void AddFactory(const std::string& name, Factory factory, bool updates = true);
    static bool Has(const std::string& name);
    // The class may act in OnStateUpdate (true for an unknown name).
    static bool Updates(const std::string& name);
    // A fresh instance, or nullptr for an unknown name.
    static std::unique_ptr<StateMachineBehaviour> Create(const std::string& name);
};

}  // namespace platform
