/*
 * Draws a scene with GL ES 3 from a render list that is collected anew for each frame. A frame
 * goes through opaque instanced meshes, bodies posed by a matrix texture, blob shadows, sky, lines
 * and text, and last the overlay. Instances and flat vertices are gathered in CPU arrays, uploaded
 * in one go and drawn as ranges of a shared buffer. Meshes and pictures are uploaded on first use
 * and cached by address. Init must succeed, with its GL context current, before anything is
 * rendered, and the passes rely on the depth, blend and culling state the previous one leaves
 * behind.
 */
#include "platform/render/Renderer.h"

#include <GLES3/gl3.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/MeshData.h"
#include "platform/render/Picture.h"
#include "platform/render/RenderList.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

// --- shaders (GLSL ES 3.00 only, so the same code runs in WebGL2)

const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec4 vColor;
out vec2 vLocal;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vLocal = aPosition.xz * 2.0;
    gl_Position = uViewProjection * world;
}
)";

// Characters: one instance per character; each vertex follows the matrix of
// its part, read from a float texture as the three rows of an affine matrix
// (three texels a matrix, 256 matrices a row).
const char* kBodyVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 aColor;
layout(location = 6) in float aPart;
layout(location = 7) in float aFirstMatrix;
uniform mat4 uViewProjection;
uniform highp sampler2D uMatrices;
out vec3 vWorld;
out vec4 vColor;
out vec2 vLocal;
void main() {
    int index = int(aFirstMatrix + aPart + 0.5);
    ivec2 at = ivec2((index % 256) * 3, index / 256);
    vec4 p = vec4(aPosition, 1.0);
    vec4 world = vec4(dot(texelFetch(uMatrices, at, 0), p), dot(texelFetch(uMatrices, at + ivec2(1, 0), 0), p),
                      dot(texelFetch(uMatrices, at + ivec2(2, 0), 0), p), 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    vLocal = vec2(0.0);
    gl_Position = uViewProjection * world;
}
)";

// Flat shading from the screen-space slope of the world position: every
// triangle gets its own face normal without normals in the meshes. Wrapped
// (half-Lambert, squared) diffuse keeps shadowed sides bright and readable.
const char* kLitFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec4 vColor;
in vec2 vLocal;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
out vec4 fragColor;
void main() {
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
    float wrap = dot(n, -uLightDirection) * 0.5 + 0.5;
    vec3 lit = vColor.rgb * (uAmbient + uLightColor * wrap * wrap);
    fragColor = vec4(min(lit, vec3(1.0)), vColor.a);
}
)";

// Fades a blob shadow from its centre to its rim. A vertex 0.5 from the local origin has a vLocal
// of length 1, so r is 1 and alpha reaches 0 there; halfway out r is 0.25 and 0.75 of the alpha
// remains.
const char* kShadowFragment = R"(#version 300 es
precision mediump float;
in vec3 vWorld;
in vec4 vColor;
in vec2 vLocal;
out vec4 fragColor;
void main() {
    float r = dot(vLocal, vLocal);
    fragColor = vec4(vColor.rgb, vColor.a * clamp(1.0 - r, 0.0, 1.0));
}
)";

// Makes one triangle that covers the screen without any vertex buffer. Vertex ids 0, 1 and 2 give
// p = (0,0), (2,0) and (0,2), hence clip positions (-1,-1), (3,-1) and (-1,3). With z equal to w
// the depth is exactly 1, the far plane.
const char* kSkyVertex = R"(#version 300 es
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vHeight = p.y * 0.5;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in float vHeight;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() {
    fragColor = mix(uBottom, uTop, smoothstep(0.0, 1.0, vHeight));
}
)";

// Lines, world text and the overlay: unlit, vertex colour, optional texture
// (mode 0 plain, 1 font coverage in the red channel, 2 RGBA picture, 3 the
// font's outline in the green channel).
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Mode 0 never samples the texture, so plain runs can be drawn with whatever is bound. Discarding
// fully transparent pixels also keeps them from writing depth while the depth test is on.
const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uMode == 1) c.a *= texture(uTexture, vUv).r;
    else if (uMode == 2) c *= texture(uTexture, vUv);
    else if (uMode == 3) c.a *= texture(uTexture, vUv).g;
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

