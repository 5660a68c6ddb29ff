/*
 * Wraps a GL frame buffer whose colour attachment is the texture, so nodes can be drawn off screen
 * and read back. Drawing and saving both work through commands queued on the Director's renderer:
 * `begin` and `end` queue `onBegin` and `onEnd` inside one render group, and `saveToFile` queues
 * `onSaveToFile`, which reads the pixels back through `newImage`. `onBegin` stores the frame
 * buffer, viewport and projection it replaces in members, and `onEnd` restores them only when
 * `onBegin` actually bound the buffer.
 */
#include "2d/RenderTexture.h"

#include <cstring>
#include <vector>

#include "base/Director.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "platform/ImageCodec.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

namespace cocos2d {

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) {
    RenderTexture* texture = new RenderTexture();
    // On failure the only reference is released, which destroys the half-built object before null
    // is returned.
    if (!texture->initWithWidthAndHeight(w, h, format)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
    if (w < 1 || h < 1 || format != Texture2D::PixelFormat::RGBA8888 || !hasCurrentGLContext()) return false;
    if (!Node::init()) return false;
    Texture2D* texture = new Texture2D();
    if (!texture->initForRenderTarget(w, h)) {
        texture->release();
        return false;
    }

    // The current binding is saved and restored so that the completeness check leaves the caller's
    // frame buffer bound.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        log("RenderTexture: frame buffer of %d x %d is not complete", w, h);
        glDeleteFramebuffers(1, &frameBuffer);
        texture->release();
        return false;
    }
    // Old resources are replaced only after the new frame buffer proved complete, so a failed
    // re-init keeps the previous texture and buffer. A buffer from another context is not deleted
    // here.
    if (_texture) _texture->release();
    if (_frameBuffer && currentGLContext() == _context) glDeleteFramebuffers(1, &_frameBuffer);
    _texture = texture;
    _frameBuffer = frameBuffer;
    _context = currentGLContext();
    _width = w;
    _height = h;
    // With the content size equal to the pixel size, the node's transform works in pixel units.
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    // Start transparent: the storage was made without pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

RenderTexture::~RenderTexture() {
    if (_frameBuffer && currentGLContext() == _context) glDeleteFramebuffers(1, &_frameBuffer);
    if (_texture) _texture->release();
}

void RenderTexture::begin() {
    queueBegin(false, 0.0f, 0.0f, 0.0f, 0.0f);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    queueBegin(true, r, g, b, a);
}

void RenderTexture::queueBegin(bool clear, float r, float g, float b, float a) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Without a renderer or frame buffer, nothing is queued and `_drawing` stays false, so the
    // matching `end` also does nothing.
    if (renderer == nullptr || _frameBuffer == 0) return;
    if (_drawing) {
        log("RenderTexture: begin while already drawing; ignored");
        return;
    }
    _drawing = true;
    // The queued lambdas capture `this`, so the node must stay alive until the renderer has run
    // them.
    renderer->retainUntilRendered(this);
    renderer->pushGroup(0.0f);
    CustomCommand* command = renderer->nextCustomCommand();
    command->func = [this, clear, r, g, b, a]() { onBegin(clear, r, g, b, a); };
    renderer->addCommand(command);
}

void RenderTexture::end() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer == nullptr || !_drawing) return;
    _drawing = false;
    // The end command is added before `popGroup` so that it lands inside the same group as the
    // begin command and the drawing between them.
    CustomCommand* command = renderer->nextCustomCommand();
    command->func = [this]() { onEnd(); };
    renderer->addCommand(command);
    renderer->popGroup();
}

void RenderTexture::onBegin(bool clear, float r, float g, float b, float a) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // In a different context the buffer is not bound and `_bound` stays false, so `onEnd` restores
    // nothing.
    if (currentGLContext() != _context) return;
    _bound = true;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFrameBuffer);
    glGetIntegerv(GL_VIEWPORT, _previousViewport);
    _previousProjection = renderer->getProjection();
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glViewport(0, 0, _width, _height);
    // The projection maps 0 to width and 0 to height onto the viewport; for a 256 x 128 texture,
    // the point (128, 64) lands at the centre pixel.
    renderer->setProjection(Mat4::createOrthographicOffCenter(
        0.0f, static_cast<float>(_width), 0.0f, static_cast<float>(_height), -1024.0f, 1024.0f));
    if (clear) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void RenderTexture::onEnd() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!_bound) return;
    _bound = false;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFrameBuffer));
    glViewport(_previousViewport[0], _previousViewport[1], _previousViewport[2], _previousViewport[3]);
    renderer->setProjection(_previousProjection);
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, const SaveCallback& callback) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer == nullptr || _frameBuffer == 0) return false;
    // The extension is checked now, so an unsupported name returns false instead of failing later
    // inside the queued command.
    if (image_codec::formatForFileName(fileName) == image_codec::FileFormat::UNKNOWN) {
        log("RenderTexture::saveToFile: only .png and .jpg files can be written: %s", fileName.c_str());
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath =
        files->isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    renderer->retainUntilRendered(this);
    CustomCommand* command = renderer->nextCustomCommand();
    // The full path and the callback are captured by value, so they outlive the caller's arguments
    // until the command runs.
    command->func = [this, fullPath, isRGBA, callback]() { onSaveToFile(fullPath, isRGBA, callback); };
    renderer->addCommand(command);
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback) {
    Image* image = newImage();
    // The second argument passed is the inverse of `isRGBA`. The callback runs only when the write
    // succeeded.
    const bool saved = image != nullptr && image->saveToFile(fullPath, !isRGBA);
    if (image) image->release();
    if (!saved) {
        log("RenderTexture: could not save %s", fullPath.c_str());
        return;
    }
    if (callback) callback(this, fullPath);
}

Image* RenderTexture::newImage() {
    if (_frameBuffer == 0 || currentGLContext() != _context) return nullptr;
    // Four bytes per RGBA pixel; a pack alignment of 1 keeps the rows packed exactly `stride`
    // bytes apart.
    const size_t stride = static_cast<size_t>(_width) * 4;
    std::vector<unsigned char> rows(stride * static_cast<size_t>(_height));
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL delivers the bottom row first; images hold the top row first.
    std::vector<unsigned char> flipped(rows.size());
    // Row r goes to row height - 1 - r; with a height of 4, row 0 becomes row 3.
    for (int r = 0; r < _height; ++r)
        std::memcpy(&flipped[static_cast<size_t>(_height - 1 - r) * stride],
                    &rows[static_cast<size_t>(r) * stride], stride);
    Image* image = new Image();
    if (!image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), _width, _height, 8,
                                false)) {
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace cocos2d
