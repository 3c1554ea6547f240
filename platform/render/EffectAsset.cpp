/*
 * Loads particle effect settings from JSON and keeps them by name. Get goes through LoadOnce to
 * Load, which parses the text and passes the document to a Reader that checks each key and copies
 * good values into the asset. A missing key leaves the field's default, and a bad value adds a
 * fault without stopping the reading, so one load reports the problems of several keys together.
 * One fault is enough for Load to fail, and Get then yields nullptr.
 */
#include "platform/render/EffectAsset.h"

#include <nlohmann/json.hpp>

#include "platform/render/AssetCache.h"
#include "platform/core/JsonText.h"

namespace platform {
namespace {

using nlohmann::json;

class Reader {
public:
    // The file name, document and fault list are held by reference, so they must outlive the
    // Reader.
    Reader(const std::string& file, const json& doc, std::vector<ContentFault>& faults)
        : file_(file), doc_(doc), faults_(faults) {}

    void Int(const char* key, int& out, int min) {
        const json* j = Find(key);
        if (!j) return;
        // The range is tested as long long before narrowing to int, so 3000000000 is refused
        // instead of being cut down. A number written as 5.0 is refused too, since it parses as
        // floating point.
        if (!j->is_number_integer() || j->get<long long>() < min || j->get<long long>() > 100000)
            Fault(key, "expected a whole number from " + std::to_string(min) + " to 100000");
        else out = j->get<int>();
    }
    void Float(const char* key, float& out, float min) {
        const json* j = Find(key);
        if (!j) return;
        // Compared as float on purpose: the double 0.001 is slightly less than 0.001f, and would
        // fail a floor of 0.001f that it meets once converted.
        if (!j->is_number() || j->get<float>() < min) Fault(key, "expected a number of at least " + Num(min));
        else out = j->get<float>();
    }
    void Bool(const char* key, bool& out) {
        const json* j = Find(key);
        if (!j) return;
        if (!j->is_boolean()) Fault(key, "expected true or false");
        else out = j->get<bool>();
    }
    // [min, max] with min <= max, both at least `floor`.
    void Range(const char* key, Vec2& out, float floor) {
        const json* j = Find(key);
        if (!j) return;
        // The order matters: the array and its size are checked before the elements are indexed,
        // and their types before they are converted. Checking min against the floor is enough, as
        // max is not below min.
        if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number() ||
            (*j)[0].get<float>() > (*j)[1].get<float>() || (*j)[0].get<float>() < floor)
            Fault(key, "expected [min, max] numbers with " + Num(floor) + " <= min <= max");
        else out = {(*j)[0].get<float>(), (*j)[1].get<float>()};
    }
    void Vector(const char* key, Vec3& out) {
        const json* j = Find(key);
        if (!j) return;
        if (!ReadNumbers(*j, &out[0], 3)) Fault(key, "expected [x, y, z] numbers");
    }
    void Shape(const char* key, std::string& out) {
        const json* j = Find(key);
        if (!j) return;
        if (!j->is_string() || (j->get<std::string>() != "cube" && j->get<std::string>() != "sphere"))
            Fault(key, "expected \"cube\" or \"sphere\"");
        else out = j->get<std::string>();
    }
    void Colors(const char* key, std::vector<Color>& out) {
        const json* j = Find(key);
        if (!j) return;
        if (!j->is_array() || j->empty()) {
            Fault(key, "expected a non-empty array of [r, g, b, a] colours");
            return;
        }
        // The file's colours replace the defaults instead of adding to them.
        out.clear();
        for (size_t i = 0; i < j->size(); ++i) {
            Color c;
            bool inRange = ReadNumbers((*j)[i], &c[0], 4);
            for (int k = 0; inRange && k < 4; ++k) inRange = c[k] >= 0 && c[k] <= 1;
            if (!inRange) {
                // The fault carries the index, such as "/colors/2" for the third entry, and
                // reading goes on so that later bad colours are reported as well.
                faults_.push_back({file_, std::string("/") + key + "/" + std::to_string(i),
                                   "expected [r, g, b, a] numbers from 0 to 1"});
                continue;
            }
            out.push_back(c);
        }
    }
    void RejectUnknown(const std::vector<std::string>& known) {
        for (auto it = doc_.begin(); it != doc_.end(); ++it) {
            bool ok = false;
            for (const auto& k : known) ok = ok || k == it.key();
            if (!ok) faults_.push_back({file_, "/" + it.key(), "unknown key"});
        }
    }

private:
    const json* Find(const char* key) {
        auto it = doc_.find(key);
        return it == doc_.end() ? nullptr : &*it;
    }
    void Fault(const char* key, const std::string& message) {
        faults_.push_back({file_, std::string("/") + key, message});
    }
    // Numbers are written as they are read, so when a later element fails, `out` already holds the
    // earlier ones; callers must act on the result.
    static bool ReadNumbers(const json& j, float* out, size_t n) {
        if (!j.is_array() || j.size() != n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<float>();
        }
        return true;
    }
    static std::string Num(float v) {
        std::string s = std::to_string(v);
        // Trims the six decimals of to_string: 0.001 goes from "0.001000" to "0.001", and 0 from
        // "0.000000" through "0." to "0". The decimal point keeps the zeros of a whole number such
        // as 1000 from being trimmed.
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    const std::string& file_;
    const json& doc_;
    std::vector<ContentFault>& faults_;
};

AssetCache<EffectAsset>& Cache() {
    static AssetCache<EffectAsset> cache;
    return cache;
}

}  // namespace

bool EffectAsset::Load(const std::string& relativeFile, EffectAsset& out, std::vector<ContentFault>& faults) {
    // The caller's list may already hold faults, so success is judged by whether it grew during
    // this call.
    size_t before = faults.size();
    std::string text, why;
    if (!Assets::ReadText(relativeFile, text, &why)) {
        faults.push_back({relativeFile, "", why});
        return false;
    }
    json doc;
    if (!ParseJson(text, doc, why)) {
        faults.push_back({relativeFile, "", why});
        return false;
    }
    if (!doc.is_object()) {
        faults.push_back({relativeFile, "", "expected an object"});
        return false;
    }
    Reader r(relativeFile, doc, faults);
    r.RejectUnknown({"maxParticles", "burst", "rate", "duration", "loop", "lifetime", "speed", "direction", "spread",
                     "area", "gravity", "drag", "size", "endSize", "spin", "shape", "flatness", "colors"});
    r.Int("maxParticles", out.maxParticles, 1);
    r.Int("burst", out.burst, 0);
    r.Float("rate", out.rate, 0);
    r.Float("duration", out.duration, 0.001f);
    r.Bool("loop", out.loop);
    r.Range("lifetime", out.lifetime, 0.001f);
    r.Range("speed", out.speed, 0);
    r.Vector("direction", out.direction);
    r.Float("spread", out.spread, 0);
    r.Vector("area", out.area);
    r.Float("gravity", out.gravity, -1000);
    r.Float("drag", out.drag, 0);
    r.Range("size", out.size, 0);
    r.Float("endSize", out.endSize, 0);
    r.Range("spin", out.spin, -100000);
    r.Shape("shape", out.shape);
    r.Float("flatness", out.flatness, 0.01f);
    r.Colors("colors", out.colors);
    // Tested on the final value, whether it came from the file or is the default, because a vector
    // this short gives no usable direction.
    if (glm::length(out.direction) < 1e-6f) faults.push_back({relativeFile, "/direction", "expected a non-zero direction"});
    return faults.size() == before;
}

// The pointer belongs to the cache and stays valid until ClearCache. A failed name is remembered
// as well, so a corrected file is not read until the cache is cleared.
const EffectAsset* EffectAsset::Get(const std::string& name) {
    return LoadOnce(Cache(), name, [&](EffectAsset& out, std::vector<ContentFault>& faults) {
        return Load("effects/" + name + ".json", out, faults);
    });
}

void EffectAsset::ClearCache() { Cache().clear(); }

}  // namespace platform
