#pragma once
// The game's sounds by name, as content describes them (audio/sounds.json):
// the clip file, loudness, pitch and its random spread, how many may play at
// once and how close together, and the voice budget they share.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Assets.h"

namespace platform {

struct SoundDefinition {
    std::string name;
    std::string file;
    float volume = 1;
    float pitch = 1;
    float pitchSpread = 0;  // each play's pitch is off by up to this fraction
    // A counted play (a crowd's size) rises this much in pitch per count, up
    // to pitchMax: growth is heard.
    float pitchStep = 0;
    float pitchMax = 2;
    int maxVoices = 4;      // at once, for this sound
    double minGap = 0;      // seconds between two starts of this sound
    int priority = 0;       // a higher one may take a lower one's voice
    bool loop = false;
    bool music = false;     // played on the music channel (loops and stings)
};

class SoundBank {
public:
    static constexpr const char* kDefaultFile = "audio/sounds.json";

    int voices = 24;           // the budget every sound shares
    float musicFade = 1.0f;    // seconds of a music cross-fade
    float stingDuck = 0.3f;    // music loudness while a sting plays

    // Reads a bank from content; faults name the file and JSON path.
    static bool Load(const std::string& relativeFile, SoundBank& out, std::vector<ContentFault>& faults);
    // Checks a bank file and every clip it names.
    static void Validate(const std::string& relativeFile, std::vector<ContentFault>& faults);

    const std::vector<SoundDefinition>& Sounds() const { return sounds_; }
    // -1 when there is no sound of that name.
    int Find(const std::string& name) const;

private:
    std::vector<SoundDefinition> sounds_;
    std::unordered_map<std::string, int> index_;
};

}  // namespace platform
