/*
 * Turns a JSON document into checked values, collecting faults instead of stopping at the first.
 * Callers load the document, then ask for members by key; each read goes through Find, which
 * settles whether the key is there, and then checks the value's kind before touching the output.
 * Faults are appended to a list the caller owns, each with the file and a JSON pointer, so several
 * readers can share one list.
 */
#include "platform/anim/ContentReader.h"

#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace platform {

// Remembers how long the shared list already was, so FaultCount covers only what was added since:
// with 2 old faults and 5 now, it gives 3.
ContentReader::ContentReader(std::string file, std::vector<ContentFault>& faults)
    : file_(std::move(file)), faults_(faults), firstFault_(faults.size()) {}

bool ContentReader::Load(Json& out) {
    std::string text, why;
    if (!Assets::ReadText(file_, text, &why)) {
        // An empty pointer names the document as a whole.
        Fault("", why);
        return false;
    }
    if (!ParseJson(text, out, why)) {
        Fault("", why);
        return false;
    }
    return true;
}

void ContentReader::Fault(const std::string& path, const std::string& message) {
    faults_.push_back({file_, path, message});
}

std::string ContentReader::Member(const std::string& path, const std::string& key) { return JsonPointer(path, key); }

// A stream drops trailing zeros, so a bound of 10.0f reads as 10 in a message.
std::string ContentReader::Format(float value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

std::string ContentReader::Element(const std::string& path, size_t index) { return JsonPointer(path, index); }

bool ContentReader::IsObject(const Json& value, const std::string& path) {
    if (value.is_object()) return true;
    Fault(path, "expected an object");
    return false;
}

// The result points into `object` and is valid only while that lives unchanged. A key holding null
// counts as present, so the typed reads report it as the wrong kind.
const ContentReader::Json* ContentReader::Find(const Json& object, const std::string& path, const char* key,
                                               bool required, const char* expected) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) Fault(Member(path, key), std::string("missing; expected ") + expected);
        return nullptr;
    }
    return &*it;
}

bool ContentReader::Number(const Json& object, const std::string& path, const char* key, float& out,
                           bool required, float min, float max) {
    const Json* v = Find(object, path, key, required, "a number");
    // A missing required key was already reported by Find, so only the result is left to give.
    if (!v) return !required;
    if (!v->is_number()) {
        Fault(Member(path, key), "expected a number");
        return false;
    }
    // Compared as floats: a 0.9 in the file is the same 0.9f as the bound.
    float f = v->get<float>();
    // Both bounds are allowed values. `out` is written only past this test, so a refused number
    // leaves the caller's default.
    if (f < min || f > max) {
        Fault(Member(path, key), "expected a number from " + Format(min) + " to " + Format(max) + ", got " + v->dump());
        return false;
    }
    out = f;
    return true;
}

bool ContentReader::Boolean(const Json& object, const std::string& path, const char* key, bool& out,
                            bool required) {
    const Json* v = Find(object, path, key, required, "true or false");
    if (!v) return !required;
    if (!v->is_boolean()) {
        Fault(Member(path, key), "expected true or false");
        return false;
    }
    out = v->get<bool>();
    return true;
}

bool ContentReader::Text(const Json& object, const std::string& path, const char* key, std::string& out,
                         bool required) {
    const Json* v = Find(object, path, key, required, "a string");
    if (!v) return !required;
    // The kind test must come first: get_ref throws when the value is not a string.
    if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
        Fault(Member(path, key), "expected a non-empty string");
        return false;
    }
    out = v->get<std::string>();
    return true;
}

bool ContentReader::Vector(const Json& object, const std::string& path, const char* key, Vec3& out,
                           bool required) {
    const Json* v = Find(object, path, key, required, "an array of 3 numbers");
    if (!v) return !required;
    // The size is tested before any index, as reading past the end of a const array is undefined.
    if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() ||
        !(*v)[2].is_number()) {
        Fault(Member(path, key), "expected an array of 3 numbers");
        return false;
    }
    out = Vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
    return true;
}

// Needs at least one fault, since it reads the first. Three faults give the first one's line and
// "(and 2 more faults)".
void LogNotLoaded(const char* kind, const std::string& name, const std::vector<ContentFault>& faults) {
    std::string more = faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) + " more faults)" : "";
    Log::Warning(std::string(kind) + " '" + name + "' not loaded: " + faults[0].Line() + more);
}

const ContentReader::Json* ContentReader::FindOfKind(const Json& object, const std::string& path, const char* key,
                                                     bool required, const char* expected,
                                                     bool (Json::*isKind)() const noexcept) {
    const Json* v = Find(object, path, key, required, expected);
    if (v && !(v->*isKind)()) {
        Fault(Member(path, key), std::string("expected ") + expected);
        return nullptr;
    }
    return v;
}

const ContentReader::Json* ContentReader::Array(const Json& object, const std::string& path, const char* key,
                                                bool required) {
    return FindOfKind(object, path, key, required, "an array", &Json::is_array);
}

const ContentReader::Json* ContentReader::Object(const Json& object, const std::string& path, const char* key,
                                                 bool required) {
    return FindOfKind(object, path, key, required, "an object", &Json::is_object);
}

}  // namespace platform
