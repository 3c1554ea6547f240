/*
 * Loads templates from JSON into a private store and remembers the outcome by key, so each is
 * built once and then copied into scenes. The public loads run inside LoadTransaction; there
 * Lookup or LoadFile calls LoadEntry, whose builder calls back into Lookup for the templates a
 * file uses. A load's success is judged by whether faults_ grew, so nothing may clear that list
 * while a load runs. After a faulty load, Discard removes what was built and either forgets the
 * key or keeps it as refused.
 */
#include "platform/content/ContentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/content/ContentChecks.h"
#include "platform/content/FieldLoader.h"
#include "platform/content/TemplateBuilder.h"
#include "platform/core/JsonText.h"

namespace platform {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const std::string kJsonSuffix = ".json";
}  // namespace

ContentLibrary::ContentLibrary() = default;
ContentLibrary::~ContentLibrary() = default;

// Drops the suffix and normalises, so that each spelling of a name gives one key:
// "templates/x/../person.json" becomes "templates/person". An empty result means refusal, with the
// reason in `why` if given.
std::string ContentLibrary::TemplateName(const std::string& name, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return std::string();
    };
    std::string bare = name.ends_with(kJsonSuffix) ? name.substr(0, name.size() - kJsonSuffix.size()) : name;
    if (bare.empty()) return fail("an empty template name");
    fs::path path(bare);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return fail(Quoted(name) + " is an absolute path; a template is named inside the content folder");
    std::string normal = path.lexically_normal().generic_string();
    // Normalising moves any surplus ".." to the front, so looking at the start is enough:
    // "a/../../b" becomes "../b" and is refused.
    if (normal == ".." || normal.rfind("../", 0) == 0) return fail(Quoted(name) + " would leave the content folder");
    if (normal.empty() || normal == "." || normal.back() == '/') return fail(Quoted(name) + " names a folder, not a template");
    return normal;
}

bool ContentLibrary::Load(const std::string& name) {
    std::string why;
    std::string key = TemplateName(name, &why);
    if (key.empty()) {
        faults_.push_back({name, "", "template name: " + why});
        return false;
    }
    bool ok = LoadTransaction([&] {
        // A key already known is not looked up again, so asking for a refused template returns
        // false without adding a second fault.
        if (!entries_.count(key)) Lookup(name, false, key + kJsonSuffix, "");
    });
    // Searched afresh, because a failed transaction may have erased the entry.
    auto it = entries_.find(key);
    return ok && it != entries_.end() && it->second.state == State::Ready;
}

bool ContentLibrary::LoadFile(const std::string& filePath, const std::string& shownAs) {
    std::error_code ec;
    // The prefix keeps disk files apart from templates named in the content folder, and the
    // canonical path gives two spellings of one file the same entry.
    std::string key = "file:" + fs::weakly_canonical(fs::path(filePath), ec).string();
    bool ok = LoadTransaction([&] {
        if (entries_.count(key)) return;
        if (!fs::is_regular_file(filePath, ec)) {
            faults_.push_back({shownAs, "", "no such file"});
            return;
        }
        LoadEntry(key, shownAs, filePath);
    });
    auto it = entries_.find(key);
    return ok && it != entries_.end() && it->second.state == State::Ready;
}

const SceneObject* ContentLibrary::Template(const std::string& name) {
    if (!Load(name)) return nullptr;
    return entries_.at(TemplateName(name)).root;
}

SceneObject* ContentLibrary::Instantiate(const std::string& name, Scene& scene, SceneObject* parent) {
    const SceneObject* original = Template(name);
    if (!original) return nullptr;
    SceneObject* copy = scene.Copy(*original, parent);
    RecordSources(sources_, *original, *copy, nullptr);
    return copy;
}

