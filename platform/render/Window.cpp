#include "platform/render/Window.h"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"

namespace platform {

struct Window::Impl {
    GLFWwindow* window = nullptr;
    // Events land here as they arrive (in a browser, between frames) and
    // each poll takes one frame's worth.
    PointerLatch latch;
    PointerSample pointer;
    std::vector<std::string> arrivedKeys;
    std::vector<std::string> keys;
    bool closeRequested = false;
    int width = 0, height = 0;
    float pixelRatio = 1;
    // Browser only: the finger that is the primary pointer (-1: none), and
    // whether fingers are in use, so that the mouse the browser makes up
    // for them is not taken as a second pointer.
    long primaryTouch = -1;
    bool touchSeen = false;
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

// The cursor in window units. The browser port reports it in canvas
// pixels, so it is scaled back there.
Vec2 CursorAt(Window::Impl& impl, double x, double y) {
#ifdef __EMSCRIPTEN__
    return Vec2(float(x) / impl.pixelRatio, float(y) / impl.pixelRatio);
#else
    (void)impl;
    return Vec2(float(x), float(y));
#endif
}

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    Window::Impl* impl = ImplOf(w);
    if (button != GLFW_MOUSE_BUTTON_LEFT || impl->touchSeen) return;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    if (action == GLFW_PRESS) impl->latch.Press(CursorAt(*impl, x, y));
    if (action == GLFW_RELEASE) impl->latch.Release(CursorAt(*impl, x, y));
}

void OnCursorMove(GLFWwindow* w, double x, double y) {
    Window::Impl* impl = ImplOf(w);
    if (!impl->touchSeen) impl->latch.Move(CursorAt(*impl, x, y));
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
    if (action != GLFW_PRESS) return;
    if (const char* name = KeyName(key)) ImplOf(w)->arrivedKeys.push_back(name);
}

#ifdef __EMSCRIPTEN__
constexpr const char* kCanvas = "#canvas";

// The first finger down is the primary pointer until it lifts; its place is
// in CSS pixels from the canvas's top left.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* user) {
    auto& impl = *static_cast<Window::Impl*>(user);
    impl.touchSeen = true;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        if (!t.isChanged) continue;
        Vec2 at(float(t.targetX), float(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && impl.primaryTouch < 0) {
            impl.primaryTouch = t.identifier;
            impl.latch.Press(at);
        } else if (t.identifier != impl.primaryTouch) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            impl.latch.Move(at);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
            impl.primaryTouch = -1;
            impl.latch.Release(at);
        }
    }
    return EM_TRUE;  // no scrolling, zooming or made-up mouse events
}

void ListenToTouches(Window::Impl& impl) {
    emscripten_set_touchstart_callback(kCanvas, &impl, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, &impl, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, &impl, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, &impl, EM_TRUE, OnTouch);
}

// The canvas keeps the page's size and orientation at the device's pixel
// density: its drawing buffer follows its CSS size.
void FollowPageSize(Window::Impl& impl) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    if (cssWidth < 1 || cssHeight < 1) return;
    double ratio = emscripten_get_device_pixel_ratio();
    int width = int(std::lround(cssWidth * ratio)), height = int(std::lround(cssHeight * ratio));
    if (width != impl.width || height != impl.height) emscripten_set_canvas_element_size(kCanvas, width, height);
    impl.width = width;
    impl.height = height;
    impl.pixelRatio = float(width / cssWidth);
}
#endif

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
    glfwSetCursorPosCallback(impl_->window, OnCursorMove);
    glfwSetKeyCallback(impl_->window, OnKey);
#ifdef __EMSCRIPTEN__
    ListenToTouches(*impl_);
#endif
    glfwMakeContextCurrent(impl_->window);
    SetVsync(options.vsync);
    // The window library has no call to hold off the screen saver for a
    // windowed app; keepScreenOn is honoured where the platform layer can.
    (void)options.keepScreenOn;
    glfwGetFramebufferSize(impl_->window, &impl_->width, &impl_->height);
#ifdef __EMSCRIPTEN__
    FollowPageSize(*impl_);
#endif
    return true;
}

bool Window::IsOpen() const { return impl_->window != nullptr; }

void Window::PollEvents() {
    Impl& w = *impl_;
    if (!w.window) return;
    glfwPollEvents();
    w.pointer = w.latch.Sample();
    w.keys.swap(w.arrivedKeys);
    w.arrivedKeys.clear();
#ifdef __EMSCRIPTEN__
    FollowPageSize(w);
#else
    int winW = 0, winH = 0;
    glfwGetWindowSize(w.window, &winW, &winH);
    glfwGetFramebufferSize(w.window, &w.width, &w.height);
    w.pixelRatio = winW > 0 ? float(w.width) / float(winW) : 1;
#endif
    w.closeRequested = glfwWindowShouldClose(w.window);
}

void Window::SwapBuffers() {
    if (impl_->window) glfwSwapBuffers(impl_->window);
}

// The browser presents at its own pace; its port would restart the frame
// loop on every call.
void Window::SetVsync(bool on) {
#ifndef __EMSCRIPTEN__
    if (impl_->window) glfwSwapInterval(on ? 1 : 0);
#else
    (void)on;
#endif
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