// `object` when `ok`; otherwise its info log is appended and it is deleted.
GLuint Checked(GLuint object, GLint ok, decltype(&glGetShaderInfoLog) infoLog, decltype(&glDeleteShader) destroy,
               std::string& log) {
    // The two function pointers let shaders and programs share this path, as their GL calls have
    // the same signatures. A log longer than the buffer is cut to fit, and the returned 0 is what
    // callers test for.
    if (ok) return object;
    char buffer[2048];
    infoLog(object, sizeof buffer, nullptr, buffer);
    log += buffer;
    destroy(object);
    return 0;
}

GLuint Compile(GLenum type, const char* source, std::string& log) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return Checked(shader, ok, glGetShaderInfoLog, glDeleteShader, log);
}

GLuint Link(const char* vertex, const char* fragment, std::string& log) {
    // Both stages are compiled before either result is tested, so the log holds the errors of
    // both.
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log), fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
    if (!vs || !fs) {
        glDeleteShader(vs);  // 0 is ignored
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return Checked(program, ok, glGetProgramInfoLog, glDeleteProgram, log);
}

// A linked program and the places of its uniforms, looked up once (-1 for
// one it does not have; GL ignores setting those).
struct Program {
    // A plain handle without a destructor: Init assigns temporaries, which copies the id, and
    // ~Impl deletes the program. 0 means it is not built or failed to build.
    GLuint id = 0;
    GLint viewProjection = -1, lightDirection = -1, lightColor = -1, ambient = -1, cameraPosition = -1;
    GLint matrices = -1, texture = -1, mode = -1, top = -1, bottom = -1;

    Program() = default;
    Program(const char* vertex, const char* fragment, std::string& log) : id(Link(vertex, fragment, log)) {
        if (!id) return;
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        lightDirection = glGetUniformLocation(id, "uLightDirection");
        lightColor = glGetUniformLocation(id, "uLightColor");
        ambient = glGetUniformLocation(id, "uAmbient");
        cameraPosition = glGetUniformLocation(id, "uCameraPosition");
        matrices = glGetUniformLocation(id, "uMatrices");
        texture = glGetUniformLocation(id, "uTexture");
        mode = glGetUniformLocation(id, "uMode");
        top = glGetUniformLocation(id, "uTop");
        bottom = glGetUniformLocation(id, "uBottom");
    }
};

// Interleaved vertex for the flat program. Init describes this layout to GL as locations 0, 1 and
// 2, so a change here needs the matching change there and in kFlatVertex.
struct FlatVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// Must equal the 256 written in kBodyVertex, or the shader fetches from the wrong texels. Matrix
// 300, for example, lies in row 1 at texels 132 to 134, since 300 % 256 = 44 and 44 * 3 = 132.
constexpr int kMatricesPerRow = 256;

// The part number is a float because the shader adds it to the instance's first matrix, then adds
// 0.5 and truncates to get a whole index.
struct BodyVertex {
    Vec3 position;
    float part;
};

// A vao of 0 marks a mesh that is not uploaded yet; MeshFor and BodyMeshFor test for it.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
};

// Uploads `bytes` of vertices and the mesh's indices into a new vertex array,
// left bound (with its vertex buffer) for the caller to lay out.
void CreateGpuMesh(GpuMesh& gpu, const MeshData& mesh, const void* vertices, size_t bytes) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ebo);
    // The vertex array has to be bound before the index buffer, because the index buffer binding
    // is stored in it. The GL_ARRAY_BUFFER binding is not: it is captured by each later
    // glVertexAttribPointer call.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.size() * sizeof(uint32_t), mesh.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STATIC_DRAW);
    gpu.count = static_cast<GLsizei>(mesh.indices.size());
}

