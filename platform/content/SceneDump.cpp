/*
 * Serialises a scene to JSON text and can store it in a file. SceneDumpJson has DumpObject called
 * on the scene's objects; that function runs a DumpVisitor over each component through the same
 * Fields call the loader uses, so a newly declared field of a known kind shows up without changes
 * here. Keys keep their insertion order because the JSON type is the ordered one. WriteSceneDump
 * adds the file handling.
 */
#include "platform/content/SceneDump.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::ordered_json;

namespace {

// The shortest decimal that reads back as the same float, so a dump shows
// 0.1 and not 0.10000000149011612.
Json Number(float value) {
    char text[32];
    // Nine significant digits are enough to restore any finite float, so the loop ends with a
    // match at the latest there. 0.1f stops at 6 digits as 0.1; a third needs 8 and becomes
    // 0.33333334.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    // Parsed as a double, because going back through float would bring the long tail of digits
    // back. NaN and infinity have no JSON form and are written as null by the library.
    return Json(std::strtod(text, nullptr));
}

Json Floats(const float* v, int n) {
    Json out = Json::array();
    for (int i = 0; i < n; ++i) out.push_back(Number(v[i]));
    return out;
}

Json Vector(Vec3 v) { return Floats(&v[0], 3); }

// A reference to a component is written as the id of the object that owns it, so the component
// itself is not named. An empty reference, or a target without an owner, gives null.
Json Reference(const RefBase& ref) {
    Object* target = ref.GetObject();
    SceneObject* object = target ? target->OwnerObject() : nullptr;
    return object ? Json(object->Id()) : Json(nullptr);
}

// Collects the fields of one component or one struct list element; a fresh visitor is needed for
// each, as `fields` is never cleared.
class DumpVisitor : public FieldVisitor {
public:
    Json fields = Json::object();

    void Visit(const FieldInfo& f) override { fields[f.name] = Value(f); }

private:
    static Json Value(const FieldInfo& f) {
        switch (f.kind) {
        case FieldKind::Bool: return *static_cast<bool*>(f.ptr);
        case FieldKind::Int: return *static_cast<int*>(f.ptr);
        case FieldKind::Float: return Number(*static_cast<float*>(f.ptr));
        case FieldKind::String: return *static_cast<std::string*>(f.ptr);
        case FieldKind::Vec2: return Floats(&(*static_cast<Vec2*>(f.ptr))[0], 2);
        case FieldKind::Vec3: return Floats(&(*static_cast<Vec3*>(f.ptr))[0], 3);
        case FieldKind::Vec4: return Floats(&(*static_cast<Vec4*>(f.ptr))[0], 4);
        // Written as x, y, z, w, the order FieldLoader expects when it reads a four-number
        // rotation.
        case FieldKind::Quat: {
            const Quat& q = *static_cast<Quat*>(f.ptr);
            float xyzw[4] = {q.x, q.y, q.z, q.w};
            return Floats(xyzw, 4);
        }
        case FieldKind::Enum: return f.enumOps->get(f.ptr);
        case FieldKind::IntList: return *static_cast<std::vector<int>*>(f.ptr);
        case FieldKind::FloatList: {
            Json out = Json::array();
            for (float v : *static_cast<std::vector<float>*>(f.ptr)) out.push_back(Number(v));
            return out;
        }
        case FieldKind::StringList: return *static_cast<std::vector<std::string>*>(f.ptr);
        case FieldKind::Vec3List: {
            Json out = Json::array();
            for (const Vec3& v : *static_cast<std::vector<Vec3>*>(f.ptr)) out.push_back(Vector(v));
            return out;
        }
        case FieldKind::Ref: return Reference(*static_cast<RefBase*>(f.ptr));
        case FieldKind::RefList: {
            Json out = Json::array();
            for (size_t i = 0, n = f.listOps->size(f.ptr); i < n; ++i)
                out.push_back(Reference(*static_cast<RefBase*>(f.listOps->at(f.ptr, i))));
            return out;
        }
        case FieldKind::StructList: {
            Json out = Json::array();
            for (size_t i = 0, n = f.listOps->size(f.ptr); i < n; ++i) {
                // A nested visitor keeps the element's names apart from the outer ones and handles
                // lists inside lists by recursion.
                DumpVisitor element;
                f.listOps->visitElement(f.listOps->at(f.ptr, i), element);
                out.push_back(std::move(element.fields));
            }
            return out;
        }
        }
        return nullptr;
    }
};

Json DumpObject(SceneObject& o) {
    Json j;
    j["id"] = o.Id();
    j["name"] = o.Name();
    j["path"] = o.Path();
    j["tag"] = o.Tag();
    j["active"] = o.ActiveSelf();
    j["activeInHierarchy"] = o.ActiveInHierarchy();
    j["localPosition"] = Vector(o.transform.LocalPosition());
    j["localEuler"] = Vector(o.transform.LocalEuler());
    j["localScale"] = Vector(o.transform.LocalScale());
    j["position"] = Vector(o.transform.Position());
    j["euler"] = Vector(o.transform.Euler());
    Json components = Json::array();
    for (auto& c : o.Components()) {
        DumpVisitor visitor;
        c->Fields(visitor);
        Json entry;
        entry["type"] = c->TypeName();
        entry["enabled"] = c->IsEnabled();
        entry["fields"] = std::move(visitor.fields);
        components.push_back(std::move(entry));
    }
    j["components"] = std::move(components);
    return j;
}

}  // namespace

std::string SceneDumpJson(const Scene& scene) {
    Json dump;
    dump["time"] = scene.Time();
    dump["frame"] = scene.FrameCount();
    Json objects = Json::array();
    scene.ForEachObject([&](SceneObject& o) { objects.push_back(DumpObject(o)); });
    dump["objects"] = std::move(objects);
    // Compact output on a single line. The replace handler swaps invalid UTF-8 in names or strings
    // for the replacement character; the default handler would throw and lose the whole dump.
    return dump.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool WriteSceneDump(const Scene& scene, const std::string& file, std::string* why) {
    // Written beside the target and renamed, so a reader never sees half a dump.
    std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << SceneDumpJson(scene) << '\n';
        // Flushed before the test, since a full disk may show up only when the buffered text is
        // really written. The enclosing block then closes the file before the rename.
        out.flush();
        if (!out) {
            if (why) *why = "cannot write '" + temporary + "'";
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // The message is built before the clean-up, because remove reuses `ec` and would overwrite
        // the reason the rename failed.
        if (why) *why = "cannot write '" + file + "': " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace platform
