/*
 * Builds the procedural meshes, reads content meshes from JSON and keeps both for sharing. The
 * shape functions emit loose triangles, wound counter-clockwise as seen from the side they face,
 * and Weld turns them into vertices and indices; round shapes pass through Lathe first.
 * MeshLibrary hands out pointers into one static Library, whose built-in shapes are made on first
 * access. Content meshes are checked by Load and can be forgotten again, while shapes, capsules
 * and bodies stay.
 */
#include "platform/render/MeshData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/render/AssetCache.h"
#include "platform/core/JsonText.h"

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
// Low-poly on purpose: the look is faceted and llvmpipe stays fast.
constexpr int kRoundSegments = 6;
// Six rings of six segments give the sphere 5 * 6 + 2 = 32 vertices and 60 triangles.
constexpr int kSphereRings = 6;
// With one ring a cap has only its pole and its rim, so capsule ends are six-sided cones.
constexpr int kCapRings = 1;

// Shapes are built as loose triangles, then welded: equal corners become one
// vertex, so the GPU transforms each corner once.
struct Loose {
    std::vector<Vec3> corners;
};

void Tri(Loose& m, Vec3 a, Vec3 b, Vec3 c) {
    m.corners.push_back(a);
    m.corners.push_back(b);
    m.corners.push_back(c);
}

// Corners are matched after rounding to 1/10000 unit, because the same corner reached through
// different sines differs in its last bits: the end of a full turn has to meet its start. The
// first corner seen supplies the position. A box goes from 36 corners to 8 vertices and still has
// 36 indices.
MeshData Weld(const Loose& loose) {
    MeshData m;
    std::map<std::tuple<long, long, long>, uint32_t> index;
    for (const Vec3& p : loose.corners) {
        auto key = std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
        auto [it, added] = index.try_emplace(key, static_cast<uint32_t>(m.vertices.size()));
        if (added) m.vertices.push_back(p);
        m.indices.push_back(it->second);
    }
    return m;
}

// The corners must go round the edge in order, since the split runs along the diagonal from a to
// c.
void Quad(Loose& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Tri(m, a, b, c);
    Tri(m, a, c, d);
}

MeshData Box() {
    Loose m;
    const float h = 0.5f;
    Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    Quad(m, p[0], p[3], p[2], p[1]);  // back
    Quad(m, p[4], p[5], p[6], p[7]);  // front
    Quad(m, p[0], p[4], p[7], p[3]);  // left
    Quad(m, p[1], p[2], p[6], p[5]);  // right
    Quad(m, p[3], p[7], p[6], p[2]);  // top
    Quad(m, p[0], p[1], p[5], p[4]);  // bottom
    return Weld(m);
}

// A surface of revolution about y from a profile of (radius, y) points, bottom to top.
MeshData Lathe(const std::vector<Vec2>& profile) {
    Loose m;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < kRoundSegments; ++s) {
            float a0 = 2 * kPi * s / kRoundSegments, a1 = 2 * kPi * (s + 1) / kRoundSegments;
            auto at = [&](const Vec2& pr, float a) { return Vec3(pr.x * std::cos(a), pr.y, pr.x * std::sin(a)); };
            Vec3 b0 = at(profile[i], a0), b1 = at(profile[i], a1);
            Vec3 t0 = at(profile[i + 1], a0), t1 = at(profile[i + 1], a1);
            // At a radius of 0 both corners of that edge coincide, so the triangle would have no
            // area and is left out. The test uses a small threshold because the cosine at a pole
            // is not exactly 0 in float.
            if (profile[i].x > 1e-6f) Tri(m, b0, t0, b1);
            if (profile[i + 1].x > 1e-6f) Tri(m, b1, t0, t1);
        }
    }
    return Weld(m);
}

// Points must come out bottom to top for Lathe: the bottom cap runs from pole to rim, the top cap
// from rim to pole.
void CapProfile(std::vector<Vec2>& profile, float radius, float centreY, bool bottom) {
    for (int r = 0; r <= kCapRings; ++r) {
        float t = static_cast<float>(r) / kCapRings;
        float a = bottom ? -kPi / 2 + t * kPi / 2 : t * kPi / 2;
        profile.push_back({radius * std::cos(a), centreY + radius * std::sin(a)});
    }
}

