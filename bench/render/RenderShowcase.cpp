// Renders the test scene, writes it as a PNG and prints the renderer's
// figures: draw calls per frame with 10 and with 500 characters (they must be
// equal: characters are instanced) and frames per second at 540 x 960 with
// 300 characters. Needs a display; run it under a virtual X server:
//
//   xvfb-run -a -s '-screen 0 1080x1920x24' render_showcase [--size WxH] [--out FILE] [--frames N] [--characters N]
//                   [--hidden] [--scene NAME]   (the screenshot shows a content scene, e.g. scenes/render_test)
#include <cstdio>
#include <cstring>
#include <string>

#include "TestScene.h"
#include "platform/anim/AnimModule.h"
#include "platform/content/ContentLibrary.h"
#include "platform/content/ContentModule.h"
#include "platform/core/Assets.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiModule.h"

using namespace platform;

namespace {

int DrawCallsWith(Renderer& renderer, int characters, int width, int height) {
    Scene scene;
    scene.MakeCurrent();
    BuildTestScene(scene, characters);
    scene.Step();
    renderer.Render(scene, width, height);
    return renderer.DrawCalls();
}

}  // namespace

int main(int argc, char** argv) {
    int width = 540, height = 960, frames = 300, characters = 300;
    std::string out = "render_showcase.png", sceneName;
    bool hidden = false;  // a hidden window: headless screenshots
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--hidden") {
            hidden = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s expects a value\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--size" && !ParseSize(value, width, height)) {
            std::fprintf(stderr, "--size expects WxH, got '%s'\n", value);
            return 2;
        }
        if (arg == "--out") out = value;
        if (arg == "--scene") sceneName = value;
        if (arg == "--frames") frames = std::max(1, std::atoi(value));
        if (arg == "--characters") characters = std::max(0, std::atoi(value));
    }
    Assets::SetRoot(std::string(THRONG_SOURCE_DIR) + "/content");
    RegisterAnimComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterContentComponents();

    Window window;
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    options.visible = !hidden;
    std::string why;
    if (!window.Open(options, &why)) {
        std::fprintf(stderr, "render_showcase: %s\n", why.c_str());
        return 1;
    }
    Renderer renderer;
    if (!renderer.Init(&why)) {
        std::fprintf(stderr, "render_showcase: %s\n", why.c_str());
        return 1;
    }

    // The picture, offscreen at exactly the requested size.
    {
        Scene scene;
        scene.MakeCurrent();
        ContentLibrary library;
        if (sceneName.empty()) {
            BuildTestScene(scene, 300);
        } else if (!library.Instantiate(sceneName, scene)) {
            for (const ContentFault& fault : library.Faults()) std::fprintf(stderr, "%s\n", fault.Line().c_str());
            return 1;
        }
        scene.RunFor(0.35);  // let the confetti spread
        renderer.SetOffscreen(width, height);
        renderer.Render(scene, width, height);
        if (!renderer.SaveScreenshot(out, &why)) {
            std::fprintf(stderr, "render_showcase: %s\n", why.c_str());
            return 1;
        }
        std::printf("screenshot: %s (%dx%d, %d draw calls, %zu instances)\n", out.c_str(), width, height,
                    renderer.DrawCalls(), renderer.Instances());
        renderer.SetOffscreen(0, 0);
    }

    int calls10 = DrawCallsWith(renderer, 10, window.Width(), window.Height());
    int calls500 = DrawCallsWith(renderer, 500, window.Width(), window.Height());
    std::printf("draw calls per frame: %d with 10 characters, %d with 500 characters (%s)\n", calls10, calls500,
                calls10 == calls500 ? "equal" : "NOT EQUAL");

    // Frame rate in the window: step, render and present, uncapped.
    Scene scene;
    scene.MakeCurrent();
    BuildTestScene(scene, characters);
    for (int i = 0; i < 10; ++i) {  // warm up: shaders, uploads
        window.PollEvents();
        scene.Step();
        renderer.Render(scene, window.Width(), window.Height());
        window.SwapBuffers();
    }
    double start = Window::Now(), stepping = 0, rendering = 0;
    for (int i = 0; i < frames; ++i) {
        window.PollEvents();
        double t0 = Window::Now();
        scene.Step();
        double t1 = Window::Now();
        renderer.Render(scene, window.Width(), window.Height());
        double t2 = Window::Now();
        window.SwapBuffers();
        stepping += t1 - t0;
        rendering += t2 - t1;
    }
    double seconds = Window::Now() - start;
    std::printf("frames per second: %.1f at %dx%d with %d characters (%d frames, %d draw calls)\n", frames / seconds,
                window.Width(), window.Height(), characters, frames, renderer.DrawCalls());
    std::printf("per frame: %.2f ms scene step, %.2f ms gathering and issuing draws, %.2f ms present and GPU\n",
                stepping * 1000 / frames, rendering * 1000 / frames, (seconds - stepping - rendering) * 1000 / frames);
    return calls10 == calls500 ? 0 : 1;
}