// Frees the GL objects but leaves the handles as they were, so the entry must not be drawn with
// afterwards.
void DeleteGpuMesh(GpuMesh& gpu) {
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ebo);
    glDeleteVertexArrays(1, &gpu.vao);
}

// Per-instance attributes advance once per instance.
void SetInstanced(std::initializer_list<GLuint> attributes) {
    for (GLuint i : attributes) {
        glEnableVertexAttribArray(i);
        // Enabling and divisor are kept in the bound vertex array, so once per mesh is enough. The
        // pointers are set before each draw, as the offset depends on the batch.
        glVertexAttribDivisor(i, 1);
    }
}

}  // namespace

struct Renderer::Impl {
    Program lit, shadow, sky, flat, body;
    // Looked up by Init and drawn through MeshFor like any other mesh.
    const MeshData* disc = nullptr;  // every blob shadow
    GLuint skyVao = 0, flatVao = 0, flatVbo = 0, instanceVbo = 0, bodyInstanceVbo = 0;
    GLuint matrixTexture = 0;
    // Height the matrix texture is allocated with; it grows when a frame needs more rows and does
    // not shrink.
    int matrixRows = 0;
    // Kept apart from meshes because the vertex layout differs: these vertices also carry a part
    // number.
    std::unordered_map<const MeshData*, GpuMesh> bodyMeshes;
    std::vector<BodyInstance> bodyStaging;
    std::vector<Vec4> matrixRows3;  // bone matrices as affine rows, for upload
    GLuint fbo = 0, fboColor = 0, fboDepth = 0;
    int fboWidth = 0, fboHeight = 0;
    // Size of the last rendered frame, which the overlay projection and SaveScreenshot use.
    int width = 0, height = 0;
    int drawCalls = 0;
    size_t instances = 0;
    GLuint fontTexture = 0;
    int fontVersion = -1;
    // Keyed by address and filled once: later changes to a mesh's data are not uploaded, and a
    // different mesh at the same address would get the old buffers.
    std::unordered_map<const MeshData*, GpuMesh> meshes;
    std::unordered_map<const Picture*, GLuint> pictures;
    RenderList list;
    std::vector<MeshInstance> staging;      // all instances of a frame, batch after batch
    std::vector<FlatVertex> flatVertices;   // lines, text and overlay of a frame

