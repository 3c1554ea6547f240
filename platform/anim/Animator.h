#pragma once
// Plays a character's animation controller: its state machine (triggers,
// floats, transitions, cross-fades), the clip events and the state
// behaviours, and poses the bones of the HumanoidRig on the same object.
// Advanced by the AnimatorSystem in the frame phase while enabled.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/anim/HumanoidRig.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Component.h"

namespace platform {

class Animator : public Component {
    THRONG_COMPONENT(Animator)
public:
    std::string controller;  // a controller name: content/animation/NAME.controller.json

    void Fields(FieldVisitor& v) override { v("controller", controller); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // A trigger stays set until a transition consumes it or it is reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name);

    // The playing state's name ("" while no controller is loaded).
    const std::string& CurrentState();
    bool IsInState(const std::string& name);
    // Seconds into the current state's clip, looping clips unwrapped.
    double StateTime() const;
    bool HasController();

    // One animation step of `dt` seconds: the AnimatorSystem calls it. With
    // a view (see AnimatorSystem::SetDrawnView), a character well outside it
    // keeps its pose to itself: PoseOwed() until SettlePose() writes it.
    void Advance(float dt) { Advance(dt, nullptr); }
    void Advance(float dt, const ViewVolume* view);
    bool PoseOwed() const { return poseOwed_; }
    // Writes the pose worked out last to the bones, if they lack it.
    void SettlePose();

    size_t systemSlot = static_cast<size_t>(-1);  // the AnimatorSystem's bookkeeping

    // A character's root this far outside the view (see kCharacterReach) may
    // keep its pose to itself.
    static bool OutOf(const Transform& root, const ViewVolume& view);

private:
    friend class AnimatorSystem;
    // While the AnimatorSystem runs this animator's clock (see its Slot),
    // time_ is stale: anything that reads or changes the state takes the
    // clock back first.
    void Land();
    // After a step: nothing but the clock can change in the steps to come,
    // until the clock reaches CoastUntil().
    bool CanCoast() const;
    double CoastUntil() const;
    float StateSpeed() const;
    // pendingTime_ for the clock as it reads now, as Pose notes it.
    void NotePendingTime();
    float ClipTime(const AnimatorState& state) const;
    bool Load();
    void BindRig();
    void EnterState(int state, float fade);
    // Sends the clip events passed in the step; true when it sent any.
    bool FireEvents(double from, double to, bool includeFrom);
    bool TakeTransition();
    void Pose(const ViewVolume* view);
    // Out of view the pose is only noted (clip time and fade weight) and
    // worked out into pose_ and hipsOffset_ when something needs it.
    void ResolvePose();
    // A bone's turn and the hips' offset at clip time `t`, cross-faded by
    // `w` from the pose held when the state changed.
    Quat SampledTurn(const AnimationClip& clip, int bone, float t, float w);
    Vec3 SampledHips(const AnimationClip& clip, float t, float w);
    void PoseBone(int bone, const Quat& pose) {
        pose_[bone] = pose;
        WriteBone(bone);
    }
    void WriteBone(int bone) {
        if (Transform* transform = boneTransforms_[bone])
            transform->SetLocalRotation(restTurns_[bone] ? rest_[bone] * pose_[bone] : pose_[bone]);
    }
    void LookUpBones(const HumanoidRig& rig);
    // Asks for the bones' lines and the rig's departure count before a pose
    // is written (the AnimatorSystem asks one animator ahead): between two
    // frames the rest of the game evicts them, and a character's dozen bones
    // lie scattered, so their misses are most of what posing costs unless
    // they overlap. A bone gone since the last look-up is looked up again
    // before it is written; fetching where it was is harmless.
    void FetchBones() const {
        if (bonesUnderRig_) Owner().FetchSubtreeDepartures();
        for (const Transform* transform : boneTransforms_)
            if (transform) transform->FetchForWrite();
    }
    int TriggerIndex(const std::string& name);
    int FloatIndex(const std::string& name);
    void WarnUnknown(const char* kind, const std::string& name);

    // Fields are laid out in the order a step reads them, the ones every
    // step reads first: hundreds of animators are stepped one after another,
    // each far from the last in memory, so every cache line counts.
    bool coasting_ = false;  // the AnimatorSystem holds the clock
    bool loadTried_ = false;
    bool entryPending_ = false;  // the default state's enter hooks wait for the first step
    bool includeStart_ = false;  // an event at the clip's start fires on the first step of a state
    bool rigBound_ = false;
    // The bones' transforms hold pose_ and hipsOffset_ as written for the
    // playing state since it was entered. Then a bone the clip holds still
    // is not written again, nor one whose sampled value is what it holds.
    bool posed_ = false;
    bool bonesUnderRig_ = false;
    bool poseOwed_ = false;  // the bones lack the latest pose
    bool posePending_ = false;  // pose_ and hipsOffset_ lack it too: it is at pendingTime_, pendingWeight_
    bool changedState_ = false;  // the last step took a transition
    int setTriggers_ = 0;  // how many of triggers_ are set
    int state_ = -1;
    double time_ = 0;
    std::shared_ptr<const AnimatorController> asset_;
    AnimatorSystem* system_ = nullptr;  // the one this animator was last added to
    std::string loadedName_;
    // Cross-fade: from the pose held when the state changed, over fadeDuration_.
    float fadeDuration_ = 0;
    float fadeElapsed_ = 0;
    // On the same object as the animator, so it lives exactly as long.
    HumanoidRig* rig_ = nullptr;
    // The bones' transforms, looked up again whenever a bone may have gone:
    // when an object has left the rig's subtree since, or, for bones kept
    // elsewhere, when the scene has freed any object.
    uint64_t bonesStamp_ = static_cast<uint64_t>(-1);
    uint64_t BonesStamp() const;
    std::vector<char> triggers_;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours_;  // by state
    float pendingTime_ = 0;
    float pendingWeight_ = 1;
    Vec3 hipsOffset_{0, 0, 0};
    Vec3 hipsRest_{0, 0, 0};
    size_t hipsKeySpan_ = 0;
    std::array<size_t, kHumanBoneCount> keySpans_{};  // the key span each track was last sampled in
    std::array<Transform*, kHumanBoneCount> boneTransforms_{};
    std::array<bool, kHumanBoneCount> restTurns_{};  // rest_ is not the identity
    std::array<Quat, kHumanBoneCount> pose_{};  // last pose, on top of the rest rotations; not normalised

    // Read by some steps only.
    std::vector<float> floats_;
    std::array<Quat, kHumanBoneCount> fromPose_{};
    Vec3 fromHips_{0, 0, 0};
    std::array<Quat, kHumanBoneCount> rest_{};
};

}  // namespace platform
