#include "platform/core/Routine.h"

#include <algorithm>
#include <memory>

#include "platform/core/Log.h"
#include "platform/core/Prefetch.h"
#include "platform/core/RoutineRecord.h"
#include "platform/core/Scene.h"

namespace platform {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

static_assert(RoutineRecord::kWaitKinds <= 8, "the scene counts waiters in an array of eight");

void RoutineRecord::SetWait(WaitKind kind) {
    if (wait != kNone) --scene->waitCounts_[wait];
    if (kind != kNone) ++scene->waitCounts_[kind];
    wait = kind;
    scene->wakes_[place].wait = static_cast<uint8_t>(kind);
}

void RoutineRecord::SetWait(WaitKind kind, double at) {
    SetWait(kind);
    scene->wakes_[place].at = at;
}

void RoutineRecord::SetOwner(Component* c) {
    if (owner) --owner->routineCount_;
    owner = c;
    if (owner) ++owner->routineCount_;
}

// ---------------------------------------------------------------- awaiters

namespace {
RoutineRecord& RecordOf(Routine::Handle h) { return *h.promise().record; }
}  // namespace

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineRecord& r = RecordOf(h);
    r.until = r.scene->Now() + seconds;
    r.SetWait(RoutineRecord::kTime, r.until);
}

void FixedStepAwaiter::await_suspend(Routine::Handle h) {
    RoutineRecord& r = RecordOf(h);
    r.requestedAt = r.scene->FixedStepCount();
    r.SetWait(RoutineRecord::kFixedStep, static_cast<double>(r.requestedAt));
}

void FrameAwaiter::await_suspend(Routine::Handle h) {
    RoutineRecord& r = RecordOf(h);
    r.requestedAt = r.scene->FrameCount();
    r.SetWait(RoutineRecord::kFrame, static_cast<double>(r.requestedAt));
}

void UntilAwaiter::await_suspend(Routine::Handle h) {
    RoutineRecord& r = RecordOf(h);
    r.SetWait(RoutineRecord::kUntil);
    r.done = done;
    r.key = key;
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineRecord& p = RecordOf(parent);
    if (p.killed) {
        child.destroy();
        return true;
    }
    RoutineRecord& c = p.scene->NewRecord(*p.owner, child);
    p.SetWait(RoutineRecord::kRoutine);
    p.key = c.serial;
    c.parent = &p;
    c.parentSerial = p.serial;
    p.scene->ResumeRecord(c);
    // The child's record stays put while the parent runs: records are only
    // recycled at the end of the frame, when no routine is running.
    if (c.dead || c.killed) {
        p.SetWait(RoutineRecord::kNone);
        return false;  // the child ended before its first wait: go on at once
    }
    return true;
}

bool RoutineId::IsRunning() const {
    Scene* scene = Scene::Current();
    return scene && scene->IsRoutineRunning(serial_);
}

bool RoutineId::Awaiter::await_ready() const noexcept {
    Scene* scene = Scene::Current();
    return !scene || !scene->IsRoutineRunning(serial);
}

bool RoutineId::Awaiter::await_suspend(Routine::Handle h) {
    RoutineRecord& r = RecordOf(h);
    r.SetWait(RoutineRecord::kRoutineId);
    r.key = serial;
    return true;
}

// ---------------------------------------------------------------- scheduler

RoutineRecord& Scene::NewRecord(Component& owner, Routine::Handle h) {
    std::unique_ptr<RoutineRecord> record;
    if (!freeRecords_.empty()) {
        record = std::move(freeRecords_.back());
        freeRecords_.pop_back();
        *record = RoutineRecord{};
    } else {
        record = std::make_unique<RoutineRecord>();
    }
    record->scene = this;
    record->SetOwner(&owner);
    record->handle = h;
    record->serial = nextRoutineSerial_++;
    h.promise().record = record.get();
    record->place = static_cast<uint32_t>(routines_.size());
    routines_.push_back(std::move(record));
    // As much room as the list of routines, so that it grows only when that does.
    if (wakes_.capacity() < routines_.capacity()) wakes_.reserve(routines_.capacity());
    wakes_.push_back({});
    return *routines_.back();
}

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.owner_ || !owner.owner_->ActiveInHierarchy() || owner.owner_->IsTemplate()) {
        Log::Warning(std::string("routine not started: ") + owner.TypeName() + " on " + owner.Owner().Name() +
                     " is inactive");
        h.destroy();
        return {};
    }
    RoutineRecord& r = NewRecord(owner, h);
    uint64_t serial = r.serial;
    ResumeRecord(r);
    return RoutineId(serial);
}

