#include "platform/core/Operations.h"

#include <map>
#include <utility>

#include "platform/core/SceneObject.h"

namespace platform {
namespace {
using Key = std::pair<std::string, std::string>;
std::map<Key, Operations::Handler>& Table() {
    static std::map<Key, Operations::Handler> table;
    return table;
}
}  // namespace

void Operations::AddHandler(const std::string& typeName, const std::string& operation, Handler handler) {
    Table()[{typeName, operation}] = std::move(handler);
}

bool Operations::Has(const std::string& typeName, const std::string& operation) {
    return Table().count({typeName, operation}) > 0;
}

bool Operations::Call(Component& c, const std::string& operation, const OperationArgument& arg) {
    auto it = Table().find({c.TypeName(), operation});
    if (it == Table().end()) return false;
    it->second(c, arg);
    return true;
}

int Operations::Send(SceneObject& object, const std::string& operation, const OperationArgument& arg) {
    int calls = 0;
    Ref<SceneObject> alive(&object);
    for (size_t i = 0; alive && i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        if (!c.IsEnabled()) continue;
        if (Call(c, operation, arg)) ++calls;
    }
    return calls;
}

}  // namespace platform
