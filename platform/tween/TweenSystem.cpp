#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Prefetch.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Tintable.h"

namespace platform {
namespace {

// A tween id is a process-wide serial above the pool slot it lives in, so a
// lookup by id is one index and a compare, and a reused slot never answers
// for an old id.
constexpr int kSlotBits = 24;
constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
constexpr size_t kInitialPool = 256;
// Frame times add up with rounding; a tween this close to its end is done.
constexpr double kTimeEpsilon = 1e-6;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

uint64_t nextSerial = 1;
// Never freed, so a scene that outlives static destruction can still
// unregister its system.
std::vector<TweenSystem*>& LiveSystems() {
    static auto* systems = new std::vector<TweenSystem*>();
    return *systems;
}

Vec3 RandomUnitVector() {
    float z = Random::Range(-1.0f, 1.0f);
    float angle = Random::Range(0.0f, 2 * 3.14159265358979f);
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vec3(r * std::cos(angle), r * std::sin(angle), z);
}

// `direction` turned by `degrees` towards a random side.
Vec3 Stray(Vec3 direction, float degrees) {
    Vec3 helper = std::abs(direction.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 side = glm::normalize(glm::cross(direction, helper));
    Quat spin = glm::angleAxis(Random::Range(0.0f, 2 * 3.14159265358979f), direction);
    Vec3 axis = spin * side;
    return glm::normalize(glm::angleAxis(degrees * kDegreesToRadians, axis) * direction);
}

// A single-axis tween writes its own axis and leaves the others as they are.
Vec3 WithAxis(Vec3 v, int axis, float value) {
    v[axis] = value;
    return v;
}

}  // namespace

TweenSystem::TweenSystem(Scene&) {
    records_.reserve(kInitialPool);
    freeSlots_.reserve(kInitialPool);
    order_.reserve(kInitialPool);
    LiveSystems().push_back(this);
}

TweenSystem::~TweenSystem() {
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// ---------------------------------------------------------------- starting

TweenSystem::Record& TweenSystem::NewRecord(Object& target, TweenKind kind, float seconds) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[slot];
    r.id = (nextSerial++ << kSlotBits) | slot;
    r.kind = kind;
    r.axis = 0;
    r.paused = false;
    r.ease = kDefaultEase;
    r.duration = std::max(0.0f, seconds);
    r.delay = 0;
    r.elapsed = 0;
    r.target.Set(&target);
    r.tintable = nullptr;
    r.fadable = nullptr;
    order_.push_back({slot, r.id, target.OwnerObject()});
    ++activeCount_;
    return r;
}

uint64_t TweenSystem::Start(Object& target, const Goal& goal, float seconds) {
    Record& r = NewRecord(target, goal.kind, seconds);
    r.axis = std::clamp(goal.axis, 0, 2);
    r.to = goal.to;
    r.toRotation = goal.toRotation;
    r.tintable = goal.tintable;
    r.fadable = goal.fadable;
    SceneObject* object = target.OwnerObject();
    const Transform& t = object->transform;
    switch (goal.kind) {
        case TweenKind::Position:
        case TweenKind::PositionAxis: r.from = Vec4(t.Position(), 0); break;
        case TweenKind::LocalPosition:
        case TweenKind::LocalPositionAxis: r.from = Vec4(t.LocalPosition(), 0); break;
        case TweenKind::Rotation: r.fromRotation = t.Rotation(); break;
        case TweenKind::LocalRotation: r.fromRotation = t.LocalRotation(); break;
        case TweenKind::LocalScale:
        case TweenKind::LocalScaleAxis: r.from = Vec4(t.LocalScale(), 0); break;
        case TweenKind::Color: r.from = r.tintable->GetTint(); break;
        case TweenKind::Alpha: r.from = Vec4(r.fadable->GetAlpha(), 0, 0, 0); break;
        case TweenKind::ShakePosition: break;
    }
    // Single-axis tweens keep the start of their own axis only.
    if (goal.kind == TweenKind::PositionAxis || goal.kind == TweenKind::LocalPositionAxis ||
        goal.kind == TweenKind::LocalScaleAxis) {
        r.from = Vec4(r.from[r.axis], 0, 0, 0);
        r.to = Vec4(goal.to[r.axis], 0, 0, 0);
    }
    return r.id;
}

uint64_t TweenSystem::StartShake(SceneObject& target, const ShakeSettings& settings, float seconds) {
    Record& r = NewRecord(target, TweenKind::ShakePosition, seconds);
    r.ease = Ease::Linear;
    Shake& s = r.shake;
    s = Shake{};
    s.strength = settings.strength;
    s.randomness = std::clamp(settings.randomness, 0.0f, 180.0f);
    s.fadeOut = settings.fadeOut;
    // At least out and back again.
    s.legCount = std::max(2, static_cast<int>(std::ceil(std::max(0, settings.vibrato) * r.duration)));
    s.base = target.transform.LocalPosition();
    return r.id;
}

// ---------------------------------------------------------------- stepping

void TweenSystem::Frame(float dt) {
    // Completion callbacks may start tweens: those wait for the next frame,
    // and may grow the pool, so records are reached by slot, never held.
    size_t n = order_.size();
    size_t kept = 0;
    // Records and their targets lie apart in memory, and a step reads the
    // record, the target's reference and the target's object one after
    // another: they are asked for a few tweens ahead, in stages (the
    // record, then the reference's slot it holds and the object its entry
    // names). Only hints: a tween's own step reads everything afresh.
    constexpr size_t kAheadRecord = 4, kAheadTarget = 2;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAheadRecord < n) PrefetchLines(&records_[order_[i + kAheadRecord].slot], 2 * 64);
        if (i + kAheadTarget < n) {
            const Entry& ahead = order_[i + kAheadTarget];
            __builtin_prefetch(records_[ahead.slot].target.Slot());
            if (ahead.owner) PrefetchLines(&ahead.owner->transform, sizeof(Transform));
        }
        Entry e = order_[i];
        if (records_[e.slot].id != e.id) continue;
        if (Advance(e.slot, dt)) order_[kept++] = e;
    }
    for (size_t i = n; i < order_.size(); ++i) order_[kept++] = order_[i];
    order_.resize(kept);
}