void Scene::ResumeRecord(RoutineRecord& r) {
    if (r.dead || r.running) return;
    r.SetWait(RoutineRecord::kNone);
    ++resumeCount_;
    RoutineRecord* previous = running_;
    running_ = &r;
    r.running = true;
    r.handle.resume();
    r.running = false;
    running_ = previous;
    if (r.killed) {
        KillRecord(r);
    } else if (r.handle.done()) {
        FinishRecord(r);
    }
}

void Scene::FinishRecord(RoutineRecord& r) {
    using R = RoutineRecord;
    uint64_t serial = r.serial;
    KillRecord(r);
    if (waitCounts_[R::kRoutineId] > 0) {
        // Whoever awaited this routine goes on now.
        for (size_t i = 0; i < routines_.size(); ++i) {
            RoutineRecord& w = *routines_[i];
            if (!w.dead && !w.running && AwaitsRoutine(w, serial)) ResumeRecord(w);
        }
        return;
    }
    // Awaited by its id by nobody: only the parent that started it can be
    // waiting for it, and the record knows its parent.
    RoutineRecord* parent = r.parent;
    if (parent && parent->serial == r.parentSerial && !parent->dead && !parent->running && AwaitsRoutine(*parent, serial))
        ResumeRecord(*parent);
}

bool Scene::AwaitsRoutine(const RoutineRecord& w, uint64_t serial) {
    return (w.wait == RoutineRecord::kRoutine || w.wait == RoutineRecord::kRoutineId) && w.key == serial;
}

void Scene::KillRecord(RoutineRecord& r) {
    if (r.dead) return;
    if (r.running) {
        r.killed = true;  // freed when it reaches its next wait
        return;
    }
    r.dead = true;
    r.SetWait(RoutineRecord::kNone);
    if (r.handle) r.handle.destroy();
    r.handle = nullptr;
    r.SetOwner(nullptr);
}

void Scene::StopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r->serial == id.Serial() && !r->dead) {
            uint64_t serial = r->serial;
            KillRecord(*r);
            if (waitCounts_[RoutineRecord::kRoutine] + waitCounts_[RoutineRecord::kRoutineId] == 0) return;
            // A parent awaiting it is stopped too, as is a child it awaited.
            for (auto& w : routines_)
                if (!w->dead && AwaitsRoutine(*w, serial)) KillRecord(*w);
            return;
        }
}

void Scene::StopAllRoutines(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (size_t i = 0; i < routines_.size() && owner.routineCount_ > 0; ++i) {
        RoutineRecord& r = *routines_[i];
        if (!r.dead && r.owner == &owner) KillRecord(r);
    }
}

bool Scene::IsRoutineRunning(uint64_t serial) const {
    if (serial == 0) return false;
    for (auto& r : routines_)
        if (r->serial == serial) return !r->dead && !r->killed;
    return false;
}

size_t Scene::RoutineCount() const {
    size_t n = 0;
    for (auto& r : routines_) n += (!r->dead && !r->killed) ? 1 : 0;
    return n;
}

