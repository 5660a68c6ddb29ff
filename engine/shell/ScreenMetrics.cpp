#include "shell/ScreenMetrics.h"

#include <GLFW/glfw3.h>

#include <cmath>

namespace shell {

namespace {

constexpr int kBaseDpi = 96;  // DPI of a monitor at content scale 1

/// The primary monitor, initialising the window system when needed. It stays initialised: the
/// program's window is made next.
GLFWmonitor* primaryMonitor() {
    if (glfwInit() != GLFW_TRUE) return nullptr;
    return glfwGetPrimaryMonitor();
}

}  // namespace

int primaryScreenWidth() {
    GLFWmonitor* monitor = primaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return mode != nullptr ? mode->width : 0;
}

int primaryScreenDpi() {
    GLFWmonitor* monitor = primaryMonitor();
    if (monitor == nullptr) return kBaseDpi;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    glfwGetMonitorContentScale(monitor, &scaleX, &scaleY);
    if (!std::isfinite(scaleX) || scaleX <= 0.0f || scaleX > 16.0f) return kBaseDpi;
    return static_cast<int>(std::lround(scaleX * kBaseDpi));
}

}  // namespace shell
