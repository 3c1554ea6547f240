#pragma once
// Private to the content module: assigns a component's declared fields from
// the "fields" object of a content file. Values are read in one pass while the
// tree is built; references in a second pass once the whole tree exists.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace platform {

// The root object of a template by name, or nullptr after reporting why at
// `path` of the current file. `forInstance` asks for a finished template, so
// an instance of one still being built is a cycle.
using TemplateLookup = std::function<SceneObject*(const std::string& name, bool forInstance, const std::string& path)>;

// The file being loaded and where its faults go.
struct LoadSite {
    std::string file;
    std::vector<ContentFault>* faults;
    TemplateLookup lookup;
    // Told the file's root object as soon as it exists, so templates loaded
    // while this file is still being built can refer back to it.
    std::function<void(SceneObject&)> rootMade;
    // Asked before `count` more objects are made at `path`: false (with the
    // fault reported) once the load would make more than it may.
    std::function<bool(size_t count, const std::string& path)> makeObjects;

    void Fault(const std::string& path, const std::string& message) const {
        faults->push_back({file, path, message});
    }
};

// "a string (\"ten\")", "an array", ... for messages.
std::string DescribeJson(const nlohmann::json& j);
// A vector of N numbers, each within `range`; reports and returns false
// otherwise.
bool ReadFloats(const LoadSite& site, const nlohmann::json& j, const std::string& path, float* out, size_t n,
                const std::string& what, const FieldRange& range = FieldRange::Any());
// "expected -100000 to 100000, found 1e+20" for a value outside `range`.
std::string OutOfRange(const std::string& name, const FieldRange& range, double value);

class FieldLoader : public FieldVisitor {
public:
    enum class Pass { Values, References };

    // `owner` names the fields in messages and range lookups ("GateDisplay",
    // or "GateDisplay.waves" inside a struct list); `holder` is the object
    // that relative reference paths start from.
    FieldLoader(const LoadSite& site, Pass pass, const nlohmann::json& fields, std::string path, std::string owner,
                SceneObject& holder);

    // Visits the component's fields; in the values pass also reports the keys
    // it does not declare.
    void Load(Component& component);
    void LoadElement(const ListOps& ops, void* element);

    void Visit(const FieldInfo& field) override;

private:
    void ReportUnknownKeys();
    void LoadValue(const FieldInfo& field, const nlohmann::json& j, const std::string& path);
    void LoadReference(const FieldInfo& field, const nlohmann::json& j, const std::string& path);
    void LoadStructList(const FieldInfo& field, const nlohmann::json& j, const std::string& path);
    void ResolveReference(RefBase& ref, const RefKind& kind, const nlohmann::json& j, const std::string& path);
    bool ReadInt(const std::string& field, const nlohmann::json& j, const std::string& path, int& out);
    // An enum's value is one it declares; reports and returns false otherwise.
    bool IsEnumValue(const FieldInfo& field, int value, const std::string& path);
    bool ReadFloat(const std::string& field, const nlohmann::json& j, const std::string& path, float& out);
    bool InRange(const std::string& field, double value, const std::string& path);
    // The range the field being visited declares, else (for numbers that are
    // not integers) the default one.
    std::optional<FieldRange> RangeOf(bool integral) const;
    FieldRange VectorRange() const;
    std::string Name(const std::string& field) const { return owner_ + "." + field; }

    const LoadSite& site_;
    Pass pass_;
    const nlohmann::json& fields_;
    std::string path_;
    std::string owner_;
    SceneObject& holder_;
    std::set<std::string> seen_;
    const FieldInfo* visiting_ = nullptr;
};

}  // namespace platform
