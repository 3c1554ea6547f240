#include "platform/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "platform/core/FieldCopy.h"
#include "platform/core/Log.h"
#include "platform/core/RoutineRecord.h"

namespace platform {
namespace {

Scene* currentScene = nullptr;
constexpr double kTimeEpsilon = 1e-9;

// Depth first, the last child before its elder siblings.
void CollectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
    out.push_back(&object);
    const auto& kids = object.transform.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) CollectSubtree(**it, out);
}

}  // namespace

Scene::Scene(Kind kind, SceneSettings settings) : kind_(kind), settings_(settings) {
    if (kind_ == Kind::Live && !currentScene) currentScene = this;
    // The lists that destruction and removal fill inside frames start with
    // room for a few characters' worth, so that the first frames that use
    // them take nothing from the heap.
    if (kind_ == Kind::Live) {
        constexpr size_t kRoom = 256;
        freeing_.reserve(kRoom);
        destroyQueue_.reserve(kRoom);
        destroyBatch_.reserve(kRoom);
        removeQueue_.reserve(kRoom);
        removeBatch_.reserve(kRoom);
    }
}

Scene::~Scene() {
    for (auto& r : routines_) KillRecord(*r);
    while (!roots_.empty()) DestroyImmediate(*roots_.back());
    systems_.clear();
    addedWhileStepping_.clear();
    systemIndex_.clear();
    if (currentScene == this) currentScene = nullptr;
}

Scene* Scene::Current() { return currentScene; }
void Scene::MakeCurrent() {
    if (kind_ == Kind::Live) currentScene = this;
}

// ---------------------------------------------------------------- objects

SceneObject* Scene::CreateObject(const std::string& name, SceneObject* parent) {
    auto* object = new SceneObject(*this, name);
    ++objectCount_;
    if (parent) {
        parent->LinkChild(*object, parent->transform.ChildCount());
        object->RefreshHierarchyFlags(parent->ActiveInHierarchy());
    } else {
        AddRoot(*object);
        object->RefreshHierarchyFlags(true);
    }
    object->SyncComponents();
    return object;
}

void Scene::AddRoot(SceneObject& object) { roots_.push_back(&object); }

void Scene::RemoveRoot(SceneObject& object) {
    auto it = std::find(roots_.begin(), roots_.end(), &object);
    if (it != roots_.end()) roots_.erase(it);
}


SceneObject* Scene::Copy(const SceneObject& source, SceneObject* parent) {
    std::unordered_map<Object*, Object*> map;
    std::vector<SceneObject*> made;
    SceneObject* root = CloneSubtree(source, map, made);
    for (SceneObject* object : made)
        for (auto& c : object->Components()) RemapReferences(*c, map);

    if (parent) {
        parent->LinkChild(*root, parent->transform.ChildCount());
    } else {
        AddRoot(*root);
        if (!source.IsTemplate()) {
            root->transform.SetPosition(source.transform.Position());
            root->transform.SetRotation(source.transform.Rotation());
        }
    }
    for (SceneObject* object : made) object->building_ = false;
    root->RefreshHierarchyFlags(!parent || parent->ActiveInHierarchy());
    root->SyncSubtree();
    return root;
}

SceneObject* Scene::CloneSubtree(const SceneObject& source, std::unordered_map<Object*, Object*>& map,
                                 std::vector<SceneObject*>& made) {
    auto* copy = new SceneObject(*this, source.Name());
    ++objectCount_;
    copy->building_ = true;
    made.push_back(copy);
    map[const_cast<SceneObject*>(&source)] = copy;
    copy->tag_ = source.tag_;
    copy->activeSelf_ = source.activeSelf_;
    // The local fields as they are (a setter would normalise the rotation
    // again); a new transform's world placement starts stale.
    copy->transform.localPosition_ = source.transform.localPosition_;
    copy->transform.localRotation_ = source.transform.localRotation_;
    copy->transform.localScale_ = source.transform.localScale_;
    for (auto& c : source.Components()) {
        if (c->removePending_) {
            map[c.get()] = nullptr;  // references to it in the tree copy empty
            continue;
        }
        std::unique_ptr<Component> fresh = c->NewOfSameType();
        CopyFields(*c, *fresh);
        fresh->enabled_ = c->enabled_;
        Component* raw = copy->AttachComponent(std::move(fresh));
        map[c.get()] = raw;
    }
    for (SceneObject* child : source.transform.Children()) {
        SceneObject* childCopy = CloneSubtree(*child, map, made);
        copy->LinkChild(*childCopy, copy->transform.ChildCount());
    }
    return copy;
}

