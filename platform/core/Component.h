#pragma once
// A behaviour on a scene object. The engine calls in only through the hooks.
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/core/FieldVisitor.h"
#include "platform/core/Object.h"

namespace platform {

class Collider;
class SceneObject;
class Scene;

// Put in the body of every concrete component class: its type name (as the
// content files spell it) and how to make a fresh one of the same class.
#define THRONG_COMPONENT(Class)                                                  \
public:                                                                          \
    static constexpr const char* kTypeName = #Class;                             \
    const char* TypeName() const override { return kTypeName; }                  \
    std::unique_ptr<::platform::Component> NewOfSameType() const override {      \
        return std::make_unique<Class>();                                        \
    }                                                                            \
    unsigned StepHooks() const override { return ::platform::StepHooksOf<Class>(); }

// Which per-step hooks a class overrides, so the scene calls only those.
enum StepHook : unsigned { kHookFrame = 1, kHookFixedStep = 2, kHookLateFrame = 4 };

class Component : public Object {
public:
    ~Component() override;

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> NewOfSameType() const = 0;
    virtual void Fields(FieldVisitor&) {}
    virtual unsigned StepHooks() const { return kHookFrame | kHookFixedStep | kHookLateFrame; }

    // Hooks; see docs/engine.md for when each runs.
    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnLateFrame() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    SceneObject& Owner() const { return *owner_; }
    SceneObject* OwnerObject() override { return owner_; }
    Scene* GetScene() const;

    bool IsEnabled() const { return enabled_; }
    // A component being removed stays disabled.
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, inside a scene.
    bool IsActiveAndEnabled() const;
    bool IsCreated() const { return created_; }
    bool IsStarted() const { return started_; }
    // Removed from its object (SceneObject::RemoveComponent) and freed at the
    // end of the frame; lookups on the object no longer find it.
    bool IsRemovePending() const { return removePending_; }

private:
    friend class SceneObject;
    friend class Scene;
    friend struct RoutineRecord;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startPending_ = false;
    bool enableSent_ = false;  // OnEnable delivered and OnDisable not yet
    bool removePending_ = false;
    int routineCount_ = 0;
    unsigned stepHooks_ = 0;  // StepHooks(), read once when registered
    // Slot in each of the scene's hook lists (frame, fixed step, late frame);
    // the stored hooks above say which lists it is in.
    std::array<uint32_t, 3> hookSlots_{kNoHookSlot, kNoHookSlot, kNoHookSlot};
    static constexpr uint32_t kNoHookSlot = 0xffffffffu;
};

// A hook inherited untouched from Component has Component's member type.
template <class T>
constexpr unsigned StepHooksOf() {
    unsigned mask = 0;
    if (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) mask |= kHookFrame;
    if (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>) mask |= kHookFixedStep;
    if (!std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>) mask |= kHookLateFrame;
    return mask;
}

// The content name of a component class; abstract bases may declare their own
// kTypeName without the macro.
template <class T>
const char* TypeNameOf() {
    if constexpr (requires { T::kTypeName; }) return T::kTypeName;
    else return "Component";
}

}  // namespace platform
