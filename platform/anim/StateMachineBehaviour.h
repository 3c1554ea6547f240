#pragma once
// A behaviour attached to states of an animation controller. Each animator
// gets its own instances for the states that list the behaviour's class; the
// animator calls the hooks as its state machine enters, plays and leaves them.
#include "platform/core/FieldVisitor.h"

namespace platform {

class Animator;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    // Values set in the controller asset. A reference field is given there as
    // an object path relative to the animator's object ("." for the object
    // itself) and resolved when the animator makes its instances.
    virtual void Fields(FieldVisitor&) {}
    virtual void OnStateEnter(Animator&) {}
    virtual void OnStateUpdate(Animator&) {}  // every frame the state plays
    virtual void OnStateExit(Animator&) {}
};

}  // namespace platform
