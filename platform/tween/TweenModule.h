#pragma once
namespace platform {
// Tweens have no components of their own: the TweenSystem is made on first
// use. Kept so every module is set up the same way.
void RegisterTweenComponents();
}  // namespace platform
