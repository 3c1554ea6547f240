/*
 * Carries out a stored UI call. Invoke takes one of three routes: SetActive on the object itself,
 * a send to its components when none is named, or a call on the named component. Argument packs
 * the stored values for the last two. On failure Invoke returns false and fills why, if given.
 */
#include "platform/ui/UiCall.h"

namespace platform {

OperationArgument UiCall::Argument() const {
    OperationArgument a;
    // A word not listed here, "none" included, leaves the kind at its default.
    if (argument == "bool") a.kind = OperationArgument::Kind::Bool;
    else if (argument == "int") a.kind = OperationArgument::Kind::Int;
    else if (argument == "float") a.kind = OperationArgument::Kind::Float;
    else if (argument == "string") a.kind = OperationArgument::Kind::String;
    else if (argument == "object") a.kind = OperationArgument::Kind::Object;
    a.boolValue = boolValue;
    a.intValue = intValue;
    a.floatValue = floatValue;
    a.stringValue = stringValue;
    a.objectValue = objectValue;
    return a;
}

bool UiCall::Invoke(std::string* why) const {
    SceneObject* object = target.Get();
    if (!object) {
        if (why) *why = "its target no longer exists";
        return false;
    }
    if (component.empty() && operation == "SetActive") {
        object->SetActive(boolValue);
        return true;
    }
    if (component.empty()) {
        if (Operations::Send(*object, operation, Argument()) > 0) return true;
        if (why) *why = "no component of '" + object->Path() + "' has the operation '" + operation + "'";
        return false;
    }
    for (auto& c : object->Components()) {
        if (component != c->TypeName()) continue;
        // The first component of this type decides the outcome; a later one of the same type is
        // not tried.
        if (Operations::Call(*c, operation, Argument())) return true;
        if (why) *why = component + " has no operation '" + operation + "'";
        return false;
    }
    if (why) *why = std::string("'").append(object->Path()).append("' has no ").append(component);
    return false;
}

}  // namespace platform
