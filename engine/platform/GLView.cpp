/*
 * Implements the part every view shares: the process-wide context attributes, the frame size and
 * zoom, and the hand-over of the renderer, texture cache and frame hooks to the Director in
 * attachToDirector. detachFromDirector takes them back, and the destructor also runs it.
 */
#include "platform/GLView.h"

#include <cmath>

#include "base/Director.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

namespace {
GLContextAttrs g_contextAttrs;  // what the next window asks for
}  // namespace

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_contextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return g_contextAttrs;
}

GLView::GLView() = default;

GLView::~GLView() {
    detachFromDirector();
}

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    Director* director = Director::getInstance();
    // Only the Director's current view pushes its size, so resizing a view that is not attached
    // leaves the Director alone.
    if (director->getOpenGLView() == this) director->setVisibleSize(_frameSize);
}

void GLView::setFrameZoomFactor(float zoomFactor) {
    if (std::isfinite(zoomFactor) && zoomFactor > 0.0f) _frameZoomFactor = zoomFactor;
}

void GLView::attachToDirector() {
    // The flag keeps the self-reference single: repeated attaches retain once, which matches the
    // single release in releaseDirectorHold.
    if (!_heldForDirector) {
        retain();
        _heldForDirector = true;
    }
    _renderer = std::make_unique<Renderer>();
    _textureCache = new TextureCache();
    Director* director = Director::getInstance();
    director->setOpenGLView(this);
    director->setRenderer(_renderer.get());
    director->setTextureCache(_textureCache);
    director->setVisibleSize(_frameSize);

    Director::DrawHooks hooks;
    hooks.beginFrame = [this]() {
        int width = 0;
        int height = 0;
        getFramebufferSize(&width, &height);
        _renderer->clearFrame(width, height);
        // The clear covers the frame buffer's pixels, which can outnumber the frame points this
        // projection spans; a 960-point frame in a window made at zoom 2 is 1920 pixels wide.
        _renderer->setProjection(Mat4::createOrthographicOffCenter(0.0f, _frameSize.width, 0.0f,
                                                                   _frameSize.height, -1024.0f, 1024.0f));
        // The projection is applied by the renderer, so the scene is visited in world space.
        return Mat4::IDENTITY;
    };
    hooks.render = [this]() { _renderer->render(); };
    hooks.endFrame = [this]() { swapBuffers(); };
    director->setDrawHooks(hooks);
}

void GLView::detachFromDirector() {
    Director* director = Director::getInstance();
    // Only the Director's current view clears these slots, so tearing down a stale view cannot
    // strip a newer view's drawing layer.
    if (director->getOpenGLView() == this) {
        director->setDrawHooks(Director::DrawHooks());
        director->setRenderer(nullptr);
        director->setTextureCache(nullptr);
        director->setOpenGLView(nullptr);
    }
    if (_renderer) _renderer->clean();
    _renderer.reset();
    if (_textureCache) {
        _textureCache->release();
        _textureCache = nullptr;
    }
    // Cached GL programs are purged along with the renderer, so none outlives this view's
    // teardown.
    GLProgramCache::getInstance()->purge();
}

void GLView::releaseDirectorHold() {
    if (!_heldForDirector) return;
    _heldForDirector = false;
    release();
}

}  // namespace cocos2d
