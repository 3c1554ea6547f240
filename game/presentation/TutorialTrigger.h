#pragma once
// Binds one tutorial hint step to the moments of play that open and complete
// it: while that step is the next one, it opens the step when `openOn`
// happens and, once the player has done what the hint asks (`completeOn`),
// hides it and completes it. Moments: "Running" (a run is on), "Tap" (a
// finger pressed on the track and lifted), "Drag" (it moves `dragPixels` while down),
// "GateContact" (the leader stands at a gate), "GateBroken", "ButtonLit" (a
// call button can be pressed), "WeaponCalled".
#include <string>

#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class TutorialTrigger : public Component {
    THRONG_COMPONENT(TutorialTrigger)
public:
    int step = 0;
    std::string openOn = "Running";
    std::string completeOn = "Tap";
    float dragPixels = 60;

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;

    // Whether the named moment is happening this frame.
    bool Happening(const std::string& moment) const;

private:
    SceneObject* StepObject() const;
    void Open();

    bool open_ = false;
    int gatesAtOpen_ = 0;
    int callsAtOpen_ = 0;
    bool fingerDown_ = false;
    bool pressedWhileOpen_ = false;
    Vec2 fingerFrom_{0, 0};
};

}  // namespace game