void Scene::Destroy(SceneObject& object, double seconds) {
    if (object.destroyPending_) return;
    if (seconds > 0) {
        timedDestroys_.push_back({Now() + seconds, RefBase(&object)});
        return;
    }
    object.destroyPending_ = true;
    destroyQueue_.push_back(RefBase(&object));
}

void Scene::DestroyImmediate(SceneObject& object) { FreeObject(object); }

void Scene::QueueRemoval(Component& component) { removeQueue_.push_back(RefBase(&component)); }

// A removal whose object was freed meanwhile reads empty and is passed over.
void Scene::FreeRemovedComponents() {
    removeBatch_.swap(removeQueue_);
    for (RefBase& ref : removeBatch_)
        if (auto* c = static_cast<Component*>(ref.GetObject())) c->Owner().FreeComponent(*c);
    removeBatch_.clear();
}

void Scene::FreeObject(SceneObject& object) {
    // Hooks first, while the whole subtree still stands.
    object.activeSelf_ = false;
    object.RefreshHierarchyFlags(false);
    object.SyncSubtree();
    // The subtree goes into a list kept between calls, so destroying objects
    // in a frame allocates nothing. An OnDestroy that frees another object at
    // once appends past this call's part and trims back to it.
    size_t first = freeing_.size();
    CollectSubtree(object, freeing_);
    size_t last = freeing_.size();
    for (size_t i = first; i < last; ++i)
        for (auto& c : freeing_[i]->Components()) {
            if (c->routineCount_ > 0) StopAllRoutines(*c);
            if (c->created_) c->OnDestroy();
        }
    object.UnlinkFromParent();
    for (size_t i = last; i-- > first;) {
        freeing_[i]->transform.children_.clear();
        delete freeing_[i];
        --objectCount_;
        ++freedCount_;
    }
    freeing_.resize(first);
}

SceneObject* Scene::Find(const std::string& pathOrName) const {
    size_t slash = pathOrName.find('/');
    if (slash != std::string::npos) {
        std::string top = pathOrName.substr(0, slash);
        for (SceneObject* root : roots_)
            if (root->Name() == top)
                if (SceneObject* found = root->Find(pathOrName.substr(slash + 1))) return found;
        return nullptr;
    }
    for (SceneObject* root : roots_)
        if (SceneObject* found = FindByName(*root, pathOrName)) return found;
    return nullptr;
}

// Depth first, parents before children, in scene order; no allocation, since
// scripts look objects up by name inside frames.
SceneObject* Scene::FindByName(SceneObject& object, const std::string& name) {
    if (object.Name() == name) return &object;
    for (SceneObject* child : object.transform.Children())
        if (SceneObject* found = FindByName(*child, name)) return found;
    return nullptr;
}

void Scene::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        fn(*o);
        auto& kids = o->transform.Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
}

// ---------------------------------------------------------------- components

// The hook lists, and the bit of each in StepHooks().
constexpr int kFrameHooks = 0, kFixedStepHooks = 1, kLateFrameHooks = 2;
constexpr unsigned kHookOfList[] = {kHookFrame, kHookFixedStep, kHookLateFrame};

void Scene::RegisterComponent(Component& c) {
    if (IsTemplateStore()) return;
    c.stepHooks_ = c.StepHooks();
    for (int h = 0; h < kHookListCount; ++h) {
        if (!(c.stepHooks_ & kHookOfList[h])) continue;
        std::vector<Component*>& items = hookLists_[h].items;
        c.hookSlots_[h] = static_cast<uint32_t>(items.size());
        items.push_back(&c);
        hookLists_[h].live.push_back(c.enableSent_ || c.started_);
    }
}

