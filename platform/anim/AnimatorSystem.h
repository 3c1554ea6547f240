#pragma once
// Steps every enabled animator of a scene once per frame, after tweens and
// navigation. Animators enter on OnEnable and leave on OnDisable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/core/ViewVolume.h"

namespace platform {

class Animator;
class Scene;
class Transform;

class AnimatorSystem : public System {
public:
    explicit AnimatorSystem(Scene&) {}
    int Order() const override { return order::Animation; }
    void Frame(float dt) override;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t Count() const { return count_; }

    // The renderer gives the view of each frame it draws. From then on an
    // animator whose character stands well outside the last view drawn works
    // out its pose without writing it to the bones (they are far from
    // everything drawn, and writing a dozen scattered objects is most of an
    // animator's cost); the bones get the pose when the character comes
    // into view, when the renderer finds it in view, or when its animator
    // stops. Without a view, as in a run without display, every animator
    // writes its bones each step.
    //
    // A coasting character's root is looked at against the view only once
    // in kCoastLookEvery frames, an eighth of them each frame (reading a
    // scattered root is most of what a coasting character costs): in that
    // time, 0.13 s at 60 frames a second, one running at 15 units a second
    // towards the camera's view gets 2 units into the 3-unit margin (see
    // Animator::OutOf), and a character the renderer draws in view gets its
    // pose from the renderer at once (PoseOwed, SettlePose), looked at or not.
    static constexpr uint32_t kCoastLookEvery = 8;
    void SetDrawnView(const ViewVolume& view) {
        view_ = view;
        hasView_ = true;
    }
    void ClearDrawnView() { hasView_ = false; }
    const ViewVolume* DrawnView() const { return hasView_ ? &view_ : nullptr; }

private:
    friend class Animator;
    // An animator whose character stands out of view with nothing due (no
    // trigger set, no per-frame behaviour, no clip events, its clip's end
    // not near; a cross-fade may be under way) coasts: its clock runs here, in one flat array,
    // and the animator itself is not touched until the character comes near
    // the view, its clock reaches `until`, or someone asks it something.
    struct Slot {
        Animator* animator = nullptr;
        const Transform* root = nullptr;  // the character's, while coasting
        double time = 0;                  // the animator's state time, while coasting
        double until = 0;                 // coasting ends on reaching this time
        float speed = 0;                  // state time per second
        // A cross-fade under way, stepped as the animator steps it.
        float fadeElapsed = 0;
        float fadeDuration = 0;           // 0: no fade
        float weight = 1;                 // of the pose noted last
        bool coasting = false;
        uint8_t phase = 0;                // the frames, of kCoastLookEvery, in which it is looked at
    };
    void Compact();
    void CloseManyHoles();
    // Gives a coasting animator its clock back: it steps itself from now on.
    void Land(Slot& slot);
    void Land(Animator& animator);
    void StartCoasting(Slot& slot);
    static void StepFade(Slot& slot, float dt);

    // Removal leaves a hole, closed after the pass, so that an event that
    // disables or destroys animators does not disturb the walk.
    std::vector<Slot> slots_;
    size_t count_ = 0;
    size_t holes_ = 0;
    uint32_t frame_ = 0;  // frames stepped, for the coasting looks' turns
    uint32_t nextPhase_ = 0;
    static constexpr size_t kHolesPerSlot = 16;  // closed once one slot in 16 is a hole
    ViewVolume view_;
    bool hasView_ = false;
};

}  // namespace platform
