/*
 * Turns the JSON members of one component into assignments through the field pointers the
 * component hands out. The component calls back into Visit, which looks the field's name up in the
 * JSON and, depending on the pass, sends it to LoadValue, LoadReference or LoadStructList; the
 * last recurses with a new loader per element. Faults are appended to the load site and loading
 * goes on, so one run can report many. A plain value that fails its check leaves the field as it
 * was, while a reference that fails ends up reset. The values pass must come first, since it sizes
 * the struct lists that the references pass walks.
 */
#include "platform/content/FieldLoader.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>


namespace platform {
using nlohmann::json;

// Containers are cut down to what a message needs: [0, 1, 2] becomes "an array of 3" and an object
// shows no content, while numbers and strings appear in full. The default case takes the JSON
// library's remaining kinds, binary and discarded.
std::string DescribeJson(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "the number " + j.dump();
    case json::value_t::string: return "the string " + Quoted(j.get<std::string>());
    case json::value_t::array: return "an array of " + std::to_string(j.size());
    case json::value_t::object: return "an object";
    default: return "a value of another kind";
    }
}

std::string OutOfRange(const std::string& name, const FieldRange& range, double value) {
    std::ostringstream s;
    s << "value out of range for " << name << ": expected " << range.min << " to " << range.max << ", found " << value;
    return s.str();
}

// Works all or nothing: shape first, then the range of each number, and `out` is written only when
// the whole array passed. Callers can therefore point `out` straight at a live field. There must
// be room for `n` floats behind it.
bool ReadFloats(const LoadSite& site, const json& j, const std::string& path, float* out, size_t n,
                const std::string& what, const FieldRange& range) {
    bool ok = j.is_array() && j.size() == n;
    for (size_t i = 0; ok && i < n; ++i) ok = j[i].is_number();
    if (!ok) {
        site.Fault(path, "expected " + what + " (an array of " + std::to_string(n) + " numbers), found " +
                             DescribeJson(j));
        return false;
    }
    // Goes on after a bad number, so [1e30, 0, 1e30] with a range of -100000 to 100000 gives two
    // faults, at indices 0 and 2. The check is made on the double, before narrowing to float.
    for (size_t i = 0; i < n; ++i) {
        double value = j[i].get<double>();
        if (!range.Contains(value)) {
            site.Fault(JsonPointer(path, i), OutOfRange(what, range, value));
            ok = false;
        }
    }
    if (!ok) return false;
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}

FieldLoader::FieldLoader(const LoadSite& site, Pass pass, const json& fields, std::string path, std::string owner,
                         SceneObject& holder)
    : site_(site), pass_(pass), fields_(fields), path_(std::move(path)), owner_(std::move(owner)), holder_(holder) {}

// Fields leads to the Visit calls that fill seen_, so the check for unknown keys has to come after
// it. That check is left to the values pass because both passes see the same JSON, and a misspelt
// key would otherwise be reported twice.
void FieldLoader::Load(Component& component) {
    component.Fields(*this);
    if (pass_ == Pass::Values) ReportUnknownKeys();
}

// Follows the same steps as Load, but a list element is no Component, so its fields are reached
// through the list's visitElement.
void FieldLoader::LoadElement(const ListOps& ops, void* element) {
    ops.visitElement(element, *this);
    if (pass_ == Pass::Values) ReportUnknownKeys();
}

void FieldLoader::ReportUnknownKeys() {
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (seen_.count(it.key())) continue;
        site_.Fault(JsonPointer(path_, it.key()), "unknown field " + Quoted(it.key()) + ": " + owner_ + " declares no such field");
    }
}

void FieldLoader::Visit(const FieldInfo& field) {
    auto it = fields_.find(field.name);
    // A field missing from the JSON is left alone: a new component keeps its default, and an
    // overridden one the value it already has.
    if (it == fields_.end()) return;
    // Marked before the pass is considered, so that a reference field met in the values pass is
    // not taken for an unknown key.
    seen_.insert(field.name);
    // RangeOf and InRange take the declared range and kind from here, as they are not handed the
    // FieldInfo themselves.
    visiting_ = &field;
    std::string path = JsonPointer(path_, field.name);
    bool isReference = field.kind == FieldKind::Ref || field.kind == FieldKind::RefList;
    // Struct lists are loaded in both passes because their elements can hold values as well as
    // references. The other kinds belong to exactly one pass.
    if (field.kind == FieldKind::StructList) LoadStructList(field, *it, path);
    else if (isReference && pass_ == Pass::References) LoadReference(field, *it, path);
    else if (!isReference && pass_ == Pass::Values) LoadValue(field, *it, path);
}

