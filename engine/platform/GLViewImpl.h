#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GLView.h"

struct GLFWwindow;

namespace cocos2d {

/// The desktop window on GLFW with an OpenGL compatibility context (Mesa here).
///
/// Creating a view opens the window, makes its context current on the calling (main) thread and makes
/// the view the Director's view (see GLView). Window events arrive during `pollEvents`:
/// - close button: `windowShouldClose` turns true, which ends the application loop;
/// - iconify / restore: the application's `applicationDidEnterBackground` /
///   `applicationWillEnterForeground`;
/// - files dropped on the window: kept (`getDroppedFiles`) and handed to the drop callback.
/// Each frame's view port is the window's frame-buffer size at the start of that frame.
/// The GLFW library is initialised with the first window and left initialised until the process ends:
/// terminating it unloads the GL driver, which is pointless right before exit and leaks in Mesa.
/// Main thread only.
class GLViewImpl : public GLView {
public:
    /// Receives the full paths of files dropped on the window.
    typedef std::function<void(const std::vector<std::string>&)> DropCallback;

    /// A window titled `viewName` of 960 x 640 points. Null when no window can be made.
    static GLViewImpl* create(const std::string& viewName);
    /// A window titled `viewName` whose frame is `rect`'s size in points, shown at `frameZoomFactor`
    /// screen pixels a point, placed at `rect`'s origin when that is not (0, 0). Autoreleased; null
    /// when no window can be made (no display, a size below 1 point, no GL context).
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect,
                                      float frameZoomFactor = 1.0f, bool resizable = false);

    void end() override;
    bool isOpenGLReady() override { return _window != nullptr; }
    void swapBuffers() override;
    bool windowShouldClose() override;
    void pollEvents() override;

    /// Resizes the window to the new frame size (times the zoom).
    void setFrameSize(float width, float height) override;
    /// Resizes the window to frame size x zoom.
    void setFrameZoomFactor(float zoomFactor) override;
    /// Moves the window's top-left corner to screen position (x, y).
    void setWindowPosition(int x, int y);
    void getWindowPosition(int* x, int* y) const;
    /// Asks the window to close, as its close button does.
    void setWindowShouldClose();

    /// Files dropped on the window so far (full paths, oldest first).
    const std::vector<std::string>& getDroppedFiles() const { return _droppedFiles; }
    void setDropCallback(const DropCallback& callback) { _dropCallback = callback; }

    GLFWwindow* getWindow() const { return _window; }

    /// What the window system reports, as the GLFW callbacks deliver it (public so that a test can
    /// deliver events a window manager would send).
    void onWindowIconified(bool iconified);
    void onFilesDropped(int count, const char** paths);

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable);
    void getFramebufferSize(int* width, int* height) override;

private:
    void resizeWindow();

    GLFWwindow* _window = nullptr;
    uint64_t _contextId = 0;  // identity of the window's GL context (see currentGLContext)
    bool _closed = false;
    bool _iconified = false;
    std::vector<std::string> _droppedFiles;
    DropCallback _dropCallback;
};

}  // namespace cocos2d
