#pragma once
// A named, tagged object in a scene (or in a template store) with a transform,
// an active flag and its components.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace platform {

class Scene;

// An object's components, in the order they were added. The list's room
// comes from the block pool: a ragdoll's bones grow theirs at a death, and
// the room goes back when the object is freed.
using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

class SceneObject : public Object {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    SceneObject* OwnerObject() override { return this; }

    int Id() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    // Path from the top object, names joined by '/'.
    std::string Path() const;

    Scene& GetScene() const { return *scene_; }
    // A template lives in a store that is never run: its components get no hooks.
    bool IsTemplate() const;
    bool IsDestroyPending() const { return destroyPending_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Re-parents; nullptr makes it a top object. With worldPositionStays the
    // world placement is kept, otherwise the local one.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    SceneObject* Parent() const { return transform.Parent(); }
    // Whether `ancestor` is this object or one above it.
    bool IsChildOf(const SceneObject& ancestor) const {
        for (const SceneObject* o = this; o; o = o->Parent())
            if (o == &ancestor) return true;
        return false;
    }
    // A descendant by relative path ("Runner/Leader"), or nullptr.
    SceneObject* Find(const std::string& relativePath) const;

    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component);
    // Disables `component` now (its OnDisable runs, its routines stop) and
    // frees it at the end of the frame, after its OnDestroy; its block goes
    // back to the pool and references to it read empty from then on. Until
    // then GetComponent and copies pass it over. In a template store it is
    // freed at once. A second call, or one for another object's component,
    // does nothing.
    void RemoveComponent(Component& component);
    // Hands `components` over to `to` as they are: enabled, registered and
    // with their hooks' state, appended to `to`'s components in that order,
    // so that nothing is freed or made (a frozen ragdoll's parts serve the
    // next ragdoll this way). Only between two objects of one running scene
    // whose hooks are in line and agree on being active, and only components
    // with no routines; all of them move, or (when one may not) none, and it
    // returns false.
    bool MoveComponents(std::span<Component* const> components, SceneObject& to);
    // Whether every one of `components` may move to `to`; the two objects
    // are checked once for all of them.
    bool CanMoveComponents(std::span<Component* const> components, const SceneObject& to) const;
    // Every component, including ones removed this frame (IsRemovePending).
    const ComponentList& Components() const { return components_; }
    // The index of the first component at or after `from` whose class
    // overrides the contact hook `hook` (a TriggerHook), or one past the last
    // component: contacts skip the others without reading them. Only the
    // first 64 are told apart; from there on every component is a candidate.
    size_t NextTriggerHearer(unsigned hook, size_t from) const {
        if (from >= kHearerBits) return from;
        const uint64_t later = hearers_[HearerList(hook)] & (~uint64_t{0} << from);
        if (later) return static_cast<size_t>(__builtin_ctzll(later));
        return components_.size() > kHearerBits ? kHearerBits : components_.size();
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsRemovePending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsRemovePending()) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !IsTemplate()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (SceneObject* child : transform.Children())
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        ForEachComponentInChildren<T>([&](T& t) { out.push_back(&t); }, includeInactive);
    }
    // Calls fn(T&) for each T on this object and its descendants, in the
    // order GetComponentsInChildren lists them, without gathering a list.
    template <class T, class Fn>
    void ForEachComponentInChildren(Fn&& fn, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !IsTemplate()) return;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsRemovePending()) fn(*t);
        for (SceneObject* child : transform.Children()) child->ForEachComponentInChildren<T>(fn, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->Parent())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    Transform transform{*this};

    // How many objects have left this object's subtree, freed or moved out:
    // a cache of objects below it (an animator's bones) looks them up again
    // only when this changes.
    uint64_t SubtreeDepartures() const { return subtreeDepartures_; }
    void FetchSubtreeDepartures() const { __builtin_prefetch(&subtreeDepartures_); }

private:
    friend class Scene;
    friend class Component;
    void RefreshHierarchyFlags(bool parentActive);
    void SyncComponents();
    // Brings one component in line after its own change (enabled, attached):
    // when the object and all its other components are in line, only this
    // one is visited.
    void SyncChanged(Component& changed);
    void SyncOne(Component& c, bool leaving);
    void NoteHearer(size_t index);
    void ForgetHearer(size_t index);
    static int HearerList(unsigned hook) { return hook == kHookTriggerEnter ? 0 : hook == kHookTriggerStay ? 1 : 2; }
    void SyncSubtree();
    void LinkChild(SceneObject& child, size_t index);
    void UnlinkFromParent();
    void FreeComponent(Component& component);
    bool CanMoveBetween(const SceneObject& to) const;

    Scene* scene_;
    int id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    // Being copied: hooks wait until the copy is whole.
    bool building_ = false;
    uint64_t subtreeDepartures_ = 0;
    bool syncedActive_ = false;  // the active state the hooks last saw
    // Under way on this object (hooks may nest them): walks over all its
    // components, and OnCreate hooks (whose component waits for its OnEnable).
    int fullSyncs_ = 0;
    int creating_ = 0;
    ComponentList components_;
    // Per contact hook (enter, stay, exit), bit i: component i overrides it.
    static constexpr size_t kHearerBits = 64;
    uint64_t hearers_[3] = {0, 0, 0};
};

template <class T>
const RefKind& RefKindOf() {
    static const RefKind kind = [] {
        RefKind k{};
        if constexpr (std::is_same_v<T, SceneObject>) {
            k.typeName = "SceneObject";
            k.isComponent = false;
            k.resolve = [](SceneObject& o) -> Object* { return &o; };
            k.accepts = [](Object* t) { return dynamic_cast<SceneObject*>(t) != nullptr; };
        } else {
            static_assert(std::is_base_of_v<Component, T>, "a reference is to a SceneObject or a Component");
            k.typeName = TypeNameOf<T>();
            k.isComponent = true;
            k.resolve = [](SceneObject& o) -> Object* { return o.GetComponent<T>(); };
            k.accepts = [](Object* t) { return dynamic_cast<T*>(t) != nullptr; };
        }
        return k;
    }();
    return kind;
}

}  // namespace platform
