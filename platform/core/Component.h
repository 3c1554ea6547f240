#pragma once
// A behaviour on a scene object. The engine calls in only through the hooks.
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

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
    unsigned StepHooks() const override { return ::platform::StepHooksOf<Class>(); }       \
    unsigned TriggerHooks() const override { return ::platform::TriggerHooksOf<Class>(); }

// Which per-step hooks a class overrides, so the scene calls only those.
enum StepHook : unsigned { kHookFrame = 1, kHookFixedStep = 2, kHookLateFrame = 4 };
// Which contact hooks a class overrides, so contacts reach only those.
enum TriggerHook : unsigned { kHookTriggerEnter = 1, kHookTriggerStay = 2, kHookTriggerExit = 4 };

class Component : public Object {
public:
    ~Component() override;

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> NewOfSameType() const = 0;
    virtual void Fields(FieldVisitor&) {}
    virtual unsigned StepHooks() const { return kHookFrame | kHookFixedStep | kHookLateFrame; }
    virtual unsigned TriggerHooks() const { return kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit; }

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
    // Whether its hooks last saw it active and enabled (OnEnable delivered,
    // OnDisable not since). Every change of either syncs the hooks at once,
    // so whenever no hook of such a change is running (in a step hook, say)
    // this is IsActiveAndEnabled(), read without the object.
    bool IsEnableDelivered() const { return enableSent_; }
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

template <class T>
constexpr unsigned TriggerHooksOf() {
    using Hook = void (Component::*)(Collider&);
    unsigned mask = 0;
    if (!std::is_same_v<decltype(&T::OnTriggerEnter), Hook>) mask |= kHookTriggerEnter;
    if (!std::is_same_v<decltype(&T::OnTriggerStay), Hook>) mask |= kHookTriggerStay;
    if (!std::is_same_v<decltype(&T::OnTriggerExit), Hook>) mask |= kHookTriggerExit;
    return mask;
}

// A small answer (whether a type is a T, which of a few kinds it is) kept
// per dynamic type for the types seen so far. Keys are the types' type_info
// objects. A full table answers nothing, and the caller works the answer out
// as it would without the table.
struct TypeVerdicts {
    static constexpr size_t kSlots = 64;
    const std::type_info* types[kSlots];
    uint8_t verdicts[kSlots];

    // The answer noted for `type`, or -1.
    int Find(const std::type_info* type) const {
        for (size_t i = Start(type), probes = 0; probes < kSlots; ++probes, i = (i + 1) % kSlots) {
            if (types[i] == type) return verdicts[i];
            if (!types[i]) return -1;
        }
        return -1;
    }
    void Note(const std::type_info* type, uint8_t verdict) {
        for (size_t i = Start(type), probes = 0; probes < kSlots; ++probes, i = (i + 1) % kSlots)
            if (!types[i]) {
                types[i] = type;
                verdicts[i] = verdict;
                return;
            }
    }
    static size_t Start(const std::type_info* type) { return (reinterpret_cast<uintptr_t>(type) >> 4) % kSlots; }
};

// dynamic_cast<T*>(c), with the answer for c's dynamic type kept after the
// first ask: objects' component lists are searched all game long, and a
// dynamic_cast that fails compares type names. Whether a component is a T
// depends on its dynamic type alone, and the Component base sits at the same
// place in every T, so a known T is reached by a static cast.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);  // a side base (an interface): its place varies with the type
    } else {
        if (!c) return nullptr;
        static thread_local TypeVerdicts verdicts;  // zeroed: no guard
        const std::type_info* type = &typeid(*c);
        int isT = verdicts.Find(type);
        if (isT < 0) {
            isT = dynamic_cast<T*>(c) != nullptr;
            verdicts.Note(type, static_cast<uint8_t>(isT));
        }
        return isT ? static_cast<T*>(c) : nullptr;
    }
}

// The content name of a component class; abstract bases may declare their own
// kTypeName without the macro.
template <class T>
const char* TypeNameOf() {
    if constexpr (requires { T::kTypeName; }) return T::kTypeName;
    else return "Component";
}

}  // namespace platform