MeshData Sphere() {
    std::vector<Vec2> profile;
    for (int r = 0; r <= kSphereRings; ++r) {
        float a = -kPi / 2 + kPi * r / kSphereRings;
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    return Lathe(profile);
}

MeshData CapsuleShape(float length, float radius) {
    // The caps take one radius off each end. Length 2 and radius 0.5 give half = 0.5 and the
    // profile (0, -1), (0.5, -0.5), (0.5, 0.5), (0, 1). Below two radii half stays 0 and the shape
    // spans 2 * radius.
    float half = std::max(length * 0.5f - radius, 0.0f);
    std::vector<Vec2> profile;
    CapProfile(profile, radius, -half, true);
    CapProfile(profile, radius, half, false);
    return Lathe(profile);
}

MeshData Cylinder() {
    // The end points at radius 0 close the cylinder: Lathe makes 6 triangles for each end and 12
    // for the side. It is 2 high and 1 wide.
    return Lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}});
}

MeshData Plane() {
    Loose m;
    // Faces +y only; there is no underside.
    Quad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    return Weld(m);
}

// A wedge one unit wide and deep, rising from y = 0 at z = -0.5 to y = 1 at z = 0.5.
MeshData Ramp() {
    Loose m;
    Vec3 a{-0.5f, 0, -0.5f}, b{0.5f, 0, -0.5f}, c{0.5f, 0, 0.5f}, d{-0.5f, 0, 0.5f};
    Vec3 e{-0.5f, 1, 0.5f}, f{0.5f, 1, 0.5f};
    Quad(m, a, b, c, d);  // bottom
    Quad(m, a, e, f, b);  // slope
    Quad(m, d, c, f, e);  // back wall
    Tri(m, a, d, e);
    Tri(m, b, f, c);
    return Weld(m);
}

// A flat disc in the xz plane, diameter 1 (blob shadows).
MeshData Disc() {
    Loose m;
    for (int s = 0; s < kRoundSegments * 2; ++s) {
        float a0 = 2 * kPi * s / (kRoundSegments * 2), a1 = 2 * kPi * (s + 1) / (kRoundSegments * 2);
        // The later angle comes first so that the disc faces up.
        Tri(m, {0, 0, 0}, {0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)}, {0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)});
    }
    return Weld(m);
}

// A unit square in the xy plane facing -z (particles, billboards).
MeshData QuadShape() {
    Loose m;
    Quad(m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
    return Weld(m);
}

// The meshes sit behind unique_ptr in the maps for shapes, capsules and bodies, and no entry there
// is removed, so those pointers stay valid as the maps grow.
struct Library {
    std::map<std::string, std::unique_ptr<MeshData>> shapes;
    AssetCache<MeshData> content;  // null entry: failed once
    std::map<std::pair<int, int>, std::unique_ptr<MeshData>> capsules;
    std::map<std::string, std::unique_ptr<MeshData>> bodies;
};
Library& Lib() {
    static Library lib;
    if (lib.shapes.empty()) {
        auto add = [&](const char* name, MeshData m) {
            m.name = name;
            lib.shapes[name] = std::make_unique<MeshData>(std::move(m));
        };
        add("box", Box());
        add("sphere", Sphere());
        add("capsule", CapsuleShape(2, 0.5f));
        add("cylinder", Cylinder());
        add("plane", Plane());
        add("ramp", Ramp());
        add("disc", Disc());
        add("quad", QuadShape());
    }
    return lib;
}

using nlohmann::json;

// Components are written as they are read, so out may be partly changed when this returns false.
bool ReadVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

}  // namespace

float MeshData::Reach() const {
    // A negative value means not worked out yet. Squared lengths are compared so that one square
    // root is enough; the unit box gives sqrt(0.75), about 0.87, and an empty mesh 0. Changing the
    // vertices afterwards would leave the stored value stale.
    if (reach_ < 0) {
        float farthest = 0;
        for (const Vec3& v : vertices) farthest = std::max(farthest, glm::dot(v, v));
        reach_ = std::sqrt(farthest);
    }
    return reach_;
}

const MeshData* MeshLibrary::Get(const std::string& name) {
    Library& lib = Lib();
    // Built-in names win, so a content mesh called "box" is not reached through here.
    auto shape = lib.shapes.find(name);
    if (shape != lib.shapes.end()) return shape->second.get();
    return LoadOnce(lib.content, name, [&](MeshData& out, std::vector<ContentFault>& faults) {
        return Load("meshes/" + name + ".json", out, faults);
    });
}

const MeshData* MeshLibrary::Capsule(float length, float radius) {
    // Keyed by millimetres so every bone of one rig shares its meshes.
    std::pair<int, int> key{static_cast<int>(std::lround(length * 1000)), static_cast<int>(std::lround(radius * 1000))};
    auto& slot = Lib().capsules[key];
    if (!slot) {
        // Built from the rounded key and not from the arguments, so the mesh does not depend on
        // who asks first: 0.2504 and 0.2496 both give 0.25.
        slot = std::make_unique<MeshData>(CapsuleShape(key.first / 1000.0f, key.second / 1000.0f));
        slot->name = "capsule";
    }
    return slot.get();
}

