/*
 * Builds a tree of scene objects from one JSON document, including copies of other templates with
 * overrides on top. Build first walks the document depth first, creating objects in the store,
 * setting their plain fields and queueing components in pending_; it then works through that queue
 * to resolve references, when targets further down the file exist as well. Faults go to the
 * LoadSite and building carries on where it can, so a non-null root does not mean the load was
 * free of faults. sources_ maps object ids to the file and path they came from.
 */
#include "platform/content/TemplateBuilder.h"

#include <algorithm>

#include "platform/core/ComponentRegistry.h"

namespace platform {
using nlohmann::json;

namespace {
// Counted in levels including the root: an object whose parent is at level 255 is still made, one
// whose parent is at level 256 is refused.
constexpr int kMaxDepth = 256;

// Both figures include the root, so a single object is 1 and 1. A root with two children, one of
// which has a child, gives 4 objects and height 3.
struct TreeSize {
    size_t objects = 0;
    int height = 0;
};

// Templates are bounded when they are built, so this walk is too.
TreeSize SizeOf(const SceneObject& root) {
    TreeSize size{1, 1};
    for (const SceneObject* child : root.transform.Children()) {
        TreeSize c = SizeOf(*child);
        size.objects += c.objects;
        size.height = std::max(size.height, c.height + 1);
    }
    return size;
}

// Counts the parent itself and its ancestors, so a null parent gives 0.
int DepthOf(const SceneObject* parent) {
    int depth = 0;
    for (const SceneObject* p = parent; p; p = p->Parent()) ++depth;
    return depth;
}
}  // namespace

// Walks the original and its copy side by side, pairing children by position, so it must run
// before the copy's children are changed. With no instanceSite the original's record is carried
// over unchanged.
void RecordSources(std::unordered_map<int, ContentSource>& sources, const SceneObject& original,
                   const SceneObject& copy, const ContentSource* instanceSite) {
    ContentSource source;
    auto it = sources.find(original.Id());
    // Copied by value, because the insertion at the end can rehash the map and make the iterator
    // invalid.
    if (it != sources.end()) source = it->second;
    if (instanceSite) {
        // The deepest definition is kept: an instance of an instance still
        // names the file that wrote the object.
        ContentSource nested{instanceSite->file, instanceSite->path, source.templateFile, source.templatePath};
        if (nested.templateFile.empty()) {
            nested.templateFile = source.file;
            nested.templatePath = source.path;
        }
        source = nested;
    }
    sources[copy.Id()] = source;
    const auto& from = original.transform.Children();
    const auto& to = copy.transform.Children();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) RecordSources(sources, *from[i], *to[i], instanceSite);
}

TemplateBuilder::TemplateBuilder(Scene& store, const LoadSite& site, std::unordered_map<int, ContentSource>& sources)
    : store_(store), site_(site), sources_(sources) {}

// The document must stay alive and unmoved throughout, since pending_ points into it. The queue
// keeps file order, so when two overrides set the same reference the later one wins. Returns null
// when the root could not be made.
SceneObject* TemplateBuilder::Build(const json& document, const std::string& defaultName) {
    SceneObject* root = BuildObject(document, "", nullptr, defaultName);
    for (auto& p : pending_) {
        FieldLoader loader(site_, FieldLoader::Pass::References, *p.fields, p.path, p.component->TypeName(),
                           p.component->Owner());
        loader.Load(*p.component);
    }
    pending_.clear();
    return root;
}

// Reports each unknown key with the list of accepted ones. The callers here ignore the result and
// carry on, so a misspelt key does not hide faults in the rest of the object.
bool TemplateBuilder::CheckKeys(const json& j, const std::string& path, const std::vector<const char*>& allowed,
                                const std::string& what) {
    bool clean = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* key : allowed) known = known || it.key() == key;
        if (known) continue;
        std::string list;
        for (const char* key : allowed) list += (list.empty() ? "" : ", ") + std::string(key);
        site_.Fault(JsonPointer(path, it.key()), "unknown key " + Quoted(it.key()) + " in " + what + " (expected " + list + ")");
        clean = false;
    }
    return clean;
}