void Scene::MarkHooksLive(Component& c, bool live) {
    if (c.stepHooks_ == 0) return;  // in no list
    for (int h = 0; h < kHookListCount; ++h) {
        if (!(c.stepHooks_ & kHookOfList[h])) continue;
        HookList& list = hookLists_[h];
        const uint32_t slot = c.hookSlots_[h];
        if (slot < list.items.size() && list.items[slot] == &c) list.live[slot] = live;
    }
}

void Scene::UnregisterComponent(Component& c) {
    for (int h = 0; h < kHookListCount; ++h) {
        HookList& list = hookLists_[h];
        const uint32_t slot = c.hookSlots_[h];
        if (slot < list.items.size() && list.items[slot] == &c) {
            list.items[slot] = nullptr;
            list.live[slot] = 0;
            list.firstHole = list.dirty ? std::min<size_t>(list.firstHole, slot) : slot;
            list.dirty = true;
        }
        c.hookSlots_[h] = Component::kNoHookSlot;
    }
    for (auto& p : pendingStarts_)
        if (p == &c) p = nullptr;
}

void Scene::QueueStart(Component& c) {
    if (c.startPending_ || c.started_) return;
    c.startPending_ = true;
    pendingStarts_.push_back(&c);
}

void Scene::CompactComponents() {
    for (int h = 0; h < kHookListCount; ++h) {
        HookList& list = hookLists_[h];
        if (!list.dirty) continue;
        // Those before the first hole stay where they are.
        size_t out = list.firstHole;
        for (size_t i = list.firstHole; i < list.items.size(); ++i) {
            Component* c = list.items[i];
            if (!c) continue;
            c->hookSlots_[h] = static_cast<uint32_t>(out);
            list.live[out] = list.live[i];
            list.items[out++] = c;
        }
        list.items.resize(out);
        list.live.resize(out);
        list.dirty = false;
    }
}

// Calls `call` on each started, enabled component of an active object in the
// hook's list. Components added meanwhile wait for the next phase. The live
// flags only pass over the ones surely not called; the rest are asked. No
// sync of any object is under way between two calls, so a component's hooks
// know whether it is enabled on an active object: its object is not read.
template <class Call>
void Scene::RunHook(int hook, Call call) {
    HookList& list = hookLists_[hook];
    for (size_t i = 0, n = list.items.size(); i < n; ++i) {
        if (!list.live[i]) continue;
        Component* c = list.items[i];
        if (!c || !c->started_) continue;
        assert(c->enableSent_ == (c->enabled_ && c->owner_->ActiveInHierarchy()));
        if (c->enableSent_) call(*c);
    }
}

// A component starts before its first fixed step or frame once it is active
// and enabled; one that went inactive before its turn waits for its next
// activation (pools rely on this).
void Scene::RunPendingStarts() {
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        if (!c) continue;
        c->startPending_ = false;
        if (c->started_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        MarkHooksLive(*c, true);
        c->OnStart();
    }
    pendingStarts_.clear();
}

// ---------------------------------------------------------------- frame

void Scene::Step() { Step(settings_.frameTime); }

void Scene::Step(double frameSeconds) {
    BeginFrame(frameSeconds);
    RunFrame();
}

void Scene::BeginFrame(double frameSeconds) {
    if (IsTemplateStore()) return;
    double dt = std::min(frameSeconds, settings_.fixedStep * settings_.maxFixedSteps);
    ++frameCount_;
    deltaTime_ = dt;
    time_ += dt;
    // Before the frame's input is delivered: a click in the very first frame
    // finds the components it reaches started. RunFrame starts any that the
    // input itself brought in.
    RunPendingStarts();
}

void Scene::RunFrame() {
    if (IsTemplateStore()) return;
    RunPendingStarts();
    int steps = 0;
    while (fixedTime_ + settings_.fixedStep <= time_ + kTimeEpsilon && steps < settings_.maxFixedSteps) {
        FixedStepOnce();
        ++steps;
    }
    if (steps == settings_.maxFixedSteps) fixedTime_ = std::max(fixedTime_, time_ - settings_.fixedStep);
    FramePhase();
    LatePhase();
    EndOfFrameDestruction();
}