// One outer load: everything it adds stands or falls together, so nothing
// built from a faulty file is handed out. Checks run once the tree is sound.
bool ContentLibrary::LoadTransaction(const std::function<void()>& load) {
    if (depth_ > 0) {  // already inside a load: it decides for everything
        load();
        return true;
    }
    // Faults of earlier loads may still be in the list, so only growth beyond this count belongs
    // to this load.
    size_t before = faults_.size();
    transaction_.clear();
    objectsMade_ = 0;
    overBudget_ = false;
    ++depth_;
    load();
    --depth_;
    bool sound = faults_.size() == before;
    bool checked = true;
    if (sound) {
        std::vector<std::string> added = transaction_;
        checking_ = &added;
        ContentChecks::Run(*this, faults_);
        checking_ = nullptr;
        checked = faults_.size() == before;
    }
    // A fault from a check marks all the templates this load added as refused, not just the one it
    // names.
    if (!sound || !checked)
        for (const std::string& key : transaction_) {
            // Files with faults of their own (or in what they use) stay
            // refused, so they are not read and reported again; sound ones
            // that were only caught up in the load are built afresh next time.
            bool keep = !checked || entries_[key].state == State::Failed;
            Discard(key, keep);
        }
    transaction_.clear();
    return sound && checked;
}

// Finds a template for the file being built, loading it first if its key is new. Faults are placed
// at `file` and `path`, where the name is used, not in the template itself.
SceneObject* ContentLibrary::Lookup(const std::string& name, bool forInstance, const std::string& file,
                                    const std::string& path) {
    auto fault = [&](const std::string& message) -> SceneObject* {
        faults_.push_back({file, path, message});
        return nullptr;
    };
    std::string why;
    std::string key = TemplateName(name, &why);
    if (key.empty()) return fault("template name: " + why);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        auto diskPath = Assets::Resolve(key + kJsonSuffix, &why);
        if (!diskPath) return fault("missing template " + Quoted(key) + ": " + why);
        // With 32 templates already being built, a 33rd nested one is refused before its file is
        // opened, which bounds the recursion through LoadEntry.
        if (loading_.size() >= kMaxInstancingDepth)
            return fault("templates instanced more than " + std::to_string(kMaxInstancingDepth) +
                         " deep: " + LoadingChain() + " -> " + key);
        LoadEntry(key, key + kJsonSuffix, *diskPath);
        it = entries_.find(key);
    }
    Entry& entry = it->second;
    // failedNow is true while the fault that caused the failure is still part of the current load,
    // so repeating it is needless. Discard sets it to false for later loads.
    if (entry.state == State::Failed) {
        // Refused in an earlier load: say so here, or this file would pass.
        if (!entry.failedNow) return fault("template " + Quoted(key) + " was refused because of its faults");
        return nullptr;
    }
    // An unfinished template cannot be copied, so instancing it is a cycle. A plain reference to
    // it is allowed once its root object exists.
    if (entry.state == State::Building && (forInstance || !entry.root)) {
        std::string chain;
        // The chain starts at the repeated template: while a, b and c are being built, c
        // instancing b reports "b -> c -> b".
        auto at = std::find(loading_.begin(), loading_.end(), key);
        for (; at != loading_.end(); ++at) chain += *at + " -> ";
        return fault("instancing cycle: " + chain + key);
    }
    return entry.root;
}

std::string ContentLibrary::LoadingChain() const {
    std::string chain;
    for (const std::string& key : loading_) chain += (chain.empty() ? "" : " -> ") + key;
    return chain;
}

// Counts objects against the limit of the whole outer load, nested templates included. With 99990
// made, a request for 10 passes and one for 20 is refused; from then on even small requests are
// refused without another fault.
bool ContentLibrary::MakeObjects(size_t count, const std::string& file, const std::string& path) {
    if (overBudget_) return false;  // reported once
    if (objectsMade_ + count <= kMaxObjectsPerLoad) {
        objectsMade_ += count;
        return true;
    }
    overBudget_ = true;
    faults_.push_back({file, path, "this load would make more than " + std::to_string(kMaxObjectsPerLoad) +
                                       " objects (instancing " + LoadingChain() + ")"});
    return false;
}