// A missing key and a value of the wrong kind both give nullopt, so callers leave the current
// state alone in either case; only the second is reported.
std::optional<bool> TemplateBuilder::ReadBool(const json& j, const char* key, const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    site_.Fault(JsonPointer(path, key), "expected true or false, found " + DescribeJson(*it));
    return std::nullopt;
}

// The empty template fields mark an object written directly in this file, and RecordSources tests
// for exactly that when the object is later copied into an instance.
void TemplateBuilder::Record(SceneObject& object, const std::string& path) {
    sources_[object.Id()] = ContentSource{site_.file, path, "", ""};
}

// Returns null when the object is refused, in which case nothing below it is built. The loop over
// children ignores that result, so the siblings of a bad child are still built and checked.
SceneObject* TemplateBuilder::BuildObject(const json& j, const std::string& path, SceneObject* parent,
                                          const std::string& defaultName) {
    if (!j.is_object()) {
        site_.Fault(path, "expected an object (name, components, children, ...), found " + DescribeJson(j));
        return nullptr;
    }
    if (DepthOf(parent) >= kMaxDepth) {
        // Far deeper than any real scene; refused before it can exhaust the stack.
        site_.Fault(path, "objects nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return nullptr;
    }
    // The mere presence of "template" makes this an instance. Its own key list has no "components"
    // or "children", so those are reported as unknown there.
    if (j.contains("template")) return BuildInstance(j, path, parent);
    CheckKeys(j, path, {"name", "tag", "active", "position", "euler", "scale", "components", "children"}, "an object");

    // Asked before creating, so the limit on objects holds even for a file that goes beyond it.
    if (site_.makeObjects && !site_.makeObjects(1, path)) return nullptr;
    SceneObject* object = store_.CreateObject(defaultName, parent);
    Record(*object, path);
    // Announced before components and children are built, because building them can load other
    // templates that refer back to this root.
    if (!parent && site_.rootMade) site_.rootMade(*object);
    ApplyObjectKeys(*object, j, path);

    if (auto it = j.find("components"); it != j.end()) {
        std::string listPath = JsonPointer(path, "components");
        if (!it->is_array()) site_.Fault(listPath, "expected an array of components, found " + DescribeJson(*it));
        else
            for (size_t i = 0; i < it->size(); ++i) BuildComponent(*object, (*it)[i], JsonPointer(listPath, i));
    }
    if (auto it = j.find("children"); it != j.end()) {
        std::string listPath = JsonPointer(path, "children");
        if (!it->is_array()) site_.Fault(listPath, "expected an array of child objects, found " + DescribeJson(*it));
        else
            for (size_t i = 0; i < it->size(); ++i) BuildObject((*it)[i], JsonPointer(listPath, i), object, "Object");
    }
    return object;
}

// Touches only what the JSON names, which lets new objects and instances share it: an instance
// keeps the template's name, tag and placement wherever the key is missing.
void TemplateBuilder::ApplyObjectKeys(SceneObject& object, const json& j, const std::string& path) {
    if (auto it = j.find("name"); it != j.end()) {
        if (it->is_string()) object.SetName(it->get<std::string>());
        else site_.Fault(JsonPointer(path, "name"), "expected a string name, found " + DescribeJson(*it));
    }
    if (auto it = j.find("tag"); it != j.end()) {
        if (it->is_string()) object.SetTag(it->get<std::string>());
        else site_.Fault(JsonPointer(path, "tag"), "expected a string tag, found " + DescribeJson(*it));
    }
    if (auto active = ReadBool(j, "active", path)) object.SetActive(*active);
    // One vector serves all three reads, since each setter runs only after ReadFloats has filled
    // it completely.
    Vec3 v;
    if (auto it = j.find("position"); it != j.end())
        if (ReadFloats(site_, *it, JsonPointer(path, "position"), &v[0], 3, "a position [x, y, z]"))
            object.transform.SetLocalPosition(v);
    if (auto it = j.find("euler"); it != j.end())
        if (ReadFloats(site_, *it, JsonPointer(path, "euler"), &v[0], 3, "Euler angles in degrees [x, y, z]"))
            object.transform.SetLocalEuler(v);
    if (auto it = j.find("scale"); it != j.end())
        if (ReadFloats(site_, *it, JsonPointer(path, "scale"), &v[0], 3, "a scale [x, y, z]"))
            object.transform.SetLocalScale(v);
}

void TemplateBuilder::BuildComponent(SceneObject& object, const json& j, const std::string& path) {
    if (!j.is_object()) {
        site_.Fault(path, "expected a component {\"type\": ..., \"fields\": {...}}, found " + DescribeJson(j));
        return;
    }
    CheckKeys(j, path, {"type", "enabled", "fields"}, "a component");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        site_.Fault(JsonPointer(path, "type"), "expected the component's type name as a string");
        return;
    }
    std::unique_ptr<Component> fresh = ComponentRegistry::Create(type->get<std::string>());
    if (!fresh) {
        site_.Fault(JsonPointer(path, "type"), "unknown component " + Quoted(type->get<std::string>()));
        return;
    }
    // Attached before its fields are loaded, because LoadFields takes component.Owner() as the
    // starting point for relative references.
    Component& component = *object.AttachComponent(std::move(fresh));
    if (auto enabled = ReadBool(j, "enabled", path)) component.SetEnabled(*enabled);
    if (auto it = j.find("fields"); it != j.end()) LoadFields(component, *it, JsonPointer(path, "fields"));
}

