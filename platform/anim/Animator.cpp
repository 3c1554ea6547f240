#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/anim/AnimatorSystem.h"
#include "platform/anim/RigDescription.h"
#include "platform/core/Log.h"
#include "platform/core/Operations.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

const std::string kNoState;

// A step far longer than the clip (a stalled frame) fires each event at most
// this often, so that a tiny looping clip cannot flood the game with calls.
constexpr int kMaxEventRepeatsPerStep = 16;

}  // namespace

void Animator::OnCreate() { Load(); }

void Animator::OnEnable() {
    // While off, anybody may have moved the bones (a ragdoll, a tween).
    posed_ = false;
    if (Scene* scene = GetScene()) scene->GetSystem<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
    // What stops the animator (a death, a ragdoll) finds the bones posed.
    Land();
    SettlePose();
    if (Scene* scene = GetScene())
        if (auto* system = scene->FindSystem<AnimatorSystem>()) system->Remove(*this);
}

bool Animator::Load() {
    if (loadTried_ && loadedName_ == controller) return asset_ != nullptr;
    // Code that adds an animator names its controller right after; only a
    // step with the name still empty is a fault (reported in Advance).
    if (controller.empty()) return false;
    loadTried_ = true;
    loadedName_ = controller;
    asset_ = AnimatorController::Get(controller);
    behaviours_.clear();
    state_ = -1;
    if (!asset_) return false;

    triggers_.assign(asset_->triggers.size(), 0);
    setTriggers_ = 0;
    floats_ = asset_->floatDefaults;
    behaviours_.resize(asset_->states.size());
    for (size_t s = 0; s < asset_->states.size(); ++s)
        for (const auto& spec : asset_->states[s].behaviours)
            if (auto b = AnimatorController::MakeBehaviour(spec, Owner())) behaviours_[s].push_back(std::move(b));
    state_ = asset_->defaultState;
    time_ = 0;
    includeStart_ = true;
    entryPending_ = true;
    fadeDuration_ = 0;
    pose_.fill(Quat(1, 0, 0, 0));
    hipsOffset_ = Vec3(0);
    posed_ = false;
    poseOwed_ = false;
    posePending_ = false;
    keySpans_.fill(0);
    hipsKeySpan_ = 0;
    return true;
}

void Animator::WarnUnknown(const char* kind, const std::string& name) {
    // Once per controller and name: hundreds of crowd members share one.
    static std::set<std::string> warned;
    std::string key = loadedName_ + "|" + kind + "|" + name;
    if (!warned.insert(key).second) return;
    Log::Warning("Animation controller '" + loadedName_ + "' has no " + kind + " '" + name + "'");
}

int Animator::TriggerIndex(const std::string& name) {
    if (!Load()) return -1;
    int i = asset_->TriggerIndex(name);
    if (i < 0) WarnUnknown("trigger", name);
    return i;
}

int Animator::FloatIndex(const std::string& name) {
    if (!Load()) return -1;
    int i = asset_->FloatIndex(name);
    if (i < 0) WarnUnknown("float", name);
    return i;
}

void Animator::Land() {
    if (coasting_) system_->Land(*this);
}

double Animator::StateTime() const {
    return coasting_ ? system_->slots_[systemSlot].time : time_;
}

bool Animator::CanCoast() const {
    if (!posePending_ || changedState_ || setTriggers_ > 0 || entryPending_ || !asset_) return false;
    const AnimatorState& state = asset_->states[state_];
    // Events need the step that passes them, behaviours their call.
    return !state.updatingBehaviours && state.clip->events.empty();
}

double Animator::CoastUntil() const {
    // Transitions at the clip's end look at whether it has ended.
    const double length = asset_->states[state_].clip->length;
    return time_ < length ? length : std::numeric_limits<double>::infinity();
}

float Animator::StateSpeed() const {
    const AnimatorState& state = asset_->states[state_];
    float speed = state.speed;
    if (state.speedParameter >= 0) speed *= std::max(0.0f, floats_[state.speedParameter]);
    return speed;
}

float Animator::ClipTime(const AnimatorState& state) const {
    const AnimationClip& clip = *state.clip;
    return state.loop ? static_cast<float>(std::fmod(time_, static_cast<double>(clip.length)))
                      : std::min(static_cast<float>(time_), clip.length);
}

void Animator::NotePendingTime() { pendingTime_ = ClipTime(asset_->states[state_]); }

void Animator::SetTrigger(const std::string& name) {
    Land();
    int i = TriggerIndex(name);
    if (i >= 0 && !triggers_[i]) {
        triggers_[i] = 1;
        ++setTriggers_;
    }
}

void Animator::ResetTrigger(const std::string& name) {
    Land();
    int i = TriggerIndex(name);
    if (i >= 0 && triggers_[i]) {
        triggers_[i] = 0;
        --setTriggers_;
    }
}

bool Animator::IsTriggerSet(const std::string& name) {
    int i = TriggerIndex(name);
    return i >= 0 && triggers_[i];
}

