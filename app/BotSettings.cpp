/*
 * Fills an autopilot settings struct from a JSON file and reports what is wrong with it as content
 * faults. The loader finds the file, parses it and insists on an object at the root. It then
 * passes one key after another to a small reader that turns JSON values into typed fields. The
 * same loader also serves as the validator for the "bot" content, where only its faults matter.
 */
#include "app/BotSettings.h"

#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"

namespace app {
namespace {

using nlohmann::json;

// Reads keys of one settings object in turn; keys it lacks keep their value.
// The first bad key is kept as the fault (its JSON path and what was expected)
// and every read after it does nothing.
class SettingsReader {
public:
    explicit SettingsReader(const json& doc) : doc_(doc) {}

    template <class T>
    void Number(const char* key, T& field) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) return Fail(key, "expected a number");
        // The value passes through double, so for an integer field a fraction is cut: 2.7 would be
        // stored as 2.
        field = static_cast<T>(v->get<double>());
    }
    void Flag(const char* key, bool& field) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_boolean()) return Fail(key, "expected true or false");
        field = v->get<bool>();
    }
    void Point(const char* key, platform::Vec2& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
            return Fail(key, "expected [x, y] in pixels");
        out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    }

    std::string path = "/";
    std::string why;

private:
    const json* Find(const char* key) const {
        // Callers take null to mean "key absent" and leave the field alone, which is how one fault
        // silences the reads after it.
        if (!why.empty()) return nullptr;
        auto it = doc_.find(key);
        return it == doc_.end() ? nullptr : &*it;
    }
    void Fail(const char* key, const char* expected) {
        path = std::string("/") + key;
        why = expected;
    }
    // Held by reference, so the document must outlive the reader.
    const json& doc_;
};

}  // namespace

bool LoadBotSettings(const std::string& file, game::Autopilot::Settings& settings,
                     std::vector<platform::ContentFault>& faults) {
    if (!platform::Assets::Resolve(file)) return true;
    std::string text;
    platform::Assets::ReadText(file, text);  // an unreadable file stays empty and is refused below
    json doc;
    std::string why;
    if (!platform::ParseJson(text, doc, why)) {
        faults.push_back({file, "/", why});
        return false;
    }
    if (!doc.is_object()) {
        faults.push_back({file, "/", "expected a JSON object"});
        return false;
    }
    // Reads go into a copy, so a refused file changes nothing: if thinkDelay is good and callEvery
    // is a string, the caller keeps its old thinkDelay too.
    game::Autopilot::Settings read = settings;
    SettingsReader reader(doc);
    reader.Number("thinkDelay", read.thinkDelay);
    reader.Number("lookAhead", read.lookAhead);
    reader.Number("maxPixelsPerFrame", read.maxPixelsPerFrame);
    reader.Point("fingerHome", read.fingerHome);
    reader.Number("fingerMargin", read.fingerMargin);
    reader.Number("callEvery", read.callEvery);
    reader.Number("avoidAhead", read.avoidAhead);
    reader.Number("avoidBehind", read.avoidBehind);
    reader.Number("avoidMargin", read.avoidMargin);
    reader.Flag("steerToGroups", read.steerToGroups);
    reader.Flag("callWeapons", read.callWeapons);
    reader.Number("threatDistance", read.threatDistance);
    reader.Number("keepInCrowd", read.keepInCrowd);
    if (!reader.why.empty()) {
        faults.push_back({file, reader.path, reader.why});
        return false;
    }
    settings = read;
    return true;
}

void RegisterBotSettingsCheck() {
    platform::Assets::AddValidator("bot", [](const std::string& file, std::vector<platform::ContentFault>& faults) {
        // These settings are thrown away. The returned bool can be ignored because each path that
        // returns false has first added a fault.
        game::Autopilot::Settings settings;
        LoadBotSettings(file, settings, faults);
    });
}

}  // namespace app