void ContentLibrary::LoadEntry(const std::string& key, const std::string& shownAs, const std::string& diskPath) {
    // This reference is held while nested loads add entries, which std::map allows; a container
    // that moves its elements would leave it dangling.
    Entry& entry = entries_[key];
    entry = Entry{State::Building, shownAs, nullptr, true};
    transaction_.push_back(key);
    loading_.push_back(key);
    // Nested loads add to the same list, so a fault in a template loaded during this build makes
    // this one Failed too.
    size_t before = faults_.size();

    std::ifstream in(diskPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file passes this test, because the failed insertion marks `text` and not `in`;
    // ParseJson then receives an empty string.
    if (!in) {
        faults_.push_back({shownAs, "", "the file cannot be read"});
    } else {
        json document;
        std::string why;
        bool parsed = ParseJson(text.str(), document, why);
        if (!parsed) faults_.push_back({shownAs, "", why});
        if (parsed) {
            // Ties the builder to this load: names go through Lookup with this file as the place
            // of the fault, the root is published early so that references back to this template
            // resolve, and object counts go to the shared budget.
            LoadSite site{shownAs, &faults_,
                          [this, shownAs](const std::string& name, bool forInstance, const std::string& path) {
                              return Lookup(name, forInstance, shownAs, path);
                          },
                          [&entry](SceneObject& root) { entry.root = &root; },
                          [this, shownAs](size_t count, const std::string& path) {
                              return MakeObjects(count, shownAs, path);
                          }};
            TemplateBuilder builder(store_, site, sources_);
            SceneObject* root = builder.Build(document, fs::path(diskPath).stem().string());
            entry.root = root;
        }
    }
    loading_.pop_back();
    entry.state = faults_.size() == before && entry.root ? State::Ready : State::Failed;
}

// Destroys the template's objects in the store. A key kept as failed has no root, so later loads
// refuse it without reading the file.
void ContentLibrary::Discard(const std::string& key, bool keepAsFailed) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (SceneObject* root = it->second.root) {
        // Has to run before the objects are destroyed, since it walks the tree to find their ids.
        ForgetSources(*root);
        store_.DestroyImmediate(*root);
    }
    if (keepAsFailed) {
        it->second.state = State::Failed;
        it->second.root = nullptr;
        it->second.failedNow = false;
    } else {
        entries_.erase(it);
    }
}

void ContentLibrary::ForgetSources(const SceneObject& root) {
    sources_.erase(root.Id());
    for (SceneObject* child : root.transform.Children()) ForgetSources(*child);
}

const ContentSource* ContentLibrary::Source(const SceneObject& object) const {
    auto it = sources_.find(object.Id());
    return it == sources_.end() ? nullptr : &it->second;
}

// Places the fault in the file that holds the object. For an object of an instance that is the
// including file, and the place inside the template is added to the message. Without a known
// source, the object's path in the message is the only location.
ContentFault ContentLibrary::FaultAt(const SceneObject& object, const std::string& message) const {
    const ContentSource* source = Source(object);
    if (!source) {
        std::string text = Quoted(object.Path());
        text.append(": ").append(message);
        return {"", "", text};
    }
    std::string text = message;
    if (!source->templateFile.empty()) {
        text.append(" (in the instance of ").append(source->templateFile).append(" ");
        text.append(source->templatePath.empty() ? "/" : source->templatePath).append(")");
    }
    return {source->file, source->path, text};
}

void ContentLibrary::ForEachTemplate(
    const std::function<void(const std::string& name, const SceneObject& root)>& fn) const {
    // During checks the order is the one in which loading began, so a template comes before those
    // it pulled in; otherwise it is the key order of the map.
    if (checking_) {
        for (const std::string& key : *checking_) {
            auto it = entries_.find(key);
            if (it != entries_.end() && it->second.state == State::Ready && it->second.root) fn(key, *it->second.root);
        }
        return;
    }
    for (const auto& [key, entry] : entries_)
        if (entry.state == State::Ready && entry.root) fn(key, *entry.root);
}

void ContentLibrary::ForEachObject(const std::function<void(const SceneObject& object)>& fn) const {
    // A std::function because the lambda calls itself; a parent is visited before its children.
    std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
        fn(o);
        for (SceneObject* child : o.transform.Children()) walk(*child);
    };
    ForEachTemplate([&](const std::string&, const SceneObject& root) { walk(root); });
}

}  // namespace platform
