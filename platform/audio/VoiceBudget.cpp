/*
 * Decides which voice slot a sound may start on; it plays nothing, and the caller supplies all
 * times. Reset sizes the tables, Claim picks a slot and has Take record it, and Release and Retire
 * give slots back. A slot is free while its sound is -1; perSound_ and inUse_ count the busy
 * slots, so Take and Release must change them together.
 */
#include "platform/audio/VoiceBudget.h"

#include <limits>

namespace platform {

void VoiceBudget::Reset(int voices, int sounds) {
    voices_.assign(static_cast<size_t>(voices > 0 ? voices : 0), Voice{});
    perSound_.assign(static_cast<size_t>(sounds > 0 ? sounds : 0), 0);
    // Minus infinity lets the first start of a sound pass any finite gap.
    lastStart_.assign(perSound_.size(), -std::numeric_limits<double>::infinity());
    inUse_ = 0;
    counts_ = {};
}

int VoiceBudget::Claim(int sound, const VoiceLimits& limits, float gain, double now, double seconds, bool loop) {
    if (sound < 0 || sound >= static_cast<int>(perSound_.size()) || voices_.empty()) return -1;
    // With a gap of 0.05 and a last start at 1.00, a claim at 1.03 is refused and one at 1.06 goes
    // on.
    if (now - lastStart_[static_cast<size_t>(sound)] < limits.minGap) {
        ++counts_.refused;
        return -1;
    }
    int voice = -1;
    // At its own limit a sound takes over its oldest voice, even a looping one and even while
    // other voices are free.
    if (perSound_[static_cast<size_t>(sound)] >= limits.maxVoices) voice = OldestOf(sound);
    if (voice < 0) voice = FreeVoice();
    if (voice < 0) voice = QuietestBelow(limits.priority);
    if (voice < 0) {
        ++counts_.refused;
        return -1;
    }
    if (voices_[static_cast<size_t>(voice)].sound >= 0) {
        ++counts_.stolen;
        // Must come before Take, which overwrites the slot's sound and would leave the old sound's
        // count too high.
        Release(voice);
    }
    Take(voice, sound, limits, gain, now, seconds, loop);
    return voice;
}

void VoiceBudget::Take(int voice, int sound, const VoiceLimits& limits, float gain, double now, double seconds,
                       bool loop) {
    Voice& v = voices_[static_cast<size_t>(voice)];
    v.sound = sound;
    v.started = now;
    v.ends = now + seconds;
    v.gain = gain;
    v.priority = limits.priority;
    v.loop = loop;
    v.serial = nextSerial_++;
    ++perSound_[static_cast<size_t>(sound)];
    lastStart_[static_cast<size_t>(sound)] = now;
    ++inUse_;
    ++counts_.started;
}

void VoiceBudget::Release(int voice) {
    if (voice < 0 || voice >= Size()) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    // A second release of the same slot changes nothing, so the counts cannot drop twice.
    if (v.sound < 0) return;
    --perSound_[static_cast<size_t>(v.sound)];
    --inUse_;
    v.sound = -1;
}

void VoiceBudget::Retire(double now) {
    if (inUse_ == 0) return;
    for (int i = 0; i < Size(); ++i) {
        const Voice& v = voices_[static_cast<size_t>(i)];
        if (v.sound >= 0 && !v.loop && v.ends <= now) Release(i);
    }
}

int VoiceBudget::OldestOf(int sound) const {
    int best = -1;
    for (int i = 0; i < Size(); ++i) {
        const Voice& v = voices_[static_cast<size_t>(i)];
        if (v.sound == sound && (best < 0 || v.started < voices_[static_cast<size_t>(best)].started)) best = i;
    }
    return best;
}

int VoiceBudget::FreeVoice() const {
    if (inUse_ >= Size()) return -1;
    for (int i = 0; i < Size(); ++i)
        if (voices_[static_cast<size_t>(i)].sound < 0) return i;
    return -1;
}

// Priority decides first, then gain, then age: priority 0 at gain 0.9 is taken before priority 1
// at gain 0.1. Loops are passed over, so the result is -1 when only loops and higher priorities
// play.
int VoiceBudget::QuietestBelow(int priority) const {
    int best = -1;
    for (int i = 0; i < Size(); ++i) {
        const Voice& v = voices_[static_cast<size_t>(i)];
        if (v.loop || v.priority > priority) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Voice& b = voices_[static_cast<size_t>(best)];
        bool quieter = v.priority < b.priority || (v.priority == b.priority && v.gain < b.gain) ||
                       (v.priority == b.priority && v.gain == b.gain && v.started < b.started);
        if (quieter) best = i;
    }
    return best;
}

}  // namespace platform
