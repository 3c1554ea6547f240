/*
 * Fills a behaviour's declared fields from a JSON object and reports what does not match. The
 * behaviour's own Fields call drives the work: for each field it declares, the visitor looks up
 * the name in the JSON, checks the value's kind and writes through the field's pointer. Names met
 * on the way are collected, so a second pass over the JSON keys can report those no field claimed.
 * A fault in one field does not stop the others.
 */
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
        // Noted before the value is checked, so a value of the wrong kind is reported once and not
        // also as an unknown field.
        known.insert(f.name);
        auto it = fields_.find(f.name);
        if (it == fields_.end()) return;
        const nlohmann::json& v = *it;
        std::string path = ContentReader::Member(path_, f.name);
        switch (f.kind) {
            case FieldKind::Bool: return Assign<bool>(f.ptr, v, v.is_boolean(), path, "expected true or false");
            case FieldKind::Int: return Assign<int>(f.ptr, v, v.is_number_integer(), path, "expected a whole number");
            // Whole numbers pass too, so 1 is as good as 1.0; the Int case above refuses 1.0.
            case FieldKind::Float: return Assign<float>(f.ptr, v, v.is_number(), path, "expected a number");
            case FieldKind::String: return Assign<std::string>(f.ptr, v, v.is_string(), path, "expected a string");
            case FieldKind::StringList:
                return AssignList<std::string>(f.ptr, v, &nlohmann::json::is_string, path,
                                               "expected an array of strings", "expected a string");
            case FieldKind::FloatList:
                return AssignList<float>(f.ptr, v, &nlohmann::json::is_number, path, "expected an array of numbers",
                                         "expected a number");
            case FieldKind::Ref: {
                // The kind is checked before the owner, so a run without an owner still reports a
                // wrong reference.
                if (!v.is_string() && !v.is_null())
                    return r_.Fault(path, "expected an object path relative to the animator's object, or null");
                if (!owner_ || v.is_null()) break;
                std::string target = v.get<std::string>();
                SceneObject* object = target == "." || target.empty() ? owner_ : owner_->Find(target);
                auto* ref = static_cast<RefBase*>(f.ptr);
                // A path that finds no object sets the reference to null and reports nothing.
                ref->Set(object ? f.refKind->resolve(*object) : nullptr);
                break;
            }
            default:
                r_.Fault(path, "this kind of field cannot be set in a controller");
        }
    }

private:
    // Writes `v` into a field of type T when it `fits`; reports `expected` otherwise.
    template <class T>
    void Assign(void* field, const nlohmann::json& v, bool fits, const std::string& path, const char* expected) {
        if (!fits) return r_.Fault(path, expected);
        *static_cast<T*>(field) = v.get<T>();
    }
    // Replaces a list field with the elements of `v`, up to the first that
    // does not fit.
    template <class T>
    void AssignList(void* field, const nlohmann::json& v, bool (nlohmann::json::*fits)() const noexcept,
                    const std::string& path, const char* expectedList, const char* expectedItem) {
        if (!v.is_array()) return r_.Fault(path, expectedList);
        auto* out = static_cast<std::vector<T>*>(field);
        // Cleared only once `v` is known to be an array. With floats, [1, "x", 3] leaves {1} and a
        // fault at element 1.
        out->clear();
        for (size_t i = 0; i < v.size(); ++i) {
            if (!(v[i].*fits)()) return r_.Fault(ContentReader::Element(path, i), expectedItem);
            out->push_back(v[i].get<T>());
        }
    }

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
    // Must run before the loop below, which reads the names it fills in.
    behaviour.Fields(writer);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!writer.known.count(it.key()))
            r.Fault(ContentReader::Member(path, it.key()), "unknown field '" + it.key() + "' of this behaviour");
}

}  // namespace platform
