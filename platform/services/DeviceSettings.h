#pragma once
// Device-wide display settings the game asks for; the window applies them.
namespace platform {

class DeviceSettings {
public:
    static constexpr int kUncapped = 9999;   // a target frame rate this high means no cap, no vsync
    static constexpr int kNeverSleep = -1;   // the screen never dims while the game runs

    static void SetTargetFrameRate(int fps) { Values().targetFrameRate = fps; }
    static int TargetFrameRate() { return Values().targetFrameRate; }
    static void SetSleepTimeout(int seconds) { Values().sleepTimeout = seconds; }
    static int SleepTimeout() { return Values().sleepTimeout; }

private:
    struct Settings {
        int targetFrameRate = 60;
        int sleepTimeout = 0;
    };
    static Settings& Values() {
        static Settings settings;
        return settings;
    }
};

}  // namespace platform