void TemplateBuilder::LoadFields(Component& component, const json& fields, const std::string& path) {
    if (!fields.is_object()) {
        site_.Fault(path, std::string("expected an object of ") + component.TypeName() + " fields, found " +
                              DescribeJson(fields));
        return;
    }
    FieldLoader loader(site_, FieldLoader::Pass::Values, fields, path, component.TypeName(), component.Owner());
    loader.Load(component);
    // Queued even if the values pass reported faults, so bad references in the same component are
    // found too. Both pointers are borrowed: the component belongs to its object and the fields to
    // the document.
    pending_.push_back({&component, &fields, path});
}

SceneObject* TemplateBuilder::BuildInstance(const json& j, const std::string& path, SceneObject* parent) {
    CheckKeys(j, path, {"template", "name", "tag", "active", "position", "euler", "scale", "overrides"},
              "an instance of a template");
    // On a const JSON object, operator[] requires the key to exist; BuildObject has tested for it
    // before coming here.
    const json& nameJson = j["template"];
    std::string templatePath = JsonPointer(path, "template");
    SceneObject* original = nullptr;
    std::string templateName;
    if (!nameJson.is_string()) {
        site_.Fault(templatePath, "expected a template name as a string, found " + DescribeJson(nameJson));
    } else {
        templateName = nameJson.get<std::string>();
        // Passes true for forInstance, as copying needs a finished template; a template that
        // places itself, directly or through others, is thereby refused.
        original = site_.lookup(templateName, true, templatePath);
    }
    if (original) {
        TreeSize size = SizeOf(*original);
        // The whole copied tree has to fit below the parent. At parent depth 250 a template of
        // height 6 reaches level 256 and is accepted, while one of height 7 is refused.
        if (DepthOf(parent) + size.height > kMaxDepth) {
            site_.Fault(templatePath, "the instance of " + Quoted(templateName) + " would nest objects more than " +
                                          std::to_string(kMaxDepth) + " levels deep");
            original = nullptr;
        } else if (site_.makeObjects && !site_.makeObjects(size.objects, templatePath)) {
            original = nullptr;
        }
    }
    SceneObject* instance = nullptr;
    if (original) {
        instance = store_.Copy(*original, parent);
        ContentSource site{site_.file, path, "", ""};
        RecordSources(sources_, *original, *instance, &site);
    } else {
        // A stand-in keeps the rest of the file loading, so its other faults
        // are found too; the load is refused either way.
        instance = store_.CreateObject(templateName.empty() ? "Object" : templateName, parent);
        Record(*instance, path);
    }
    if (!parent && site_.rootMade) site_.rootMade(*instance);
    // Applied before the overrides, so an override on the root that sets "active" has the last
    // word over the instance's own key.
    ApplyObjectKeys(*instance, j, path);

    if (auto it = j.find("overrides"); it != j.end() && original) {
        std::string listPath = JsonPointer(path, "overrides");
        if (!it->is_array()) site_.Fault(listPath, "expected an array of overrides, found " + DescribeJson(*it));
        else
            for (size_t i = 0; i < it->size(); ++i) ApplyOverride(*instance, templateName, (*it)[i], JsonPointer(listPath, i));
    }
    return instance;
}

