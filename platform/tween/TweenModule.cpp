/*
 * The setup function is empty because tweens register no component types.
 */
#include "platform/tween/TweenModule.h"

namespace platform {

void RegisterTweenComponents() {}

}  // namespace platform
