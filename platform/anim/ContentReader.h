#pragma once
// Typed reads from a content JSON document. Every value that is missing or of
// the wrong kind becomes a ContentFault naming the file, the JSON pointer and
// what was expected, so one pass reports every fault of a file.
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
    const std::string& File() const { return file_; }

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

    std::string file_;
    std::vector<ContentFault>& faults_;
    size_t firstFault_;
};

}  // namespace platform
