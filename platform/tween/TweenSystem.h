#pragma once
// Steps every tween of a scene in the frame phase. Tween records live in a
// pool that is reused, so starting and finishing tweens allocates nothing once
// the pool has grown to the scene's peak. Tweens are applied in the order they
// were started: when two write the same value, the newer one wins the frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/tween/Ease.h"

namespace platform {

class Scene;
class SceneObject;
class Tintable;
class Fadable;

enum class TweenKind : uint8_t {
    Position, LocalPosition,          // all three axes
    PositionAxis, LocalPositionAxis,  // one axis, the others left to whoever moves them
    Rotation, LocalRotation,
    LocalScale, LocalScaleAxis,
    Color, Alpha,
    ShakePosition,
};

class TweenSystem : public System {
public:
    explicit TweenSystem(Scene& scene);
    ~TweenSystem() override;

    int Order() const override { return order::Tween; }
    void Frame(float dt) override;

    // What a new tween animates and towards what; the start value is read from
    // the target when the tween is made.
    struct Goal {
        TweenKind kind = TweenKind::Position;
        int axis = 0;
        Vec4 to{0.0f};
        Quat toRotation{1, 0, 0, 0};
        Tintable* tintable = nullptr;
        Fadable* fadable = nullptr;
    };
    struct ShakeSettings {
        float strength = 1;
        int vibrato = 10;        // direction changes per second
        float randomness = 90;   // degrees a new direction may stray from straight back
        bool fadeOut = true;
    };
    // `target` is the scene object, or the component for colour and alpha.
    uint64_t Start(Object& target, const Goal& goal, float seconds);
    uint64_t StartShake(SceneObject& target, const ShakeSettings& settings, float seconds);

    // Every tween whose target is `object` or one of its components.
    void Pause(SceneObject& object);
    void Resume(SceneObject& object);
    void Kill(SceneObject& object);
    size_t ActiveCount() const { return activeCount_; }

    // Across every live scene: tween ids are unique process-wide.
    static bool IsFinished(uint64_t id);
    static bool IsActive(uint64_t id) { return !IsFinished(id); }
    static void Kill(uint64_t id);
    static void SetEase(uint64_t id, Ease ease);
    static void SetDelay(uint64_t id, float seconds);
    static void SetOnComplete(uint64_t id, std::function<void()> callback);

private:
    struct Shake {
        float strength = 0, randomness = 0;
        bool fadeOut = false;
        int legCount = 0, leg = -1;  // the leg being travelled; -1 before the first
        Vec3 base{0.0f};             // local position it returns to
        Vec3 legFrom{0.0f}, legTo{0.0f}, direction{0.0f};
    };
    struct Record {
        uint64_t id = 0;  // 0: a free slot
        TweenKind kind = TweenKind::Position;
        int axis = 0;
        bool paused = false;
        Ease ease = kDefaultEase;
        float duration = 0, delay = 0;
        double elapsed = 0;  // double, so long tweens land on the frame they should
        RefBase target;
        Tintable* tintable = nullptr;
        Fadable* fadable = nullptr;
        Vec4 from{0.0f}, to{0.0f};
        Quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
        Shake shake;
        std::function<void()> onComplete;
    };
    struct Entry {
        uint32_t slot;
        uint64_t id;
        const SceneObject* owner;  // the target's object, for finding an object's tweens without visiting every record
    };

    Record& NewRecord(Object& target, TweenKind kind, float seconds);
    Record* Find(uint64_t id);
    static Record* FindAnywhere(uint64_t id);
    void Free(Record& record);
    // Advances one tween; false once it has finished or its target is gone.
    bool Advance(uint32_t slot, float dt);
    void Apply(Record& r, float eased);
    void ApplyShake(Record& r, float progress);
    void NextShakeLeg(Shake& s);
    template <class F>
    void ForEachOf(SceneObject& object, F fn);

    std::vector<Record> records_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Entry> order_;  // start order; stale entries are dropped each frame
    size_t activeCount_ = 0;
};

}  // namespace platform
