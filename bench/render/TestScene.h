#pragma once
// A scene that shows everything the renderer and the overlay draw: a road
// under a sky gradient, a crowd of characters in blue with grey idle persons
// and red enemies, a gate with its health number, obstacles, a confetti
// burst, an aim line and a full overlay (level label, progress bar, two
// picture call buttons of which one is disabled, a fading panel).
#include "platform/core/Scene.h"

namespace platform {

void BuildTestScene(Scene& scene, int characters);

}  // namespace platform