const MeshData* MeshLibrary::Body(const std::string& key, const std::vector<BodyPart>& parts) {
    auto& slot = Lib().bodies[key];
    // Once a key is built, parts is ignored, so a changed rig needs a new key.
    if (slot) return slot.get();
    slot = std::make_unique<MeshData>();
    slot->name = "body:" + key;
    for (size_t p = 0; p < parts.size(); ++p) {
        MeshData part = CapsuleShape(parts[p].length, parts[p].radius);
        // Each capsule numbers its vertices from 0, so its indices are shifted past those already
        // stored: after a first part of 14 vertices, index 3 becomes 17. Parts are not welded to
        // each other, because a vertex can carry only one part number.
        uint32_t base = static_cast<uint32_t>(slot->vertices.size());
        for (const Vec3& v : part.vertices) {
            slot->vertices.push_back(v + parts[p].center);
            slot->parts.push_back(static_cast<float>(p));
        }
        for (uint32_t i : part.indices) slot->indices.push_back(base + i);
    }
    return slot.get();
}

const MeshData* MeshLibrary::FindBody(const std::string& key) {
    // Uses find and not [], so asking for an unknown key adds no entry.
    auto it = Lib().bodies.find(key);
    return it == Lib().bodies.end() ? nullptr : it->second.get();
}

bool MeshLibrary::Load(const std::string& relativeFile, MeshData& out, std::vector<ContentFault>& faults) {
    // The caller's list may already hold faults of other files, so success is judged by whether it
    // grew. Faults inside the arrays do not stop the reading, so one pass reports them all.
    size_t before = faults.size();
    auto fault = [&](const std::string& path, const std::string& message) {
        faults.push_back({relativeFile, path, message});
    };
    std::string text, why;
    if (!Assets::ReadText(relativeFile, text, &why)) {
        fault("", why);
        return false;
    }
    json doc;
    if (!ParseJson(text, doc, why)) {
        fault("", why);
        return false;
    }
    if (!doc.is_object()) {
        fault("", "expected an object with \"vertices\" and \"triangles\"");
        return false;
    }
    std::vector<Vec3> vertices;
    auto v = doc.find("vertices");
    if (v == doc.end() || !v->is_array() || v->empty()) {
        fault("/vertices", "expected a non-empty array of [x, y, z]");
    } else {
        for (size_t i = 0; i < v->size(); ++i) {
            Vec3 p;
            if (!ReadVec3((*v)[i], p)) fault("/vertices/" + std::to_string(i), "expected [x, y, z] numbers");
            // A faulty vertex is stored too, which keeps the count right for the index checks
            // below and avoids follow-on faults.
            vertices.push_back(p);
        }
    }
    auto t = doc.find("triangles");
    if (t == doc.end() || !t->is_array() || t->empty()) {
        fault("/triangles", "expected a non-empty array of [a, b, c] vertex indexes");
    } else {
        for (size_t i = 0; i < t->size(); ++i) {
            const json& tri = (*t)[i];
            std::string path = "/triangles/" + std::to_string(i);
            if (!tri.is_array() || tri.size() != 3) {
                fault(path, "expected [a, b, c] vertex indexes");
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // The type is tested before the value is read, and the comparison is made in long
                // long so that a negative index is caught before the cast to unsigned.
                if (!tri[k].is_number_integer() || tri[k].get<long long>() < 0 ||
                    tri[k].get<long long>() >= static_cast<long long>(vertices.size())) {
                    fault(path + "/" + std::to_string(k),
                          "expected a vertex index from 0 to " + std::to_string(vertices.size()) + " (exclusive)");
                    continue;
                }
                out.indices.push_back(tri[k].get<uint32_t>());
            }
        }
    }
    if (faults.size() != before) {
        // Indices went straight into out, so they are taken back here; vertices and name are set
        // only on success.
        out.indices.clear();
        return false;
    }
    out.vertices = std::move(vertices);
    out.name = relativeFile;
    return true;
}

void MeshLibrary::Validate(const std::string& relativeFile, std::vector<ContentFault>& faults) {
    MeshData scratch;
    Load(relativeFile, scratch, faults);
}

void MeshLibrary::ClearContent() { Lib().content.clear(); }

}  // namespace platform
