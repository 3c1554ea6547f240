#include "app/BotSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace app {
namespace {

using nlohmann::json;

// Each reader leaves `why` empty when the key is fine or absent.
void ReadNumber(const json& doc, const char* key, double& out, std::string& path, std::string& why) {
    if (!doc.contains(key)) return;
    if (!doc[key].is_number()) {
        path = std::string("/") + key;
        why = "expected a number";
        return;
    }
    out = doc[key].get<double>();
}

template <class T>
void ReadField(const json& doc, const char* key, T& field, std::string& path, std::string& why) {
    if (!why.empty()) return;
    double value = field;
    ReadNumber(doc, key, value, path, why);
    if (why.empty()) field = static_cast<T>(value);
}

void ReadPoint(const json& doc, const char* key, platform::Vec2& out, std::string& path, std::string& why) {
    if (!why.empty() || !doc.contains(key)) return;
    const json& v = doc[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        path = std::string("/") + key;
        why = "expected [x, y] in pixels";
        return;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
}

}  // namespace

bool LoadBotSettings(const std::string& file, game::Autopilot::Settings& settings,
                     std::vector<platform::ContentFault>& faults) {
    std::optional<std::string> resolved = platform::Assets::Resolve(file);
    if (!resolved || !std::filesystem::exists(*resolved)) return true;
    std::ifstream in(*resolved);
    std::stringstream text;
    text << in.rdbuf();
    json doc = json::parse(text.str(), nullptr, false);
    std::string path = "/";
    std::string why;
    game::Autopilot::Settings read = settings;
    if (doc.is_discarded() || !doc.is_object()) {
        why = "expected a JSON object";
    } else {
        ReadField(doc, "thinkDelay", read.thinkDelay, path, why);
        ReadField(doc, "lookAhead", read.lookAhead, path, why);
        ReadField(doc, "maxPixelsPerFrame", read.maxPixelsPerFrame, path, why);
        ReadPoint(doc, "fingerHome", read.fingerHome, path, why);
        ReadField(doc, "fingerMargin", read.fingerMargin, path, why);
        ReadField(doc, "callEvery", read.callEvery, path, why);
    }
    if (!why.empty()) {
        faults.push_back({file, path, why});
        return false;
    }
    settings = read;
    return true;
}

void RegisterBotSettingsCheck() {
    platform::Assets::AddValidator("bot", [](const std::string& file, std::vector<platform::ContentFault>& faults) {
        game::Autopilot::Settings settings;
        LoadBotSettings(file, settings, faults);
    });
}

}  // namespace app