bool TweenSystem::Advance(uint32_t slot, float dt) {
    Record& r = records_[slot];
    if (!r.target) {  // the target was destroyed: end quietly
        Free(r);
        return false;
    }
    if (r.paused) return true;
    r.elapsed += dt;
    if (r.elapsed < r.delay) return true;
    double run = r.elapsed - r.delay;
    float progress = run + kTimeEpsilon >= r.duration ? 1.0f : static_cast<float>(run / r.duration);
    if (r.kind == TweenKind::ShakePosition) ApplyShake(r, EvaluateEase(r.ease, progress));
    else Apply(r, EvaluateEase(r.ease, progress));
    if (progress < 1) return true;

    std::function<void()> callback = std::move(r.onComplete);
    Free(r);
    if (callback) callback();
    return false;
}

void TweenSystem::Apply(Record& r, float e) {
    if (r.kind == TweenKind::Color) {
        r.tintable->SetTint(glm::mix(r.from, r.to, e));
        return;
    }
    if (r.kind == TweenKind::Alpha) {
        r.fadable->SetAlpha(Lerp(r.from.x, r.to.x, e));
        return;
    }
    Transform& t = r.target.GetObject()->OwnerObject()->transform;
    Vec3 all = Vec3(glm::mix(r.from, r.to, e));
    float one = Lerp(r.from.x, r.to.x, e);
    switch (r.kind) {
        case TweenKind::Position: t.SetPosition(all); break;
        case TweenKind::LocalPosition: t.SetLocalPosition(all); break;
        case TweenKind::PositionAxis: t.SetPosition(WithAxis(t.Position(), r.axis, one)); break;
        case TweenKind::LocalPositionAxis: t.SetLocalPosition(WithAxis(t.LocalPosition(), r.axis, one)); break;
        case TweenKind::Rotation: t.SetRotation(glm::slerp(r.fromRotation, r.toRotation, e)); break;
        case TweenKind::LocalRotation: t.SetLocalRotation(glm::slerp(r.fromRotation, r.toRotation, e)); break;
        case TweenKind::LocalScale: t.SetLocalScale(all); break;
        case TweenKind::LocalScaleAxis: t.SetLocalScale(WithAxis(t.LocalScale(), r.axis, one)); break;
        default: break;
    }
}

