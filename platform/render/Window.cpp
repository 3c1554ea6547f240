#include "platform/render/Window.h"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <cstdio>

#include "platform/core/Log.h"

namespace platform {

struct Window::Impl {
    GLFWwindow* window = nullptr;
    PointerSample pointer;
    std::vector<std::string> keys;
    // Button edges seen since the last poll (a press and release can both
    // land in one frame).
    bool sawPress = false, sawRelease = false;
    bool closeRequested = false;
    int width = 0, height = 0;
    float pixelRatio = 1;
};

namespace {

int& LibraryUsers() {
    static int users = 0;
    return users;
}

const char* KeyName(int key) {
    static char letter[2] = {0, 0};
    if ((key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)) {
        letter[0] = static_cast<char>(key);  // GLFW key codes are ASCII here
        return letter;
    }
    switch (key) {
        case GLFW_KEY_SPACE: return "Space";
        case GLFW_KEY_ENTER: return "Enter";
        case GLFW_KEY_ESCAPE: return "Escape";
        case GLFW_KEY_LEFT: return "Left";
        case GLFW_KEY_RIGHT: return "Right";
        case GLFW_KEY_UP: return "Up";
        case GLFW_KEY_DOWN: return "Down";
        case GLFW_KEY_TAB: return "Tab";
        case GLFW_KEY_BACKSPACE: return "Backspace";
        default: return nullptr;
    }
}

Window::Impl* ImplOf(GLFWwindow* w) { return static_cast<Window::Impl*>(glfwGetWindowUserPointer(w)); }

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    Window::Impl* impl = ImplOf(w);
    if (action == GLFW_PRESS) impl->sawPress = true;
    if (action == GLFW_RELEASE) impl->sawRelease = true;
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
    if (action != GLFW_PRESS) return;
    if (const char* name = KeyName(key)) ImplOf(w)->keys.push_back(name);
}

void OnError(int code, const char* message) { Log::Warning("window: " + std::to_string(code) + " " + message); }

}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    if (!impl_->window) return;
    glfwDestroyWindow(impl_->window);
    if (--LibraryUsers() == 0) glfwTerminate();
}

bool Window::Open(const WindowOptions& options, std::string* why) {
    glfwSetErrorCallback(OnError);
    if (LibraryUsers() == 0 && !glfwInit()) {
        if (why) *why = "the window system cannot start (no display?)";
        return false;
    }
    ++LibraryUsers();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    impl_->window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!impl_->window) {
        // Some X servers offer GL ES only through EGL.
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        impl_->window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    }
    if (!impl_->window) {
        if (--LibraryUsers() == 0) glfwTerminate();
        if (why) *why = "no OpenGL ES 3.0 context can be made";
        return false;
    }
    glfwSetWindowUserPointer(impl_->window, impl_.get());
    glfwSetMouseButtonCallback(impl_->window, OnMouseButton);
    glfwSetKeyCallback(impl_->window, OnKey);
    glfwMakeContextCurrent(impl_->window);
    SetVsync(options.vsync);
    // The window library has no call to hold off the screen saver for a
    // windowed app; keepScreenOn is honoured where the platform layer can.
    (void)options.keepScreenOn;
    glfwGetFramebufferSize(impl_->window, &impl_->width, &impl_->height);
    return true;
}

bool Window::IsOpen() const { return impl_->window != nullptr; }

void Window::PollEvents() {
    Impl& w = *impl_;
    w.keys.clear();
    w.sawPress = w.sawRelease = false;
    if (!w.window) return;
    glfwPollEvents();
    bool wasHeld = w.pointer.held;
    bool down = glfwGetMouseButton(w.window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
    w.pointer.pressedThisFrame = w.sawPress || (down && !wasHeld);
    w.pointer.releasedThisFrame = w.sawRelease && (wasHeld || w.sawPress);
    w.pointer.held = down;
    double x, y;
    glfwGetCursorPos(w.window, &x, &y);
    int winW = 0, winH = 0;
    glfwGetWindowSize(w.window, &winW, &winH);
    glfwGetFramebufferSize(w.window, &w.width, &w.height);
    // The pointer stays in window units, so that a drag over a share of the
    // screen steers the same at any pixel density; the overlay scales it.
    w.pixelRatio = winW > 0 ? float(w.width) / float(winW) : 1;
    w.pointer.position = Vec2(float(x), float(y));
    w.closeRequested = glfwWindowShouldClose(w.window);
}

void Window::SwapBuffers() {
    if (impl_->window) glfwSwapBuffers(impl_->window);
}

void Window::SetVsync(bool on) {
    if (impl_->window) glfwSwapInterval(on ? 1 : 0);
}

bool Window::CloseRequested() const { return impl_->closeRequested; }
bool Window::Focused() const {
    if (!impl_->window) return false;
    return glfwGetWindowAttrib(impl_->window, GLFW_FOCUSED) && !glfwGetWindowAttrib(impl_->window, GLFW_ICONIFIED);
}
int Window::Width() const { return impl_->width; }
int Window::Height() const { return impl_->height; }
float Window::PixelRatio() const { return impl_->pixelRatio; }
const PointerSample& Window::Pointer() const { return impl_->pointer; }
const std::vector<std::string>& Window::KeysPressed() const { return impl_->keys; }
double Window::Now() { return glfwGetTime(); }

bool ParseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0 ||
        w > 16384 || h > 16384)
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace platform
