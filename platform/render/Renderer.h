#pragma once
// The GL ES 3 renderer: sky gradient, instanced flat-shaded meshes with a
// soft directional light, blob shadows, particles, line ribbons, world text
// and the overlay. Needs a current GL context (a Window) before Init.
#include <memory>
#include <string>

namespace platform {

class Scene;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders; false with `why` when the context cannot.
    bool Init(std::string* why = nullptr);
    // Draws into a framebuffer of its own of this size instead of the
    // window's (headless screenshots); 0 x 0 goes back to the window.
    bool SetOffscreen(int width, int height);

    // Draws one frame of the scene at this size in pixels.
    void Render(Scene& scene, int width, int height);
    // GL draw calls issued by the last Render.
    int DrawCalls() const;
    // Mesh instances drawn by the last Render (characters' parts, particles...).
    size_t Instances() const;

    // Writes the last rendered frame as a PNG, top row first.
    bool SaveScreenshot(const std::string& path, std::string* why = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
