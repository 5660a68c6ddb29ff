/*
 * Drives a GLFW window for the GLView base. Creation checks the rect, initialises GLFW once, and
 * sets the context hints from GLView's attributes. It then opens the window at frame size times
 * zoom, makes its context current and attaches to the Director last. GLFW callbacks find the view
 * through the window's user pointer and forward iconify and drop events to the public handlers.
 * end undoes creation in reverse and drops the Director hold last; every window call checks
 * _window, so the view keeps answering after end.
 */
#include "platform/GLViewImpl.h"

#include <cmath>

#include <GLFW/glfw3.h>

#include "base/Log.h"
#include "platform/Application.h"
#include "renderer/GLHeaders.h"

namespace cocos2d {

namespace {

void onGLFWError(int code, const char* description) {
    log("GLFW error %d: %s", code, description);
}

bool initGLFW() {
    // Stays false after a failed glfwInit, so the next window tries again; the error callback is
    // set first so that an init failure is logged.
    static bool ready = false;
    if (ready) return true;
    glfwSetErrorCallback(onGLFWError);
    if (!glfwInit()) return false;
    ready = true;
    return true;
}

GLViewImpl* viewOf(GLFWwindow* window) {
    return static_cast<GLViewImpl*>(glfwGetWindowUserPointer(window));
}

void onIconify(GLFWwindow* window, int iconified) {
    if (GLViewImpl* view = viewOf(window)) view->onWindowIconified(iconified == GLFW_TRUE);
}

void onDrop(GLFWwindow* window, int count, const char** paths) {
    if (GLViewImpl* view = viewOf(window)) view->onFilesDropped(count, paths);
}

int toWindowPixels(float points, float zoom) {
    // Rounds, then clamps to 1..16384 pixels: 960 points at zoom 1.5 gives 1440, and 0.3 points
    // gives 1.
    const double pixels = std::round(static_cast<double>(points) * zoom);
    return pixels < 1.0 ? 1 : (pixels > 16384.0 ? 16384 : static_cast<int>(pixels));
}

}  // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    return createWithRect(viewName, Rect(0.0f, 0.0f, 960.0f, 640.0f), 1.0f, false);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                                       bool resizable) {
    // A failed init is released rather than autoreleased, so it never reaches the caller.
    GLViewImpl* view = new GLViewImpl();
    if (!view->initWithRect(viewName, rect, frameZoomFactor, resizable)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                              bool resizable) {
    // Written as a negated test so that NaN sizes fail too; infinities are caught by isfinite.
    if (!(rect.size.width >= 1.0f && rect.size.height >= 1.0f) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height))
        return false;
    if (!initGLFW()) {
        log("GLViewImpl: cannot initialise the window system (is there a display?)");
        return false;
    }
    _viewName = viewName;
    _frameSize = rect.size;
    // The base version only stores the zoom, and an invalid value keeps 1; there is no window yet
    // to resize.
    GLView::setFrameZoomFactor(frameZoomFactor);

    const GLContextAttrs attrs = getGLContextAttrs();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RED_BITS, attrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    // A 2.1 compatibility context: the engine's programs are GLSL 1.10.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);

    _window = glfwCreateWindow(toWindowPixels(_frameSize.width, _frameZoomFactor),
                               toWindowPixels(_frameSize.height, _frameZoomFactor), viewName.c_str(), nullptr,
                               nullptr);
    if (_window == nullptr) {
        log("GLViewImpl: cannot create a window of %.0f x %.0f", static_cast<double>(_frameSize.width),
            static_cast<double>(_frameSize.height));
        return false;
    }
    // Set before any event can be polled, so viewOf finds this view.
    glfwSetWindowUserPointer(_window, this);
    glfwSetWindowIconifyCallback(_window, onIconify);
    glfwSetDropCallback(_window, onDrop);
    glfwMakeContextCurrent(_window);
    // Kept so that end closes the GL context only while it is still this window's.
    _contextId = beginGLContext();
    // The application loop paces frames itself.
    glfwSwapInterval(0);
    // Placed only when asked for and on some screen; (0, 0) leaves the placement to the desktop.
    const bool placeable = std::fabs(rect.origin.x) < 100000.0f && std::fabs(rect.origin.y) < 100000.0f;
    if (placeable && (rect.origin.x != 0.0f || rect.origin.y != 0.0f))
        glfwSetWindowPos(_window, static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y));
    // Last, because the renderer and texture cache are made for the context, which must already be
    // current.
    attachToDirector();
    return true;
}

