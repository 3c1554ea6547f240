/*
 * Reads the sound bank from JSON and checks it strictly. Load parses the document, reads the
 * bank-wide numbers and then passes each entry of "sounds" to ReadSound; both go through Reader,
 * which range-checks optional members and keeps the first fault with its JSON path. Validate
 * builds on Load and also decodes the clips. Find turns a name into an index into the list of
 * sounds.
 */
#include "platform/audio/SoundBank.h"

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"

namespace platform {
namespace {

using nlohmann::json;

// Reads optional members of one JSON object, remembering the first fault.
struct Reader {
    Reader(const json& o, std::string b) : object(o), base(std::move(b)) {}
    // Held by reference, so the JSON object must outlive the Reader.
    const json& object;
    std::string base;
    std::string path, why;

    // A non-empty `why` is the failure flag, so every fault needs a message.
    bool Failed() const { return !why.empty(); }
    void Fault(const std::string& key, const std::string& message) {
        // Later faults are dropped, which lets callers run a row of reads and test for failure
        // once at the end.
        if (Failed()) return;
        path = JsonPointer(base, key);
        why = message;
    }
    template <class T>
    void Number(const char* key, T& value, double min, double max) {
        auto it = object.find(key);
        // A missing member leaves `value` alone, so the default already in the field stands.
        if (it == object.end()) return;
        if (!it->is_number()) return Fault(key, "expected a number");
        double v = it->get<double>();
        // Both limits are allowed values, and the test precedes the cast so that an out-of-range
        // number is never converted.
        if (v < min || v > max)
            return Fault(key, "expected a number from " + std::to_string(min) + " to " + std::to_string(max));
        // For an integer field the cast drops the fraction: 3.7 is read as 3.
        value = static_cast<T>(v);
    }
    void Bool(const char* key, bool& value) {
        auto it = object.find(key);
        if (it == object.end()) return;
        if (!it->is_boolean()) return Fault(key, "expected true or false");
        value = it->get<bool>();
    }
    void String(const char* key, std::string& value) {
        auto it = object.find(key);
        if (it == object.end()) return;
        if (!it->is_string()) return Fault(key, "expected a string");
        value = it->get<std::string>();
    }
};

bool ReadSound(const std::string& name, const json& j, const std::string& base, SoundDefinition& out,
               std::string& path, std::string& why) {
    if (!j.is_object()) {
        path = base;
        why = "expected an object";
        return false;
    }
    Reader r(j, base);
    out.name = name;
    r.String("file", out.file);
    r.Number("volume", out.volume, 0, 4);
    r.Number("pitch", out.pitch, 0.1, 4);
    r.Number("pitchSpread", out.pitchSpread, 0, 0.9);
    r.Number("pitchStep", out.pitchStep, 0, 1);
    r.Number("pitchMax", out.pitchMax, 0.1, 4);
    r.Number("maxVoices", out.maxVoices, 1, 64);
    r.Number("minGap", out.minGap, 0, 10);
    r.Number("priority", out.priority, -100, 100);
    r.Bool("loop", out.loop);
    r.Bool("music", out.music);
    // Catches both a missing and an empty "file", the one member without a usable default.
    if (!r.Failed() && out.file.empty()) r.Fault("file", "expected the clip's file");
    for (auto it = j.begin(); it != j.end() && !r.Failed(); ++it) {
        static const char* known[] = {"file",      "volume", "pitch",    "pitchSpread", "pitchStep", "pitchMax",
                                      "maxVoices", "minGap", "priority", "loop",        "music"};
        bool found = false;
        // Unknown names are refused because a misspelt "volme" would otherwise be ignored and the
        // default volume used. A new field has to be added to this list as well as to the reads
        // above.
        for (const char* k : known) found = found || it.key() == k;
        if (!found) r.Fault(it.key(), "unknown field");
    }
    path = r.path;
    why = r.why;
    return !r.Failed();
}

}  // namespace

bool SoundBank::Load(const std::string& relativeFile, SoundBank& out, std::vector<ContentFault>& faults) {
    std::string text, why;
    if (!Assets::ReadText(relativeFile, text, &why)) {
        faults.push_back({relativeFile, "", why});
        return false;
    }
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        faults.push_back({relativeFile, "", "expected a JSON object"});
        return false;
    }
    // The bank is built aside and moved to `out` only at the end, so a failed load leaves the
    // caller's bank as it was.
    SoundBank bank;
    Reader r(doc, "");
    r.Number("voices", bank.voices, 1, 256);
    r.Number("musicFade", bank.musicFade, 0, 10);
    r.Number("stingDuck", bank.stingDuck, 0, 1);
    if (r.Failed()) {
        faults.push_back({relativeFile, r.path, r.why});
        return false;
    }
    auto sounds = doc.find("sounds");
    if (sounds == doc.end() || !sounds->is_object()) {
        faults.push_back({relativeFile, "/sounds", "expected an object of sounds by name"});
        return false;
    }
    // nlohmann's json keeps object keys sorted, so the sounds are stored in name order, not file
    // order. The first bad sound ends the load.
    for (auto it = sounds->begin(); it != sounds->end(); ++it) {
        SoundDefinition sound;
        std::string path;
        if (!ReadSound(it.key(), it.value(), JsonPointer("/sounds", it.key()), sound, path, why)) {
            faults.push_back({relativeFile, path, why});
            return false;
        }
        // The index is taken before the push, so the first sound gets 0 and the two containers
        // stay in step.
        bank.index_[sound.name] = static_cast<int>(bank.sounds_.size());
        bank.sounds_.push_back(std::move(sound));
    }
    out = std::move(bank);
    return true;
}

void SoundBank::Validate(const std::string& relativeFile, std::vector<ContentFault>& faults) {
    // Anything not ending in .json is checked as a clip. The length test comes first because
    // size() - 5 would wrap around on a shorter name.
    if (relativeFile.size() < 5 || relativeFile.compare(relativeFile.size() - 5, 5, ".json") != 0) {
        std::string bytes, why;
        AudioClip clip;
        // Decoding runs only if the read worked, so `why` comes from the step that failed.
        if (!Assets::ReadText(relativeFile, bytes, &why) || !AudioClip::Decode(bytes, clip, why))
            faults.push_back({relativeFile, "", why});
        return;
    }
    SoundBank bank;
    if (!Load(relativeFile, bank, faults)) return;
    // Load never opens the clips, so they are decoded here. The loop goes on after a bad one, and
    // each gets its own fault at a path such as /sounds/<name>/file.
    for (const SoundDefinition& sound : bank.sounds_) {
        std::string bytes, why;
        AudioClip clip;
        if (!Assets::ReadText(sound.file, bytes, &why) || !AudioClip::Decode(bytes, clip, why))
            faults.push_back({relativeFile, JsonPointer(JsonPointer("/sounds", sound.name), "file"), why});
    }
}

// Returns -1 for an unknown name, so callers must test the result before indexing.
int SoundBank::Find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

}  // namespace platform
