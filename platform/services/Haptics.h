#pragma once
// Haptic feedback: a heavy impact where the device has a motor, a log line
// everywhere else.
namespace platform {

class Haptics {
public:
    static void HeavyImpact();
    static int ImpactCount();
};

}  // namespace platform
