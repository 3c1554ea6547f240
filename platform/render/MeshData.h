#pragma once
// Triangle meshes as plain vertex lists: the procedural shapes and the meshes
// given in content (content/meshes/NAME.json). Shading is flat, so a mesh is
// only positions; normals come from the faces when drawn.
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace platform {

struct MeshData {
    std::string name;
    std::vector<Vec3> positions;       // three per triangle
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

    // Reads a content mesh; faults name the file and the JSON path.
    static bool Load(const std::string& relativeFile, MeshData& out, std::vector<ContentFault>& faults);
    static void Validate(const std::string& relativeFile, std::vector<ContentFault>& faults);

    // Forgets content meshes so a changed content folder is read again.
    static void ClearContent();
};

}  // namespace platform