// A shake travels in straight legs between random points around its base,
// each leg heading roughly back the way the last one came, and ends on the
// base itself.
void TweenSystem::ApplyShake(Record& r, float progress) {
    Shake& s = r.shake;
    float legs = progress * static_cast<float>(s.legCount);
    int leg = std::min(s.legCount - 1, static_cast<int>(legs));
    while (s.leg < leg) NextShakeLeg(s);
    Vec3 offset = progress >= 1 ? Vec3(0.0f) : glm::mix(s.legFrom, s.legTo, legs - static_cast<float>(leg));
    r.target.GetObject()->OwnerObject()->transform.SetLocalPosition(s.base + offset);
}

void TweenSystem::NextShakeLeg(Shake& s) {
    ++s.leg;
    s.legFrom = s.legTo;
    if (s.leg >= s.legCount - 1) {
        s.legTo = Vec3(0.0f);
        return;
    }
    s.direction = s.leg == 0 ? RandomUnitVector() : Stray(-s.direction, Random::Range(0.0f, s.randomness));
    float fade = s.fadeOut ? 1 - static_cast<float>(s.leg) / static_cast<float>(s.legCount - 1) : 1;
    s.legTo = s.direction * (s.strength * fade);
}

void TweenSystem::Free(Record& r) {
    uint32_t slot = static_cast<uint32_t>(r.id & kSlotMask);
    r.id = 0;
    r.target.Reset();
    r.onComplete = nullptr;
    r.tintable = nullptr;
    r.fadable = nullptr;
    freeSlots_.push_back(slot);
    --activeCount_;
}

// ---------------------------------------------------------------- by target

template <class F>
void TweenSystem::ForEachOf(SceneObject& object, F fn) {
    // Every live tween has its entry; a record is read only for the object's.
    // Tweens started by fn wait for the next frame's walk, as in Frame.
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry e = order_[i];
        if (e.owner != &object) continue;
        Record& r = records_[e.slot];
        if (r.id != e.id) continue;
        Object* target = r.target.GetObject();
        if (target && target->OwnerObject() == &object) fn(r);
    }
}

void TweenSystem::Pause(SceneObject& object) {
    ForEachOf(object, [](Record& r) { r.paused = true; });
}

void TweenSystem::Resume(SceneObject& object) {
    ForEachOf(object, [](Record& r) { r.paused = false; });
}

void TweenSystem::Kill(SceneObject& object) {
    ForEachOf(object, [this](Record& r) { Free(r); });
}

// ---------------------------------------------------------------- by id

TweenSystem::Record* TweenSystem::Find(uint64_t id) {
    if (id == 0) return nullptr;
    size_t slot = static_cast<size_t>(id & kSlotMask);
    if (slot >= records_.size() || records_[slot].id != id) return nullptr;
    return &records_[slot];
}

TweenSystem::Record* TweenSystem::FindAnywhere(uint64_t id) {
    for (TweenSystem* system : LiveSystems())
        if (Record* r = system->Find(id)) return r;
    return nullptr;
}

// A tween whose target is gone is finished already; its record goes at the
// next step.
bool TweenSystem::IsFinished(uint64_t id) {
    Record* r = FindAnywhere(id);
    return !r || !r->target;
}

void TweenSystem::Kill(uint64_t id) {
    for (TweenSystem* system : LiveSystems()) {
        if (Record* r = system->Find(id)) {
            system->Free(*r);
            return;
        }
    }
}

void TweenSystem::SetEase(uint64_t id, Ease ease) {
    if (Record* r = FindAnywhere(id)) r->ease = ease;
}

void TweenSystem::SetDelay(uint64_t id, float seconds) {
    if (Record* r = FindAnywhere(id)) r->delay = std::max(0.0f, seconds);
}

void TweenSystem::SetOnComplete(uint64_t id, std::function<void()> callback) {
    if (Record* r = FindAnywhere(id)) r->onComplete = std::move(callback);
}

}  // namespace platform
