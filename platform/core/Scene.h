#pragma once
// The scene: owns its objects, runs the frame order, schedules routines and
// end-of-frame destruction. A store of templates is a Scene that never runs.
//
// One frame (Step):
//   1. input is sampled (by the caller, before Step)
//   2. pending OnStarts (at the end of BeginFrame, so that input handled
//      between BeginFrame and RunFrame, such as overlay clicks, reaches
//      started components; RunFrame starts the ones that input added)
//   3. fixed steps while the accumulator allows (at most maxFixedSteps):
//      OnFixedStep; systems' FixedStep (physics, contacts); routines waiting
//      for a fixed step resume
//   4. OnFrame; routines waiting for a frame or a time resume; systems' Frame
//      (tweens, navigation, animation), routines waiting on a condition
//      resume after each
//   5. OnLateFrame
//   6. end-of-frame destruction
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/System.h"

namespace platform {

struct RoutineRecord;

struct SceneSettings {
    double frameTime = 1.0 / 60.0;  // headless frame length
    double fixedStep = 0.02;
    int maxFixedSteps = 5;
};

class Scene {
public:
    enum class Kind { Live, TemplateStore };

    explicit Scene(Kind kind = Kind::Live, SceneSettings settings = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The live scene that free functions (Copy, Destroy, Time) act on. The
    // first live scene made becomes current; MakeCurrent switches.
    static Scene* Current();
    void MakeCurrent();
    bool IsTemplateStore() const { return kind_ == Kind::TemplateStore; }
    const SceneSettings& Settings() const { return settings_; }

    // --- objects
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    // A deep copy of `source` (a template or a scene object) in this scene,
    // keeping its local placement; references inside the source's tree are
    // remapped to the copy, others stay. Hooks of an active copy run at once.
    SceneObject* Copy(const SceneObject& source, SceneObject* parent = nullptr);
    // Takes effect at the end of the frame (or `seconds` later); twice is harmless.
    void Destroy(SceneObject& object, double seconds = 0);
    // Frees at once, with OnDisable/OnDestroy; for teardown and template stores.
    void DestroyImmediate(SceneObject& object);

    const std::vector<SceneObject*>& Roots() const { return roots_; }
    // By path from a top object ("Canvas/InGame/LevelText"), or by bare name
    // anywhere (first in depth-first order).
    SceneObject* Find(const std::string& pathOrName) const;
    void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
    size_t ObjectCount() const { return objectCount_; }
    // Objects freed so far. Raw object pointers cached while it stays the
    // same are still good (animators keep their bones' this way).
    uint64_t FreedCount() const { return freedCount_; }

    // --- time
    void Step();                       // one frame of settings.frameTime
    void Step(double frameSeconds);    // one frame of the given length
    // Step in two halves, so that input (overlay clicks) is handled inside
    // the frame, at its time: BeginFrame advances the clock, RunFrame runs
    // everything else.
    void BeginFrame(double frameSeconds);
    void RunFrame();
    void RunFor(double seconds);
    double Time() const { return time_; }
    double FixedTime() const { return fixedTime_; }
    double DeltaTime() const { return inFixedStep_ ? settings_.fixedStep : deltaTime_; }
    double FixedDeltaTime() const { return settings_.fixedStep; }
    // The clock routines and timers read: fixed time inside a fixed step.
    double Now() const { return inFixedStep_ ? fixedTime_ : time_; }
    long long FrameCount() const { return frameCount_; }
    long long FixedStepCount() const { return fixedStepCount_; }
    // A paused scene is not stepped by its loop: its clock, fixed steps,
    // routines, tweens and hooks all wait; its overlay still takes input.
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }

    // --- systems
    template <class T>
    T& GetSystem() {
        auto it = systemIndex_.find(typeid(T));
        if (it != systemIndex_.end()) return static_cast<T&>(*it->second);
        auto system = std::make_unique<T>(*this);
        T& ref = *system;
        AddSystem(typeid(T), std::move(system));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        auto it = systemIndex_.find(typeid(T));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // --- routines (see Routine.h for the free functions)
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines(Component& owner);
    bool IsRoutineRunning(uint64_t serial) const;
    size_t RoutineCount() const;
    // Makes room for `count` more routines than are running now (their
    // records and the lists that hold them), so that starting that many later
    // takes nothing from the heap for them.
    void ReserveRoutines(size_t count);

    // Called on every new component of a live object; registry for hooks.
    void RegisterComponent(Component& c);
    void UnregisterComponent(Component& c);
    void QueueStart(Component& c);
    // Notes in the component's hook lists whether it may now be called (it
    // was enabled or started) or surely not (it was disabled).
    void MarkHooksLive(Component& c, bool live);

private:
    static SceneObject* FindByName(SceneObject& object, const std::string& name);
    friend class SceneObject;
    friend struct RoutineScheduler;
    friend struct Routine::ChildAwaiter;
    friend struct RoutineId::Awaiter;
    friend struct WaitAwaiter;
    friend struct FixedStepAwaiter;
    friend struct FrameAwaiter;
    friend struct UntilAwaiter;
    friend struct RoutineRecord;

    void AddSystem(std::type_index type, std::unique_ptr<System> system);
    void RunPendingStarts();
    void FixedStepOnce();
    void FramePhase();
    void LatePhase();
    void EndOfFrameDestruction();
    void FreeObject(SceneObject& object);
    void QueueRemoval(Component& component);
    void FreeRemovedComponents();
    SceneObject* CloneSubtree(const SceneObject& source, std::unordered_map<Object*, Object*>& map,
                              std::vector<SceneObject*>& made);
    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);
    void CompactComponents();

