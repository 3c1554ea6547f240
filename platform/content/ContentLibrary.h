#pragma once
// The game's templates, loaded from JSON files in the content folder into a
// template store. A template is named by its file without ".json"
// ("templates/person" is templates/person.json); the root scene ("scenes/main")
// is a template like any other and is put into play with Instantiate.
//
// A load either succeeds whole or is refused: every fault it finds is kept in
// Faults() and nothing of a faulty load is handed out. See docs/content.md for
// the file format.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Scene.h"

namespace platform {

// Where an object came from: its file and JSON pointer. An object of an
// instance names the instance in the including file, and `templateFile` /
// `templatePath` where the instanced template defines it.
struct ContentSource {
    std::string file;
    std::string path;
    std::string templateFile;
    std::string templatePath;
};

class ContentLibrary {
public:
    // Far beyond the shipped content, and small enough that a chain of
    // templates cannot exhaust the stack nor a fan-out of instances memory.
    static constexpr size_t kMaxInstancingDepth = 32;
    static constexpr size_t kMaxObjectsPerLoad = 100000;

    ContentLibrary();
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    // The template's root, loading it (and what it uses) on first use;
    // nullptr when it or anything it uses has faults.
    const SceneObject* Template(const std::string& name);
    // Loads a template; false when refused. Faults found are added to Faults().
    bool Load(const std::string& name);
    // Loads a JSON file from anywhere on disk as a template, under the same
    // rules; its references to templates resolve in the content folder.
    // `shownAs` names the file in faults.
    bool LoadFile(const std::string& filePath, const std::string& shownAs);

    // Copies the named template into `scene` (under `parent`, if given); the
    // copy's objects remember their source. nullptr when the load is refused.
    SceneObject* Instantiate(const std::string& name, Scene& scene, SceneObject* parent = nullptr);

    const std::vector<ContentFault>& Faults() const { return faults_; }
    void ClearFaults() { faults_.clear(); }

    // Where a template object, or an object instantiated from one, came from;
    // nullptr for objects the library did not make.
    const ContentSource* Source(const SceneObject& object) const;
    // A fault located at the object's source, for checks.
    ContentFault FaultAt(const SceneObject& object, const std::string& message) const;

    // Template roots by name. While the checks of a load run, only the
    // templates that load added are visited, so each is checked once.
    void ForEachTemplate(const std::function<void(const std::string& name, const SceneObject& root)>& fn) const;
    // Every object of the templates ForEachTemplate visits, depth first.
    void ForEachObject(const std::function<void(const SceneObject& object)>& fn) const;

    Scene& Store() { return store_; }
    const Scene& Store() const { return store_; }

    // The canonical name of a template ("templates/./person.json" ->
    // "templates/person"), or "" with `why` set when it is absolute or would
    // leave the content folder.
    static std::string TemplateName(const std::string& name, std::string* why = nullptr);

private:
    enum class State { Building, Ready, Failed };
    struct Entry {
        State state = State::Building;
        std::string file;  // as shown in faults
        SceneObject* root = nullptr;
        bool failedNow = true;  // failed in the load under way, whose faults name it already
    };

    bool LoadTransaction(const std::function<void()>& load);
    SceneObject* Lookup(const std::string& name, bool forInstance, const std::string& file, const std::string& path);
    void LoadEntry(const std::string& key, const std::string& shownAs, const std::string& diskPath);
    void Discard(const std::string& key, bool keepAsFailed);
    void ForgetSources(const SceneObject& root);
    void RecordCopySources(const SceneObject& source, const SceneObject& copy);

    Scene store_{Scene::Kind::TemplateStore};
    std::map<std::string, Entry> entries_;
    // "a -> b -> c": the templates being built, outermost first.
    std::string LoadingChain() const;
    bool MakeObjects(size_t count, const std::string& file, const std::string& path);

    std::vector<std::string> loading_;       // the chain of templates being built, for cycles
    size_t objectsMade_ = 0;                 // by the current outer load
    bool overBudget_ = false;                // the current outer load was refused for its size
    std::vector<std::string> transaction_;   // templates the current outer load added
    const std::vector<std::string>* checking_ = nullptr;
    int depth_ = 0;
    std::vector<ContentFault> faults_;
    std::unordered_map<int, ContentSource> sources_;  // by object id; ids are never reused
};

}  // namespace platform
