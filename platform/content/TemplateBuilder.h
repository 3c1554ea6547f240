#pragma once
// Private to the content module: builds the object tree of one content file in
// the template store. Values are assigned as the tree grows; references are
// resolved once it stands whole, so they may point anywhere in the file.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/ContentLibrary.h"
#include "platform/content/FieldLoader.h"

namespace platform {

// Gives every object of `copy` a source derived from its counterpart in
// `original` (the two trees have the same shape).
void RecordSources(std::unordered_map<int, ContentSource>& sources, const SceneObject& original,
                   const SceneObject& copy, const ContentSource* instanceSite);

class TemplateBuilder {
public:
    TemplateBuilder(Scene& store, const LoadSite& site, std::unordered_map<int, ContentSource>& sources);

    // The file's root object, or nullptr when the document is no object.
    // Faults are reported to the site; the tree may then be incomplete.
    SceneObject* Build(const nlohmann::json& document, const std::string& defaultName);

private:
    struct PendingFields {
        Component* component;
        const nlohmann::json* fields;
        std::string path;
    };

    SceneObject* BuildObject(const nlohmann::json& j, const std::string& path, SceneObject* parent,
                             const std::string& defaultName);
    SceneObject* BuildInstance(const nlohmann::json& j, const std::string& path, SceneObject* parent);
    bool CheckKeys(const nlohmann::json& j, const std::string& path, const std::vector<const char*>& allowed,
                   const std::string& what);
    // The boolean at `key` of `j`; nothing when it is absent, or is another
    // kind of value (reported).
    std::optional<bool> ReadBool(const nlohmann::json& j, const char* key, const std::string& path);
    void ApplyObjectKeys(SceneObject& object, const nlohmann::json& j, const std::string& path);
    void BuildComponent(SceneObject& object, const nlohmann::json& j, const std::string& path);
    void ApplyOverride(SceneObject& instance, const std::string& templateName, const nlohmann::json& j,
                       const std::string& path);
    void LoadFields(Component& component, const nlohmann::json& fields, const std::string& path);
    void Record(SceneObject& object, const std::string& path);

    Scene& store_;
    const LoadSite& site_;
    std::unordered_map<int, ContentSource>& sources_;
    std::vector<PendingFields> pending_;
};

}  // namespace platform
