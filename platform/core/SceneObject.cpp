#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/Scene.h"

namespace platform {
namespace {
int nextObjectId = 1;
}

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), id_(nextObjectId++), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    for (auto& c : components_) scene_->UnregisterComponent(*c);
}

bool SceneObject::IsTemplate() const { return scene_->IsTemplateStore(); }

std::string SceneObject::Path() const {
    return Parent() ? Parent()->Path() + "/" + name_ : name_;
}

SceneObject* SceneObject::Find(const std::string& relativePath) const {
    const SceneObject* at = this;
    size_t start = 0;
    while (at && start <= relativePath.size()) {
        size_t slash = relativePath.find('/', start);
        std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const SceneObject* next = nullptr;
        if (part == "..") {
            next = at->Parent();
        } else if (part.empty() || part == ".") {
            next = at;
        } else {
            for (SceneObject* child : at->transform.Children())
                if (child->Name() == part) { next = child; break; }
        }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(at);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->owner_ = this;
    components_.push_back(std::move(component));
    NoteHearer(components_.size() - 1);
    scene_->RegisterComponent(*raw);
    if (!building_) SyncChanged(*raw);
    return raw;
}

void SceneObject::NoteHearer(size_t index) {
    if (index >= kHearerBits) return;
    const unsigned hooks = components_[index]->TriggerHooks();
    const uint64_t bit = uint64_t{1} << index;
    for (unsigned hook : {kHookTriggerEnter, kHookTriggerStay, kHookTriggerExit}) {
        uint64_t& mask = hearers_[HearerList(hook)];
        mask = (hooks & hook) ? (mask | bit) : (mask & ~bit);
    }
}

// The bits above `index` move down one place with their components.
void SceneObject::ForgetHearer(size_t index) {
    if (index >= kHearerBits) return;
    const uint64_t below = (uint64_t{1} << index) - 1;
    for (uint64_t& mask : hearers_) mask = (mask & below) | ((mask >> 1) & ~below);
    if (components_.size() >= kHearerBits) NoteHearer(kHearerBits - 1);
}

// Queued before the hooks run, so a hook that removes or destroys more finds
// this one already on its way out.
void SceneObject::RemoveComponent(Component& component) {
    if (component.owner_ != this || component.removePending_) return;
    component.removePending_ = true;
    if (IsTemplate()) {
        FreeComponent(component);
        return;
    }
    scene_->QueueRemoval(component);
    component.SetEnabled(false);
    if (component.routineCount_ > 0) scene_->StopAllRoutines(component);
}

bool SceneObject::CanMoveBetween(const SceneObject& to) const {
    if (&to == this || to.scene_ != scene_ || IsTemplate() || activeInHierarchy_ != to.activeInHierarchy_) return false;
    for (const SceneObject* o : {this, &to})
        if (o->building_ || o->fullSyncs_ > 0 || o->creating_ > 0 ||
            o->syncedActive_ != o->activeInHierarchy_)
            return false;
    return true;
}

bool SceneObject::CanMoveComponents(std::span<Component* const> components, const SceneObject& to) const {
    for (const Component* c : components)
        if (!c || c->owner_ != this || c->removePending_ || c->routineCount_ > 0) return false;
    return CanMoveBetween(to);
}

bool SceneObject::MoveComponents(std::span<Component* const> components, SceneObject& to) {
    if (!CanMoveComponents(components, to)) return false;
    to.components_.reserve(to.components_.size() + components.size());
    for (Component* c : components) {
        auto it = std::find_if(components_.begin(), components_.end(),
                               [&](const std::unique_ptr<Component>& own) { return own.get() == c; });
        if (it == components_.end()) continue;  // named twice
        std::unique_ptr<Component> moving = std::move(*it);
        const size_t index = static_cast<size_t>(it - components_.begin());
        components_.erase(it);
        ForgetHearer(index);
        c->owner_ = &to;
        to.components_.push_back(std::move(moving));
        to.NoteHearer(to.components_.size() - 1);
    }
    if (components_.size() * 2 <= components_.capacity()) components_.shrink_to_fit();
    return true;
}

void SceneObject::FreeComponent(Component& component) {
    if (component.routineCount_ > 0) scene_->StopAllRoutines(component);
    if (component.created_) component.OnDestroy();
    scene_->UnregisterComponent(component);
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
    const size_t index = static_cast<size_t>(it - components_.begin());
    components_.erase(it);
    ForgetHearer(index);
    // A list left at half its room or less gives the room back: a bone keeps
    // its few own components for the level, and the next bone to take a
    // ragdoll's three then grows into the block this one gave up.
    if (components_.size() * 2 <= components_.capacity()) components_.shrink_to_fit();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (building_) return;
    RefreshHierarchyFlags(!Parent() || Parent()->ActiveInHierarchy());
    SyncSubtree();
}

void SceneObject::RefreshHierarchyFlags(bool parentActive) {
    activeInHierarchy_ = activeSelf_ && parentActive;
    for (SceneObject* child : transform.Children()) child->RefreshHierarchyFlags(activeInHierarchy_);
}

// Brings every component's hooks in line with the object's state: OnCreate at
// first activation, OnEnable/OnDisable as active-and-enabled changes, routines
// stopped when the object leaves the hierarchy. Idempotent, so a hook that
// changes the hierarchy again cannot make it deliver twice.
void SceneObject::SyncComponents() {
    if (building_ || IsTemplate()) return;
    bool active = activeInHierarchy_;
    bool leaving = syncedActive_ && !active;
    syncedActive_ = active;
    ++fullSyncs_;
    for (size_t i = 0; i < components_.size(); ++i) SyncOne(*components_[i], leaving);
    --fullSyncs_;
}

// Every change of a component's state or of the object's activity syncs at
// once, so the other components are all in line unless the hooks have not
// seen the object's activity yet, a walk over them is under way, or one is
// in its OnCreate (its OnEnable comes after). A component whose flags are
// set is in line while its OnEnable or OnDisable runs.
void SceneObject::SyncChanged(Component& changed) {
    if (building_ || IsTemplate()) return;
    if (fullSyncs_ > 0 || creating_ > 0 || syncedActive_ != activeInHierarchy_) SyncComponents();
    else SyncOne(changed, false);
}

void SceneObject::SyncOne(Component& c, bool leaving) {
    if (activeInHierarchy_ && !c.created_) {
        c.created_ = true;
        ++creating_;
        c.OnCreate();
        --creating_;
    }
    bool should = activeInHierarchy_ && c.enabled_;
    if (should && !c.enableSent_) {
        c.enableSent_ = true;
        scene_->MarkHooksLive(c, true);
        c.OnEnable();
        if (!c.started_) scene_->QueueStart(c);
    } else if (!should && c.enableSent_) {
        c.enableSent_ = false;
        scene_->MarkHooksLive(c, false);
        c.OnDisable();
    }
    if (leaving && c.routineCount_ > 0) scene_->StopAllRoutines(c);
}

void SceneObject::SyncSubtree() {
    SyncComponents();
    for (size_t i = 0; i < transform.children_.size(); ++i) transform.children_[i]->SyncSubtree();
}

void SceneObject::LinkChild(SceneObject& child, size_t index) {
    child.transform.parent_ = this;
    child.transform.Invalidate();
    auto& kids = transform.children_;
    kids.insert(kids.begin() + static_cast<long>(std::min(index, kids.size())), &child);
}

void SceneObject::UnlinkFromParent() {
    for (SceneObject* above = Parent(); above; above = above->Parent()) ++above->subtreeDepartures_;
    if (SceneObject* p = Parent()) {
        auto& kids = p->transform.children_;
        kids.erase(std::find(kids.begin(), kids.end(), this));
        transform.parent_ = nullptr;
        transform.Invalidate();
    } else {
        scene_->RemoveRoot(*this);
    }
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == Parent()) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a loop
    Vec3 position = transform.Position();
    Quat rotation = transform.Rotation();
    Vec3 scale = transform.LossyScale();
    UnlinkFromParent();
    if (parent) parent->LinkChild(*this, parent->transform.children_.size());
    else scene_->AddRoot(*this);
    if (worldPositionStays) {
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        Vec3 parentScale = parent ? parent->transform.LossyScale() : Vec3(1);
        transform.SetLocalScale(scale / parentScale);
    }
    if (building_) return;
    RefreshHierarchyFlags(!parent || parent->ActiveInHierarchy());
    SyncSubtree();
}

}  // namespace platform
