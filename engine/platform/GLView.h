#pragma once

#include <memory>
#include <string>

#include "base/Ref.h"
#include "math/Geometry.h"

namespace cocos2d {

class Renderer;
class TextureCache;

/// Bit depths asked of the window's GL context.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

/// The window the engine draws into, and the drawing layer that belongs to its GL context.
///
/// A view owns the context's `Renderer` and `TextureCache`. While it is open it is the Director's view:
/// it hands the Director its renderer, texture cache, visible size and the frame hooks (clear and
/// project at the start of a frame, render the queued drawing, present the frame), and it holds a
/// reference to itself, so the view stays alive while it is the Director's even though the Director
/// does not retain it. `end` closes the window, takes all of that back and drops that reference. Sizes: the
/// frame size is the window's size in points; the window is shown at frame size x zoom factor screen pixels;
/// the scene's coordinates are frame points (one point is one frame-buffer pixel at zoom 1). Main thread
/// only.
class GLView : public Ref {
public:
    /// The attributes the next window's context is made with (set before the window is created).
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    /// Closes the window and gives the Director's drawing layer back; safe to call twice.
    virtual void end() = 0;
    /// True while the window and its context exist.
    virtual bool isOpenGLReady() = 0;
    /// Presents the frame drawn into the back buffer.
    virtual void swapBuffers() = 0;
    /// True once the user (or the program) asked the window to close, or after `end`.
    virtual bool windowShouldClose() = 0;
    /// Handles the window system's pending events (input, close, iconify, drops).
    virtual void pollEvents() = 0;

    /// The frame size in points.
    const Size& getFrameSize() const { return _frameSize; }
    virtual void setFrameSize(float width, float height);
    /// The size of the scene's coordinate space; the frame size here.
    Size getDesignResolutionSize() const { return _frameSize; }
    Size getVisibleSize() const { return _frameSize; }
    /// Screen pixels per frame point (1 by default).
    float getFrameZoomFactor() const { return _frameZoomFactor; }
    /// Changes the zoom; a value that is not positive and finite is ignored.
    virtual void setFrameZoomFactor(float zoomFactor);
    const std::string& getViewName() const { return _viewName; }

    /// The drawing layer of this view's context (null after `end`).
    Renderer* getRenderer() const { return _renderer.get(); }
    TextureCache* getTextureCache() const { return _textureCache; }

protected:
    GLView();
    ~GLView() override;

    /// Makes the renderer and texture cache for the current context and hands them to the Director.
    void attachToDirector();
    /// Takes them back from the Director (when it still holds this view's) and destroys them.
    void detachFromDirector();
    /// Drops the reference taken by attachToDirector; the view may be destroyed by this call, so it is
    /// the last thing `end` does.
    void releaseDirectorHold();
    /// The size of the window's frame buffer in pixels (for the view port).
    virtual void getFramebufferSize(int* width, int* height) = 0;

    Size _frameSize;
    float _frameZoomFactor = 1.0f;
    std::string _viewName;

private:
    std::unique_ptr<Renderer> _renderer;
    TextureCache* _textureCache = nullptr;
    bool _heldForDirector = false;
};

}  // namespace cocos2d