void Animator::SetFloat(const std::string& name, float value) {
    Land();
    int i = FloatIndex(name);
    if (i >= 0) floats_[i] = value;
}

float Animator::GetFloat(const std::string& name) {
    int i = FloatIndex(name);
    return i >= 0 ? floats_[i] : 0.0f;
}

bool Animator::HasController() { return Load(); }

const std::string& Animator::CurrentState() {
    if (!Load() || state_ < 0) return kNoState;
    return asset_->states[state_].name;
}

bool Animator::IsInState(const std::string& name) { return Load() && state_ >= 0 && asset_->states[state_].name == name; }

void Animator::BindRig() {
    HumanoidRig* rig = Owner().GetComponent<HumanoidRig>();
    if (rig && !rig->HasAllBones() && rig->bones.empty()) return;  // not built yet: try again next step
    rigBound_ = true;
    rig_ = rig;
    posed_ = false;
    bonesStamp_ = static_cast<uint64_t>(-1);
    if (!rig) return;
    rig->poser_ = this;
    const RigDescription* description = rig->Description();
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject* bone = rig->Bone(static_cast<HumanBone>(b));
        rest_[b] = description ? description->bones[b].rest : bone ? bone->transform.LocalRotation() : Quat(1, 0, 0, 0);
        restTurns_[b] = rest_[b] != Quat(1, 0, 0, 0);
    }
    SceneObject* hips = rig->Bone(HumanBone::Hips);
    hipsRest_ = description ? description->bones[0].position : hips ? hips->transform.LocalPosition() : Vec3(0);
}

void Animator::Advance(float dt, const ViewVolume* view) {
    Land();
    changedState_ = false;
    if (!Load()) {
        if (controller.empty() && !loadTried_) {
            loadTried_ = true;
            loadedName_ = controller;
            Log::Warning("Animator on '" + Owner().Path() + "' has no controller");
        }
        return;
    }
    if (!rigBound_) BindRig();
    if (entryPending_) {
        entryPending_ = false;
        for (auto& b : behaviours_[state_]) b->OnStateEnter(*this);
        if (!IsActiveAndEnabled()) return;
    }

    const AnimatorState& state = asset_->states[state_];
    double from = time_;
    time_ += static_cast<double>(dt) * StateSpeed();
    bool includeFrom = includeStart_;
    includeStart_ = false;
    // An event may disable or kill the character; with none sent it is as it was.
    if (FireEvents(from, time_, includeFrom) && !IsActiveAndEnabled()) return;

    if (state.updatingBehaviours)
        for (auto& b : behaviours_[state_]) b->OnStateUpdate(*this);
    if (fadeDuration_ > 0) fadeElapsed_ += dt;
    changedState_ = TakeTransition();
    Pose(view);
}

bool Animator::FireEvents(double from, double to, bool includeFrom) {
    const AnimatorState& state = asset_->states[state_];
    const AnimationClip& clip = *state.clip;
    if (clip.events.empty()) return false;
    bool sent = false;
    const double length = clip.length;
    Ref<SceneObject> owner(&Owner());
    for (const ClipEvent& event : clip.events) {
        double e = event.time;
        if (state.loop) {
            // Passes of e + k * length with k >= 0 inside (from, to].
            double k = std::max(0.0, std::ceil((from - e) / length));
            if (!includeFrom && e + k * length <= from) k += 1;
            for (int repeats = 0; e + k * length <= to && repeats < kMaxEventRepeatsPerStep; ++repeats, k += 1) {
                Operations::Send(Owner(), event.operation);
                sent = true;
                if (!owner || !IsActiveAndEnabled()) return true;
            }
        } else {
            bool passed = includeFrom ? e >= from : e > from;
            if (passed && e <= to) {
                Operations::Send(Owner(), event.operation);
                sent = true;
                if (!owner || !IsActiveAndEnabled()) return true;
            }
        }
    }
    return sent;
}

bool Animator::TakeTransition() {
    const bool ended = time_ >= asset_->states[state_].clip->length;
    for (const AnimatorTransition& t : asset_->transitions) {
        if (t.from >= 0 && t.from != state_) continue;
        if (t.from < 0 && asset_->states[state_].final) continue;
        // With no trigger set the triggers themselves need not be read.
        if (t.trigger >= 0 && (setTriggers_ == 0 || !triggers_[t.trigger])) continue;
        if (t.afterEnd && !ended) continue;
        if (t.trigger >= 0) {
            triggers_[t.trigger] = 0;
            --setTriggers_;
        }
        // A trigger asking from any state for the state already playing is
        // satisfied without a restart; left set, it would cut short the next
        // state the moment that one began.
        if (t.from < 0 && t.to == state_ && !t.toSelf) continue;
        EnterState(t.to, t.duration);
        return true;
    }
    return false;
}