GLViewImpl::~GLViewImpl() {
    end();
}

void GLViewImpl::end() {
    // A second end, or an end on a view whose window was never made, only marks the view closed.
    if (_window == nullptr) {
        _closed = true;
        return;
    }
    // The drawing layer goes first, while its context is still current.
    detachFromDirector();
    // Made non-current only if it is still ours, so another window's current context is left
    // alone.
    if (glfwGetCurrentContext() == _window) glfwMakeContextCurrent(nullptr);
    if (currentGLContext() == _contextId) endGLContext();
    glfwDestroyWindow(_window);
    _window = nullptr;
    _closed = true;
    releaseDirectorHold();  // last: may destroy this view
}

void GLViewImpl::swapBuffers() {
    if (_window) glfwSwapBuffers(_window);
}

bool GLViewImpl::windowShouldClose() {
    return _closed || _window == nullptr || glfwWindowShouldClose(_window);
}

void GLViewImpl::pollEvents() {
    if (_window) glfwPollEvents();
}

void GLViewImpl::setWindowShouldClose() {
    if (_window) glfwSetWindowShouldClose(_window, GLFW_TRUE);
}

void GLViewImpl::resizeWindow() {
    if (_window)
        glfwSetWindowSize(_window, toWindowPixels(_frameSize.width, _frameZoomFactor),
                          toWindowPixels(_frameSize.height, _frameZoomFactor));
}

void GLViewImpl::setFrameSize(float width, float height) {
    // Rejects sizes below 1 point, NaN and infinity before the Director's visible size is touched.
    if (!(width >= 1.0f && height >= 1.0f) || !std::isfinite(width) || !std::isfinite(height)) return;
    GLView::setFrameSize(width, height);
    resizeWindow();
}

void GLViewImpl::setFrameZoomFactor(float zoomFactor) {
    GLView::setFrameZoomFactor(zoomFactor);
    resizeWindow();
}

void GLViewImpl::setWindowPosition(int x, int y) {
    if (_window) glfwSetWindowPos(_window, x, y);
}

void GLViewImpl::getWindowPosition(int* x, int* y) const {
    int wx = 0;
    int wy = 0;
    if (_window) glfwGetWindowPos(_window, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
}

void GLViewImpl::getFramebufferSize(int* width, int* height) {
    int w = 0;
    int h = 0;
    if (_window) glfwGetFramebufferSize(_window, &w, &h);
    *width = w;
    *height = h;
}

void GLViewImpl::onWindowIconified(bool iconified) {
    // Repeated reports of the same state are dropped, so two iconify events in a row give one
    // applicationDidEnterBackground. The state is recorded even when there is no Application.
    if (iconified == _iconified) return;
    _iconified = iconified;
    Application* application = Application::getInstance();
    if (application == nullptr) return;
    if (iconified)
        application->applicationDidEnterBackground();
    else
        application->applicationWillEnterForeground();
}

void GLViewImpl::onFilesDropped(int count, const char** paths) {
    std::vector<std::string> dropped;
    // Null entries are skipped, so three paths with one null add two files. They are appended
    // before the callback runs, so the callback already sees them in getDroppedFiles.
    for (int i = 0; i < count && paths != nullptr; ++i)
        if (paths[i] != nullptr) dropped.emplace_back(paths[i]);
    _droppedFiles.insert(_droppedFiles.end(), dropped.begin(), dropped.end());
    if (_dropCallback && !dropped.empty()) _dropCallback(dropped);
}

}  // namespace cocos2d