void Scene::ResumeDue(int phase) {
    using R = RoutineRecord;
    const bool fixed = phase == R::kFixedStep;
    if (fixed ? waitCounts_[R::kFixedStep] == 0 : waitCounts_[R::kFrame] + waitCounts_[R::kTime] == 0) return;
    // The flat copy first: most routines are not due.
    auto maybeDue = [&](size_t i) {
        const RoutineWake& w = wakes_[i];
        return fixed ? w.wait == R::kFixedStep && static_cast<double>(fixedStepCount_) > w.at
                     : (w.wait == R::kFrame && static_cast<double>(frameCount_) > w.at) ||
                           (w.wait == R::kTime && time_ + 1e-9 >= w.at);
    };
    // A scan of the flat copies keeps the next kAhead routines that look due
    // queued, and the pass goes from one to the next. A resume reads the
    // routine's record, then its frame and its owner, each far from the last
    // routine's in memory: each record is asked for as the scan finds it,
    // the frame and owner of the first in the queue while the one before it
    // runs. A routine the scan passed by stays not due unless some routine
    // other than the one resumed ran meanwhile (a parent going on after its
    // child, a routine started): then the scan looks again from there.
    // Records stay put until the end of the frame; a dead one is skipped.
    constexpr size_t kAhead = 2;
    const size_t n = routines_.size();
    size_t queued[kAhead] = {};
    size_t queueLength = 0;
    size_t scan = 0;
    auto fill = [&] {
        for (; queueLength < kAhead && scan < n; ++scan)
            if (maybeDue(scan)) {
                __builtin_prefetch(routines_[scan].get());
                queued[queueLength++] = scan;
            }
    };
    fill();
    while (queueLength > 0) {
        const size_t i = queued[0];
        for (size_t k = 1; k < queueLength; ++k) queued[k - 1] = queued[k];
        --queueLength;
        fill();
        if (queueLength > 0) {
            const RoutineRecord& next = *routines_[queued[0]];
            if (next.handle) PrefetchLines(next.handle.address(), 2 * 64);
            if (next.owner) PrefetchLines(next.owner, 2 * 64);
        }
        RoutineRecord& r = *routines_[i];
        if (r.dead || r.running) continue;
        const bool due = fixed ? r.wait == R::kFixedStep && fixedStepCount_ > r.requestedAt
                               : (r.wait == R::kFrame && frameCount_ > r.requestedAt) ||
                                     (r.wait == R::kTime && time_ + 1e-9 >= r.until);
        if (!due) continue;
        const uint64_t resumed = resumeCount_;
        ResumeRecord(r);
        if (resumeCount_ != resumed + 1) {
            queueLength = 0;
            scan = i + 1;
            fill();
        }
    }
}

void Scene::ResumeConditions() {
    if (waitCounts_[RoutineRecord::kUntil] == 0) return;
    for (size_t i = 0, n = routines_.size(); i < n; ++i) {
        if (wakes_[i].wait != RoutineRecord::kUntil) continue;
        RoutineRecord& r = *routines_[i];
        if (!r.dead && !r.running && r.wait == RoutineRecord::kUntil && r.done(r.key)) ResumeRecord(r);
    }
}

void Scene::ReserveRoutines(size_t count) {
    const size_t wanted = routines_.size() + count;
    if (routines_.capacity() < wanted) routines_.reserve(std::max(wanted, routines_.capacity() * 2));
    if (freeRecords_.capacity() < routines_.capacity()) freeRecords_.reserve(routines_.capacity());
    if (wakes_.capacity() < routines_.capacity()) wakes_.reserve(routines_.capacity());
    while (freeRecords_.size() < count) freeRecords_.push_back(std::make_unique<RoutineRecord>());
}

void Scene::ReleaseRecords() {
    if (running_) return;
    size_t out = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i]->dead) {
            freeRecords_.push_back(std::move(routines_[i]));
        } else {
            routines_[i]->place = static_cast<uint32_t>(out);
            wakes_[out] = wakes_[i];
            routines_[out++] = std::move(routines_[i]);
        }
    }
    routines_.resize(out);
    wakes_.resize(out);
}

RoutineId StartRoutine(Component& owner, Routine routine) {
    return owner.Owner().GetScene().StartRoutine(owner, std::move(routine));
}

void StopRoutine(RoutineId id) {
    if (Scene* scene = Scene::Current()) scene->StopRoutine(id);
}

void StopAllRoutines(Component& owner) { owner.Owner().GetScene().StopAllRoutines(owner); }

}  // namespace platform