// A nullopt means no limit beyond what the caller checks itself; for integers that is the int
// check in ReadInt.
std::optional<FieldRange> FieldLoader::RangeOf(bool integral) const {
    if (visiting_ && visiting_->range) return *visiting_->range;
    if (integral) return std::nullopt;
    return FieldRange::Any();
}

bool FieldLoader::InRange(const std::string& field, double value, const std::string& path) {
    // Decided by the field's declared kind, not by how the number is written, so a 5 given for a
    // float field is still held to the default float range.
    bool integral = visiting_ && (visiting_->kind == FieldKind::Int || visiting_->kind == FieldKind::IntList ||
                                  visiting_->kind == FieldKind::Enum);
    auto range = RangeOf(integral);
    if (!range || range->Contains(value)) return true;
    site_.Fault(path, OutOfRange(Name(field), *range, value));
    return false;
}

bool FieldLoader::ReadInt(const std::string& field, const json& j, const std::string& path, int& out) {
    // A float without a fraction counts as an integer: 3.0 and 1e3 are accepted, 3.5 is not.
    bool integral = j.is_number_integer() || (j.is_number_float() && std::trunc(j.get<double>()) == j.get<double>());
    if (!integral) {
        site_.Fault(path, "expected an integer for " + Name(field) + ", found " + DescribeJson(j));
        return false;
    }
    double value = j.is_number_unsigned() ? static_cast<double>(j.get<uint64_t>()) : j.get<double>();
    // Compared as doubles, which hold every int exactly, and before the cast below, because
    // converting an out-of-range double to int is undefined. 2147483647 passes; 2147483648 and
    // 1e20 are reported.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        site_.Fault(path, "value out of range for " + Name(field) + ": " + j.dump() + " does not fit an int");
        return false;
    }
    if (!InRange(field, value, path)) return false;
    out = static_cast<int>(value);
    return true;
}

bool FieldLoader::IsEnumValue(const FieldInfo& field, int value, const std::string& path) {
    if (!field.enumValues) return true;  // bit flags: their range was checked
    // The text is built up during the search and used only when nothing matched. With 0, 1 and 3
    // declared, a 2 gives "expected one of 0, 1, 3, found 2".
    std::string listed;
    for (size_t i = 0; i < field.enumValueCount; ++i) {
        int allowed = field.enumOps->valueAt(field.enumValues, i);
        if (allowed == value) return true;
        listed += (i ? ", " : "") + std::to_string(allowed);
    }
    site_.Fault(path, "value out of range for " + Name(field.name) + ": expected one of " + listed + ", found " +
                          std::to_string(value));
    return false;
}

bool FieldLoader::ReadFloat(const std::string& field, const json& j, const std::string& path, float& out) {
    if (!j.is_number()) {
        site_.Fault(path, "expected a number for " + Name(field) + ", found " + DescribeJson(j));
        return false;
    }
    double value = j.get<double>();
    if (!InRange(field, value, path)) return false;
    out = static_cast<float>(value);
    return true;
}

namespace {
// Reads into a separate vector and moves it over `out` only if every element was accepted, so one
// bad element leaves the old list whole. An empty array is valid and empties the list.
template <class T, class Read>
void ReadList(const LoadSite& site, const json& j, const std::string& path, const std::string& what,
              std::vector<T>& out, Read read) {
    if (!j.is_array()) {
        site.Fault(path, "expected " + what + ", found " + DescribeJson(j));
        return;
    }
    std::vector<T> values(j.size());
    bool ok = true;
    // The read stands first in the && so that it still runs after a failure and later bad elements
    // are reported too; with `ok` first, the loop would report just one.
    for (size_t i = 0; i < j.size(); ++i) ok = read(j[i], JsonPointer(path, i), values[i]) && ok;
    if (ok) out = std::move(values);
}
}  // namespace

// The dereference relies on RangeOf(false) returning a range on each of its paths; a new nullopt
// case there must keep to integers.
FieldRange FieldLoader::VectorRange() const { return *RangeOf(false); }