    // routine scheduling internals
    void ResumeRecord(RoutineRecord& r);
    void FinishRecord(RoutineRecord& r);
    void ResumeDue(int phase);
    static bool AwaitsRoutine(const RoutineRecord& w, uint64_t serial);
    void ResumeConditions();
    void KillRecord(RoutineRecord& r);
    RoutineRecord& NewRecord(Component& owner, Routine::Handle h);
    void ReleaseRecords();

    Kind kind_;
    SceneSettings settings_;
    std::vector<SceneObject*> roots_;
    size_t objectCount_ = 0;
    uint64_t freedCount_ = 0;
    // The components with each step hook (frame, fixed step, late frame), in
    // creation order, so a phase visits only the components it calls; slots
    // of removed ones are nulled and compacted at frame end. Beside each a
    // flag, cleared while the component is surely not to be called (disabled,
    // inactive): a phase reads the flags in a row and fetches only the
    // components that may run (pooled and resting ones are most of a list).
    struct HookList {
        std::vector<Component*> items;
        std::vector<uint8_t> live;
        bool dirty = false;
        size_t firstHole = 0;  // while dirty: the lowest nulled slot
    };
    static constexpr int kHookListCount = 3;
    std::array<HookList, kHookListCount> hookLists_;
    template <class Call>
    void RunHook(int hook, Call call);
    std::vector<Component*> pendingStarts_;
    std::vector<RefBase> destroyQueue_;
    std::vector<RefBase> destroyBatch_;     // the queue being freed
    std::vector<SceneObject*> freeing_;     // FreeObject's subtrees
    std::vector<RefBase> removeQueue_;      // components removed this frame
    std::vector<RefBase> removeBatch_;      // the removals being freed
    struct Timed { double at; RefBase target; };
    std::vector<Timed> timedDestroys_;

    std::vector<std::unique_ptr<System>> systems_;  // sorted by Order
    std::vector<std::unique_ptr<System>> addedWhileStepping_;
    bool steppingSystems_ = false;
    void InsertSystem(std::unique_ptr<System> system);
    void MergeAddedSystems();
    std::unordered_map<std::type_index, System*> systemIndex_;

    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    std::vector<std::unique_ptr<RoutineRecord>> freeRecords_;
    uint64_t nextRoutineSerial_ = 1;
    RoutineRecord* running_ = nullptr;
    uint64_t resumeCount_ = 0;  // routines resumed so far, counted by ResumeRecord
    // How many routines wait in each way (indexed by RoutineRecord::WaitKind),
    // so a phase with nobody waiting its way skips the walk over every routine.
    std::array<size_t, 8> waitCounts_{};
    // Per routine, in the order of routines_: how it waits and until when
    // (the time, or the frame or fixed step counted when it asked). A phase
    // walks these flat entries and reads a routine's own record only when
    // it is due.
    struct RoutineWake {
        uint8_t wait = 0;
        double at = 0;
    };
    std::vector<RoutineWake> wakes_;

    double time_ = 0, fixedTime_ = 0, deltaTime_ = 0;
    long long frameCount_ = 0, fixedStepCount_ = 0;
    bool inFixedStep_ = false;
    bool paused_ = false;
};

// Free helpers that act on the current scene (or the object's own).
SceneObject* Copy(const SceneObject& source, SceneObject* parent = nullptr);
template <class T>
T* Copy(const T& sourceComponent, SceneObject* parent = nullptr) {
    SceneObject* copy = Copy(sourceComponent.Owner(), parent);
    return copy ? copy->GetComponent<T>() : nullptr;
}
void Destroy(SceneObject& object, double seconds = 0);
inline void Destroy(SceneObject* object, double seconds = 0) {
    if (object) Destroy(*object, seconds);
}

// Registers `self` as the single instance if none is; otherwise destroys its
// own object and returns false.
template <class T>
bool RegisterInstance(T& self, Ref<T>& instance) {
    if (!instance) {
        instance = &self;
        return true;
    }
    if (instance.Get() != &self) Destroy(self.Owner());
    return false;
}

// Clock of the current scene.
namespace Time {
double Now();
double DeltaTime();
double FixedDeltaTime();
long long FrameCount();
}  // namespace Time

}  // namespace platform
