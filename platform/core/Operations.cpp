/*
 * Keeps one program-wide table of handlers, keyed by class name and then operation name, and runs
 * them on components. Registration fills the table; a call looks up the component's own type name,
 * and a send repeats that call over an object's enabled components.
 */
#include "platform/core/Operations.h"

#include <map>
#include <string_view>
#include <utility>

#include "platform/core/SceneObject.h"

namespace platform {
namespace {
// By class, then by operation; both looked up without building a key string,
// as Send asks once per component for every animation event.
using ClassOperations = std::map<std::string, Operations::Handler, std::less<>>;
std::map<std::string, ClassOperations, std::less<>>& Table() {
    // Built on first use, so a handler can be registered from another file's static initializer.
    static std::map<std::string, ClassOperations, std::less<>> table;
    return table;
}

const Operations::Handler* FindHandler(std::string_view typeName, std::string_view operation) {
    auto type = Table().find(typeName);
    if (type == Table().end()) return nullptr;
    auto it = type->second.find(operation);
    return it == type->second.end() ? nullptr : &it->second;
}
}  // namespace

void Operations::AddHandler(const std::string& typeName, const std::string& operation, Handler handler) {
    // Registering the same pair again replaces the earlier handler.
    Table()[typeName][operation] = std::move(handler);
}

bool Operations::Has(const std::string& typeName, const std::string& operation) {
    return FindHandler(typeName, operation) != nullptr;
}

bool Operations::Call(Component& c, const std::string& operation, const OperationArgument& arg) {
    const Handler* handler = FindHandler(c.TypeName(), operation);
    if (!handler) return false;
    (*handler)(c, arg);
    return true;
}

int Operations::Send(SceneObject& object, const std::string& operation, const OperationArgument& arg) {
    int calls = 0;
    Ref<SceneObject> alive(&object);
    // A handler may destroy the object or change its component list, so the weak reference and the
    // size are checked again before each step.
    for (size_t i = 0; alive && i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        if (!c.IsEnabled()) continue;
        if (Call(c, operation, arg)) ++calls;
    }
    return calls;
}

}  // namespace platform