void Animator::EnterState(int state, float fade) {
    for (auto& b : behaviours_[state_]) b->OnStateExit(*this);
    ResolvePose();  // the fade starts from the pose held, seen or not
    for (int b = 0; b < kHumanBoneCount; ++b) fromPose_[b] = glm::normalize(pose_[b]);
    fromHips_ = hipsOffset_;
    fadeDuration_ = fade;
    fadeElapsed_ = 0;
    state_ = state;
    time_ = 0;
    includeStart_ = true;
    posed_ = false;
    keySpans_.fill(0);
    hipsKeySpan_ = 0;
    for (auto& b : behaviours_[state_]) b->OnStateEnter(*this);
}

void Animator::LookUpBones(const HumanoidRig& rig) {
    bonesUnderRig_ = true;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        SceneObject* bone = rig.Bone(static_cast<HumanBone>(b));
        Transform* transform = bone ? &bone->transform : nullptr;
        // A bone that is not the one posed before has not been written.
        if (transform && transform != boneTransforms_[b]) posed_ = false;
        boneTransforms_[b] = transform;
        if (bone && !bone->IsChildOf(rig.Owner())) bonesUnderRig_ = false;
    }
    bonesStamp_ = BonesStamp();
}

uint64_t Animator::BonesStamp() const {
    // The rig is on the animator's own object.
    return bonesUnderRig_ ? Owner().SubtreeDepartures() : GetScene()->FreedCount();
}

namespace {

// How far past the last view drawn a character still writes its bones: the
// camera and the character move a little before the next frame is drawn.
constexpr float kViewMargin = 3.0f;

}  // namespace

bool Animator::OutOf(const Transform& t, const ViewVolume& view) {
    const Vec3 scale = glm::abs(t.LocalScale());
    const float reach = ViewVolume::kCharacterReach * std::max({1.0f, scale.x, scale.y, scale.z}) + kViewMargin;
    return !view.Reaches(t.Position(), reach);
}

void Animator::Pose(const ViewVolume* view) {
    HumanoidRig* rig = rig_;
    if (!rig) return;
    const AnimatorState& state = asset_->states[state_];
    const AnimationClip& clip = *state.clip;
    float t = ClipTime(state);
    float w = fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
    if (w >= 1) fadeDuration_ = 0;
    if (view && OutOf(Owner().transform, *view)) {
        pendingTime_ = t;
        pendingWeight_ = w;
        posePending_ = true;
        poseOwed_ = true;
        posed_ = false;
        return;
    }
    const Vec3 offset = SampledHips(clip, t, w);
    if (bonesStamp_ != BonesStamp()) LookUpBones(*rig);
    poseOwed_ = false;  // out of view, posed_ was cleared: every bone is written now
    posePending_ = false;
    if (w < 1 || !posed_) {
        // Cross-fading (every bone blends from the pose held at the change),
        // or posing afresh.
        for (int b = 0; b < kHumanBoneCount; ++b) PoseBone(b, SampledTurn(clip, b, t, w));
    } else {
        // Only the bones the clip turns, and of those only the ones that turned.
        for (int b : clip.movingBones) {
            Quat q = clip.SampleRotation(b, t, keySpans_[b]);
            if (q != pose_[b]) PoseBone(b, q);
        }
    }
    if (!posed_ || offset != hipsOffset_) {
        hipsOffset_ = offset;
        if (Transform* hips = boneTransforms_[static_cast<int>(HumanBone::Hips)])
            hips->SetLocalPosition(hipsRest_ + offset);
    }
    posed_ = w >= 1;
}

void Animator::ResolvePose() {
    if (!posePending_) return;
    posePending_ = false;
    // The same values Pose writes, so that the bones get exactly the pose
    // they would have had, and a cross-fade starts from it.
    const AnimationClip& clip = *asset_->states[state_].clip;
    const float t = pendingTime_, w = pendingWeight_;
    hipsOffset_ = SampledHips(clip, t, w);
    for (int b = 0; b < kHumanBoneCount; ++b) pose_[b] = SampledTurn(clip, b, t, w);
}

Quat Animator::SampledTurn(const AnimationClip& clip, int bone, float t, float w) {
    if (w >= 1) return clip.Moves(bone) ? clip.SampleRotation(bone, t, keySpans_[bone]) : clip.heldRotations[bone];
    const Quat q =
        clip.Moves(bone) ? glm::normalize(clip.SampleRotation(bone, t, keySpans_[bone])) : clip.heldRotations[bone];
    return glm::slerp(fromPose_[bone], q, w);
}

Vec3 Animator::SampledHips(const AnimationClip& clip, float t, float w) {
    const Vec3 offset = clip.SampleHipsOffset(t, hipsKeySpan_);
    return w < 1 ? glm::mix(fromHips_, offset, w) : offset;
}

void Animator::SettlePose() {
    if (!poseOwed_) return;
    Land();
    ResolvePose();
    poseOwed_ = false;
    HumanoidRig* rig = rig_;
    if (!rig || !GetScene()) return;
    FetchBones();
    if (bonesStamp_ != BonesStamp()) LookUpBones(*rig);
    for (int b = 0; b < kHumanBoneCount; ++b) WriteBone(b);
    if (Transform* hips = boneTransforms_[static_cast<int>(HumanBone::Hips)]) hips->SetLocalPosition(hipsRest_ + hipsOffset_);
}

}  // namespace platform
