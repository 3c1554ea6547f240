#pragma once
// Haptic feedback: a heavy impact where the device has a motor, a log line
// everywhere else. The player can switch it off (the vibration setting).
namespace platform {

class Haptics {
public:
    static void HeavyImpact();
    static int ImpactCount();
    static void SetEnabled(bool on);
    static bool Enabled();
};

}  // namespace platform
