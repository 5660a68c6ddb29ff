#include "renderer/GLHeaders.h"

#include <atomic>

#include <GLFW/glfw3.h>

namespace cocos2d {

namespace {
// Asking GLFW before glfwInit reports an error; until a window layer exists there is no context.
std::atomic<bool> g_windowingReady{false};
}  // namespace

void markWindowingReady() {
    g_windowingReady.store(true);
}

bool hasCurrentGLContext() {
    return g_windowingReady.load() && glfwGetCurrentContext() != nullptr;
}

}  // namespace cocos2d
