#pragma once
// The game window with its OpenGL ES 3.0 context. Each PollEvents gathers the
// input of one frame as plain data for the input module: the primary pointer
// (mouse button 0) in the window's own units (screen coordinates; CSS pixels
// on the web), origin at the top left, and the keys pressed since the last
// poll. PixelRatio() framebuffer pixels make one such unit.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/PointerLatch.h"

namespace platform {

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Throng";
    bool visible = true;        // false: a hidden window, for offscreen rendering
    bool vsync = true;          // false for an uncapped frame rate
    bool keepScreenOn = true;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its context current; false with `why`.
    bool Open(const WindowOptions& options, std::string* why = nullptr);
    bool IsOpen() const;

    // Gathers this frame's input; call once per frame before the scene steps.
    void PollEvents();
    void SwapBuffers();
    void SetVsync(bool on);

    bool CloseRequested() const;
    // The player is looking at it: focused and not iconified (the page shown).
    bool Focused() const;
    int Width() const;   // framebuffer pixels
    int Height() const;
    float PixelRatio() const;  // framebuffer pixels per window unit
    const PointerSample& Pointer() const;
    // Names of the keys pressed this frame: "A".."Z", "0".."9", "Space",
    // "Enter", "Escape", "Left", "Right", "Up", "Down", "Tab", "Backspace".
    const std::vector<std::string>& KeysPressed() const;

    // Seconds since the window library started, for frame timing.
    static double Now();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// "540x960" to width and height; false when it is not two positive numbers.
bool ParseSize(const std::string& text, int& width, int& height);

}  // namespace platform
