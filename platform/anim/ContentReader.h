#pragma once
// Typed reads from a content JSON document. Every value that is missing or of
// the wrong kind becomes a ContentFault naming the file, the JSON pointer and
// what was expected, so one pass reports every fault of a file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace platform {

class ContentReader {
public:
    using Json = nlohmann::json;

    ContentReader(std::string file, std::vector<ContentFault>& faults);

    // Reads and parses the file; false (with a fault) when it is missing or
    // not valid JSON.
    bool Load(Json& out);
    void Fault(const std::string& path, const std::string& message);
    size_t FaultCount() const { return faults_.size() - firstFault_; }

    // Each reads `object[key]` at `path` + "/" + key. Missing optional keys
    // leave `out` alone and return true; wrong values leave it alone and
    // return false.
    bool Number(const Json& object, const std::string& path, const char* key, float& out, bool required,
                float min = -1e30f, float max = 1e30f);
    bool Boolean(const Json& object, const std::string& path, const char* key, bool& out, bool required);
    bool Text(const Json& object, const std::string& path, const char* key, std::string& out, bool required);
    bool Vector(const Json& object, const std::string& path, const char* key, Vec3& out, bool required);
    // An array (or object) member; nullptr when missing or of the other kind.
    const Json* Array(const Json& object, const std::string& path, const char* key, bool required);
    const Json* Object(const Json& object, const std::string& path, const char* key, bool required);
    // The document itself must be an object.
    bool IsObject(const Json& value, const std::string& path);

    static std::string Member(const std::string& path, const std::string& key);
    static std::string Element(const std::string& path, size_t index);
    static std::string Format(float value);

private:
    const Json* Find(const Json& object, const std::string& path, const char* key, bool required,
                     const char* expected);
    // Find, and a fault when the member is not of the kind `isKind` accepts.
    const Json* FindOfKind(const Json& object, const std::string& path, const char* key, bool required,
                           const char* expected, bool (Json::*isKind)() const noexcept);

    std::string file_;
    std::vector<ContentFault>& faults_;
    size_t firstFault_;
};

// Logs that `kind` `name` ("Rig 'rigs/x.json'") was not loaded, with its
// first fault and the count of the others.
void LogNotLoaded(const char* kind, const std::string& name, const std::vector<ContentFault>& faults);

// The asset T::Load reads from `file`, loaded on first use and kept by the
// file's resolved path, so that tests switching content folders get their
// own; a faulty one is logged once and reads as nullptr from then on.
// Names already asked for under the current content folder are found again
// without resolving the path, which a character made during play would
// otherwise pay for in heap strings.
template <class T>
std::shared_ptr<const T> LoadShared(const std::string& file, const char* kind, const std::string& name) {
    static std::map<std::string, std::shared_ptr<const T>> cache;
    static std::string namesRoot;
    static std::map<std::string, std::shared_ptr<const T>, std::less<>> byName;
    if (namesRoot != Assets::Root()) {
        byName.clear();
        namesRoot = Assets::Root();
    }
    if (auto known = byName.find(file); known != byName.end()) return known->second;
    std::string key = Assets::Resolve(file).value_or(Assets::Root() + "/" + file);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::vector<ContentFault> faults;
        std::shared_ptr<const T> asset = T::Load(file, faults);
        if (!asset && !faults.empty()) LogNotLoaded(kind, name, faults);
        it = cache.emplace(key, asset).first;
    }
    byName.emplace(file, it->second);
    return it->second;
}

}  // namespace platform