    // The GL context must still be current here. Names that are still 0, as after a failed Init,
    // are ignored by the glDelete calls.
    ~Impl() {
        for (auto* set : {&meshes, &bodyMeshes})
            for (auto& [mesh, gpu] : *set) DeleteGpuMesh(gpu);
        glDeleteBuffers(1, &bodyInstanceVbo);
        if (matrixTexture) glDeleteTextures(1, &matrixTexture);
        for (auto& [picture, texture] : pictures) glDeleteTextures(1, &texture);
        if (fontTexture) glDeleteTextures(1, &fontTexture);
        glDeleteBuffers(1, &flatVbo);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &skyVao);
        glDeleteVertexArrays(1, &flatVao);
        for (const Program* p : {&lit, &shadow, &sky, &flat, &body}) glDeleteProgram(p->id);
        DeleteFramebuffer();
    }

    // Clearing the handles matters beyond avoiding a second delete: an fbo of 0 makes Render and
    // SaveScreenshot use the window's framebuffer.
    void DeleteFramebuffer() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (fboColor) glDeleteRenderbuffers(1, &fboColor);
        if (fboDepth) glDeleteRenderbuffers(1, &fboDepth);
        fbo = fboColor = fboDepth = 0;
        fboWidth = fboHeight = 0;
    }

    GpuMesh& MeshFor(const MeshData* mesh) {
        // A first lookup inserts an empty entry, which is then filled in place. References into an
        // unordered_map survive rehashing, so the result stays valid when other meshes are added.
        GpuMesh& gpu = meshes[mesh];
        if (gpu.vao) return gpu;
        CreateGpuMesh(gpu, *mesh, mesh->vertices.data(), mesh->vertices.size() * sizeof(Vec3));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        SetInstanced({1, 2, 3, 4, 5});
        glBindVertexArray(0);
        return gpu;
    }

    GpuMesh& BodyMeshFor(const MeshData* mesh) {
        GpuMesh& gpu = bodyMeshes[mesh];
        if (gpu.vao) return gpu;
        std::vector<BodyVertex> vertices;
        // The mesh must have a parts entry for each vertex, since both arrays are read with the
        // same index.
        for (size_t i = 0; i < mesh->vertices.size(); ++i) vertices.push_back({mesh->vertices[i], mesh->parts[i]});
        CreateGpuMesh(gpu, *mesh, vertices.data(), vertices.size() * sizeof(BodyVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BodyVertex), nullptr);
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, sizeof(BodyVertex), reinterpret_cast<void*>(offsetof(BodyVertex, part)));
        // Locations 1 to 4 stay unused for bodies: the pose comes from the matrix texture, and an
        // instance brings only its colour and first matrix.
        SetInstanced({5, 7});
        glBindVertexArray(0);
        return gpu;
    }

    void UploadMatrices() {
        int count = static_cast<int>(list.boneMatrices.size());
        // Rounds up to whole rows and keeps at least one: 0 and 256 matrices give 1 row, 257 give
        // 2.
        int rows = std::max(1, (count + kMatricesPerRow - 1) / kMatricesPerRow);
        if (!matrixTexture) glGenTextures(1, &matrixTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, matrixTexture);
        // Reallocating drops the old contents, which costs nothing because this frame's matrices
        // are written just below. When fewer rows are needed, the larger texture is kept and its
        // first rows are overwritten.
        if (rows > matrixRows) {
            matrixRows = rows;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kMatricesPerRow * 3, matrixRows, 0, GL_RGBA, GL_FLOAT, nullptr);
            // 32-bit float textures are not filterable in core ES 3, and the default minifying
            // filter expects mipmaps; with either the texture would be incomplete and texelFetch
            // would not return the matrices.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        // Whole rows, the last one padded, so the upload is one call.
        matrixRows3.assign(static_cast<size_t>(rows) * kMatricesPerRow * 3, Vec4(0));
        for (int i = 0; i < count; ++i) {
            // glm stores columns, so after transposing t[r] is row r of the matrix. The fourth row
            // is dropped, which is valid only for affine matrices, where it is 0, 0, 0, 1. Matrix
            // 2 fills entries 6 to 8.
            Mat4 t = glm::transpose(list.boneMatrices[i]);
            for (int r = 0; r < 3; ++r) matrixRows3[i * 3 + r] = t[r];
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMatricesPerRow * 3, rows, GL_RGBA, GL_FLOAT, matrixRows3.data());
    }

    void DrawBodies(const Mat4& viewProjection) {
        // Runs inside DrawMeshes while culling is on, and relies on it having set the instance
        // count that is added to at the end.
        bodyStaging.clear();
        for (auto& batch : list.bodies)
            bodyStaging.insert(bodyStaging.end(), batch.instances.begin(), batch.instances.end());
        if (bodyStaging.empty()) return;
        UploadMatrices();
        glBindBuffer(GL_ARRAY_BUFFER, bodyInstanceVbo);
        glBufferData(GL_ARRAY_BUFFER, bodyStaging.size() * sizeof(BodyInstance), bodyStaging.data(), GL_STREAM_DRAW);
        SetLitUniforms(body, viewProjection);
        // Unit 0 is where UploadMatrices has just bound the matrix texture; nothing in the loop
        // below rebinds it.
        glUniform1i(body.matrices, 0);
        size_t first = 0;
        for (auto& batch : list.bodies) {
            if (batch.instances.empty()) continue;
            GpuMesh& gpu = BodyMeshFor(batch.mesh);
            glBindVertexArray(gpu.vao);
            // Needed for each batch, because BodyMeshFor leaves the mesh's own vertex buffer bound
            // when it has just created it, and the pointers below would then read vertices as
            // instances.
            glBindBuffer(GL_ARRAY_BUFFER, bodyInstanceVbo);
            // With a buffer bound, GL takes the pointer as a byte offset. ES 3.0 has no
            // base-instance draw, so each batch moves its attributes instead: after a batch of 3,
            // the next starts at 3 * sizeof(BodyInstance).
            auto base = reinterpret_cast<const char*>(first * sizeof(BodyInstance));
            glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(BodyInstance), base + offsetof(BodyInstance, color));
            glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(BodyInstance),
                                  base + offsetof(BodyInstance, firstMatrix));
            glDrawElementsInstanced(GL_TRIANGLES, gpu.count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(batch.instances.size()));
            ++drawCalls;
            // Has to follow the order in which bodyStaging was filled; skipped batches are empty
            // and so do not shift it.
            first += batch.instances.size();
        }
        instances += bodyStaging.size();
    }

    // Points the instance attributes of the bound VAO at `first` in the instance buffer.
    void BindInstances(size_t first) {
        // Bound again here because DrawBodies leaves its own instance buffer bound before the
        // shadows are drawn.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        auto base = reinterpret_cast<const char*>(first * sizeof(MeshInstance));
        // The four matrix columns go to locations 1 to 4. This takes the matrix to be at the very
        // start of MeshInstance, as no member offset is added.
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), base + i * sizeof(Vec4));
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), base + offsetof(MeshInstance, color));
    }

    // Leaves the program in use for the draws that follow. It also serves the shadow program,
    // whose missing light uniforms have location -1 and are ignored.
    void SetLitUniforms(const Program& program, const Mat4& viewProjection) {
        glUseProgram(program.id);
        glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        // The direction must not be zero: normalizing it would give NaN and spoil the lighting.
        Vec3 light = glm::normalize(list.lightDirection);
        glUniform3fv(program.lightDirection, 1, glm::value_ptr(light));
        glUniform3fv(program.lightColor, 1, glm::value_ptr(Vec3(list.lightColor)));
        glUniform3fv(program.ambient, 1, glm::value_ptr(Vec3(list.ambient)));
        glUniform3fv(program.cameraPosition, 1, glm::value_ptr(list.cameraPosition));
    }

    void DrawSky() {
        glUseProgram(sky.id);
        glUniform4fv(sky.top, 1, glm::value_ptr(list.skyTop));
        glUniform4fv(sky.bottom, 1, glm::value_ptr(list.skyBottom));
        glBindVertexArray(skyVao);
        // The sky only fills the background, so it leaves the depth buffer to the lines drawn
        // after it.
        glDepthMask(GL_FALSE);
        // The sky's depth of 1 equals the cleared depth, so a strict less-than test would reject
        // it everywhere.
        glDepthFunc(GL_LEQUAL);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        ++drawCalls;
    }

    void DrawMeshes(const Mat4& viewProjection) {
        // One upload for the whole frame: meshes, then shadows.
        staging.clear();
        for (auto& batch : list.batches) staging.insert(staging.end(), batch.instances.begin(), batch.instances.end());
        size_t shadowFirst = staging.size();
        staging.insert(staging.end(), list.shadows.begin(), list.shadows.end());
        // Counts the mesh instances without the shadows behind them. This assigns, and DrawBodies
        // adds: 10 meshes, 4 shadows and 2 bodies report 12. It comes before the early return so
        // that the count is right there too.
        instances = shadowFirst;
        // Bodies have a buffer of their own, so an empty staging array alone does not mean there
        // is nothing to draw.
        if (staging.empty() && list.bodies.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, staging.size() * sizeof(MeshInstance), staging.data(), GL_STREAM_DRAW);

        SetLitUniforms(lit, viewProjection);
        // Meshes wind counter-clockwise seen from outside; the view's z flip
        // mirrors that to clockwise on screen.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        size_t first = 0;
        for (auto& batch : list.batches) {
            if (batch.instances.empty()) continue;
            GpuMesh& gpu = MeshFor(batch.mesh);
            glBindVertexArray(gpu.vao);
            BindInstances(first);
            glDrawElementsInstanced(GL_TRIANGLES, gpu.count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(batch.instances.size()));
            ++drawCalls;
            first += batch.instances.size();
        }
        // Drawn here so that bodies get the same culling as meshes and are in the depth buffer
        // before the shadows are tested against it. It changes the program and the array buffer,
        // which the shadow pass sets again.
        DrawBodies(viewProjection);
        glDisable(GL_CULL_FACE);
        if (!list.shadows.empty()) {
            SetLitUniforms(shadow, viewProjection);
            GpuMesh& gpu = MeshFor(disc);
            glBindVertexArray(gpu.vao);
            BindInstances(shadowFirst);
            glEnable(GL_BLEND);
            // Shadows are tested against depth but do not write it, so overlapping ones blend
            // instead of hiding each other.
            glDepthMask(GL_FALSE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pulls the shadows slightly towards the camera in depth, so that they do not flicker
            // against a surface they lie on.
            glPolygonOffset(-1, -1);
            glDrawElementsInstanced(GL_TRIANGLES, gpu.count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(list.shadows.size()));
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            ++drawCalls;
        }
    }

    GLuint FontTexture(const Font& font) {
        // Uploads again only when the font's version differs from the one last uploaded, so
        // repeated calls within a frame are cheap.
        if (fontTexture && fontVersion == font.Version()) return fontTexture;
        if (!fontTexture) glGenTextures(1, &fontTexture);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        // Rows are tightly packed with two bytes a pixel. At a width of 101 a row has 202 bytes,
        // and the default alignment of 4 would make GL step 204 and skew the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RG, GL_UNSIGNED_BYTE,
                     font.Atlas().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        fontVersion = font.Version();
        return fontTexture;
    }

    GLuint PictureTexture(const Picture& picture) {
        // A reference to the map slot, so glGenTextures writes straight into the cache. As with
        // meshes, the address is the key and later changes to the pixels are not uploaded.
        GLuint& texture = pictures[&picture];
        if (texture) return texture;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.pixels.data());
        // Must follow the upload of the base level; the minifying filter set next needs the whole
        // mipmap chain.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

    // Draws flatVertices[first, first + count) with the given texture mode.
    void DrawFlat(size_t first, size_t count, int mode, GLuint texture) {
        // The flat program and flatVao must already be in use. A texture of 0 leaves the earlier
        // binding alone, which suits mode 0.
        if (count == 0) return;
        glUniform1i(flat.mode, mode);
        if (texture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
        ++drawCalls;
    }

    // Replaces the buffer's contents but keeps its name, so the attribute pointers Init recorded
    // in flatVao still apply. Leaves flatVao bound for the draws.
    void UploadFlat() {
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        glBufferData(GL_ARRAY_BUFFER, flatVertices.size() * sizeof(FlatVertex), flatVertices.data(), GL_STREAM_DRAW);
    }

    void DrawLinesAndText(const Mat4& viewProjection) {
        flatVertices.clear();
        for (auto& v : list.lineTriangles) flatVertices.push_back({v.position, {0, 0}, v.color});
        // The array holds lines, then outlines, then text; the sizes taken between the loops are
        // where each range starts.
        size_t outlineFirst = flatVertices.size();
        for (auto& v : list.textOutlineTriangles) flatVertices.push_back({v.position, v.uv, v.color});
        size_t textFirst = flatVertices.size();
        for (auto& v : list.textTriangles) flatVertices.push_back({v.position, v.uv, v.color});
        if (flatVertices.empty()) return;
        UploadFlat();
        glUseProgram(flat.id);
        glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform1i(flat.texture, 0);
        glEnable(GL_BLEND);
        // Lines go first, while the depth test is still on, so meshes can hide them.
        DrawFlat(0, outlineFirst, 0, 0);
        const Font* font = Font::Default();
        if (font && !list.textTriangles.empty()) {
            // Numbers stay readable in front of whatever they hover over.
            glDisable(GL_DEPTH_TEST);
            // Outlines before fills, because without a depth test the later draw ends up on top.
            DrawFlat(outlineFirst, list.textOutlineTriangles.size(), 3, FontTexture(*font));
            DrawFlat(textFirst, list.textTriangles.size(), 1, FontTexture(*font));
            glEnable(GL_DEPTH_TEST);
        }
        glDisable(GL_BLEND);
    }

    void DrawOverlay() {
        const auto& quads = list.overlay.quads;
        if (quads.empty()) return;
        // The array can be reused, as the lines and text have already been uploaded and drawn.
        flatVertices.clear();
        for (const OverlayQuad& q : quads) {
            // The projection below has y pointing up, while v is largest at the quad's lower edge,
            // so the first row of a picture appears at its top.
            FlatVertex a{{q.min.x, q.min.y, 0}, {q.uvMin.x, q.uvMax.y}, q.color};
            FlatVertex b{{q.max.x, q.min.y, 0}, {q.uvMax.x, q.uvMax.y}, q.color};
            FlatVertex c{{q.max.x, q.max.y, 0}, {q.uvMax.x, q.uvMin.y}, q.color};
            FlatVertex d{{q.min.x, q.max.y, 0}, {q.uvMin.x, q.uvMin.y}, q.color};
            // Two triangles, six vertices a quad; the run drawing below relies on that factor of
            // 6.
            for (const FlatVertex& v : {a, b, c, a, c, d}) flatVertices.push_back(v);
        }
        UploadFlat();
        glUseProgram(flat.id);
        // Maps pixels to clip space with the origin at the bottom left: at a width of 800, x = 400
        // lands on 0.
        Mat4 ortho = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, glm::value_ptr(ortho));
        glUniform1i(flat.texture, 0);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        const Font* font = Font::Default();
        // Runs of quads that share a texture go out in one call.
        size_t runStart = 0;
        // Goes one past the last quad so that the final run is drawn too. For solid, solid, glyph,
        // i = 2 draws vertices 0 to 11 and i = 3 draws 12 to 17. Only neighbours are merged, which
        // keeps the painting order of the list.
        for (size_t i = 1; i <= quads.size(); ++i) {
            bool same = i < quads.size() && quads[i].fill == quads[runStart].fill &&
                        quads[i].picture == quads[runStart].picture;
            if (same) continue;
            const OverlayQuad& q = quads[runStart];
            int mode = 0;
            GLuint texture = 0;
            if ((q.fill == OverlayQuad::Fill::Glyph || q.fill == OverlayQuad::Fill::GlyphOutline) && font) {
                mode = q.fill == OverlayQuad::Fill::Glyph ? 1 : 3;
                texture = FontTexture(*font);
            } else if (q.fill == OverlayQuad::Fill::Picture && q.picture) {
                mode = 2;
                texture = PictureTexture(*q.picture);
            }
            // Glyphs without a font and picture quads without a picture have texture 0 and are
            // skipped, rather than appearing as solid boxes.
            if (q.fill == OverlayQuad::Fill::Solid || texture) DrawFlat(runStart * 6, (i - runStart) * 6, mode, texture);
            runStart = i;
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Renderer::~Renderer() = default;

bool Renderer::Init(std::string* why) {
    Impl& r = *impl_;
    std::string log;
    // All five programs are built before any is tested, so the message can report several failures
    // at once. After a failure, those that did build are freed by the destructor.
    r.lit = Program(kLitVertex, kLitFragment, log);
    r.shadow = Program(kLitVertex, kShadowFragment, log);
    r.sky = Program(kSkyVertex, kSkyFragment, log);
    r.flat = Program(kFlatVertex, kFlatFragment, log);
    r.body = Program(kBodyVertex, kLitFragment, log);
    r.disc = MeshLibrary::Get("disc");
    if (!r.lit.id || !r.shadow.id || !r.sky.id || !r.flat.id || !r.body.id) {
        if (why) *why = "shaders do not compile: " + log;
        return false;
    }
    glGenVertexArrays(1, &r.skyVao);
    glGenBuffers(1, &r.instanceVbo);
    glGenBuffers(1, &r.bodyInstanceVbo);
    glGenVertexArrays(1, &r.flatVao);
    glGenBuffers(1, &r.flatVbo);
    // Records the FlatVertex layout once; the vertex array remembers flatVbo for each attribute,
    // and UploadFlat later only changes the data.
    glBindVertexArray(r.flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.flatVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(offsetof(FlatVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, color)));
    glBindVertexArray(0);
    return true;
}

bool Renderer::SetOffscreen(int width, int height) {
    Impl& r = *impl_;
    // The old framebuffer goes first in every case, so after a failure drawing falls back to the
    // window and not to the previous offscreen size.
    r.DeleteFramebuffer();
    if (width <= 0 || height <= 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    glGenFramebuffers(1, &r.fbo);
    glGenRenderbuffers(1, &r.fboColor);
    glGenRenderbuffers(1, &r.fboDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, r.fboColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, r.fboDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, r.fboColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r.fboDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        r.DeleteFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    // Stored only once the framebuffer is complete; from then on Render uses this size instead of
    // its arguments.
    r.fboWidth = width;
    r.fboHeight = height;
    return true;
}

void Renderer::Render(Scene& scene, int width, int height) {
    Impl& r = *impl_;
    if (r.fbo) {
        width = r.fboWidth;
        height = r.fboHeight;
    }
    r.width = width;
    r.height = height;
    r.drawCalls = 0;
    r.instances = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glViewport(0, 0, width, height);
    // glClear respects the depth mask, so with writes off the depth buffer would keep the previous
    // frame.
    glDepthMask(GL_TRUE);
    glClearColor(r.list.skyBottom.r, r.list.skyBottom.g, r.list.skyBottom.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // Alpha has factors of its own so that coverage adds up: 0.5 drawn over 0 stores 0.5, while
    // the colour factors would give 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    CollectRenderList(scene, Vec2(width, height), r.list);
    // Without a camera the frame is just the clear colour and the overlay, which needs no view.
    if (r.list.hasCamera) {
        Mat4 viewProjection = r.list.projection * r.list.view;
        r.DrawMeshes(viewProjection);
        // After the opaque meshes, at the far plane: only uncovered pixels pay for it.
        r.DrawSky();
        r.DrawLinesAndText(viewProjection);
    }
    // Last and without a depth test, so that it covers the scene.
    r.DrawOverlay();
    glBindVertexArray(0);
}

int Renderer::DrawCalls() const { return impl_->drawCalls; }
size_t Renderer::Instances() const { return impl_->instances; }

bool Renderer::SaveScreenshot(const std::string& path, std::string* why) {
    Impl& r = *impl_;
    if (r.width <= 0 || r.height <= 0) {
        if (why) *why = "nothing has been rendered yet";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(r.width) * r.height * 4);
    // Reads the framebuffer that is current now, with the size of the last Render, so call this
    // before SetOffscreen changes either. For the window, call it before the buffers are swapped,
    // as the back buffer is undefined afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's first row is the bottom one; PNG's is the top. Alpha is forced
    // opaque so viewers show what the screen showed.
    std::vector<unsigned char> flipped(pixels.size());
    size_t row = static_cast<size_t>(r.width) * 4;
    // Copies rows in reverse: with a height of 3, output row 0 comes from row 2 and row 2 from row
    // 0.
    for (int y = 0; y < r.height; ++y)
        std::copy_n(&pixels[(r.height - 1 - y) * row], row, &flipped[y * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (!stbi_write_png(path.c_str(), r.width, r.height, 4, flipped.data(), static_cast<int>(row))) {
        if (why) *why = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace platform
