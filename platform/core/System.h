#pragma once
// An engine service that the scene steps in the frame order: physics in the
// fixed step, tweens, navigation and animation in the frame. Modules create
// theirs on first use through Scene::GetSystem<T>().
namespace platform {

class System {
public:
    virtual ~System() = default;
    // Lower runs first within a phase.
    virtual int Order() const = 0;
    virtual void FixedStep(float /*dt*/) {}
    virtual void Frame(float /*dt*/) {}
};

// Standard orders.
namespace order {
constexpr int Physics = 100;
constexpr int Tween = 100;
constexpr int Path = 150;
constexpr int Navigation = 200;
constexpr int Animation = 300;
constexpr int Overlay = 400;
}  // namespace order

}  // namespace platform
