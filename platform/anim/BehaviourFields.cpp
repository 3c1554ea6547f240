#include "platform/anim/BehaviourFields.h"

#include <set>

#include "platform/core/SceneObject.h"

namespace platform {
namespace {

class Writer : public FieldVisitor {
public:
    Writer(const nlohmann::json& fields, const std::string& path, ContentReader& r, SceneObject* owner)
        : fields_(fields), path_(path), r_(r), owner_(owner) {}

    std::set<std::string> known;

    void Visit(const FieldInfo& f) override {
        known.insert(f.name);
        auto it = fields_.find(f.name);
        if (it == fields_.end()) return;
        const nlohmann::json& v = *it;
        std::string path = ContentReader::Member(path_, f.name);
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) return r_.Fault(path, "expected true or false");
                *static_cast<bool*>(f.ptr) = v.get<bool>();
                break;
            case FieldKind::Int:
                if (!v.is_number_integer()) return r_.Fault(path, "expected a whole number");
                *static_cast<int*>(f.ptr) = v.get<int>();
                break;
            case FieldKind::Float:
                if (!v.is_number()) return r_.Fault(path, "expected a number");
                *static_cast<float*>(f.ptr) = v.get<float>();
                break;
            case FieldKind::String:
                if (!v.is_string()) return r_.Fault(path, "expected a string");
                *static_cast<std::string*>(f.ptr) = v.get<std::string>();
                break;
            case FieldKind::StringList: {
                auto* out = static_cast<std::vector<std::string>*>(f.ptr);
                if (!v.is_array()) return r_.Fault(path, "expected an array of strings");
                out->clear();
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_string()) return r_.Fault(ContentReader::Element(path, i), "expected a string");
                    out->push_back(v[i].get<std::string>());
                }
                break;
            }
            case FieldKind::FloatList: {
                auto* out = static_cast<std::vector<float>*>(f.ptr);
                if (!v.is_array()) return r_.Fault(path, "expected an array of numbers");
                out->clear();
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) return r_.Fault(ContentReader::Element(path, i), "expected a number");
                    out->push_back(v[i].get<float>());
                }
                break;
            }
            case FieldKind::Ref: {
                if (!v.is_string() && !v.is_null())
                    return r_.Fault(path, "expected an object path relative to the animator's object, or null");
                if (!owner_ || v.is_null()) break;
                std::string target = v.get<std::string>();
                SceneObject* object = target == "." || target.empty() ? owner_ : owner_->Find(target);
                auto* ref = static_cast<RefBase*>(f.ptr);
                ref->Set(object ? f.refKind->resolve(*object) : nullptr);
                break;
            }
            default:
                r_.Fault(path, "this kind of field cannot be set in a controller");
        }
    }

private:
    const nlohmann::json& fields_;
    std::string path_;
    ContentReader& r_;
    SceneObject* owner_;
};

}  // namespace

void ApplyBehaviourFields(StateMachineBehaviour& behaviour, const nlohmann::json& fields, const std::string& path,
                          ContentReader& r, SceneObject* owner) {
    if (!fields.is_object()) return r.Fault(path, "expected an object of field values");
    Writer writer(fields, path, r, owner);
    behaviour.Fields(writer);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!writer.known.count(it.key()))
            r.Fault(ContentReader::Member(path, it.key()), "unknown field '" + it.key() + "' of this behaviour");
}

}  // namespace platform