// field.kind is all that tells what field.ptr points to, so each cast here must match the type
// declared for that kind. Vectors are passed as a pointer to their first component and filled from
// there, which needs the components to lie side by side.
void FieldLoader::LoadValue(const FieldInfo& field, const json& j, const std::string& path) {
    const std::string name = field.name;
    switch (field.kind) {
    case FieldKind::Bool:
        if (j.is_boolean()) *static_cast<bool*>(field.ptr) = j.get<bool>();
        else site_.Fault(path, "expected true or false for " + Name(name) + ", found " + DescribeJson(j));
        break;
    case FieldKind::Int: ReadInt(name, j, path, *static_cast<int*>(field.ptr)); break;
    case FieldKind::Float: ReadFloat(name, j, path, *static_cast<float*>(field.ptr)); break;
    case FieldKind::String:
        if (j.is_string()) *static_cast<std::string*>(field.ptr) = j.get<std::string>();
        else site_.Fault(path, "expected a string for " + Name(name) + ", found " + DescribeJson(j));
        break;
    case FieldKind::Vec2:
        ReadFloats(site_, j, path, &(*static_cast<Vec2*>(field.ptr))[0], 2, "a 2-vector for " + Name(name), VectorRange());
        break;
    case FieldKind::Vec3:
        ReadFloats(site_, j, path, &(*static_cast<Vec3*>(field.ptr))[0], 3, "a 3-vector for " + Name(name), VectorRange());
        break;
    case FieldKind::Vec4:
        ReadFloats(site_, j, path, &(*static_cast<Vec4*>(field.ptr))[0], 4, "a 4-vector or colour [r, g, b, a] for " + Name(name), VectorRange());
        break;
    case FieldKind::Quat: {
        float v[4];
        std::string what = "a rotation for " + Name(name) + " as [x, y, z, w] or Euler degrees [x, y, z]";
        // The array's length picks the form. Three numbers are Euler degrees and are held to the
        // field's range; anything else goes to the four-number branch, which uses the default
        // range and whose shape fault names both forms.
        if (j.is_array() && j.size() == 3) {
            if (ReadFloats(site_, j, path, v, 3, what, VectorRange())) *static_cast<Quat*>(field.ptr) = EulerDegrees(Vec3(v[0], v[1], v[2]));
        } else if (ReadFloats(site_, j, path, v, 4, what)) {
            // The file's order is x, y, z, w, but the constructor takes w first. [0, 0, 0, 2] has
            // length 2 and is stored as w = 1; [0, 0, 0, 0] has no direction to normalise and is
            // reported instead.
            Quat q(v[3], v[0], v[1], v[2]);
            if (glm::length(q) < 1e-6f) site_.Fault(path, "expected a non-zero quaternion for " + Name(name));
            else *static_cast<Quat*>(field.ptr) = glm::normalize(q);
        }
        break;
    }
    case FieldKind::Enum: {
        // Read into a plain int and stored through enumOps, since the enum's own type is not known
        // here. The field is set only after both the range check and the check against the
        // declared values.
        int value = 0;
        if (ReadInt(name, j, path, value) && IsEnumValue(field, value, path)) field.enumOps->set(field.ptr, value);
        break;
    }
    case FieldKind::IntList:
        // Elements are held to the range of the list field itself. Messages carry the field's
        // name, and the path tells which element failed.
        ReadList<int>(site_, j, path, "an array of integers for " + Name(name), *static_cast<std::vector<int>*>(field.ptr),
                      [&](const json& e, const std::string& p, int& out) { return ReadInt(name, e, p, out); });
        break;
    case FieldKind::FloatList:
        ReadList<float>(site_, j, path, "an array of numbers for " + Name(name), *static_cast<std::vector<float>*>(field.ptr),
                        [&](const json& e, const std::string& p, float& out) { return ReadFloat(name, e, p, out); });
        break;
    case FieldKind::StringList:
        ReadList<std::string>(site_, j, path, "an array of strings for " + Name(name),
                              *static_cast<std::vector<std::string>*>(field.ptr),
                              [&](const json& e, const std::string& p, std::string& out) {
                                  if (e.is_string()) {
                                      out = e.get<std::string>();
                                      return true;
                                  }
                                  site_.Fault(p, "expected a string in " + Name(name) + ", found " + DescribeJson(e));
                                  return false;
                              });
        break;
    case FieldKind::Vec3List:
        ReadList<Vec3>(site_, j, path, "an array of 3-vectors for " + Name(name), *static_cast<std::vector<Vec3>*>(field.ptr),
                       [&](const json& e, const std::string& p, Vec3& out) {
                           return ReadFloats(site_, e, p, &out[0], 3, "a 3-vector in " + Name(name), VectorRange());
                       });
        break;
    case FieldKind::Ref:
    case FieldKind::RefList:
    case FieldKind::StructList: break;  // handled in Visit
    }
}

