#pragma once
// Which sounds get one of a fixed number of voices. A sound plays at most
// its own number of voices at once and not closer together than its gap;
// past that its oldest voice is taken over. When every voice is busy the
// quietest of equal or lower priority (the oldest among equals) is stolen.
// All storage is made in Reset: a claim never allocates.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct VoiceLimits {
    int maxVoices = 4;
    double minGap = 0;
    int priority = 0;
};

class VoiceBudget {
public:
    struct Voice {
        int sound = -1;  // -1 when free
        double started = 0;
        double ends = 0;  // loops never end by themselves
        float gain = 0;
        int priority = 0;
        bool loop = false;
        uint32_t serial = 0;  // tells a handle to a voice since reused
    };
    struct Counts {
        long long started = 0, refused = 0, stolen = 0;
    };

    void Reset(int voices, int sounds);
    // The voice the sound plays on, or -1 when it may not play now.
    int Claim(int sound, const VoiceLimits& limits, float gain, double now, double seconds, bool loop);
    void Release(int voice);
    // Frees the voices whose sound has ended by `now`.
    void Retire(double now);

    int Size() const { return static_cast<int>(voices_.size()); }
    int InUse() const { return inUse_; }
    int Playing(int sound) const { return sound >= 0 && sound < static_cast<int>(perSound_.size()) ? perSound_[sound] : 0; }
    const Voice& At(int voice) const { return voices_[static_cast<size_t>(voice)]; }
    const Counts& GetCounts() const { return counts_; }

private:
    int OldestOf(int sound) const;
    int FreeVoice() const;
    int QuietestBelow(int priority) const;
    void Take(int voice, int sound, const VoiceLimits& limits, float gain, double now, double seconds, bool loop);

    std::vector<Voice> voices_;
    std::vector<int> perSound_;
    std::vector<double> lastStart_;
    int inUse_ = 0;
    uint32_t nextSerial_ = 1;
    Counts counts_;
};

}  // namespace platform
