#include "platform/services/PrefsStore.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/AtomicFile.h"

namespace platform {
namespace {

struct Store {
    std::string path;
    std::map<std::string, int> values;
    bool keepCorruptAside = false;  // the file on disk could not be read
};

Store& TheStore() {
    static Store store;
    return store;
}

void (*&Flush())() {
    static void (*flush)() = nullptr;
    return flush;
}

bool ParseValues(const std::string& text, std::map<std::string, int>& out, std::string& why) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "expected a JSON object of integers";
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        if (!value.is_number_integer() || value.get<long long>() < std::numeric_limits<int>::min() ||
            value.get<long long>() > std::numeric_limits<int>::max()) {
            why = "expected an integer at /" + key;
            return false;
        }
        out[key] = value.get<int>();
    }
    return true;
}

}  // namespace

void PrefsStore::Open(const std::string& path) {
    Store& s = TheStore();
    s.path = path;
    s.values.clear();
    s.keepCorruptAside = false;
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("no saved progress at " + path + "; starting fresh");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, int> values;
    std::string why;
    if (!ParseValues(text.str(), values, why)) {
        Log::Warning("saved progress at " + path + " is unreadable (" + why + "); starting fresh, the file is kept");
        s.keepCorruptAside = true;
        return;
    }
    s.values = std::move(values);
}

bool PrefsStore::HasKey(const std::string& key) { return TheStore().values.count(key) > 0; }

int PrefsStore::GetInt(const std::string& key, int fallback) {
    auto& values = TheStore().values;
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

void PrefsStore::SetInt(const std::string& key, int value) {
    TheStore().values[key] = value;
    Save();
}

void PrefsStore::DeleteAll() {
    TheStore().values.clear();
    Save();
}

const std::string& PrefsStore::Path() { return TheStore().path; }

void PrefsStore::Save() {
    Store& s = TheStore();
    if (s.path.empty()) return;
    if (s.keepCorruptAside) {
        std::error_code ec;
        std::filesystem::copy_file(s.path, s.path + ".corrupt", std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            // Writing now would destroy the only copy; keep the change in memory.
            Log::Warning("progress not saved: could not keep the unreadable " + s.path + " aside: " + ec.message());
            return;
        }
        s.keepCorruptAside = false;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [key, value] : s.values) doc[key] = value;
    std::string why;
    if (!WriteFileAtomically(s.path, doc.dump(2) + "\n", &why)) {
        Log::Warning("progress not saved: " + why);
        return;
    }
    if (Flush()) Flush()();
}

void PrefsStore::SetFlush(void (*flush)()) { Flush() = flush; }

}  // namespace platform
