#pragma once
// Named operations of component classes, for scene bindings: a button's click,
// an animation event ("HitGate", "SendBullet"). A class registers what it
// offers; a binding calls it by name.
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

class SceneObject;

// The one optional argument a binding can pass.
struct OperationArgument {
    enum class Kind { None, Bool, Int, Float, String, Object };
    Kind kind = Kind::None;
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    Ref<SceneObject> objectValue;
};

class Operations {
public:
    using Handler = std::function<void(Component&, const OperationArgument&)>;

    // Operations::Add<GameManager>("StartGame", [](GameManager& g, auto&) { g.StartGame(); });
    template <class T>
    static void Add(const std::string& operation, std::function<void(T&, const OperationArgument&)> fn) {
        AddHandler(T::kTypeName, operation,
                   [fn](Component& c, const OperationArgument& a) { fn(static_cast<T&>(c), a); });
    }
    static void AddHandler(const std::string& typeName, const std::string& operation, Handler handler);

    static bool Has(const std::string& typeName, const std::string& operation);
    // Calls it on this component; false when its class has no such operation.
    static bool Call(Component& c, const std::string& operation, const OperationArgument& arg = {});
    // Calls it on every enabled component of the object that has it; returns
    // how many did.
    static int Send(SceneObject& object, const std::string& operation, const OperationArgument& arg = {});
};

}  // namespace platform