void FieldLoader::LoadStructList(const FieldInfo& field, const json& j, const std::string& path) {
    const ListOps& ops = *field.listOps;
    std::string owner = owner_ + "." + field.name;
    if (pass_ == Pass::Values) {
        if (!j.is_array()) {
            site_.Fault(path, "expected an array of objects for " + Name(field.name) + ", found " + DescribeJson(j));
            return;
        }
        // The list is replaced, not merged: an override's elements start
        // from their defaults, not from the template's elements.
        ops.resize(field.ptr, 0);
        ops.resize(field.ptr, j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string elementPath = JsonPointer(path, i);
            // A bad element keeps its slot, so the ones after it stay at the index they have in
            // the file, which the references pass counts on.
            if (!j[i].is_object()) {
                site_.Fault(elementPath, "expected an object of " + owner + " fields, found " + DescribeJson(j[i]));
                continue;
            }
            FieldLoader element(site_, pass_, j[i], elementPath, owner, holder_);
            element.LoadElement(ops, ops.at(field.ptr, i));
        }
        return;
    }
    // The values pass sized the list; shape faults were reported there.
    if (!j.is_array()) return;
    // Two overrides in one file may set the same list, which then has the length of the later one.
    // If the first wrote 3 elements and the second 1, the first one's references are applied to 1
    // element instead of running past the end.
    size_t n = std::min(j.size(), ops.size(field.ptr));
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_object()) continue;
        FieldLoader element(site_, pass_, j[i], JsonPointer(path, i), owner, holder_);
        element.LoadElement(ops, ops.at(field.ptr, i));
    }
}

void FieldLoader::LoadReference(const FieldInfo& field, const json& j, const std::string& path) {
    if (field.kind == FieldKind::Ref) {
        ResolveReference(*static_cast<RefBase*>(field.ptr), *field.refKind, j, path);
        return;
    }
    if (!j.is_array()) {
        site_.Fault(path, "expected an array of references for " + Name(field.name) + ", found " + DescribeJson(j));
        return;
    }
    const ListOps& ops = *field.listOps;
    // Sized before resolving, so that each entry has a slot to be written to. An entry that cannot
    // be resolved stays in place as an empty reference and does not shift the others.
    ops.resize(field.ptr, j.size());
    for (size_t i = 0; i < j.size(); ++i)
        ResolveReference(*static_cast<RefBase*>(ops.at(field.ptr, i)), *field.refKind, j[i], JsonPointer(path, i));
}

// A reference is null, a relative object path from the holder ("Positions/P1",
// "..", "" or "."), or {"template": name} with an optional "path" inside it.
void FieldLoader::ResolveReference(RefBase& ref, const RefKind& kind, const json& j, const std::string& path) {
    // Reset comes first, so a null in an override clears the earlier target, and a fault further
    // down leaves the reference empty instead of keeping the old one.
    ref.Reset();
    if (j.is_null()) return;
    SceneObject* target = nullptr;
    std::string described;
    if (j.is_string()) {
        std::string relative = j.get<std::string>();
        target = holder_.Find(relative);
        described = Quoted(relative) + " from " + Quoted(holder_.Name());
        if (!target) {
            site_.Fault(path, "dangling reference: no object at " + described);
            return;
        }
    } else if (j.is_object() && j.contains("template") && j["template"].is_string()) {
        // Gathers the faults of all keys before giving up. The type check on "path" must also come
        // before the j.value call below, which throws when the member exists but is not a string.
        bool clean = true;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "template" && it.key() != "path") {
                site_.Fault(JsonPointer(path, it.key()), "unknown key " + Quoted(it.key()) + " in a template reference (expected template, path)");
                clean = false;
            }
        if (j.contains("path") && !j["path"].is_string()) {
            site_.Fault(JsonPointer(path, "path"), "expected a string path inside the template, found " + DescribeJson(j["path"]));
            clean = false;
        }
        if (!clean) return;
        std::string name = j["template"].get<std::string>();
        // Passes false for forInstance because a reference needs just the root object to exist,
        // not a finished template. This lets two templates refer to each other while one is still
        // being built.
        SceneObject* root = site_.lookup(name, false, JsonPointer(path, "template"));
        if (!root) return;  // the lookup reported why
        std::string inner = j.value("path", "");
        target = root->Find(inner);
        described = Quoted(inner) + " in template " + Quoted(name);
        if (!target) {
            site_.Fault(JsonPointer(path, "path"), "dangling reference: no object at " + described);
            return;
        }
    } else {
        site_.Fault(path, std::string("expected a reference to ") + kind.typeName +
                              " (an object path, {\"template\": name} or null), found " + DescribeJson(j));
        return;
    }
    // The path only leads to an object; the resolver then turns that object into what the field
    // refers to, and null means the object has nothing of that type.
    Object* resolved = kind.resolve(*target);
    if (!resolved) {
        site_.Fault(path, std::string("dangling reference: no ") + kind.typeName + " on the object at " + described);
        return;
    }
    ref.Set(resolved);
}

}  // namespace platform