void Scene::RunFor(double seconds) {
    double end = time_ + seconds - kTimeEpsilon;
    while (time_ < end) Step();
}

void Scene::FixedStepOnce() {
    inFixedStep_ = true;
    fixedTime_ += settings_.fixedStep;
    ++fixedStepCount_;
    RunPendingStarts();
    RunHook(kFixedStepHooks, [](Component& c) { c.OnFixedStep(); });
    steppingSystems_ = true;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(static_cast<float>(settings_.fixedStep));
    MergeAddedSystems();
    ResumeDue(RoutineRecord::kFixedStep);
    inFixedStep_ = false;
}

void Scene::FramePhase() {
    RunPendingStarts();
    RunHook(kFrameHooks, [](Component& c) { c.OnFrame(); });
    ResumeDue(RoutineRecord::kFrame);
    ResumeConditions();
    steppingSystems_ = true;
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->Frame(static_cast<float>(deltaTime_));
        ResumeConditions();
    }
    MergeAddedSystems();
}

void Scene::LatePhase() {
    RunHook(kLateFrameHooks, [](Component& c) { c.OnLateFrame(); });
}

void Scene::EndOfFrameDestruction() {
    if (!timedDestroys_.empty()) {
        for (size_t i = 0; i < timedDestroys_.size();) {
            if (timedDestroys_[i].at <= time_ + kTimeEpsilon) {
                auto* object = static_cast<SceneObject*>(timedDestroys_[i].target.GetObject());
                timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
                if (object) Destroy(*object);
            } else {
                ++i;
            }
        }
    }
    // OnDestroy hooks may remove or destroy more; run until both queues are
    // dry. Queue and batch trade buffers, so both keep their room from frame
    // to frame. Removed components go first: one whose object is destroyed
    // too is then freed with its own OnDestroy, and the object's with the rest.
    while (!destroyQueue_.empty() || !removeQueue_.empty()) {
        FreeRemovedComponents();
        destroyBatch_.swap(destroyQueue_);
        for (RefBase& ref : destroyBatch_)
            if (auto* object = static_cast<SceneObject*>(ref.GetObject())) FreeObject(*object);
        destroyBatch_.clear();
    }
    CompactComponents();
    ReleaseRecords();
}

// ---------------------------------------------------------------- systems

// A system made while systems are being stepped joins after the loop, so
// the loop's indexes stay valid; it is found at once all the same.
void Scene::AddSystem(std::type_index type, std::unique_ptr<System> system) {
    systemIndex_[type] = system.get();
    if (steppingSystems_) addedWhileStepping_.push_back(std::move(system));
    else InsertSystem(std::move(system));
}

void Scene::InsertSystem(std::unique_ptr<System> system) {
    int order = system->Order();
    auto at = std::upper_bound(systems_.begin(), systems_.end(), order,
                               [](int o, const std::unique_ptr<System>& s) { return o < s->Order(); });
    systems_.insert(at, std::move(system));
}

void Scene::MergeAddedSystems() {
    steppingSystems_ = false;
    for (auto& system : addedWhileStepping_) InsertSystem(std::move(system));
    addedWhileStepping_.clear();
}

// ---------------------------------------------------------------- free helpers

SceneObject* Copy(const SceneObject& source, SceneObject* parent) {
    Scene* scene = parent ? &parent->GetScene() : Scene::Current();
    if (!scene) {
        Log::Warning("Copy called with no live scene");
        return nullptr;
    }
    return scene->Copy(source, parent);
}

void Destroy(SceneObject& object, double seconds) {
    object.GetScene().Destroy(object, seconds);
}

namespace Time {
double Now() { return currentScene ? currentScene->Now() : 0; }
double DeltaTime() { return currentScene ? currentScene->DeltaTime() : 0; }
double FixedDeltaTime() { return currentScene ? currentScene->FixedDeltaTime() : 0.02; }
long long FrameCount() { return currentScene ? currentScene->FrameCount() : 0; }
}  // namespace Time

}  // namespace platform
