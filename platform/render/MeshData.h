#pragma once
// Indexed triangle meshes: the procedural shapes and the meshes given in
// content (content/meshes/NAME.json). Shading is flat, so a mesh is only
// positions and triangles; normals come from the faces when drawn, and
// corners shared by several faces are stored once.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace platform {

struct MeshData {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;     // three per triangle
    // For a character body: the part (bone) each vertex belongs to; empty
    // for ordinary meshes.
    std::vector<float> parts;

    // The distance from the mesh's origin to its farthest vertex: a sphere
    // this wide round the origin holds the whole mesh (what culling tests).
    // Worked out on first use; a mesh does not change once built.
    float Reach() const;

private:
    mutable float reach_ = -1;
};

// One part of a character body: a capsule placed in its bone's space.
struct BodyPart {
    float length, radius;
    Vec3 center;
};

class MeshLibrary {
public:
    // A built-in shape ("box", "sphere", "capsule", "cylinder", "plane",
    // "ramp", "disc", "quad") or a content mesh ("meshes/NAME.json" by NAME).
    // A missing or broken content mesh logs one fault line and yields nullptr.
    static const MeshData* Get(const std::string& name);
    // A capsule along y, `length` end to end and `radius` thick, centred at
    // the origin; shared by every bone of the same shape.
    static const MeshData* Capsule(float length, float radius);
    // A whole character as one mesh: a capsule per part, each vertex tagged
    // with its part, so a character is one instance whose parts follow their
    // bones. Kept by `key` (the rig's name): every character of a rig shares it.
    static const MeshData* Body(const std::string& key, const std::vector<BodyPart>& parts);
    static const MeshData* FindBody(const std::string& key);

    // Reads a content mesh; faults name the file and the JSON path.
    static bool Load(const std::string& relativeFile, MeshData& out, std::vector<ContentFault>& faults);
    static void Validate(const std::string& relativeFile, std::vector<ContentFault>& faults);

    // Forgets content meshes so a changed content folder is read again.
    static void ClearContent();
};

}  // namespace platform