// {"path": "Gate", "type": "GateDisplay", "enabled": true, "fields": {...}}
// or {"path": "Gate/Text", "active": false}: "path" is relative to the
// instance's root ("" for the root itself).
void TemplateBuilder::ApplyOverride(SceneObject& instance, const std::string& templateName, const json& j,
                                    const std::string& path) {
    if (!j.is_object()) {
        site_.Fault(path, "expected an override {\"path\": ..., \"type\": ..., \"fields\": {...}}, found " + DescribeJson(j));
        return;
    }
    CheckKeys(j, path, {"path", "active", "type", "enabled", "fields"}, "an override");
    // Stays empty when "path" is missing, so such an override applies to the instance's root.
    std::string relative;
    if (auto it = j.find("path"); it != j.end()) {
        if (!it->is_string()) {
            site_.Fault(JsonPointer(path, "path"), "expected an object path inside the instance, found " + DescribeJson(*it));
            return;
        }
        relative = it->get<std::string>();
    }
    SceneObject* target = instance.Find(relative);
    bool inside = false;
    // A path such as ".." can lead out of the instance, so the target's parents are followed up
    // until the instance is met. A null target never enters the loop and is reported the same way.
    for (SceneObject* o = target; o && !inside; o = o->Parent()) inside = o == &instance;
    if (!inside) {
        site_.Fault(JsonPointer(path, "path"), "no object " + Quoted(relative) + " in the instance of " + Quoted(templateName));
        return;
    }
    // Done before "type" is looked at, since an override may switch an object on or off without
    // naming a component.
    if (auto active = ReadBool(j, "active", path)) target->SetActive(*active);
    auto type = j.find("type");
    if (type == j.end()) {
        if (j.contains("enabled") || j.contains("fields"))
            site_.Fault(JsonPointer(path, "type"), "expected the type of the component the override changes");
        return;
    }
    if (!type->is_string()) {
        site_.Fault(JsonPointer(path, "type"), "expected a component type name, found " + DescribeJson(*type));
        return;
    }
    Component* component = nullptr;
    // Takes the first component of that type, so with two of the same type on one object the
    // second cannot be reached by an override.
    for (auto& c : target->Components())
        if (c->TypeName() == type->get<std::string>()) {
            component = c.get();
            break;
        }
    if (!component) {
        std::string where = relative.empty() ? "the root" : Quoted(relative);
        site_.Fault(JsonPointer(path, "type"),
                    "no " + type->get<std::string>() + " on " + where + " of the instance of " + Quoted(templateName));
        return;
    }
    if (auto enabled = ReadBool(j, "enabled", path)) component->SetEnabled(*enabled);
    // Runs on the copied component, so fields the override leaves out keep the template's values.
    // The entry queued here has its references resolved at the end of Build.
    if (auto it = j.find("fields"); it != j.end()) LoadFields(*component, *it, JsonPointer(path, "fields"));
}

}  // namespace platform
