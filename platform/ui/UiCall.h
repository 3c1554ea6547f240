#pragma once
// One entry of a button's onClick list: a named operation on a component of
// the target object (component empty: on every component of it that has the
// operation), with an optional argument; or, with operation "SetActive" and
// no component, setting the target active (boolValue) or inactive.
#include <string>

#include "platform/core/FieldVisitor.h"
#include "platform/core/Operations.h"
#include "platform/core/SceneObject.h"

namespace platform {

struct UiCall {
    Ref<SceneObject> target;
    std::string component;
    std::string operation;
    std::string argument = "none";  // "none", "bool", "int", "float", "string" or "object"
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    Ref<SceneObject> objectValue;

    void Fields(FieldVisitor& v) {
        v("target", target);
        v("component", component);
        v("operation", operation);
        v("argument", argument);
        v("boolValue", boolValue);
        v("intValue", intValue);
        v("floatValue", floatValue);
        v("stringValue", stringValue);
        v("objectValue", objectValue);
    }

    OperationArgument Argument() const;
    // Performs the call; false with `why` when the target is gone or has no
    // such operation.
    bool Invoke(std::string* why) const;
};

}  // namespace platform
