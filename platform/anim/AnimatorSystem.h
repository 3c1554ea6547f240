#pragma once
// Steps every enabled animator of a scene once per frame, after tweens and
// navigation. Animators enter on OnEnable and leave on OnDisable.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/System.h"

namespace platform {

class Animator;
class Scene;
class Transform;

// The part of the world a frame was drawn with: planes facing inwards, a
// point p lying inside when dot(plane.xyz, p) + plane.w >= 0 for all of them.
struct ViewVolume {
    // Round a character's root, a sphere this wide at scale 1 holds its body
    // and limbs in any pose (the tallest rig stands 1.8 units).
    static constexpr float kCharacterReach = 3.0f;
    std::array<Vec4, 5> planes{};  // left, right, bottom, top, near
    // Some of the sphere may lie inside.
    bool Reaches(Vec3 center, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
        return true;
    }
    // From a projection times view matrix (GL clip space).
    static ViewVolume FromClip(const Mat4& clip);
};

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
    void SetDrawnView(const ViewVolume& view) {
        view_ = view;
        hasView_ = true;
    }
    void ClearDrawnView() { hasView_ = false; }
    const ViewVolume* DrawnView() const { return hasView_ ? &view_ : nullptr; }

private:
    friend class Animator;
    // An animator whose character stands out of view with nothing due (no
    // trigger set, no fade, no per-frame behaviour, no clip events, its
    // clip's end not near) coasts: its clock runs here, in one flat array,
    // and the animator itself is not touched until the character comes near
    // the view, its clock reaches `until`, or someone asks it something.
    struct Slot {
        Animator* animator = nullptr;
        const Transform* root = nullptr;  // the character's, while coasting
        double time = 0;                  // the animator's state time, while coasting
        double until = 0;                 // coasting ends on reaching this time
        float speed = 0;                  // state time per second
        bool coasting = false;
    };
    void Compact();
    void CloseManyHoles();
    // Gives a coasting animator its clock back: it steps itself from now on.
    void Land(Slot& slot);
    void Land(Animator& animator);
    void StartCoasting(Slot& slot);

    // Removal leaves a hole, closed after the pass, so that an event that
    // disables or destroys animators does not disturb the walk.
    std::vector<Slot> slots_;
    size_t count_ = 0;
    size_t holes_ = 0;
    static constexpr size_t kHolesPerSlot = 16;  // closed once one slot in 16 is a hole
    ViewVolume view_;
    bool hasView_ = false;
};

}  // namespace platform
